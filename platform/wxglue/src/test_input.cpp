#include "wxglue/test_input.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/prntbase.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "wxglue/gtk_lookup.h"
#include "wxglue/test_env.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wxglue::test {
namespace {

struct Allocation {
  int x, y, width, height;
};

// Where GTK has put a widget on the screen: its allocation, which is relative to the window it
// stands in (its parent's window when it has one of its own), moved to that window's origin. Empty
// while it is not shown.
wxRect allocationOnScreen(void* widget) {
  auto visible = gtk<int (*)(void*)>("gtk_widget_is_visible");
  auto mapped = gtk<int (*)(void*)>("gtk_widget_get_mapped");
  auto toplevel = gtk<int (*)(void*)>("gtk_widget_is_toplevel");
  auto hasWindow = gtk<int (*)(void*)>("gtk_widget_get_has_window");
  auto window = gtk<void* (*)(void*)>("gtk_widget_get_window");
  auto parent = gtk<void* (*)(void*)>("gdk_window_get_parent");
  auto viewable = gtk<int (*)(void*)>("gdk_window_is_viewable");
  auto allocation = gtk<void (*)(void*, Allocation*)>("gtk_widget_get_allocation");
  auto origin = gtk<int (*)(void*, int*, int*)>("gdk_window_get_origin");
  if (!visible || !mapped || !toplevel || !hasWindow || !window || !parent || !viewable || !allocation || !origin)
    return {};
  if (!visible(widget) || !mapped(widget)) return {};
  void* own = window(widget);
  void* in = own && hasWindow(widget) && !toplevel(widget) ? parent(own) : own;
  if (!in || !viewable(in)) return {};
  Allocation a{};
  allocation(widget, &a);
  int ox = 0, oy = 0;
  origin(in, &ox, &oy);
  return {ox + a.x, oy + a.y, a.width, a.height};
}

// A widget's rectangle on the screen once GTK has laid it out, empty before. Mapped is not laid
// out: a menu bar put in place on idle stands at 1 x 1 until its next layout (at -2, -2 in a window
// that was never laid out), while its titles keep the rectangles of their last layout. So the rectangle counts only
// when it is larger than 1 x 1, starts on the screen and lies inside each of the widget's parents, each larger than 1 x
// 1 too.
wxRect widgetScreenRect(void* widget) {
  auto parentOf = gtk<void* (*)(void*)>("gtk_widget_get_parent");
  if (!widget || !parentOf) return {};
  const wxRect r = allocationOnScreen(widget);
  if (r.width <= 1 || r.height <= 1 || r.x < 0 || r.y < 0) return {};
  for (void* p = parentOf(widget); p; p = parentOf(p)) {
    const wxRect outer = allocationOnScreen(p);
    if (outer.width <= 1 || outer.height <= 1 || !outer.Contains(r)) return {};
  }
  return r;
}

}  // namespace

unsigned long xWindowOf(wxWindow* win) {
  wxWindow* top = win ? wxGetTopLevelParent(win) : nullptr;
  if (!top) return 0;
  auto window = gtk<void* (*)(void*)>("gtk_widget_get_window");
  auto xid = gtk<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
  if (!window || !xid) return 0;
  void* gdk = window(top->GetHandle());
  return gdk ? xid(gdk) : 0;
}

wxImage screenImage(const wxRect& r) {
  // Read from the root window, which holds what the X server shows (no compositor under Xvfb), in
  // this process: a grab may be taken from a handler while the program pumps events.
  Display* d = static_cast<Display*>(wxGetX11Display());
  if (!d || r.IsEmpty()) return {};
  // the X server has drawn what this process sent it
  XSync(d, False);
  // XGetImage fails on a rectangle that leaves the screen: only the part on it is read
  const wxRect on = r.Intersect(wxRect(0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))));
  if (on.IsEmpty()) return {};
  XImage* xi =
      XGetImage(d, DefaultRootWindow(d), on.x, on.y, unsigned(on.width), unsigned(on.height), AllPlanes, ZPixmap);
  if (!xi) return {};
  wxImage image(on.width, on.height, false);
  for (int y = 0; y < on.height; ++y)
    for (int x = 0; x < on.width; ++x) {
      const unsigned long p = XGetPixel(xi, x, y);
      image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);  // the 24-bit TrueColor visual
    }
  XDestroyImage(xi);
  return image;
}

