/*
 * Builds and drives the finder's main window. The constructor lays out toolbars, a client panel
 * and five status panes, then binds commands. AttachDocument later fills the client with a plain
 * view and four hidden splitters, each a tree panel beside its own view. ShowPanel swaps which one
 * the client sizer shows, tracked in m_nPanel, and windowOf, viewOf and panelOf map that id to its
 * window, view and panel. The configuration combo carries attractor codes: ShowCode puts one at
 * its head, and OnGo turns its text into an attractor for the document.
 */
#include "attract/ui/main_frame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "attract/attract_doc.h"
#include "attract/attractor.h"
#include "attract/res/resources.h"
#include "attract/ui/panels.h"
#include "docview/frames.h"
#include "figures/program_icon_wx.h"

namespace attract::ui {

using namespace attract::res;
using docview::ToolBar;

CMainFrame::CMainFrame(wxDocManager* manager) : docview::SdiParentFrame(manager, "Velmundo", res::strings()) {
  SetIcons(figures::programIconBundle());
  // Bars are built before the client, so the bands sit above it.
  buildBars();
  m_wndClient = new wxPanel(this, wxID_ANY);
  m_wndClient->SetSizer(new wxBoxSizer(wxVERTICAL));
  setClient(m_wndClient);
  // -1 makes pane 0 variable; sizeStatusPanes replaces the other widths right away.
  createStatusPanes({-1, 1, 1, 1, 1});
  sizeStatusPanes();
  SetAcceleratorTable(docview::buildAccelerators(accelerators()));
  bindCommands();
}

// Destroyed without its close (a test's end): the document and its views go while their windows
// still stand.
CMainFrame::~CMainFrame() {
  // Clearing every modified flag lets the forced close run without asking to save.
  if (wxDocManager* m = GetDocumentManager()) {
    for (wxDocument* d : m->GetDocumentsVector()) d->Modify(false);
    m->CloseDocuments(true);
  }
}

// Panes 1 to 4 are as wide as their widest figures in the bar's font (a ten-digit count, a
// negative exponent, four negative start coordinates); pane 0, the messages, takes the rest, and never
// less than its progress texts need: a narrow window cuts the start point at its edge instead. The
// window starts wide enough for all of them where the screen allows.
void CMainFrame::sizeStatusPanes() {
  wxStatusBar* sb = GetStatusBar();
  auto width = [sb](const std::string& text) { return sb->GetTextExtent(wxString::FromUTF8(text)).x; };
  int caseWidth = 0;
  // The widest case text over every case letter from 'E' onward.
  for (char c = 'E'; IsCaseLetter(c); ++c) caseWidth = std::max(caseWidth, width(CaseStatusText(c)));
  CDisplaySettings start;
  start.x0 = start.y0 = start.z0 = start.w0 = -88.88f;
  // the field's borders and the text's inset, and the size grip in the last pane
  const int pad = 2 * sb->GetBorderX() + 12;
  const int progress = std::max(width("Computing 100% press ESC to cancel"), width("Searching... press ESC to cancel"));
  // Each width is its text's measured extent plus pad; the start pane gets 20 more beside the size
  // grip.
  const int widths[] = {progress + pad, caseWidth + pad, width(PointsStatusText(2147483647)) + pad,
                        width(QualityStatusText(-88.888f, 8.888f)) + pad, width(StartStatusText(start)) + pad + 20};
  std::copy(std::begin(widths), std::end(widths), m_paneWidths);
  layoutStatusPanes();
  // Recomputed on every resize of the bar; Skip lets the bar still lay itself out.
  sb->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    layoutStatusPanes();
    e.Skip();
  });
  int all = 2 * sb->GetBorderX();
  for (int w : widths) all += w + sb->GetBorderX();
  const wxSize size = GetSize();
  const int screen = wxGetDisplaySize().x;
  // Only grows: a wider window is kept, and a narrower one is widened to the total, capped at the
  // screen width but never below its current width.
  if (size.x < all) SetSize(std::max(size.x, std::min(all, screen)), size.y);
}

