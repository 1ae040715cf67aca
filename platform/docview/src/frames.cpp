#include "docview/frames.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "docview/routing.h"
#include "docview/texts.h"
#include "docview/view.h"
#include "wxglue/gtk_lookup.h"
#include "wxglue/startup.h"

namespace docview {

namespace {

// wx's status bar paints a new text at once (Update), so that it shows before a long operation.
// Menu and tool help set it while the tab bar may hold a new document's tab that GTK has not given
// a size yet: the frame is laid out first, as for every window repainted at once.
class StatusBar : public wxStatusBar {
 public:
  using wxStatusBar::wxStatusBar;

 protected:
  void DoUpdateStatusText(int field) override {
    wxRect r;
    GetFieldRect(field, r);
    Refresh(true, &r);
    if (!inPaint()) repaintNow(this);
  }
};

bool hasOpenMenu(wxMenuBar* bar) {
  static const auto selectedItem = wxglue::gtk<void* (*)(void*)>("gtk_menu_shell_get_selected_item");
  return bar && bar->GetHandle() && selectedItem && selectedItem(bar->GetHandle());
}

}  // namespace

MdiParentFrame::MdiParentFrame(wxDocManager* manager, const wxString& title, const StringTable& strings)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1000, 720)),
      CommandTarget(this),
      strings_(strings) {
  aui_.SetManagedWindow(this);
  aui_.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("client").CenterPane().PaneBorder(false));
  Bind(wxEVT_IDLE, &MdiParentFrame::onIdle, this);
  onCommand(kCmdWindowNext, [this] { ActivateNext(); });
  onCommand(kCmdWindowPrevious, [this] { ActivatePrevious(); });
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent& e) {
        const std::size_t i = std::size_t(e.GetId() - kCmdWindowListFirst);
        std::size_t k = 0;
        for (wxWindow* w : GetChildren())
          if (auto* c = dynamic_cast<wxMDIChildFrame*>(w)) {
            if (k++ == i) c->Activate();
          }
        // tab children live inside the client window on GTK
        for (wxWindow* w : GetClientWindow()->GetChildren())
          if (auto* c = dynamic_cast<wxMDIChildFrame*>(w)) {
            if (k++ == i) c->Activate();
          }
      },
      kCmdWindowListFirst, kCmdWindowListFirst + 99);
  for (int i = 0; i < 100; ++i) declareHandled(kCmdWindowListFirst + i);
}

bool MdiParentFrame::Show(bool show) {
  if (show) wxglue::allocateBeforeFirstShow(*this);
  return wxDocMDIParentFrame::Show(show);
}

MdiParentFrame::~MdiParentFrame() {
  aui_.UnInit();
  wxMenuBar* attached = GetMenuBar();
  if (noDocMenu_ && noDocMenu_ != attached) delete noDocMenu_;
  if (docMenu_ && docMenu_ != attached) delete docMenu_;
}

void MdiParentFrame::createStatusBar(const wxString& idlePrompt) {
  idlePrompt_ = idlePrompt;
  wxStatusBar* sb = CreateStatusBar(4);
  const int widths[] = {-1, 40, 40, 40};
  sb->SetStatusWidths(4, widths);
  SetStatusText(idlePrompt_, 0);
}

ToolBar* MdiParentFrame::addToolBar(int id, const std::vector<ToolbarButton>& buttons, const ImageSource& images) {
  auto* tb = new ToolBar(this, id, buttons, images, strings_);
  aui_.AddPane(tb, wxAuiPaneInfo()
                       .Name(wxString::Format("toolbar%d", id))
                       .ToolbarPane()
                       .Top()
                       .Row(0)
                       .Position(toolbarCount_++)
                       .Gripper(true)
                       .LeftDockable(false)
                       .RightDockable(false)
                       .Floatable(false));
  return tb;
}

void MdiParentFrame::addPanel(wxWindow* panel, const wxString& name, const wxString& caption, bool right) {
  wxAuiPaneInfo info;
  info.Name(name)
      .Caption(caption)
      .CaptionVisible(true)
      .CloseButton(false)
      .TopDockable(false)
      .BottomDockable(false)
      .Floatable(true)
      .MinSize(panel->GetSize())
      .BestSize(panel->GetSize());
  if (right) info.Right();
  else info.Left();
  aui_.AddPane(panel, info);
}

