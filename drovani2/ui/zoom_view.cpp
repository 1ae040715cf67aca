/*
 * A scrollable, zoomable view of a logical page, drawn on a painting thread. Zooming and fitting
 * set m_fScale and m_totalDev (the page's size in device pixels), then updateScrollSizes derives
 * the scroll steps and updateBars shows, hides and clamps the bars around m_scroll. pageMapping
 * turns that state into an anisotropic mapping, which both the on-screen conversions and the
 * painting thread's drawing use. Each state change bumps m_wantSerial. onDraw then requests a
 * picture at that serial and keeps showing the older one, shifted by any scrolling, until
 * onPictureFinished accepts a finished picture that matches a recorded request. createWindow must
 * run before the bars or the host are used.
 */
#include "drovani2/ui/zoom_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace drovani2 {

// The anchor holds a raw pointer to the view, and the completion callback captures only a weak
// copy of it.
CZoomView::CZoomView() : m_viewCursor(wxCURSOR_ARROW), m_anchor(std::make_shared<Anchor>(Anchor{this})) {
  std::weak_ptr<Anchor> anchor = m_anchor;
  m_render = std::make_unique<BackgroundPaint>([anchor] {
    // from the painting thread: queued for the event loop, never waited for
    if (wxTheApp)
      wxTheApp->CallAfter([anchor] {
        // Once the destructor has reset m_anchor, lock() fails, so a completion already queued
        // touches nothing.
        if (auto a = anchor.lock()) a->view->onPictureFinished();
      });
  });
}

CZoomView::~CZoomView() {
  // The anchor is dropped before the painter stops, so a completion posted while it stops finds
  // the anchor expired.
  m_anchor.reset();
  m_render.reset();  // the picture in flight stops; no thread outlives the view
}

void CZoomView::createWindow(wxWindow* frame) {
  // A 2x2 flex grid in the host holds the canvas and the vertical bar on the first row, and the
  // horizontal bar and a corner spacer on the second. Only the canvas's row and column grow.
  m_host = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  createCanvas(m_host);
  m_hBar = new wxScrollBar(m_host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  m_vBar = new wxScrollBar(m_host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
  grid->AddGrowableCol(0);
  grid->AddGrowableRow(0);
  grid->Add(canvas(), 1, wxEXPAND);
  grid->Add(m_vBar, 0, wxEXPAND);
  grid->Add(m_hBar, 0, wxEXPAND);
  // The corner spacer is sized to the bars' thickness, and it is sizer item 3, which is the index
  // that Hide and Show use below.
  grid->Add(m_vBar->GetBestSize().x, m_hBar->GetBestSize().y);
  m_host->SetSizer(grid);
  grid->Hide(m_hBar);
  grid->Hide(m_vBar);
  grid->Hide(size_t(3));
  // Layout runs before updateBars so the sizes it reads are current, and a fit asked for before
  // the first paint is repeated on each resize until then.
  m_host->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    m_host->Layout();
    updateBars();
    if (m_fitPending) ZoomToFit();
  });
  // Every kind of scroll event from either bar goes through onScroll, which keeps m_scroll as the
  // one source of the position.
  for (const wxEventTypeTag<wxScrollEvent>& t :
       {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
        wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    m_hBar->Bind(t, [this](wxScrollEvent& e) { onScroll(e, true); });
    m_vBar->Bind(t, [this](wxScrollEvent& e) { onScroll(e, false); });
  }
  canvas()->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
    e.Skip();
    onRButtonDown(pixelsOf(e));
  });
  // a quick second press arrives as a double click: it is a press all the same
  canvas()->Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& e) {
    e.Skip();
    onRButtonDown(pixelsOf(e));
  });
  canvas()->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    e.Skip();
    onLButtonDown(pixelsOf(e));
  });
  // Losing the capture mid-drag ends the drag, so no frame or cross cursor is left behind.
  canvas()->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { cancelDrag(); });
  canvas()->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    if (!m_vBar->IsShown() || e.GetWheelDelta() == 0) return;
    // For example, a rotation of 240 with a delta of 120 gives 2 notches, and with a line step of
    // 5 the view scrolls 30 pixels up. Without a vertical bar the wheel does nothing.
    const int notches = e.GetWheelRotation() / e.GetWheelDelta();
    scrollTo({m_scroll.x, m_scroll.y - notches * 3 * std::max(1, m_lineDev.cy)});
  });
  canvas()->SetCursor(m_viewCursor);
}

