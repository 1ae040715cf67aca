/*
 * Routes menu and update-UI events by command id. unshiftCommand turns an identifier that menuId
 * shifted back into its command, and routeHandles asks a fixed chain of CommandTarget holders
 * whether any declares the id. greyUnhandled disables an update that no holder in that chain
 * handles. isForeignUpdate keeps a frame from greying updates raised in other top-level windows,
 * though floating toolbar frames still count as its own.
 */
#include "docview/routing.h"

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "docview/commands.h"
#include "docview/resources.h"

namespace docview {

void unshiftCommand(wxEvent& event) {
  if (event.GetEventType() == wxEVT_MENU || event.GetEventType() == wxEVT_UPDATE_UI) {
    const int command = commandOfMenuId(event.GetId());
    if (command != event.GetId()) event.SetId(command);
  }
}

// The chain is asked in order: frame, application, active child, manager, current view, then that
// view's document. The first holder that handles the id ends the search, and a null frame or
// manager is skipped.
bool routeHandles(CommandTarget* frame, wxWindow* activeChild, wxDocManager* manager, int id) {
  if (frame && frame->handlesCommand(id)) return true;
  if (auto* t = dynamic_cast<CommandTarget*>(wxTheApp))
    if (t->handlesCommand(id)) return true;
  if (auto* t = dynamic_cast<CommandTarget*>(activeChild))
    if (t->handlesCommand(id)) return true;
  if (manager) {
    if (auto* t = dynamic_cast<CommandTarget*>(manager))
      if (t->handlesCommand(id)) return true;
    if (wxView* v = manager->GetCurrentView()) {
      if (auto* t = dynamic_cast<CommandTarget*>(v))
        if (t->handlesCommand(id)) return true;
      if (auto* t = dynamic_cast<CommandTarget*>(v->GetDocument()))
        if (t->handlesCommand(id)) return true;
    }
  }
  return false;
}

bool isForeignUpdate(const wxEvent& event, const wxWindow* frame) {
  if (event.GetEventType() != wxEVT_UPDATE_UI) return false;
  auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!w) return false;
  wxWindow* top = wxGetTopLevelParent(w);
  return top && top != frame && !dynamic_cast<wxAuiFloatingFrame*>(top);
}

bool greyUnhandled(wxEvent& event, CommandTarget* frame, wxWindow* activeChild, wxDocManager* manager) {
  if (event.GetEventType() != wxEVT_UPDATE_UI) return false;
  auto& u = static_cast<wxUpdateUIEvent&>(event);
  const int id = u.GetId();
  if (id == wxID_ANY || id < 0) return false;
  // the idle update of a window names the window's own identifier: not a command
  if (auto* w = dynamic_cast<wxWindow*>(u.GetEventObject()); w && w->GetId() == id) return false;
  if (routeHandles(frame, activeChild, manager, id)) return false;
  // Only an id that no target claims is disabled; returning true tells the caller the event has
  // been dealt with.
  u.Enable(false);
  return true;
}

}  // namespace docview
