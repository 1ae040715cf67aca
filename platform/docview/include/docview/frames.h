#pragma once
// MDI parent and child frames over wx's document/view frames (MDI children are tabs on GTK). The
// parent lays out its bars with wxAUI: toolbars in a row at the top (the rebar), panels docked at
// the left or right edge or floating, the status bar with a message pane and key indicators.
#include <map>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

#include "docview/commands.h"
#include "docview/resources.h"
#include "docview/toolbar.h"

namespace docview {

class MdiParentFrame : public wxDocMDIParentFrame, public CommandTarget {
 public:
  MdiParentFrame(wxDocManager* manager, const wxString& title, const StringTable& strings);
  ~MdiParentFrame() override;
  // a real allocation before the first show (see wxglue::allocateBeforeFirstShow)
  bool Show(bool show = true) override;

  const StringTable& strings() const { return strings_; }
  wxAuiManager& aui() { return aui_; }

  // Status bar: pane 0 the message, then the indicators CAP, NUM, SCRL.
  void createStatusBar(const wxString& idlePrompt);
  const wxString& idlePrompt() const { return idlePrompt_; }

  // Toolbars as bands of one row at the top, in the order added.
  ToolBar* addToolBar(int id, const std::vector<ToolbarButton>& buttons, const ImageSource& images);

  // Panels: docked at the left or right edge only, or floating; shown and hidden.
  void addPanel(wxWindow* panel, const wxString& name, const wxString& caption, bool right = true);
  void showPanel(wxWindow* panel, bool show);
  bool isPanelShown(wxWindow* panel);
  bool isPanelFloating(wxWindow* panel);
  wxRect panelScreenRect(wxWindow* panel);
  void floatPanel(wxWindow* panel, wxPoint screenPos);
  void dockPanel(wxWindow* panel);  // at the right edge
  void layout();

  // Window menu entries: the new-window command is the program's; next, previous and the window
  // list are kept here. Call once the menu bar is set.
  void attachWindowMenu(wxMenu* windowMenu);

  // The enable state that the update handlers give a command now (true when none speaks).
  bool isCommandEnabled(int id);

  void setMenus(wxMenuBar* noDocument, wxMenuBar* withDocument);

  // The standard frame commands: Exit and the status-bar toggle (addExitAndStatusBarCommands), the
  // toolbar toggle showing or hiding each of `toolbars`, checked while the first is shown, and next
  // and previous pane, which do nothing (there are no splitter panes to switch).
  void addStandardCommands(const std::vector<wxWindow*>& toolbars);

  // Keys that fire commands, taken before any window or menu sees them, so that they work wherever
  // the focus is and whatever state a closed menu last showed; a key of a greyed command does
  // nothing.
  void setAccelerators(const std::vector<Accel>& accels);

 protected:
  bool TryBefore(wxEvent& event) override;
  bool TryAfter(wxEvent& event) override;
  bool routeHandles(int id);
  // A status bar whose new text is shown once GTK has laid out the frame (repaintNow).
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

 private:
  void onIdle(wxIdleEvent& e);
  void onCharHook(wxKeyEvent& e);
  std::vector<Accel> accels_;
  void updateWindowList();
  void updateMenus();

  const StringTable& strings_;
  wxAuiManager aui_;
  int toolbarCount_ = 0;
  wxString idlePrompt_;
  wxMenu* windowMenu_ = nullptr;
  std::vector<wxMenuItem*> windowList_;
  wxMenuBar* noDocMenu_ = nullptr;
  wxMenuBar* docMenu_ = nullptr;
};

class MdiChildFrame : public wxDocMDIChildFrame, public CommandTarget {
 public:
  MdiChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, const wxString& title);
};

}  // namespace docview
