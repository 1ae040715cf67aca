/*
 * Builds and drives the main window around the active pattern. Each CSymmetryPanel lays out a
 * dialog template's controls and maps its check boxes to mask bits. It forwards box, shape and
 * Update clicks to the frame's m_pPanelClient (the active view), which classifies the group and
 * answers through showGroup, EnableByMask and repaintPicture. CMainFrame creates the toolbars, the
 * status bar and one panel per lattice type, and keeps a single panel shown. It mirrors lattice
 * changes, edit modes and the tool-state word on the toolbars, and saves and restores its
 * placement and pane layout. The About box sizes itself to its template's controls.
 */
#include "kalmetra/ui/kalmetra_frame.h"

#include <cmath>
#include <cstdio>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/uilocale.h>

#include "docview/services.h"
#include "docview/view.h"
#include "figures/program_icon_wx.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/panel_picture.h"
#include "kalmetra/ui/core/state.h"
#include "wxglue/image.h"

namespace kalmetra {

using namespace docview;

// ---------------------------------------------------------------- panels

CSymmetryPanel::CSymmetryPanel(wxWindow* parent, kalmetra::LatticeType type)
    : wxPanel(parent, wxID_ANY), type_(type), dx_(this) {
  const DialogTemplate& t = res::symmetryPanel(type).dialog;
  // a small font keeps the labels inside the dialog-unit layout
  SetFont(wxFont(wxFontInfo(7)));
  // the panel takes in a text that grew past its right edge
  const wxRect controls = createControls(this, t);
  // The width is the larger of the template and the controls, while the height stays the
  // template's. For example, a 200 px template whose controls end at x 209 gives a 210 px panel.
  const wxSize size(std::max(t.pixelSize().x, controls.GetRight() + 1), t.pixelSize().y);
  SetSize(size);
  SetMinSize(size);
  // the panel's controls take no idle-time updates: their enable states are what the panel's
  // own handlers set
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent&) {});
  // the check boxes in template order are the mask bits in order
  int bit = 0;
  // Only check boxes take bits, and the ids_ slots past the last box stay 0.
  for (const Control& c : t.controls)
    if (c.kind == ControlKind::CheckBox) ids_[std::size_t(bit++)] = c.id;
  const auto& layout = panelLayout(type);
  // Only the layout's first boxes() bits get a data link and a handler, and OnBox is passed the
  // bit rather than the control id.
  for (int b = 0; b < layout.boxes(); ++b) {
    dx_.check(ids_[std::size_t(b)], m_box[b]);
    Bind(
        wxEVT_CHECKBOX, [this, b](wxCommandEvent&) { OnBox(b); }, ids_[std::size_t(b)]);
  }
  dx_.text(res::kIdGroupName, m_strGroup);
  if (hasShapeRadios(type)) {
    dx_.radio({res::kIdShapeEquilateral, res::kIdShapeRightIsosceles, res::kIdShapeRight}, m_nShape);
    for (int id : {res::kIdShapeEquilateral, res::kIdShapeRightIsosceles, res::kIdShapeRight})
      Bind(
          wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnShape(); }, id);
    // The shape radios start disabled; reload and the view's activation enable them.
    enableShapeRadios(false);
  }
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdateLattice(); }, res::kIdUpdate);
  Bind(wxEVT_PAINT, &CSymmetryPanel::onPaint, this);
}

void CSymmetryPanel::showGroup(std::string_view name) {
  m_strGroup = wxString::FromUTF8(name.data(), name.size());
  // UpdateData(false) writes every linked member to its control, so ticks and shape set before
  // this call appear together with the name.
  UpdateData(false);
}

// The order matters: m_box and m_nShape are set first, and showGroup's UpdateData(false) then puts
// them on the controls along with the name.
void CSymmetryPanel::reload(const PanelReload& r) {
  setTicks(r.ticks);
  EnableByMask(r.enabled);
  enableUpdate(true);
  enableShapeRadios(r.shapeRadios);
  m_nShape = r.shape;
  showGroup(r.groupName);
}