void CMainFrame::layoutStatusPanes() {
  wxStatusBar* sb = GetStatusBar();
  int widths[5];
  std::copy(std::begin(m_paneWidths), std::end(m_paneWidths), widths);
  // The room left after panes 1 to 4 and their borders. A bar 800 wide with border 2 and panes
  // totalling 400 leaves 800-4-408 = 388 for pane 0, unless pane 0 needs more.
  int rest = sb->GetClientSize().x - 2 * sb->GetBorderX();
  for (int i = 1; i < 5; ++i) rest -= widths[i] + sb->GetBorderX();
  widths[0] = std::max(widths[0], rest);
  sb->SetStatusWidths(5, widths);
}

void CMainFrame::buildBars() {
  // band 0: the main toolbar, texts to the right of the images, "Next" with a drop-down arrow
  m_wndToolBar = createToolBar(this, toolbarMain(), mainToolImage, wxSize(22, 20), mainButtonText);
  // The arrow's click is handled by the drop-down handler bound below.
  m_wndToolBar->SetToolDropDown(kCmdNext, true);
  m_wndToolBar->Realize();
  addBand(m_wndToolBar);

  // band 1 and 2 in one row: "Configuration", the box, the sequence toolbar
  m_wndConfigBand = new wxPanel(this, wxID_ANY);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* label = new wxStaticText(m_wndConfigBand, wxID_ANY, "Configuration");
  m_wndConfigCombo = new wxBitmapComboBox(m_wndConfigBand, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, -1), 0,
                                          nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
  m_wndConfigCombo->SetMaxLength(505);
  m_wndSequenceBar =
      createToolBar(m_wndConfigBand, toolbarSequence(), sequenceToolImage, wxSize(16, 15), mainButtonText);
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  row->Add(m_wndConfigCombo, 1, wxALIGN_CENTER_VERTICAL);
  row->Add(m_wndSequenceBar, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  const wxSize bar = m_wndSequenceBar->GetBestSize();
  // The sequence bar is never narrower than its best width plus 20.
  row->SetItemMinSize(m_wndSequenceBar, bar.x + 20, bar.y);
  m_wndConfigBand->SetSizer(row);
  addBand(m_wndConfigBand);

  // Enter in the box is the default command
  m_wndConfigCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnGo(); });
  m_wndToolBar->Bind(
      wxEVT_AUITOOLBAR_TOOL_DROPDOWN,
      [this](wxAuiToolBarEvent& e) {
        // A click on the button itself goes on to the normal command; only the arrow opens the
        // menu.
        if (!e.IsDropDownClicked()) {
          e.Skip();
          return;
        }
        const wxRect r = m_wndToolBar->GetToolRect(kCmdNext);
        // The menu is owned here and deleted once the modal PopupMenu returns.
        std::unique_ptr<wxMenu> menu(buildNewCaseMenu());
        m_wndToolBar->PopupMenu(menu.get(), wxPoint(r.GetLeft(), r.GetBottom() + 2));
      },
      kCmdNext);
  for (ToolBar* tb : {m_wndToolBar, m_wndSequenceBar})
    tb->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK,
             [this, tb](wxAuiToolBarEvent& e) { popupToolbarsMenu(tb, tb->ScreenToClient(wxGetMousePosition())); });
  auto context = [this](wxWindow* w) {
    w->Bind(wxEVT_CONTEXT_MENU, [this, w](wxContextMenuEvent& e) {
      // A keyboard-raised context menu comes with wxDefaultPosition, so the mouse position is used
      // instead.
      popupToolbarsMenu(
          w, w->ScreenToClient(e.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : e.GetPosition()));
    });
  };
  context(m_wndConfigBand);
  context(label);
  context(m_wndConfigCombo);
}

void CMainFrame::popupToolbarsMenu(wxWindow* over, wxPoint at) {
  std::unique_ptr<wxMenu> menu(buildToolbarsMenu());
  over->PopupMenu(menu.get(), at);
}