int runPumping(const std::string& command) {
  // the X server has handled what this process asked of it (windows mapped, moved, resized) before
  // another client's input arrives there
  auto display = gtk<void* (*)()>("gdk_display_get_default");
  auto sync = gtk<void (*)(void*)>("gdk_display_sync");
  if (display && sync && display()) sync(display());
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    pumpEvents();
    usleep(2000);
  }
  pumpEvents();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool moveTo(wxPoint p) {
  if (wxGetMousePosition() == p) return true;  // --sync would wait for a move that never comes
  return runPumping("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y)) == 0;
}

bool clickAt(wxPoint p, int button) {
  // the pointer first moves off and back, so the target sees it enter even when it was there
  return runPumping("xdotool mousemove --sync " + std::to_string(p.x + 1) + " " + std::to_string(p.y + 1) +
                    " mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click " +
                    std::to_string(button)) == 0;
}

bool pressKeys(wxWindow* win, const std::string& keys) {
  const unsigned long xid = xWindowOf(win);
  if (!xid) return false;
  return runPumping("xdotool windowfocus --sync " + std::to_string(xid) + " key --delay 30 " + keys) == 0;
}

wxRect screenRect(wxWindow* win) { return win ? widgetScreenRect(win->GetHandle()) : wxRect(); }

wxRect toolScreenRect(wxAuiToolBar* bar, int toolId) {
  const wxRect area = screenRect(bar);
  if (area.IsEmpty()) return {};
  wxRect r = bar->GetToolRect(toolId);
  if (r.IsEmpty()) return {};
  r.SetPosition(bar->ClientToScreen(r.GetPosition()));
  return area.Contains(r) ? r : wxRect();
}

wxRect menuTitleScreenRect(wxMenu* menu) { return menu ? widgetScreenRect(menu->m_owner) : wxRect(); }

wxRect menuItemScreenRect(wxMenuItem* item) { return item ? widgetScreenRect(item->GetMenuItem()) : wxRect(); }

bool click(const std::function<wxRect()>& where, int button) {
  wxRect r;
  if (!waitUntil([&] { return !(r = where()).IsEmpty(); })) {
    ADD_FAILURE() << "what the click aims at is not laid out on the screen";
    return false;
  }
  return clickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2), button);
}

bool clickWindow(wxWindow* win, int button) {
  return click([win] { return screenRect(win); }, button);
}

bool clickIn(wxWindow* win, wxPoint client, int button) {
  if (!waitUntil([&] { return screenRect(win).Contains(win->ClientToScreen(client)); })) {
    ADD_FAILURE() << "the window is not laid out on the screen around " << client.x << "," << client.y;
    return false;
  }
  return clickAt(win->ClientToScreen(client), button);
}

bool clickTool(wxAuiToolBar* bar, int toolId) {
  return click([=] { return toolScreenRect(bar, toolId); });
}

bool clickMenuTitle(wxMenu* menu) {
  return click([menu] { return menuTitleScreenRect(menu); });
}

bool clickMenuItem(wxMenuItem* item) {
  return click([item] { return menuItemScreenRect(item); });
}

bool isMenuItemShown(wxMenuItem* item) { return !menuItemScreenRect(item).IsEmpty(); }

void waitOutMenuOpeningClick() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  waitUntil([end] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(2));
}

bool openMenuOf(wxMenuItem* item) {
  wxMenu* menu = item ? item->GetMenu() : nullptr;
  if (!menu || !clickMenuTitle(menu)) return false;
  if (!waitUntil([&] { return isMenuItemShown(item); })) return false;
  waitOutMenuOpeningClick();
  return true;
}

bool chooseMenuItem(wxMenuItem* item) { return openMenuOf(item) && clickMenuItem(item); }

