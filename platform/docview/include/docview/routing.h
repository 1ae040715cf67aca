#pragma once
// Command routing shared by the layer's parent frames: menu identifiers shifted back to their
// commands before routing, and the update rule that greys a command nothing along the route
// handles (the frame, the application, the active child, the document manager, the current view
// and its document).
#include <wx/docview.h>
#include <wx/event.h>

namespace docview {

class CommandTarget;

// Gives a menu or update event of a shifted menu identifier its command's identifier.
void unshiftCommand(wxEvent& event);

// True when a command target along the route of `frame` handles id; `activeChild` may be null.
bool routeHandles(CommandTarget* frame, wxWindow* activeChild, wxDocManager* manager, int id);

// True for an update event about a window of another top-level window than `frame` (a print
// preview, which sets its own buttons' state); floating panels of the frame belong to it.
bool isForeignUpdate(const wxEvent& event, const wxWindow* frame);

// Greys an update event that nothing along the route handles; true when it did. An update event
// about a window itself (its own identifier, sent for every window at idle time) is left alone, so
// that windows with identifiers are never disabled by the rule.
bool greyUnhandled(wxEvent& event, CommandTarget* frame, wxWindow* activeChild, wxDocManager* manager);

}  // namespace docview
