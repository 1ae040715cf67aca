#pragma once
// Command handlers bound through wx's event tables, with a record of which commands an object
// handles so that the frame greys a command that nothing along its route handles.
#include <functional>
#include <set>

#include <wx/event.h>

class wxFrame;

namespace docview {

// Framework command identifiers (the numbering the resource tables use).
enum FrameworkCommand : int {
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFileClose = 57602,
  kCmdFileSave = 57603,
  kCmdFileSaveAs = 57604,
  kCmdPrintSetup = 57606,
  kCmdPrint = 57607,
  kCmdPrintDirect = 57608,
  kCmdPrintPreview = 57609,
  kCmdMruFirst = 57616,
  kCmdEditCopy = 57634,
  kCmdEditCut = 57635,
  kCmdEditPaste = 57637,
  kCmdEditUndo = 57643,
  kCmdWindowNew = 57648,
  kCmdWindowArrange = 57649,
  kCmdWindowCascade = 57650,
  kCmdWindowTile = 57651,
  kCmdAppAbout = 57664,
  kCmdAppExit = 57665,
  kCmdHelpIndex = 57667,
  kCmdContextHelp = 57669,
  kCmdHelpUsing = 57670,
  kCmdHelpFinder = 57671,
  kCmdNextPane = 57680,
  kCmdPrevPane = 57681,
  kCmdViewToolbar = 59392,
  kCmdViewStatusBar = 59393,
  kIndicatorCaps = 59137,
  kIndicatorNum = 59138,
  kIndicatorScroll = 59139,
  kCmdWindowNext = 30100,
  kCmdWindowPrevious = 30101,
  kCmdWindowListFirst = 30000,
};

class CommandTarget {
 public:
  explicit CommandTarget(wxEvtHandler* self) : self_(self) {}
  virtual ~CommandTarget() = default;

  void onCommand(int id, std::function<void()> handler);
  void onUpdate(int id, std::function<void(wxUpdateUIEvent&)> handler);
  // For commands bound some other way (a base class's own table).
  void declareHandled(int id) { ids_.insert(id); }
  bool handlesCommand(int id) const { return ids_.count(id) != 0; }

 private:
  wxEvtHandler* self_;
  std::set<int> ids_;
};

// Commands every frame has: Exit closes `frame`; the status-bar toggle shows or hides its status
// bar, checked while it is shown.
void addExitAndStatusBarCommands(CommandTarget& target, wxFrame& frame);

}  // namespace docview