paint::Size CZoomView::clientSize() const {
  // Before the canvas exists the size is zero. Negative sizes are clamped to zero.
  if (!canvas()) return {};
  const wxSize s = canvas()->pixelSize();
  return {std::max(0, s.x), std::max(0, s.y)};
}

int CZoomView::pixelScale() const { return canvas() ? canvas()->pixelScale() : 1; }

paint::Size CZoomView::hostSize() const {
  // Window units times the pixel scale: a 400-unit-wide host at scale 2 is 800 pixels.
  const wxSize s = m_host->GetClientSize() * pixelScale();
  return {s.x, s.y};
}

paint::Point CZoomView::pixelsOf(const wxMouseEvent& e) const {
  return {e.GetX() * pixelScale(), e.GetY() * pixelScale()};
}

wxSize CZoomView::barSizes() const { return wxSize(m_vBar->GetBestSize().x, m_hBar->GetBestSize().y) * pixelScale(); }

void CZoomView::invalidate() {
  // A higher wanted serial marks the shown picture as stale, so the next onDraw asks for a new
  // one.
  ++m_wantSerial;
  if (canvas()) canvas()->Refresh(false);
}

void CZoomView::OnUpdate(wxView* sender, wxObject* hint) {
  ++m_wantSerial;
  docview::PaintView::OnUpdate(sender, hint);
}

void CZoomView::setViewCursor(const wxCursor& c) {
  m_viewCursor = c;
  // During a drag the canvas keeps its cross cursor.
  if (canvas() && !m_bDragging) canvas()->SetCursor(c);
}

// ------------------------------------------------------------------ mapping

void CZoomView::SetPageSizes(paint::Size total, paint::Size page, paint::Size line) {
  // Any earlier zoom is dropped: the scale returns to 1 and the device total equals the page.
  m_totalLog = total;
  m_sizeBaseTotal = total;  // the device at zoom 1 maps one unit to one pixel
  m_totalDev = total;
  m_fScale = 1.0f;
  m_sizeBasePage = page;
  m_sizeBaseLine = line;
  updateScrollSizes();
  OnZoomChanged();
}

CZoomView::PageMapping CZoomView::pageMapping() const {
  PageMapping m;
  // An empty page gives an unset mapping, and applyMapping then leaves the DC untouched.
  if (m_totalLog.cx <= 0 || m_totalLog.cy <= 0) return m;
  m.set = true;
  m.windowExt = m_totalLog;
  // a page zoomed out below one pixel still keeps a mapping that can be inverted
  m.viewportExt = {std::max(1, m_totalDev.cx), std::max(1, m_totalDev.cy)};
  const paint::Size client = clientSize();
  // The page's origin sits m_scroll pixels left of and above the canvas.
  m.viewportOrg = {-m_scroll.x, -m_scroll.y};
  if (m_bCentre) {
    // Centring overrides the scroll on that axis only. For example, a total of 300 in a client of
    // 500 puts the origin at 100.
    if (m_totalDev.cx < client.cx) m.viewportOrg.x = (client.cx - m_totalDev.cx) / 2;
    if (m_totalDev.cy < client.cy) m.viewportOrg.y = (client.cy - m_totalDev.cy) / 2;
  }
  return m;
}

void CZoomView::applyMapping(paint::DC& dc, const PageMapping& m) {
  if (!m.set) return;
  dc.setMapMode(paint::MapMode::Anisotropic);
  dc.setWindowOrg(0, 0);
  dc.setWindowExt(m.windowExt.cx, m.windowExt.cy);
  dc.setViewportExt(m.viewportExt.cx, m.viewportExt.cy);
  dc.setViewportOrg(m.viewportOrg.x, m.viewportOrg.y);
}

void CZoomView::OnPrepareDC(paint::DC& dc) const { applyMapping(dc, pageMapping()); }

paint::Point CZoomView::PageToDevice(paint::Point logical) const {
  // The 1x1 bitmap only carries a DC that holds the mapping for the conversion.
  paint::Bitmap probe(1, 1);
  paint::DC dc(probe);
  OnPrepareDC(dc);
  return dc.lpToDp(logical);
}

paint::Point CZoomView::DeviceToPage(paint::Point device) const {
  paint::Bitmap probe(1, 1);
  paint::DC dc(probe);
  OnPrepareDC(dc);
  return dc.dpToLp(device);
}

paint::Point CZoomView::AddScrollOffset(paint::Point device) const {
  return {device.x + m_scroll.x, device.y + m_scroll.y};
}

