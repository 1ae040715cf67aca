#include "wxglue/bitmap_window.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "wxglue/image.h"

namespace wxglue {

BitmapWindow::BitmapWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  // The paint handler covers every pixel, so the toolkit must not erase first (that would flicker).
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE);
  Bind(wxEVT_PAINT, &BitmapWindow::onPaint, this);
}

void BitmapWindow::setBitmap(paint::Bitmap bitmap) {
  renderer_ = nullptr;
  bitmap_ = std::move(bitmap);
  Refresh(false);
}

void BitmapWindow::setRenderer(Renderer renderer) {
  renderer_ = std::move(renderer);
  Refresh(false);
}

void BitmapWindow::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize client = GetClientSize();
  if (renderer_ && client.x > 0 && client.y > 0) {
    if (bitmap_.width() != client.x || bitmap_.height() != client.y || bitmap_.isIndexed())
      bitmap_ = paint::Bitmap(client.x, client.y);
    renderer_(bitmap_);
  }
  if (!bitmap_.empty()) {
    toWxImage(bitmap_, image_);
    dc.DrawBitmap(wxBitmap(image_), 0, 0, false);
  }
  // The part of the client area the picture does not cover.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  const int bw = bitmap_.empty() ? 0 : bitmap_.width(), bh = bitmap_.empty() ? 0 : bitmap_.height();
  if (client.x > bw) dc.DrawRectangle(bw, 0, client.x - bw, client.y);
  if (client.y > bh) dc.DrawRectangle(0, bh, std::min(bw, client.x), client.y - bh);
  ++paints_;
}

}  // namespace wxglue