TickSet CSymmetryPanel::ticks() const {
  // Bit b is set when box b is ticked, so ticks on boxes 0 and 2 give 0b101, which is 5.
  TickSet s = 0;
  for (int b = 0; b < panelLayout(type_).boxes(); ++b)
    if (m_box[b]) s |= TickSet(1) << b;
  return s;
}

void CSymmetryPanel::setTicks(TickSet s) {
  // Only the layout's boxes are touched, and higher bits of s are ignored. The controls show the
  // change only after UpdateData(false).
  for (int b = 0; b < panelLayout(type_).boxes(); ++b) m_box[b] = (s >> b) & 1u;
}

void CSymmetryPanel::EnableByMask(unsigned mask) {
  for (int b = 0; b < panelLayout(type_).boxes(); ++b)
    if (wxWindow* w = FindWindow(ids_[std::size_t(b)])) w->Enable((mask >> b) & 1u);
}

void CSymmetryPanel::enableShapeRadios(bool on) {
  for (int id : {res::kIdShapeEquilateral, res::kIdShapeRightIsosceles, res::kIdShapeRight})
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
}

void CSymmetryPanel::enableUpdate(bool on) {
  if (wxWindow* w = FindWindow(res::kIdUpdate)) w->Enable(on);
}

void CSymmetryPanel::repaintPicture() {
  const wxSize s = GetClientSize();
  // Only the strip below kPanelPictureTop is invalidated, so the controls are left alone; a
  // negative height is clamped to 0.
  RefreshRect(wxRect(0, kPanelPictureTop, s.x, std::max(0, s.y - kPanelPictureTop)));
  // Inside a paint, the refresh waits for the next paint instead of forcing one.
  if (!docview::inPaint()) docview::repaintNow(this);
}

void CSymmetryPanel::onPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // one background under the controls and the picture
  const wxSize s = GetClientSize();
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(0, 0, s.x, s.y);
  CMainFrame* f = mainFrame();
  // Without a frame or an active view, only the background is drawn.
  if (!f || !f->m_pPanelClient) return;
  if (s.y <= kPanelPictureTop || s.x <= 0) return;
  paint::Bitmap bmp(s.x, s.y - kPanelPictureTop);
  const wxColour bg = GetBackgroundColour();
  bmp.fill(paint::rgb(bg.Red(), bg.Green(), bg.Blue()));
  paint::DC pdc(bmp);
  // Shifting the origin up by kPanelPictureTop lets the picture draw in panel coordinates into a
  // bitmap that starts at that row.
  pdc.setViewportOrg(0, -kPanelPictureTop);
  pdc.setFont(paint::Font{"DejaVu Sans", 11});
  try {
    drawPanelPicture(pdc, panelPicture(type_, f->m_pPanelClient->workCell()));
  } catch (const paint::NoFontError&) {
    // the cell's outline without its edge labels, as the window's own texts, which have no font either
  }
  wxglue::drawBitmap(dc, bmp, 0, kPanelPictureTop);
}

void CSymmetryPanel::OnUpdateLattice() {
  CMainFrame* f = mainFrame();
  if (f && f->m_pPanelClient) f->m_pPanelClient->OnUpdateLattice(type_);
}

void CSymmetryPanel::OnBox(int) {
  CMainFrame* f = mainFrame();
  if (!f || !f->m_pPanelClient) {
    UpdateData(false);  // no pattern to act on: the click changes nothing
    return;
  }
  // Reads the clicked box and lets the ticks decide which boxes stay enabled. It then writes the
  // result back before classifying.
  UpdateData(true);
  EnableByMask(enabledBoxes(type_, ticks()));
  UpdateData(false);
  f->m_pPanelClient->ClassifyGroup();
  // Update is enabled only when the classification's generator count equals the layout's full
  // count.
  enableUpdate(f->m_pPanelClient->generators() == panelLayout(type_).fullCount());
}

void CSymmetryPanel::OnShape() {
  CMainFrame* f = mainFrame();
  if (!f || !f->m_pPanelClient) return;
  // Reads the chosen shape so that ClassifyGroup sees it through shape().
  UpdateData(true);
  f->m_pPanelClient->ClassifyGroup();
}

// ---------------------------------------------------------------- main frame