paint::Point CZoomView::GetPageCentrePoint() const {
  const paint::Size c = clientSize();
  // The logical point under the middle of the canvas.
  return DeviceToPage({c.cx / 2, c.cy / 2});
}

void CZoomView::OrderRect(paint::Rect& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

void CZoomView::KeepPageRatio(paint::Size logical, paint::Size& device, paint::Size& remainder) const {
  // The device size is shrunk on one axis to the page's aspect ratio, and the amount cut goes to
  // remainder. For example, logical 200x100 in device 300x300 gives device 300x150 and
  // remainder.cy 150.
  remainder = {};
  // Any non-positive size leaves device unchanged and remainder zero.
  if (logical.cx <= 0 || logical.cy <= 0 || device.cx <= 0 || device.cy <= 0) return;
  const double pageRatio = double(logical.cx) / double(logical.cy);
  const double clientRatio = double(device.cx) / double(device.cy);
  if (pageRatio > clientRatio) {
    const int h = int(device.cx / pageRatio);
    remainder.cy = device.cy - h;
    device.cy = h;
  } else if (pageRatio < clientRatio) {
    const int w = int(pageRatio * device.cy);
    remainder.cx = device.cx - w;
    device.cx = w;
  }
}

// ------------------------------------------------------------------ zooming

void CZoomView::CentreOnPagePoint(paint::Point logical) {
  // The point's device position including the scroll, minus half the client, puts the point at the
  // canvas centre. scrollTo clamps the result.
  const paint::Point absolute = AddScrollOffset(PageToDevice(logical));
  const paint::Size c = clientSize();
  scrollTo({absolute.x - c.cx / 2, absolute.y - c.cy / 2});
}

void CZoomView::applyScale(float scale, paint::Point centre) {
  m_fScale = scale;
  // The value is truncated, so a tiny scale can give 0, which pageMapping raises to 1 for the
  // viewport.
  m_totalDev = {int(double(m_sizeBaseTotal.cx) * scale), int(double(m_sizeBaseTotal.cy) * scale)};
  updateScrollSizes();
  // Centring happens after the bars are updated, so scrollTo clamps against the new total.
  CentreOnPagePoint(centre);
  OnZoomChanged();
}

bool CZoomView::ZoomIn(const paint::Point* logical, float factor) {
  const paint::Point centre = logical ? *logical : GetPageCentrePoint();
  // Scale is capped at kMaxScale, and ZoomOut floors it at kMinScale.
  applyScale(std::min(m_fScale * factor, kMaxScale), centre);
  return true;
}

bool CZoomView::ZoomOut(const paint::Point* logical, float factor) {
  const paint::Point centre = logical ? *logical : GetPageCentrePoint();
  applyScale(std::max(m_fScale / factor, kMinScale), centre);
  return true;
}

bool CZoomView::ZoomToRect(paint::Rect r) {
  OrderRect(r);
  // The centre is taken in logical units, so it stays valid across the scale change.
  paint::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const paint::Point a = PageToDevice({r.left, r.top}), b = PageToDevice({r.right, r.bottom});
  // Size is judged in device pixels at the present zoom. Under 10 pixels counts as a click and
  // zooms in by 1.25 about the centre.
  if (std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) < 10) {
    // too small to be a rectangle: a click
    ZoomIn(&centre, 1.25f);
    return true;
  }
  const paint::Size c = clientSize();
  // The scale per axis is relative to the page, which is the base total. The smaller one wins. For
  // example, client 800x600 and a rectangle 400x100 give sx≈2.0 and sy≈6.0, so the scale is 2.0.
  const float sx = float(c.cx + 1) / float(r.width());
  const float sy = float(c.cy + 1) / float(r.height());
  applyScale(std::min(std::min(sx, sy), kMaxScale), centre);
  return true;
}

bool CZoomView::ZoomToFit() {
  if (!m_host) return true;
  // A fit asked for before the window was first shown is repeated as its size settles.
  if (!m_painted) m_fitPending = true;
  // The fitted page fills at most the host, so updateBars then finds no bar needed.
  paint::Size device = hostSize();  // the client area without scroll bars
  // A minimised or collapsed window has nothing to fit into: the scale stays (it would be 0, and
  // every later conversion would divide by it). A window not laid out yet fits once it has a size.
  if (device.cx <= 0 || device.cy <= 0 || m_sizeBaseTotal.cx <= 0) {
    return true;
  }
  paint::Size remainder;
  KeepPageRatio(m_totalLog, device, remainder);
  m_totalDev = device;
  // The scale follows the width, because the ratio was kept. For example, a base of 200x100 in a
  // host of 300x300 gives device 300x150 and scale 1.5.
  m_fScale = float(device.cx) / float(m_sizeBaseTotal.cx);
  updateScrollSizes();
  invalidate();
  OnZoomChanged();
  return true;
}