void CMainFrame::bindCommands() {
  const std::pair<int, int> panels[] = {{kCmdPanelAttractors, kPanelAttractors},
                                        {kCmdPanelSaved, kPanelSaved},
                                        {kCmdPanelFavorites, kPanelFavorites},
                                        {kCmdPanelHistory, kPanelHistory}};
  for (auto [command, panel] : panels) {
    // Choosing the panel already shown returns to the plain view; any other choice shows that
    // panel.
    onCommand(command, [this, panel = panel] { ShowPanel(m_nPanel == panel ? kPanelNone : panel); });
    // The check mark follows which panel is shown.
    onUpdate(command, [this, panel = panel](wxUpdateUIEvent& e) { e.Check(m_nPanel == panel); });
  }
  onCommand(kCmdToggleConfiguration, [this] { ToggleConfiguration(); });
  onUpdate(kCmdToggleConfiguration, [this](wxUpdateUIEvent& e) { e.Check(isBandShown(m_wndConfigBand)); });
  onCommand(kCmdGo, [this] { OnGo(); });
  onCommand(kCmdDefault, [this] { OnGo(); });
  // the combo box's edit field takes the clipboard commands
  onCommand(docview::kCmdEditCopy, [this] { m_wndConfigCombo->Copy(); });
  onCommand(docview::kCmdEditCut, [this] { m_wndConfigCombo->Cut(); });
  onCommand(docview::kCmdEditPaste, [this] { m_wndConfigCombo->Paste(); });
  onCommand(docview::kCmdEditUndo, [this] { m_wndConfigCombo->Undo(); });
  // the panels handle these themselves; the entries keep their buttons enabled
  for (int id : {kCmdPanelClose, kCmdRemoveFavorite, kCmdRemoveSaved}) onCommand(id, [] {});
  docview::addExitAndStatusBarCommands(*this, *this);
}

