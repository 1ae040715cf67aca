#pragma once
// Command handlers bound through wx's event tables, with a record of which commands an object
// handles so that the frame greys a command that nothing along its route handles.
#include <functional>
#include <set>

#include <wx/event.h>

class wxFrame;

namespace docview {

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