void MdiParentFrame::layout() {
  // A tab added since GTK's last layout has no size yet, and the toolbars repaint at once inside
  // the update: GTK lays the window out first, or it draws the tab's widgets at no size (and warns).
  static const auto checkResize = wxglue::gtk<void (*)(void*)>("gtk_container_check_resize");
  if (checkResize && GetHandle()) checkResize(GetHandle());
  aui_.Update();
}

void MdiParentFrame::showPanel(wxWindow* panel, bool show) {
  aui_.GetPane(panel).Show(show);
  layout();
}

bool MdiParentFrame::isPanelShown(wxWindow* panel) { return aui_.GetPane(panel).IsShown(); }
bool MdiParentFrame::isPanelFloating(wxWindow* panel) { return aui_.GetPane(panel).IsFloating(); }

wxRect MdiParentFrame::panelScreenRect(wxWindow* panel) {
  wxAuiPaneInfo& p = aui_.GetPane(panel);
  if (p.IsFloating() && p.frame) return p.frame->GetScreenRect();
  return panel->GetScreenRect();
}

void MdiParentFrame::floatPanel(wxWindow* panel, wxPoint screenPos) {
  aui_.GetPane(panel).Float().FloatingPosition(screenPos).Show(true);
  layout();
}

void MdiParentFrame::dockPanel(wxWindow* panel) {
  aui_.GetPane(panel).Dock().Right();
  layout();
}

void MdiParentFrame::attachWindowMenu(wxMenu* windowMenu) {
  windowMenu_ = windowMenu;
  if (!windowMenu_) return;
  windowMenu_->AppendSeparator();
  windowMenu_->Append(kCmdWindowNext, texts::tr(texts::kNextWindow));
  windowMenu_->Append(kCmdWindowPrevious, texts::tr(texts::kPreviousWindow));
}

void MdiParentFrame::addStandardCommands(const std::vector<wxWindow*>& toolbars) {
  addExitAndStatusBarCommands(*this, *this);
  onCommand(kCmdNextPane, [] {});
  onCommand(kCmdPrevPane, [] {});
  if (toolbars.empty()) return;
  onCommand(kCmdViewToolbar, [this, toolbars] {
    for (wxWindow* tb : toolbars) {
      auto& pane = aui_.GetPane(tb);
      pane.Show(!pane.IsShown());
    }
    layout();
  });
  onUpdate(kCmdViewToolbar,
           [this, first = toolbars.front()](wxUpdateUIEvent& e) { e.Check(aui_.GetPane(first).IsShown()); });
}

void MdiParentFrame::setMenus(wxMenuBar* noDocument, wxMenuBar* withDocument) {
  noDocMenu_ = noDocument;
  docMenu_ = withDocument;
  SetMenuBar(noDocMenu_);
}

void MdiParentFrame::setAccelerators(const std::vector<Accel>& accels) {
  accels_ = accels;
  Bind(wxEVT_CHAR_HOOK, &MdiParentFrame::onCharHook, this);
}

void MdiParentFrame::onCharHook(wxKeyEvent& e) {
  const int mods =
      (e.ControlDown() ? wxACCEL_CTRL : 0) | (e.ShiftDown() ? wxACCEL_SHIFT : 0) | (e.AltDown() ? wxACCEL_ALT : 0);
  int key = e.GetKeyCode();
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  for (const Accel& a : accels_) {
    if (a.key != key || a.flags != mods) continue;
    if (isCommandEnabled(a.id)) {
      wxCommandEvent cmd(wxEVT_MENU, a.id);
      cmd.SetEventObject(this);
      ProcessWindowEvent(cmd);
    }
    return;
  }
  e.Skip();
}

void MdiParentFrame::updateMenus() {
  if (!noDocMenu_ || !docMenu_) return;
  wxDocManager* dm = GetDocumentManager();
  wxMenuBar* want = dm && !dm->GetDocuments().empty() ? docMenu_ : noDocMenu_;
  // A bar with an open menu stays until the menu closes: GTK ends that menu's work (an item's
  // dialog, its mnemonics) on the bar it was opened from, and warns when that bar has left the
  // window (keys typed at start-up, before the first document's bar came).
  if (GetMenuBar() != want && !hasOpenMenu(GetMenuBar())) {
    // SetMenuBar detaches the old bar without deleting it: both stay ours
    SetMenuBar(want);
  }
}