void CZoomView::SelectZoomMode(int mode) {
  if (mode != m_nZoomMode) m_nZoomMode = mode;
}

// ------------------------------------------------------------------ scroll bars

void CZoomView::updateScrollSizes() {
  // Negative page or line sizes count by their magnitude.
  auto positive = [](paint::Size s) { return paint::Size{std::abs(s.cx), std::abs(s.cy)}; };
  m_pageDev = positive(m_sizeBasePage);
  // A zero page step defaults to a tenth of the device total, and a zero line step to a tenth of
  // the page step. For example, 2000 gives 200 and then 20.
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  m_lineDev = positive(m_sizeBaseLine);
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  updateBars();
  invalidate();
}

void CZoomView::updateBars() {
  // Layout can raise a size event that calls back here, and m_inBars stops that recursion.
  if (!m_host || m_inBars) return;
  m_inBars = true;
  const paint::Size host = hostSize();
  const wxSize avail(host.cx, host.cy);
  const int barW = barSizes().x, barH = barSizes().y;
  // One bar takes room from the other axis. With a host of 500x400, bars of 16, and a total of
  // 490x450: the vertical bar is needed, and 490 > 484 then needs the horizontal one too.
  bool needH = m_totalDev.cx > avail.x, needV = m_totalDev.cy > avail.y;
  if (needH && !needV) needV = m_totalDev.cy > avail.y - barH;
  if (needV && !needH) needH = m_totalDev.cx > avail.x - barW;
  auto* sizer = m_host->GetSizer();
  if (needH != m_hBar->IsShown() || needV != m_vBar->IsShown()) {
    sizer->Show(m_hBar, needH);
    sizer->Show(m_vBar, needV);
    // The corner spacer shows only when both bars do.
    sizer->Show(size_t(3), needH && needV);
    m_host->Layout();
  }
  const paint::Size c{avail.x - (needV ? barW : 0), avail.y - (needH ? barH : 0)};
  // The scroll range is clamped so the view never passes the page's end. For example, a total of
  // 1000 in a client of 600 allows at most 400.
  m_scroll.x = std::clamp(m_scroll.x, 0, std::max(0, m_totalDev.cx - c.cx));
  m_scroll.y = std::clamp(m_scroll.y, 0, std::max(0, m_totalDev.cy - c.cy));
  // Position, thumb size equal to the visible width, range equal to the device total, and the page
  // step.
  if (needH) m_hBar->SetScrollbar(m_scroll.x, std::max(1, c.cx), m_totalDev.cx, std::max(1, m_pageDev.cx));
  if (needV) m_vBar->SetScrollbar(m_scroll.y, std::max(1, c.cy), m_totalDev.cy, std::max(1, m_pageDev.cy));
  m_inBars = false;
}

void CZoomView::scrollTo(paint::Point pos) {
  const paint::Size c = clientSize();
  pos.x = std::clamp(pos.x, 0, std::max(0, m_totalDev.cx - c.cx));
  pos.y = std::clamp(pos.y, 0, std::max(0, m_totalDev.cy - c.cy));
  // An axis without a bar always stays at 0.
  if (!m_hBar || !m_hBar->IsShown()) pos.x = 0;
  if (!m_vBar || !m_vBar->IsShown()) pos.y = 0;
  // An unchanged position costs no redraw.
  if (pos == m_scroll) return;
  m_scroll = pos;
  if (m_hBar && m_hBar->IsShown()) m_hBar->SetThumbPosition(pos.x);
  if (m_vBar && m_vBar->IsShown()) m_vBar->SetThumbPosition(pos.y);
  invalidate();
}

