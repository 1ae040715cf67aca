#pragma once
// Real input for GUI tests: the pointer and keys go through the X server (xdotool), as a person's
// would, while this process keeps handling its events; and the on-screen rectangles of the things
// a person aims at (windows, toolbar buttons, menu titles and items).
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace wxglue::test {

// Runs a shell command while events keep being handled; returns its exit status.
int runPumping(const std::string& command);

// GTK drops a motion that reaches it while it still answers the one before (its motion hints): in a
// drag, move again only once the window has acted on the last move.
bool moveTo(wxPoint screen);
// A click at a point of the screen, where nothing needs to be laid out first.
bool clickAt(wxPoint screen, int button = 1);
// Gives win's top-level window the keyboard focus, then types keys (xdotool names: "ctrl+o",
// "alt+s", "Escape", "F1").
bool pressKeys(wxWindow* win, const std::string& keys);

// The rectangles below are the ones GTK has laid out on the screen: empty while a thing is hidden, or
// shown but not laid out yet (a menu bar put in place on idle, a window before its first layout).
wxRect screenRect(wxWindow* win);
// The X window of win's top-level window (for xdotool), 0 while it has none.
unsigned long xWindowOf(wxWindow* win);
// What the X server shows inside r (screen coordinates; the part of r on the screen), read from the
// root window, which holds every child window's pixels; not IsOk() when the grab failed. Pumps no
// events, so a handler may call it while the program pumps.
wxImage screenImage(const wxRect& r);
wxRect toolScreenRect(wxAuiToolBar* bar, int toolId);
// Where a menu's title stands in its menu bar, and where an item of an open menu stands; empty when
// not on screen.
wxRect menuTitleScreenRect(wxMenu* menu);
wxRect menuItemScreenRect(wxMenuItem* item);
bool isMenuItemShown(wxMenuItem* item);

// Clicks as a person aims: each waits until what it aims at is laid out on the screen (failing the
// test when it never is), then clicks its centre, or the given point of a window's client area.
bool click(const std::function<wxRect()>& where, int button = 1);
bool clickWindow(wxWindow* win, int button = 1);
bool clickIn(wxWindow* win, wxPoint client, int button = 1);
bool clickTool(wxAuiToolBar* bar, int toolId);
bool clickMenuTitle(wxMenu* menu);
// An item of an open menu.
bool clickMenuItem(wxMenuItem* item);
// GTK takes a release on an open menu within 500 ms of the click on its title for the end of that
// click, not for a choice (a person's click on an item comes later): waits, pumping events, until
// that time is surely past.
void waitOutMenuOpeningClick();
// Clicks the title of the item's menu (a menu of the menu bar) once the title is on screen, waits
// for the item to show and for a click on it to count as a choice.
bool openMenuOf(wxMenuItem* item);
// openMenuOf, then a click on the item.
bool chooseMenuItem(wxMenuItem* item);
// Where the button giving `response` (a GtkResponseType) stands in a dialog GTK shows of its own,
// found by its type ("GtkPrintUnixDialog"); empty when no such dialog is on screen.
wxRect gtkDialogButtonScreenRect(const char* dialogType, int response);

// The print preview frame on screen, if any.
wxFrame* shownPreview();
// A print preview, opened by `open` (a person's way to it), driven by clicks as a person would:
// it fits the screen, zoom in and out change its zoom, Next page goes on when there is a next page
// and leaves a single page as it is; Escape closes it. Opened again, its Close button closes it.
testing::AssertionResult previewAnswersClicksAndCloses(const std::function<bool()>& open);

}  // namespace wxglue::test
