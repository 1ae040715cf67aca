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

namespace wxglue::test {
namespace {

struct Allocation {
  int x, y, width, height;
};

wxRect widgetScreenRect(void* widget) {
  if (!widget) return {};
  auto visible = gtk<int (*)(void*)>("gtk_widget_is_visible");
  auto mapped = gtk<int (*)(void*)>("gtk_widget_get_mapped");
  auto window = gtk<void* (*)(void*)>("gtk_widget_get_window");
  auto allocation = gtk<void (*)(void*, Allocation*)>("gtk_widget_get_allocation");
  auto origin = gtk<int (*)(void*, int*, int*)>("gdk_window_get_origin");
  if (!visible || !mapped || !window || !allocation || !origin) return {};
  if (!visible(widget) || !mapped(widget)) return {};
  void* gdk = window(widget);
  if (!gdk) return {};
  Allocation a{};
  allocation(widget, &a);
  int ox = 0, oy = 0;
  origin(gdk, &ox, &oy);
  return {ox + a.x, oy + a.y, a.width, a.height};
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
  if (r.IsEmpty()) return {};
  char name[] = "/tmp/figures-screen-XXXXXX.png";
  const int fd = mkstemps(name, 4);
  if (fd < 0) return {};
  close(fd);
  const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                          "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage " + name;
  wxImage image;
  if (runPumping(cmd) == 0) image.LoadFile(name, wxBITMAP_TYPE_PNG);
  std::remove(name);
  return image;
}

int runPumping(const std::string& command) {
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

wxRect screenRect(wxWindow* win) { return win ? win->GetScreenRect() : wxRect(); }

wxRect toolScreenRect(wxAuiToolBar* bar, int toolId) {
  if (!bar || !bar->IsShownOnScreen()) return {};
  wxRect r = bar->GetToolRect(toolId);
  if (r.IsEmpty()) return {};
  r.SetPosition(bar->ClientToScreen(r.GetPosition()));
  return r;
}

wxRect menuTitleScreenRect(wxMenu* menu) { return menu ? widgetScreenRect(menu->m_owner) : wxRect(); }

wxRect menuItemScreenRect(wxMenuItem* item) { return item ? widgetScreenRect(item->GetMenuItem()) : wxRect(); }

bool isMenuItemShown(wxMenuItem* item) { return !menuItemScreenRect(item).IsEmpty(); }

void waitOutMenuOpeningClick() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  waitUntil([end] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(2));
}

bool openMenuOf(wxMenuItem* item) {
  wxMenu* menu = item ? item->GetMenu() : nullptr;
  // a menu bar put in place a moment ago may not be mapped yet
  if (!menu || !waitUntil([&] { return !menuTitleScreenRect(menu).IsEmpty(); })) return false;
  if (!clickAt(menuTitleScreenRect(menu))) return false;
  if (!waitUntil([&] { return isMenuItemShown(item); })) return false;
  waitOutMenuOpeningClick();
  return true;
}

bool chooseMenuItem(wxMenuItem* item) { return openMenuOf(item) && clickAt(menuItemScreenRect(item)); }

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
  // idle updates have run once the buttons are on screen: they show the preview's own state then
  auto settled = [] { waitUntil([] { return false; }, std::chrono::milliseconds(300)); };
  if (!open() || !waitUntil([&] { return shownBar() != nullptr; }))
    return testing::AssertionFailure() << "the preview did not open";
  settled();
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
  if (!clickAt(screenRect(button(wxID_PREVIEW_ZOOM_IN))) || !waitUntil([&] { return preview->GetZoom() > zoom; }))
    return testing::AssertionFailure() << "zoom in left the zoom at " << preview->GetZoom();
  if (!clickAt(screenRect(button(wxID_PREVIEW_ZOOM_OUT))) || !waitUntil([&] { return preview->GetZoom() == zoom; }))
    return testing::AssertionFailure() << "zoom out left the zoom at " << preview->GetZoom();
  const int pages = preview->GetMaxPage();
  wxWindow* next = button(wxID_PREVIEW_NEXT);
  if (!next) return testing::AssertionFailure() << "no Next page button";
  if (next->IsEnabled() != (pages > 1))
    return testing::AssertionFailure() << "Next page is " << (next->IsEnabled() ? "enabled" : "greyed") << " with "
                                       << pages << " pages";
  if (!clickAt(screenRect(next))) return testing::AssertionFailure() << "cannot click Next page";
  const int want = pages > 1 ? 2 : 1;
  if (!waitUntil([&] { return preview->GetCurrentPage() == want; }))
    return testing::AssertionFailure() << "Next page shows page " << preview->GetCurrentPage();
  if (!pressKeys(frame, "Escape") || !waitUntil([] { return shownPreview() == nullptr; }))
    return testing::AssertionFailure() << "Escape did not close the preview";
  pumpEvents();
  if (!open() || !waitUntil([&] { return shownBar() != nullptr; }))
    return testing::AssertionFailure() << "the preview did not open again";
  settled();
  if (!clickAt(screenRect(shownBar()->FindWindow(wxID_PREVIEW_CLOSE))) ||
      !waitUntil([] { return shownPreview() == nullptr; }))
    return testing::AssertionFailure() << "its Close button did not close the preview";
  pumpEvents();
  return testing::AssertionSuccess();
}

}  // namespace wxglue::test