void CZoomView::onScroll(wxScrollEvent& e, bool horizontal) {
  int pos = horizontal ? m_scroll.x : m_scroll.y;
  const int line = std::max(1, horizontal ? m_lineDev.cx : m_lineDev.cy);
  const int page = std::max(1, horizontal ? m_pageDev.cx : m_pageDev.cy);
  const wxEventType t = e.GetEventType();
  if (t == wxEVT_SCROLL_LINEUP) pos -= line;
  else if (t == wxEVT_SCROLL_LINEDOWN) pos += line;
  else if (t == wxEVT_SCROLL_PAGEUP) pos -= page;
  else if (t == wxEVT_SCROLL_PAGEDOWN) pos += page;
  else if (t == wxEVT_SCROLL_TOP) pos = 0;
  else if (t == wxEVT_SCROLL_BOTTOM) pos = horizontal ? m_totalDev.cx : m_totalDev.cy;
  else pos = e.GetPosition();
  const paint::Point want = horizontal ? paint::Point{pos, m_scroll.y} : paint::Point{m_scroll.x, pos};
  scrollTo(want);
  // the bar may have moved by its own step: show where the view really is
  if (horizontal) m_hBar->SetThumbPosition(m_scroll.x);
  else m_vBar->SetThumbPosition(m_scroll.y);
}

// ------------------------------------------------------------------ painting and the mouse

// The paint handler: it asks for a new picture when the state or the size changed and shows the
// newest finished one meanwhile. Only a paint that performs an export draws here, at once.
void CZoomView::onDraw(paint::DC& dc) {
  // The target is the canvas bitmap that this paint fills.
  paint::Bitmap& target = dc.bitmap();
  const paint::Size size{target.width(), target.height()};
  m_fitPending = false;
  m_painted = true;
  const bool upToDate =
      m_pictureSerial == m_wantSerial && m_picture.width() == size.cx && m_picture.height() == size.cy;
  // The export path draws synchronously with a cancel flag that is never set and adopts the result
  // as the picture. Clearing m_asked makes onPictureFinished discard any background results still
  // pending.
  if (!upToDate && MustDrawNow()) {
    const int saved = dc.save();
    OnPrepareDC(dc);
    const std::atomic<bool> never{false};
    MakePageDraw(clientRect())(dc, never);
    dc.restore(saved);
    m_picture = target;
    m_pictureSerial = m_requestedSerial = m_wantSerial;
    m_requestedSize = size;
    m_pictureMapping = pageMapping();
    m_asked.clear();
  } else {
    // A request is made once per serial and size, so repeated paints while waiting queue nothing
    // more.
    if (!upToDate && (m_requestedSerial != m_wantSerial || m_requestedSize != size)) {
      m_requestedSerial = m_wantSerial;
      m_requestedSize = size;
      const PageMapping mapping = pageMapping();
      // The mapping is recorded with the request, so the finished picture can later be shifted by
      // the scrolling since.
      m_asked.push_back({m_wantSerial, size, mapping});
      if (m_asked.size() > 64) m_asked.pop_front();  // long stopped, never to be finished
      m_render->request(
          m_wantSerial, size,
          [mapping, draw = MakePageDraw(clientRect())](paint::Bitmap& b, const std::atomic<bool>& cancel) {
            paint::DC pdc(b);
            applyMapping(pdc, mapping);
            return draw(pdc, cancel);
          });
    }
    showPicture(target);
  }
  // m_shownSerial is 0 whenever a stale picture is on screen, so pictureCurrent fails until the
  // current one is shown.
  const bool current = m_pictureSerial == m_wantSerial && m_picture.width() == size.cx && m_picture.height() == size.cy;
  m_shownSerial = current ? m_pictureSerial : 0;
  m_shownSize = size;
  // In zoom-in mode the drag frame is drawn in logical units over the picture on each paint.
  if (m_bDragging && m_nZoomMode == 1) {
    const int saved = dc.save();
    OnPrepareDC(dc);
    DrawDragFrame(dc, m_rcDrag, true);
    dc.restore(saved);
  }
}

// The newest picture: as it is, or moved by the scrolling since it was asked for (at another zoom
// it stays where it is until the new one is finished).
void CZoomView::showPicture(paint::Bitmap& target) const {
  // With no picture yet, the target is left as it is.
  if (m_picture.empty()) return;
  const PageMapping now = pageMapping();
  int dx = 0, dy = 0;
  // A shift applies only at the same extents, that is, the same zoom. Otherwise the old picture is
  // drawn unmoved.
  if (now.set && m_pictureMapping.set && now.windowExt == m_pictureMapping.windowExt &&
      now.viewportExt == m_pictureMapping.viewportExt) {
    dx = now.viewportOrg.x - m_pictureMapping.viewportOrg.x;
    dy = now.viewportOrg.y - m_pictureMapping.viewportOrg.y;
  }
  if (dx == 0 && dy == 0 && m_picture.width() == target.width() && m_picture.height() == target.height()) {
    target = m_picture;
    return;
  }
  // target pixel (x, y) shows picture pixel (x - dx, y - dy); the rest stays white
  const int x0 = std::max(0, dx), x1 = std::min(target.width(), m_picture.width() + dx);
  if (x1 <= x0) return;
  for (int y = std::max(0, dy); y < std::min(target.height(), m_picture.height() + dy); ++y)
    std::memcpy(target.rgbRow(y) + x0, m_picture.rgbRow(y - dy) + (x0 - dx),
                std::size_t(x1 - x0) * sizeof(std::uint32_t));
}