void MdiParentFrame::updateWindowList() {
  if (!windowMenu_) return;
  // The list is brought up to date while the menu is closed: items added when it opens come after
  // GTK has sized the popup, which then scrolls.
  std::vector<std::pair<wxString, bool>> want;
  auto addFrom = [&](wxWindow* parent) {
    for (wxWindow* w : parent->GetChildren())
      if (auto* c = dynamic_cast<wxMDIChildFrame*>(w))
        want.emplace_back(wxString::Format("&%d %s", int(want.size()) + 1, c->GetTitle()), c == GetActiveChild());
  };
  addFrom(this);
  addFrom(GetClientWindow());
  bool same = want.size() == windowList_.size();
  for (std::size_t k = 0; same && k < want.size(); ++k)
    same = windowList_[k]->GetItemLabel() == want[k].first && windowList_[k]->IsChecked() == want[k].second;
  if (same) return;
  for (wxMenuItem* item : windowList_) windowMenu_->Destroy(item);
  windowList_.clear();
  for (std::size_t k = 0; k < want.size(); ++k) {
    wxMenuItem* item = windowMenu_->AppendCheckItem(kCmdWindowListFirst + int(k), want[k].first);
    if (want[k].second) item->Check(true);
    windowList_.push_back(item);
  }
}

void MdiParentFrame::onIdle(wxIdleEvent& e) {
  e.Skip();
  updateMenus();
  updateWindowList();
  // a status bar of the message pane alone has no indicators to update
  if (wxStatusBar* sb = GetStatusBar(); sb && sb->GetFieldsCount() >= 4) {
    auto set = [&](int pane, wxKeyCode key, const char* text) {
      const wxString want = wxGetKeyState(key) ? wxString(text) : wxString();
      if (sb->GetStatusText(pane) != want) sb->SetStatusText(want, pane);
    };
    set(1, WXK_CAPITAL, "CAP");
    set(2, WXK_NUMLOCK, "NUM");
    set(3, WXK_SCROLL, "SCRL");
  }
}

bool MdiParentFrame::routeHandles(int id) {
  if (handlesCommand(id)) return true;
  if (auto* t = dynamic_cast<CommandTarget*>(wxTheApp))
    if (t->handlesCommand(id)) return true;
  if (auto* t = dynamic_cast<CommandTarget*>(GetActiveChild()))
    if (t->handlesCommand(id)) return true;
  if (wxDocManager* dm = GetDocumentManager()) {
    if (auto* t = dynamic_cast<CommandTarget*>(dm))
      if (t->handlesCommand(id)) return true;
    if (wxView* v = dm->GetCurrentView()) {
      if (auto* t = dynamic_cast<CommandTarget*>(v))
        if (t->handlesCommand(id)) return true;
      if (auto* t = dynamic_cast<CommandTarget*>(v->GetDocument()))
        if (t->handlesCommand(id)) return true;
    }
  }
  return false;
}

bool MdiParentFrame::TryBefore(wxEvent& event) {
  if (event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_UPDATE_UI) {
    const int command = commandOfMenuId(event.GetId());
    if (command != event.GetId()) event.SetId(command);
  }
  return wxDocMDIParentFrame::TryBefore(event);
}

bool MdiParentFrame::TryAfter(wxEvent& event) {
  if (wxDocMDIParentFrame::TryAfter(event)) return true;
  if (event.GetEventType() == wxEVT_UPDATE_UI && !isForeignUpdate(event, this)) {
    // nothing along the route spoke for this command: grey it unless something handles it
    auto& u = static_cast<wxUpdateUIEvent&>(event);
    const int id = u.GetId();
    // a window's own update (its id is its own, not a command) is left alone unless it is a push
    // button, which stands for a command
    auto* w = dynamic_cast<wxWindow*>(u.GetEventObject());
    const bool ownUpdate = w && w->GetId() == id && !dynamic_cast<wxButton*>(w);
    if (id != wxID_ANY && id >= 0 && !ownUpdate) {
      // and enable what something handles: a command greyed while no document was open comes back
      u.Enable(routeHandles(id));
      return true;
    }
  }
  return false;
}

wxStatusBar* MdiParentFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  auto* sb = new StatusBar(this, id, style, name);
  sb->SetFieldsCount(number);
  return sb;
}

bool MdiParentFrame::isCommandEnabled(int id) {
  wxUpdateUIEvent e(id);
  e.SetEventObject(this);
  ProcessWindowEvent(e);
  return e.GetSetEnabled() ? e.GetEnabled() : true;
}

MdiChildFrame::MdiChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, const wxString& title)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, title), CommandTarget(this) {}

}  // namespace docview
