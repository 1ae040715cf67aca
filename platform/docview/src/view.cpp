#include "docview/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <cairo.h>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/prntbase.h>
#include <wx/toplevel.h>

#include "docview/printout.h"
#include "docview/screen.h"
#include "wxglue/gtk_lookup.h"
#include "wxglue/image.h"

namespace docview {

namespace {
int g_painting = 0;
}
bool inPaint() { return g_painting > 0; }

void repaintNow(wxWindow* w) {
  if (!w) return;
  static const auto checkResize = wxglue::gtk<void (*)(void*)>("gtk_container_check_resize");
  wxWindow* top = wxGetTopLevelParent(w);
  if (checkResize && top && top->GetHandle()) checkResize(top->GetHandle());
  w->Update();
}

#ifdef __WXGTK__
namespace {
// GDK tells an invalidate handler nothing but the window: each canvas is found by its window.
std::unordered_map<void*, PaintCanvas*>& canvasOfWindow() {
  static std::unordered_map<void*, PaintCanvas*> canvases;
  return canvases;
}

void forgetWindowsOf(const PaintCanvas* canvas) {
  for (auto it = canvasOfWindow().begin(); it != canvasOfWindow().end();)
    it = it->second == canvas ? canvasOfWindow().erase(it) : std::next(it);
}

// Every invalidation of the window passes here, a program's and the display's exposures alike.
void recordDamage(void* window, cairo_region_t* region) {
  const auto it = canvasOfWindow().find(window);
  if (it == canvasOfWindow().end()) return;
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    it->second->addDamage(wxRect(r.x, r.y, r.width, r.height));
  }
}
}  // namespace
#endif

PaintCanvas::~PaintCanvas() {
#ifdef __WXGTK__
  forgetWindowsOf(this);
#endif
  if (view_ && view_->canvas_ == this) view_->canvas_ = nullptr;
}

PaintCanvas::PaintCanvas(wxWindow* parent, PaintView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), view_(view) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &PaintCanvas::onPaint, this);
  Bind(wxEVT_LEFT_DOWN, &PaintCanvas::onMouse, this);
  Bind(wxEVT_LEFT_UP, &PaintCanvas::onMouse, this);
  Bind(wxEVT_MOTION, &PaintCanvas::onMouse, this);
}

#ifdef __WXGTK__
void PaintCanvas::GTKHandleRealized() {
  wxWindow::GTKHandleRealized();
  // GTK's double buffer costs a pixmap, its clearing and a second copy per paint; a canvas that
  // copies its own picture needs none of them. Without the buffer a paint's clip is the whole
  // window, so the damage is recorded as GDK invalidates; only a native window can go unbuffered.
  static const auto ensureNative = wxglue::gtk<int (*)(void*)>("gdk_window_ensure_native");
  static const auto setInvalidateHandler =
      wxglue::gtk<void (*)(void*, void (*)(void*, cairo_region_t*))>("gdk_window_set_invalidate_handler");
  static const auto typeName = wxglue::gtk<const char* (*)(void*)>("g_type_name_from_instance");
  void* window = GTKGetDrawingWindow();
  // a native child window is an X window of its own; other backends keep GTK's buffer
  if (!ensureNative || !setInvalidateHandler || !typeName || !window) return;
  if (std::strcmp(typeName(window), "GdkX11Window") != 0 || !ensureNative(window)) return;
  forgetWindowsOf(this);
  canvasOfWindow()[window] = this;
  setInvalidateHandler(window, recordDamage);
  damage_ = wxRegion(wxRect(GetClientSize()));
  SetDoubleBuffered(false);
  unbuffered_ = true;
}
#endif

int PaintCanvas::pixelScale() const {
  if (!view_ || !view_->drawsAtScreenPixels()) return 1;
  return std::max(1, int(std::lround(GetContentScaleFactor())));
}

const paint::Bitmap& PaintCanvas::render() {
  // never into the picture on the screen: the next paint compares with it
  latest_ = shown_ == 0 ? 1 : 0;
  paint::Bitmap& buffer = buffers_[latest_];
  const wxSize size = pixelSize();
  if (buffer.width() != size.x || buffer.height() != size.y)
    buffer = paint::Bitmap(std::max(size.x, 0), std::max(size.y, 0));
  buffer.fill(paint::kWhite);
  if (view_ && !buffer.empty()) {
    paint::DC dc(buffer);
    view_->onDraw(dc);
  }
  return buffer;
}

void PaintCanvas::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  ++g_painting;
  render();
  --g_painting;
  const paint::Bitmap& picture = buffers_[latest_];
  wxRegion damage = GetUpdateRegion();
  if (unbuffered_) {
    // a paint nobody invalidated for (a widget snapshot) covers everything
    damage = damage_.IsEmpty() ? wxRegion(wxRect(GetClientSize())) : damage_;
    damage_.Clear();
  }
  if (screenImage_.show(dc, picture, shown_ >= 0 ? &buffers_[shown_] : nullptr, damage, pixelScale())) {
    shown_ = latest_;
    return;
  }
  shown_ = -1;
  blit(dc, picture, screen_);
}

void PaintCanvas::onMouse(wxMouseEvent& e) {
  e.Skip();
  if (!view_) return;
  const int scale = pixelScale();
  const paint::Point p{e.GetX() * scale, e.GetY() * scale};
  if (e.GetEventType() == wxEVT_LEFT_DOWN) view_->onLButtonDown(p);
  else if (e.GetEventType() == wxEVT_LEFT_UP) view_->onLButtonUp(p);
  else view_->onMouseMove(p);
}

PaintView::PaintView() : CommandTarget(this) {}

PaintView::~PaintView() {
  if (canvas_) canvas_->detach();
}

void PaintView::createCanvas(wxWindow* frame) {
  canvas_ = new PaintCanvas(frame, this);
  // the canvas fills its frame (the frame's only child)
  frame->Layout();
}

paint::Rect PaintView::clientRect() const {
  if (!canvas_) return {};
  const wxSize s = canvas_->pixelSize();
  return {0, 0, s.x, s.y};
}

void PaintView::ensureInitialUpdate() {
  if (initialised_) return;
  initialised_ = true;
  onInitialUpdate();
}

void PaintView::redrawNow() {
  if (!canvas_) return;
  canvas_->Refresh(false);
  repaintNow(canvas_);
}

bool PaintView::OnClose(bool deleteWindow) {
  // closing one of several windows of a document leaves the document open
  wxDocument* doc = GetDocument();
  const bool lastView = !doc || doc->GetViews().size() <= 1;
  if (lastView && !wxView::OnClose(deleteWindow)) return false;
  Activate(false);
  if (canvas_) canvas_->detach();
  if (deleteWindow) {
    if (wxWindow* f = GetFrame()) f->Destroy();
    SetFrame(nullptr);
  }
  canvas_ = nullptr;
  return true;
}

void PaintView::OnUpdate(wxView*, wxObject*) {
  if (canvas_) canvas_->Refresh(false);
}

// View handlers first, then the document's (wx's own order is the other way round).
bool PaintView::TryBefore(wxEvent& event) {
  if (inOwnHandlers_) return false;
  inOwnHandlers_ = true;
  const bool handled = ProcessEventLocally(event);
  inOwnHandlers_ = false;
  if (handled) return true;
  wxDocument* doc = GetDocument();
  return doc && doc->ProcessEventLocally(event);
}

wxPrintout* PaintView::OnCreatePrintout() {
  return new PagePrintout(GetDocument()->GetUserReadableName(),
                          [this](paint::DC& dc, paint::Rect page) { onPrint(dc, page); });
}

}  // namespace docview