void CZoomView::onPictureFinished() {
  std::uint64_t serial = 0;
  paint::Bitmap picture;
  // A result that cannot be taken, or that is older than the picture held, is dropped.
  if (!m_render->takeFinished(serial, picture) || serial < m_pictureSerial) return;
  while (!m_asked.empty() && m_asked.front().serial < serial) m_asked.pop_front();
  // the last request of that serial at the picture's size (a resize asks again at the same serial)
  const Asked* asked = nullptr;
  for (const Asked& a : m_asked)
    if (a.serial == serial && a.size == paint::Size{picture.width(), picture.height()}) asked = &a;
  // With no matching request the result is discarded. This happens after an export cleared the
  // list, or when more than 64 requests pushed it out.
  if (!asked) return;
  m_pictureMapping = asked->mapping;
  m_picture = std::move(picture);
  m_pictureSerial = serial;
  if (canvas()) canvas()->Refresh(false);
}

bool CZoomView::pictureCurrent() const {
  if (!canvas()) return false;
  const paint::Size c = clientSize();
  // Current means the serial last shown equals the wanted one at the canvas's present size.
  return m_shownSerial == m_wantSerial && m_shownSize == c;
}

void CZoomView::DrawDragFrame(paint::DC& dc, paint::Rect r, bool xorMode) const {
  const int saved = dc.save();
  // Under NotXorPen the dashed frame stays visible over any picture.
  if (xorMode) dc.setRop2(paint::Rop2::NotXorPen);
  auto pen = dc.select(paint::Pen{xorMode ? paint::PenStyle::Dash : paint::PenStyle::Solid, 0, paint::kBlack});
  const paint::Point pts[] = {
      {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  dc.polyline(pts);
  dc.restore(saved);
}

void CZoomView::onLButtonDown(paint::Point p) {
  if (canvas()) canvas()->SetFocus();
  // The cursor is saved so cancelDrag can restore it after the cross.
  m_hCursorBeforeDrag = m_viewCursor;
  if (m_nZoomMode == 1) {
    m_bDragging = 1;
    if (canvas() && !canvas()->HasCapture()) canvas()->CaptureMouse();
    const paint::Point lp = DeviceToPage(p);
    // The drag starts as a degenerate rectangle at the press point, in logical units.
    m_rcDrag = {lp.x, lp.y, lp.x, lp.y};
    if (canvas()) canvas()->SetCursor(wxCursor(wxCURSOR_CROSS));
  }
}

void CZoomView::onMouseMove(paint::Point p) {
  if (!m_bDragging || m_nZoomMode != 1) return;
  const paint::Point lp = DeviceToPage(p);
  m_rcDrag.right = lp.x;
  m_rcDrag.bottom = lp.y;
  // Only a repaint is needed: the serial is not bumped, so no new picture is asked for.
  if (canvas()) canvas()->Refresh(false);
}

void CZoomView::onLButtonUp(paint::Point p) {
  if (m_nZoomMode == 1) {
    if (!m_bDragging) return;
    // Capture and cursor are restored before zooming, and m_rcDrag keeps the rectangle.
    cancelDrag();
    ZoomToRect(m_rcDrag);
  } else if (m_nZoomMode == 2) {
    const paint::Point lp = DeviceToPage(p);
    // In zoom-out mode a release zooms out by 1.25 about the release point.
    ZoomOut(&lp, 1.25f);
  }
}

void CZoomView::onRButtonDown(paint::Point) {
  // A right press first abandons a drag, and only without a drag does it leave zoom mode.
  if (m_bDragging) cancelDrag();
  else SelectZoomMode(0);
}

void CZoomView::cancelDrag() {
  if (!m_bDragging) return;
  m_bDragging = 0;
  if (canvas()) {
    if (canvas()->HasCapture()) canvas()->ReleaseMouse();
    canvas()->SetCursor(m_hCursorBeforeDrag.IsOk() ? m_hCursorBeforeDrag : m_viewCursor);
  }
  if (canvas()) canvas()->Refresh(false);  // the frame goes; the picture stays
}

}  // namespace drovani2
