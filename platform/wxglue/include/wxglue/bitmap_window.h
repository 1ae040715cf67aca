#pragma once
// A window that shows a paint bitmap. The bitmap is the back buffer: a repaint draws it in one piece
// (no erase, no alpha), so the window never flickers and every drawing can be tested on the bitmap
// itself, without a display.
#include <wx/image.h>
#include <wx/window.h>

#include <functional>

#include "paint/bitmap.h"

namespace wxglue {

class BitmapWindow : public wxWindow {
 public:
  // Renders the window's picture into target, which has the client area's size.
  using Renderer = std::function<void(paint::Bitmap& target)>;

  BitmapWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0);

  // Shows a fixed picture at the top-left corner; the rest of the client area gets the background
  // colour. Replaces any renderer.
  void setBitmap(paint::Bitmap bitmap);
  // With a renderer, every repaint first renders into a bitmap of the client area's size.
  void setRenderer(Renderer renderer);
  // The picture last shown (or to be shown: change it, then Refresh()).
  paint::Bitmap& bitmap() { return bitmap_; }
  const paint::Bitmap& bitmap() const { return bitmap_; }
  int paintCount() const { return paints_; }

 private:
  void onPaint(wxPaintEvent& event);

  paint::Bitmap bitmap_;
  Renderer renderer_;
  wxImage image_;  // reused between repaints
  int paints_ = 0;
};

}  // namespace wxglue
