#pragma once
// CZoomView: a scrolled view of a page of logical units at a free zoom factor. The page maps onto
// a device total size (window extent = the page, viewport extent = the device total size, origin
// from the scroll position, or centred while the page is smaller than the window), with scroll
// bars that follow the zoom; zoom to a dragged rectangle, zoom in and out about a point, zoom to
// fit the window.
#include <wx/cursor.h>
#include <wx/scrolbar.h>

#include "docview/view.h"
#include "paint/dc.h"

class CZoomView : public docview::PaintView {
 public:
  CZoomView();

  using docview::PaintView::OnDraw;
  // The page drawing, into a device context already prepared by OnPrepareDC.
  virtual void OnDraw(paint::DC& dc) = 0;
  virtual void OnZoomChanged() {}

  // Creates the view's window inside frame: the painted canvas and its two scroll bars.
  void createWindow(wxWindow* frame);

  void SetPageSizes(paint::Size total, paint::Size page = {}, paint::Size line = {});
  // The zoom mapping; the client size decides the centring (a printout passes the view's own).
  void OnPrepareDC(paint::DC& dc) const;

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

  // Repaints the whole page (not only the drag frame) at the next paint.
  void invalidate();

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
  void applyScale(float scale, paint::Point centre);
  void updateScrollSizes();
  void updateBars();
  void scrollTo(paint::Point pos);
  void onScroll(wxScrollEvent& e, bool horizontal);
  void cancelDrag();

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
  // The page as last painted, shown under the drag frame while it moves (a full repaint per
  // mouse move would redraw the whole tiling).
  paint::Bitmap m_underFrame;
  bool m_needFull = true;
};