wxSplitterWindow* CMainFrame::makeSplitter(wxDocument* doc, int id, CAttractView*& view, CPanel*& panel) {
  auto* split =
      new wxSplitterWindow(m_wndClient, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
  // 20 pixels keeps either side from collapsing fully.
  split->SetMinimumPaneSize(20);
  // Hidden until ShowPanel shows it; only the plain view is visible at first.
  split->Hide();
  switch (id) {
    case kPanelAttractors: panel = new CPanelSelect; break;
    case kPanelSaved: panel = new CPanelEx(savedPanelKind()); break;
    case kPanelFavorites: panel = new CPanelEx(favoritesPanelKind()); break;
    // Any id other than the first three gets a History panel.
    default: panel = new CPanelEx(historyPanelKind()); break;
  }
  panel->SetDocument(doc);
  // The panel's close button brings back the plain view.
  panel->Create(split, *this, [this] { ShowPanel(kPanelNone); });
  view = new CAttractView;
  view->SetDocument(doc);
  view->CreateCanvas(split);
  // The panel is 220 pixels wide on the left; gravity 0 gives all resizing to the view.
  split->SplitVertically(panel->Window(), view->Canvas(), 220);
  split->SetSashGravity(0);
  m_wndClient->GetSizer()->Add(split, 1, wxEXPAND);
  return split;
}

void CMainFrame::AttachDocument(wxDocument* doc) {
  // Only the first call builds; later calls do nothing while the plain view exists.
  if (m_pPlainView) return;
  m_pPlainView = new CAttractView;
  m_pPlainView->SetDocument(doc);
  m_pPlainView->CreateCanvas(m_wndClient);
  m_pPlainWindow = m_pPlainView->Canvas();
  m_wndClient->GetSizer()->Add(m_pPlainWindow, 1, wxEXPAND);
  m_nPanel = kPanelNone;
  // views_ holds the plain view at 0 and the splitter views at 1 to 4 in panel order, matching
  // viewOf.
  m_wndSplitAttractors = makeSplitter(doc, kPanelAttractors, views_[1], m_pSelectPanel);
  m_wndSplitSaved = makeSplitter(doc, kPanelSaved, views_[2], m_pSavedPanel);
  m_wndSplitFavorites = makeSplitter(doc, kPanelFavorites, views_[3], m_pFavoritesPanel);
  m_wndSplitHistory = makeSplitter(doc, kPanelHistory, views_[4], m_pHistoryPanel);
  views_[0] = m_pPlainView;
  // The casts rely on makeSplitter's switch: the Attractors id makes a CPanelSelect, and Saved and
  // Favorites make CPanelEx. History's tree is not filled here.
  static_cast<CPanelSelect*>(m_pSelectPanel)->BuildCaseTree();
  static_cast<CPanelEx*>(m_pSavedPanel)->BuildCaseFolders();
  static_cast<CPanelEx*>(m_pFavoritesPanel)->BuildCaseFolders();
  m_wndClient->Layout();
  m_pPlainView->Activate(true);
}

void CMainFrame::DetachDocument() {
  // Only forgets pointers; the windows remain children of the frame.
  m_pPlainView = nullptr;
  views_.fill(nullptr);
  m_pSelectPanel = m_pSavedPanel = m_pFavoritesPanel = m_pHistoryPanel = nullptr;
}

wxWindow* CMainFrame::windowOf(int id) const {
  switch (id) {
    case kPanelAttractors: return m_wndSplitAttractors;
    case kPanelSaved: return m_wndSplitSaved;
    case kPanelFavorites: return m_wndSplitFavorites;
    case kPanelHistory: return m_wndSplitHistory;
    // kPanelNone, or any unknown id, maps to the plain window, which is null before
    // AttachDocument.
    default: return m_pPlainWindow;
  }
}

CAttractView* CMainFrame::viewOf(int id) const {
  switch (id) {
    case kPanelAttractors: return views_[1];
    case kPanelSaved: return views_[2];
    case kPanelFavorites: return views_[3];
    case kPanelHistory: return views_[4];
    default: return views_[0];
  }
}

CPanel* CMainFrame::panelOf(int id) const {
  switch (id) {
    case kPanelAttractors: return m_pSelectPanel;
    case kPanelSaved: return m_pSavedPanel;
    case kPanelFavorites: return m_pFavoritesPanel;
    case kPanelHistory: return m_pHistoryPanel;
    // The plain view has no panel.
    default: return nullptr;
  }
}

void CMainFrame::ShowPanel(int id) {
  if (id == m_nPanel) return;
  wxWindow* shown = windowOf(m_nPanel);
  wxWindow* next = windowOf(id);
  // With no window to show, nothing changes and m_nPanel keeps its value.
  if (!next) return;
  // the new window takes the old one's place in the client area
  wxSizer* sizer = m_wndClient->GetSizer();
  if (shown) sizer->Hide(shown);
  // The outgoing view is told it is hidden before the next window is shown.
  if (CAttractView* v = viewOf(m_nPanel)) v->Hidden();
  sizer->Show(next);
  m_wndClient->Layout();
  m_nPanel = id;
  // Activation comes after m_nPanel is updated.
  if (CAttractView* v = viewOf(id)) v->Activate(true);
}

void CMainFrame::ToggleConfiguration() {
  // the box's band and the sequence toolbar share one row: they hide and show together
  showBand(m_wndConfigBand, !isBandShown(m_wndConfigBand));
}

void CMainFrame::ShowCode(const CAttractor& a) {
  const wxString code = wxString::FromUTF8(a.Code());
  const wxString first = m_wndConfigCombo->GetCount() ? m_wndConfigCombo->GetString(0) : wxString();
  // Only a code that differs from the current head is added, so showing the same code twice leaves
  // one entry; its image is the case's offset from 'E'.
  if (code != first) m_wndConfigCombo->Insert(code, image(kImgCases16, a.CaseLetter() - 'E'), 0);
  // Focus comes first so the text selection below is visible.
  m_wndConfigCombo->SetFocus();
  m_wndConfigCombo->SetSelection(0);
  const long pos = a.SequencePosition();
  m_wndConfigCombo->SetInsertionPoint(pos);
  // Selects the single character at the sequence position: pos 3 selects 3..4.
  m_wndConfigCombo->wxTextEntry::SetSelection(pos, pos + 1);
}

void CMainFrame::OnGo() {
  // Without a current document that implements the access interface, nothing happens.
  auto* doc = dynamic_cast<IAttractDocAccess*>(GetDocumentManager()->GetCurrentDocument());
  if (!doc) return;
  const std::string text(m_wndConfigCombo->GetValue().utf8_str());
  // The text's first character goes along as the letter; an empty box passes 0.
  doc->Core().Generate(CAttractor::FromCode(text), kGenShow, text.empty() ? 0 : text[0]);
}

}  // namespace attract::ui
