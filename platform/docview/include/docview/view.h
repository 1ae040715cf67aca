#pragma once
// A view whose window shows a paint back buffer: drawing runs into a paint bitmap of the client
// size and is blitted in one go (no flicker, testable without a screen); mouse input arrives in
// client coordinates.
#include <wx/bitmap.h>
#include <wx/docview.h>
#include <wx/window.h>

#include "docview/commands.h"
#include "docview/screen.h"
#include "paint/dc.h"

namespace docview {

class PaintView;

// True while a canvas paints: windows asked to repaint then must not update synchronously (a
// paint inside a paint is refused by GTK).
bool inPaint();
// Repaints the window at once (wx's Update) once GTK has laid out what changed since its last frame:
// a paint before that draws widgets with no size given yet (a new tab), which GTK warns of.
void repaintNow(wxWindow* w);

class PaintCanvas : public wxWindow {
 public:
  PaintCanvas(wxWindow* parent, PaintView* view);
  ~PaintCanvas() override;  // a view that outlives its window forgets it
  // The picture last rendered.
  const paint::Bitmap& backBuffer() const { return buffers_[latest_]; }
  // Screen pixels to a window unit in the view's picture and mouse positions: the screen's scale
  // (2 at GDK_SCALE=2) for a view that draws at the screen's pixels, else 1 (its picture doubled).
  int pixelScale() const;
  // The client area in the view's pixels.
  wxSize pixelSize() const { return GetClientSize() * pixelScale(); }
  // Renders the view into the back buffer at pixelSize() and returns it.
  const paint::Bitmap& render();
  void detach() { view_ = nullptr; }
  // Rows of the picture the last paint sent to the display (the rows the drawing changed).
  int rowsSentByLastPaint() const { return screenImage_.rowsSent(); }
  // Adds to the part of the window the next paint copies (from the window's invalidations).
  void addDamage(const wxRect& r) { damage_.Union(r); }
#ifdef __WXGTK__
  void GTKHandleRealized() override;
#endif

 private:
  void onPaint(wxPaintEvent&);
  void onMouse(wxMouseEvent& e);
  PaintView* view_;
  // Two pictures: the one on the screen, kept to find the rows a new drawing changes, and the one
  // drawn next.
  paint::Bitmap buffers_[2];
  int latest_ = 0;
  int shown_ = -1;
  ScreenImage screenImage_;
  wxBitmap screen_;          // without a cairo context: the buffer's native copy, kept while the size holds
  bool unbuffered_ = false;  // painted straight to its own native window, not through GTK's buffer
  wxRegion damage_;          // invalidated since the last paint, where GTK does not clip to it
};

class PaintView : public wxView, public CommandTarget {
 public:
  PaintView();
  ~PaintView() override;

  // Creates the canvas inside the given frame window.
  void createCanvas(wxWindow* frame);
  PaintCanvas* canvas() const { return canvas_; }
  paint::Rect clientRect() const;

  // Runs the view's one-time set-up once its document is loaded or created.
  void ensureInitialUpdate();
  // Invalidate, erase and update at once.
  void redrawNow();

  virtual void onInitialUpdate() {}
  // A view whose picture is drawn from numbers draws at the screen's pixels: its back buffer, client
  // rectangle and mouse positions are then in those (see PaintCanvas::pixelScale).
  virtual bool drawsAtScreenPixels() const { return false; }
  virtual void onDraw(paint::DC& dc) = 0;
  virtual void onLButtonDown(paint::Point) {}
  virtual void onMouseMove(paint::Point) {}
  virtual void onLButtonUp(paint::Point) {}
  // One printed page: dc draws into a bitmap of the page's size in printer pixels.
  virtual void onPrint(paint::DC& dc, paint::Rect page) {}

  void OnDraw(wxDC*) override {}
  bool OnClose(bool deleteWindow) override;
  void OnUpdate(wxView* sender, wxObject* hint) override;
  wxPrintout* OnCreatePrintout() override;

 protected:
  bool TryBefore(wxEvent& event) override;

 private:
  friend class PaintCanvas;
  PaintCanvas* canvas_ = nullptr;
  bool initialised_ = false;
  bool inOwnHandlers_ = false;
};

}  // namespace docview
