#pragma once
// CZoomView: a scrolled view of a page of logical units at a free zoom factor. The page maps onto
// a device total size (window extent = the page, viewport extent = the device total size, origin
// from the scroll position, or centred while the page is smaller than the window), with scroll
// bars that follow the zoom; zoom to a dragged rectangle, zoom in and out about a point, zoom to
// fit the window. The page is drawn on the view's painting thread; the window shows the newest
// finished picture (the previous one while a new one is drawn), so input is handled at once.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include <wx/cursor.h>
#include <wx/scrolbar.h>

#include "docview/view.h"
#include "drovani2/ui/background_paint.h"
#include "paint/dc.h"

namespace drovani2 {

class CZoomView : public docview::PaintView {
 public:
  CZoomView();
  ~CZoomView() override;

  using docview::PaintView::OnDraw;
  // The page drawing, made on the UI thread for a device context already prepared by OnPrepareDC.
  // It may run on the painting thread: it holds copies of everything it reads (never the view, a
  // window or the document) and returns false when it stopped because cancel was set.
  using PageDraw = std::function<bool(paint::DC& dc, const std::atomic<bool>& cancel)>;
  virtual PageDraw MakePageDraw(paint::Rect client) = 0;
  // True when the next picture must be drawn on the UI thread (it performs an export, which
  // takes the picture as shown).
  virtual bool MustDrawNow() const { return false; }
  virtual void OnZoomChanged() {}

  bool paintingIdle() const { return !m_render || m_render->idle(); }
  // The window shows the picture of the view's present state (nothing left to draw or to show).
  bool pictureCurrent() const;
  // Moves on with each change of what the page shows; the newest finished picture carries the
  // value it was asked for at.
  std::uint64_t wantSerial() const { return m_wantSerial; }
  std::uint64_t pictureSerial() const { return m_pictureSerial; }

  // Creates the view's window inside frame: the painted canvas and its two scroll bars.
  void createWindow(wxWindow* frame);

  void SetPageSizes(paint::Size total, paint::Size page = {}, paint::Size line = {});
  // The zoom mapping; the client size decides the centring (a printout passes the view's own).
  void OnPrepareDC(paint::DC& dc) const;
  struct PageMapping {
    bool set = false;
    paint::Size windowExt{}, viewportExt{};
    paint::Point viewportOrg{};
    friend bool operator==(const PageMapping&, const PageMapping&) = default;
  };
  PageMapping pageMapping() const;
  static void applyMapping(paint::DC& dc, const PageMapping& m);

  bool ZoomToRect(paint::Rect logical);
  bool ZoomIn(const paint::Point* logical = nullptr, float factor = 1.25f);
  bool ZoomOut(const paint::Point* logical = nullptr, float factor = 1.25f);
  bool ZoomToFit();
  void SelectZoomMode(int mode);
  int zoomMode() const { return m_nZoomMode; }

  void CentreOnPagePoint(paint::Point logical);
  paint::Point GetPageCentrePoint() const;
  paint::Point DeviceToPage(paint::Point device) const;
  paint::Point PageToDevice(paint::Point logical) const;
  paint::Point AddScrollOffset(paint::Point device) const;
  static void OrderRect(paint::Rect& r);
  void KeepPageRatio(paint::Size logical, paint::Size& device, paint::Size& remainder) const;
  void DrawDragFrame(paint::DC& dc, paint::Rect r, bool xorMode) const;

  static constexpr float kMaxScale = 3000.0f;
  static constexpr float kMinScale = 1e-6f;

  float scale() const { return m_fScale; }
  paint::Size deviceTotal() const { return m_totalDev; }
  paint::Point scrollPosition() const { return m_scroll; }
  bool dragging() const { return m_bDragging != 0; }
  const paint::Rect& dragRect() const { return m_rcDrag; }
  wxScrollBar* horizontalBar() const { return m_hBar; }
  wxScrollBar* verticalBar() const { return m_vBar; }
  // Sets the view window's cursor (the one shown outside drags).
  void setViewCursor(const wxCursor& c);

  // The page is drawn again (the state it shows changed).
  void invalidate();

  // The tiling is drawn from numbers: at the screen's pixels, which every size and position here
  // is in (the scroll bars' too).
  bool drawsAtScreenPixels() const final { return true; }
  void onDraw(paint::DC& dc) final;
  void onLButtonDown(paint::Point p) override;
  void onMouseMove(paint::Point p) override;
  void onLButtonUp(paint::Point p) override;
  virtual void onRButtonDown(paint::Point p);
  void OnUpdate(wxView* sender, wxObject* hint) override;

 protected:
  int m_nZoomMode = 0;  // 0 off, 1 zoom in, 2 zoom out
  int m_bDragging = 0;
  paint::Rect m_rcDrag{};
  paint::Size m_sizeBaseTotal{};
  paint::Size m_sizeBasePage{};
  paint::Size m_sizeBaseLine{};
  float m_fScale = 1.0f;
  wxCursor m_hCursorBeforeDrag;
  bool m_bCentre = true;

 private:
  paint::Size clientSize() const;
  int pixelScale() const;                              // screen pixels to a window unit
  paint::Size hostSize() const;                        // the host's client area, in pixels
  paint::Point pixelsOf(const wxMouseEvent& e) const;  // a mouse position on the canvas
  wxSize barSizes() const;                             // the bars' widths, in pixels
  void applyScale(float scale, paint::Point centre);
  void updateScrollSizes();
  void updateBars();
  void scrollTo(paint::Point pos);
  void onScroll(wxScrollEvent& e, bool horizontal);
  void cancelDrag();
  void onPictureFinished();
  void showPicture(paint::Bitmap& target) const;

  wxWindow* m_host = nullptr;
  wxScrollBar* m_hBar = nullptr;
  wxScrollBar* m_vBar = nullptr;
  paint::Size m_totalLog{};
  paint::Size m_totalDev{};
  paint::Size m_pageDev{};
  paint::Size m_lineDev{};
  paint::Point m_scroll{};
  bool m_inBars = false;
  bool m_fitPending = false;  // a fit asked for before the window had a size
  bool m_painted = false;
  wxCursor m_viewCursor;
  // Each change of what the page shows moves m_wantSerial on; a picture carries the serial it was
  // asked for. The newest picture is also what the drag frame is drawn over while it moves.
  std::uint64_t m_wantSerial = 1;
  std::uint64_t m_requestedSerial = 0;
  paint::Size m_requestedSize{};
  paint::Bitmap m_picture;
  std::uint64_t m_pictureSerial = 0;
  // The mapping each picture asked for was drawn with: a picture of another scroll position is
  // shown moved by the difference until the new one is finished.
  PageMapping m_pictureMapping;
  struct Asked {
    std::uint64_t serial;
    paint::Size size;
    PageMapping mapping;
  };
  std::deque<Asked> m_asked;
  std::uint64_t m_shownSerial = 0;
  paint::Size m_shownSize{};
  // Posted completions hold only a weak reference: one arriving after the view is gone does nothing.
  struct Anchor {
    CZoomView* view;
  };
  std::shared_ptr<Anchor> m_anchor;
  std::unique_ptr<BackgroundPaint> m_render;
};

}  // namespace drovani2