wxRect gtkDialogButtonScreenRect(const char* dialogType, int response) {
  struct List {
    void* data;
    List *next, *prev;
  };
  auto toplevels = gtk<List* (*)()>("gtk_window_list_toplevels");
  auto freeList = gtk<void (*)(List*)>("g_list_free");
  auto typeName = gtk<const char* (*)(void*)>("g_type_name_from_instance");
  auto button = gtk<void* (*)(void*, int)>("gtk_dialog_get_widget_for_response");
  if (!toplevels || !freeList || !typeName || !button) return {};
  List* all = toplevels();
  wxRect found;
  for (List* l = all; l && found.IsEmpty(); l = l->next)
    if (std::string(typeName(l->data)) == dialogType) found = widgetScreenRect(button(l->data, response));
  freeList(all);
  return found;
}

wxFrame* shownPreview() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* p = dynamic_cast<wxPreviewFrame*>(w); p && p->IsShownOnScreen() && !p->IsBeingDeleted()) return p;
  return nullptr;
}

testing::AssertionResult previewAnswersClicksAndCloses(const std::function<bool()>& open) {
  auto shownBar = []() -> wxPreviewControlBar* {
    auto* p = dynamic_cast<wxPreviewFrame*>(shownPreview());
    return p ? p->GetControlBar() : nullptr;
  };
  // once the buttons are laid out on the screen, an idle update runs: they show its state then
  auto settled = [&] {
    const bool shown = waitUntil([&] { return !screenRect(shownBar()->FindWindow(wxID_PREVIEW_CLOSE)).IsEmpty(); });
    pumpEvents();
    return shown;
  };
  if (!open() || !waitUntil([&] { return shownBar() != nullptr; }) || !settled())
    return testing::AssertionFailure() << "the preview did not open";
  wxFrame* frame = shownPreview();
  wxPreviewControlBar* bar = shownBar();
  wxPrintPreviewBase* preview = bar->GetPrintPreview();
  const wxRect area = wxDisplay(0u).GetGeometry(), r = frame->GetScreenRect();
  if (!area.Contains(r))
    return testing::AssertionFailure() << "the preview " << r.width << "x" << r.height << " at " << r.x << "," << r.y
                                       << " is not on the screen";
  auto button = [&](int id) { return bar->FindWindow(id); };
  for (int id : {wxID_PREVIEW_CLOSE, wxID_PREVIEW_ZOOM_IN, wxID_PREVIEW_ZOOM_OUT})
    if (!button(id) || !button(id)->IsEnabled()) return testing::AssertionFailure() << "button " << id << " is greyed";
  const int zoom = preview->GetZoom();
  if (!clickWindow(button(wxID_PREVIEW_ZOOM_IN)) || !waitUntil([&] { return preview->GetZoom() > zoom; }))
    return testing::AssertionFailure() << "zoom in left the zoom at " << preview->GetZoom();
  if (!clickWindow(button(wxID_PREVIEW_ZOOM_OUT)) || !waitUntil([&] { return preview->GetZoom() == zoom; }))
    return testing::AssertionFailure() << "zoom out left the zoom at " << preview->GetZoom();
  const int pages = preview->GetMaxPage();
  wxWindow* next = button(wxID_PREVIEW_NEXT);
  if (!next) return testing::AssertionFailure() << "no Next page button";
  if (next->IsEnabled() != (pages > 1))
    return testing::AssertionFailure() << "Next page is " << (next->IsEnabled() ? "enabled" : "greyed") << " with "
                                       << pages << " pages";
  if (!clickWindow(next)) return testing::AssertionFailure() << "cannot click Next page";
  const int want = pages > 1 ? 2 : 1;
  if (!waitUntil([&] { return preview->GetCurrentPage() == want; }))
    return testing::AssertionFailure() << "Next page shows page " << preview->GetCurrentPage();
  if (!pressKeys(frame, "Escape") || !waitUntil([] { return shownPreview() == nullptr; }))
    return testing::AssertionFailure() << "Escape did not close the preview";
  pumpEvents();
  if (!open() || !waitUntil([&] { return shownBar() != nullptr; }) || !settled())
    return testing::AssertionFailure() << "the preview did not open again";
  if (!clickWindow(shownBar()->FindWindow(wxID_PREVIEW_CLOSE)) || !waitUntil([] { return shownPreview() == nullptr; }))
    return testing::AssertionFailure() << "its Close button did not close the preview";
  pumpEvents();
  return testing::AssertionSuccess();
}

}  // namespace wxglue::test