CMainFrame::CMainFrame(wxDocManager* manager) : docview::MdiParentFrame(manager, "Kalmetra", res::strings()) {
  wxRect normal;
  bool maximised = false;
  // The stored placement is applied before toolbars and panels are added; without one, the frame
  // keeps its default size.
  if (LoadWindowPlacement(normal, maximised)) {
    SetSize(normal);
    if (maximised) Maximize(true);
  }
  SetIcons(figures::programIconBundle());
  setAccelerators(res::accelerators());
  m_wndToolBar = addToolBar(128, res::toolbarMain(), res::toolbarImage);
  m_wndLatticeBar = addToolBar(129, res::toolbarLattice(), res::toolbarImage);
  m_wndModeBar = addToolBar(130, res::toolbarModes(), res::toolbarImage);
  createStatusBar(wxString::FromUTF8("Pro nápovědu stiskni F1"));
  const wxString caption = wxString::FromUTF8("Transformace");
  // One panel is made per lattice kind, in latticeKinds() order, and all but the one for
  // m_nPanelType start hidden.
  for (const LatticeKind& k : latticeKinds()) {
    m_panels.push_back(new CSymmetryPanel(this, k.type));
    addPanel(m_panels.back(), wxString::Format("panel%d", res::symmetryPanel(k.type).id), caption);
    if (k.type != m_nPanelType) aui().GetPane(m_panels.back()).Hide();
  }
  layout();
  // the buttons of a new document's word 82
  m_wndLatticeBar->check(kCmdToggleLattice, true);
  m_wndLatticeBar->check(kCmdQuadLattice, true);
  m_wndModeBar->check(kCmdFreeMove, true);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::onClose, this);
  // without a document the panels have no pattern to act on: greyed whole, their boxes keep their
  // own states for the next document
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    // The state is compared first, so Enable runs only when it flips and not on every idle event.
    for (CSymmetryPanel* p : m_panels)
      if (p->IsThisEnabled() != (m_pPanelClient != nullptr)) p->Enable(m_pPanelClient != nullptr);
    // Skip passes the idle event on to other handlers.
    e.Skip();
  });
}

// A linear search by type that returns null when no panel has it.
CSymmetryPanel* CMainFrame::panel(int t) const {
  for (CSymmetryPanel* p : m_panels)
    if (p->type() == t) return p;
  return nullptr;
}

void CMainFrame::showPanelOf(kalmetra::LatticeType t) {
  CSymmetryPanel* target = panel(t);
  std::vector<CSymmetryPanel*> others;
  for (CSymmetryPanel* p : m_panels)
    if (p != target) others.push_back(p);
  // Only the first shown floating panel counts: the target takes its place and the method returns.
  for (CSymmetryPanel* o : others)
    if (isPanelShown(o) && isPanelFloating(o)) {
      const wxRect r = panelScreenRect(o);
      // The floating panel is docked to the right before it is hidden, and then every other panel
      // is hidden too.
      aui().GetPane(o).Dock().Right().Hide();
      for (CSymmetryPanel* h : others) aui().GetPane(h).Hide();
      // trunc(v + 4/9) turns the offset position into pixels. With the old pane at (300, 200), the
      // new one floats at trunc(298.44) = 298 and trunc(182.44) = 182.
      const auto trunc = [](double v) { return int(std::trunc(v + 4.0 / 9.0)); };
      aui().GetPane(target).Float().FloatingPosition(trunc(r.x - 2.0), trunc(r.y - 18.0)).Show();
      layout();
      m_nPanelType = t;
      return;
    }
  // With no floating panel, the target shows in its own pane place.
  for (CSymmetryPanel* o : others) aui().GetPane(o).Hide();
  aui().GetPane(target).Show();
  layout();
  m_nPanelType = t;
}

void CMainFrame::show(const LatticeChange& c, kalmetra::LatticeType t) {
  if (c.reload)
    if (CSymmetryPanel* p = panel(t)) p->reload(*c.reload);
  if (c.modeCommands)
    for (int i = 0; i < 5; ++i) m_wndModeBar->setCommandAt(i, (*c.modeCommands)[std::size_t(i)]);
  showEditMode(c.next.editMode);
  // t's button is checked and every other lattice button is cleared.
  for (const LatticeKind& k : latticeKinds()) m_wndLatticeBar->check(latticeDefaults(k.type).command, k.type == t);
}

