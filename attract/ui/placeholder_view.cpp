/*
 * Draws the document's computed points as black dots on a plain child window made by CreateCanvas.
 * The paint handler looks up the document through IAttractDocAccess on every paint, so nothing of
 * the document is cached here. OnUpdate only asks the window to repaint, and the handler clears it
 * to white first, so the window is blank until the document is ready and has points.
 */
#include "placeholder_view.h"

#include <wx/dcbuffer.h>

namespace attract::ui {

// The canvas belongs to its parent window and can outlive the view, so the paint binding is
// removed here; a later paint would otherwise call into a destroyed view.
CAttractView::~CAttractView() { detach(); }

void CAttractView::detach() {
  if (canvas_) canvas_->Unbind(wxEVT_PAINT, &CAttractView::onPaint, this);
  canvas_ = nullptr;
}

void CAttractView::CreateCanvas(wxWindow* parent) {
  canvas_ = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxBORDER_SUNKEN);
  canvas_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  canvas_->Bind(wxEVT_PAINT, &CAttractView::onPaint, this);
}

void CAttractView::onPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(canvas_);
  auto* access = dynamic_cast<IAttractDocAccess*>(GetDocument());
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  if (!access) return;
  CAttractDoc& d = access->Core();
  // Returning after the clear leaves a white canvas while the document is not ready, has no
  // attractor or has no point array.
  if (!d.m_bReady || !d.m_attractor || !d.Points()) return;
  const wxSize s = canvas_->GetClientSize();
  // The loop is bounded by both the attractor's point count and the document's capacity, so it
  // never reads past the array; points before index 100 are skipped.
  const int n = std::min(d.m_attractor->m_nPoints, d.m_nCapacity);
  dc.SetPen(*wxBLACK_PEN);
  for (int i = 100; i < n; ++i) {
    const Point4& p = d.Points()[i];
    // Maps x and y of -1..1 onto the client area with y flipped: on a 200 x 100 canvas, (0, 0)
    // lands at (100, 50) and y = 1 lands on row 0.
    dc.DrawPoint(int((p[0] + 1) * 0.5 * s.x), int((1 - p[1]) * 0.5 * s.y));
  }
}

void CAttractView::OnUpdate(wxView*, wxObject*) {
  if (canvas_) canvas_->Refresh(false);
}

bool CAttractView::OnClose(bool) {
  Activate(false);
  return true;
}

}  // namespace attract::ui