void CMainFrame::showEditMode(int mode) {
  // A button keeps its pressed state when it is given another command, so every position is set.
  for (int i = 0; i < int(kModeCommands.size()); ++i)
    if (wxAuiToolBarItem* item = m_wndModeBar->FindToolByIndex(i)) {
      // Other state bits are kept; only the checked bit is rewritten.
      const int state = item->GetState() & ~wxAUI_BUTTON_STATE_CHECKED;
      item->SetState(i == mode ? state | wxAUI_BUTTON_STATE_CHECKED : state);
    }
  // Refresh(false) repaints without erasing the background.
  m_wndModeBar->Refresh(false);
}

void CMainFrame::showToolState(std::uint32_t word) {
  // Each entry names the bar that holds its button, and the button is checked when its bit is set
  // in the word.
  for (const auto& b : toolstate::kButtons)
    (b.modeBar ? m_wndModeBar : m_wndLatticeBar)->check(b.command, (word & b.bit) != 0);
}

void CMainFrame::showMotif(bool on) { m_wndLatticeBar->check(kCmdLoadMotif, on); }

bool CMainFrame::LoadWindowPlacement(wxRect& normal, bool& maximised) {
  wxString value;
  // A missing or empty setting leaves the frame as it is.
  if (!wxConfigBase::Get()->Read("Settings/WindowPos", &value) || value.empty()) return false;
  unsigned flags = 0, show = 0;
  int mx, my, Mx, My, l, t, r, b;
  char tail = 0;
  // The value holds ten comma-separated numbers. The %c catches anything after them, which makes
  // the count 11 and rejects the value.
  const int n = std::sscanf(value.utf8_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%c", &flags, &show, &mx, &my, &Mx, &My, &l,
                            &t, &r, &b, &tail);
  if (n != 10 || r <= l || b <= t) return false;
  // Right and bottom are exclusive edges, so "0,1,-1,-1,-1,-1,10,20,810,620" restores an 800 by
  // 600 rectangle at (10, 20); an empty or inverted rectangle is refused above.
  normal = wxRect(wxPoint(l, t), wxPoint(r - 1, b - 1));
  // The frame counts as maximised when the show field is 3 or the flags have bit value 2 set.
  maximised = show == 3 || (flags & 2);
  return true;
}

void CMainFrame::SaveWindowPlacement() {
  const bool maximised = IsMaximized();
  const wxRect r = maximised ? GetRect() : GetRect();
  // Written in the format LoadWindowPlacement reads: flags 2 and show 3 when maximised, otherwise
  // 0 and 1, then four -1 fields and exclusive right and bottom edges.
  const wxString value = wxString::Format("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", maximised ? 2u : 0u, maximised ? 3u : 1u, -1,
                                          -1, -1, -1, r.x, r.y, r.x + r.width, r.y + r.height);
  wxConfigBase::Get()->Write("Settings/WindowPos", value);
}

void CMainFrame::onClose(wxCloseEvent& e) {
  // The pane layout and placement are written and flushed before e.Skip lets the close go on.
  wxConfigBase::Get()->Write("General/BarState", aui().SavePerspective());
  SaveWindowPlacement();
  wxConfigBase::Get()->Flush();
  e.Skip();  // the framework's close asks to save modified documents
}

// ---------------------------------------------------------------- About box

CAboutDialog::CAboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(res::aboutDialog().caption)) {
  SetFont(wxFont(wxFontInfo(8)));  // the template's layout is for a small dialog font
  const wxRect controls = createControls(this, res::aboutDialog());
  const wxSize size = res::aboutDialog().pixelSize();
  // The client area grows to hold controls that overrun the template, plus a margin of 7 dialog
  // units on the right and bottom.
  SetClientSize(std::max(size.x, controls.GetRight() + duToPxX(7)),
                std::max(size.y, controls.GetBottom() + duToPxY(7)));
  new wxStaticBitmap(this, wxID_ANY, res::programIcon(), wxPoint(duToPxX(11), duToPxY(17)));
}

}  // namespace kalmetra
