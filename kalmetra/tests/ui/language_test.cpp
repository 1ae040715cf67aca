// Kalmetra speaks Czech whatever the user's locale: a real message box, raised by closing a modified
// document through the menu's keys, carries the program's name as its title and GTK's Czech button
// labels, and Escape typed into it cancels the close.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <wx/init.h>
#include <wx/timer.h>

#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/kalmetra_frame.h"
#include "wxglue/test_env.h"  // waitUntil
#include "wxglue/test_input.h"

namespace fs = std::filesystem;
using namespace kalmetra;

namespace {

fs::path g_tmp;

// The few GTK calls that read a message box, from the toolkit the program runs on.
struct Gtk {
  template <class F>
  static F get(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }
  struct List {
    void* data;
    List* next;
  };
  using Type = unsigned long;
  List* (*toplevels)() = get<List* (*)()>("gtk_window_list_toplevels");
  void (*freeList)(List*) = get<void (*)(List*)>("g_list_free");
  int (*isA)(void*, Type) = get<int (*)(void*, Type)>("g_type_check_instance_is_a");
  Type messageDialog = get<Type (*)()>("gtk_message_dialog_get_type")();
  Type label = get<Type (*)()>("gtk_label_get_type")();
  Type button = get<Type (*)()>("gtk_button_get_type")();
  Type container = get<Type (*)()>("gtk_container_get_type")();
  int (*mapped)(void*) = get<int (*)(void*)>("gtk_widget_get_mapped");
  const char* (*title)(void*) = get<const char* (*)(void*)>("gtk_window_get_title");
  void* (*ancestor)(void*, Type) = get<void* (*)(void*, Type)>("gtk_widget_get_ancestor");
  const char* (*labelText)(void*) = get<const char* (*)(void*)>("gtk_label_get_text");
  void (*forall)(void*, void (*)(void*, void*),
                 void*) = get<void (*)(void*, void (*)(void*, void*), void*)>("gtk_container_forall");
  void* (*gdkWindow)(void*) = get<void* (*)(void*)>("gtk_widget_get_window");
  unsigned long (*xid)(void*) = get<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
};

struct SeenBox {
  bool shown = false;
  std::string title;
  std::set<std::string> buttons;
} g_box;

// the texts of the labels inside the buttons under a widget (a stock button shows its text in one)
void collectButtonLabels(const Gtk& gtk, void* w, std::set<std::string>& out) {
  if (gtk.isA(w, gtk.label) && gtk.ancestor(w, gtk.button)) out.insert(gtk.labelText(w));
  if (!gtk.isA(w, gtk.container)) return;
  struct Walk {
    const Gtk* gtk;
    std::set<std::string>* out;
  } walk{&gtk, &out};
  gtk.forall(
      w,
      [](void* child, void* data) {
        auto* walk = static_cast<Walk*>(data);
        collectButtonLabels(*walk->gtk, child, *walk->out);
      },
      &walk);
}

// Runs while the message box runs its own loop: reads the shown box, then types Escape into it from
// another thread, as a person would.
void readMessageBox() {
  static const Gtk gtk;
  Gtk::List* windows = gtk.toplevels();
  for (Gtk::List* l = windows; l; l = l->next) {
    void* w = l->data;
    if (g_box.shown || !gtk.isA(w, gtk.messageDialog) || !gtk.mapped(w)) continue;
    g_box.shown = true;
    g_box.title = gtk.title(w) ? gtk.title(w) : "";
    collectButtonLabels(gtk, w, g_box.buttons);
    const unsigned long xid = gtk.xid(gtk.gdkWindow(w));
    std::thread([xid] {
      const std::string keys = "xdotool windowfocus --sync " + std::to_string(xid) + " key Escape";
      if (std::system(keys.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
    }).detach();
  }
  gtk.freeList(windows);
}

TEST(Language, MessageBoxButtonsAreCzechAndItsTitleIsTheProgramsName) {
  CMainFrame* frame = theApp().mainFrame();
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return frame->IsShownOnScreen(); }));
  wxDocument* doc = theApp().docManager()->GetCurrentDocument();
  ASSERT_NE(doc, nullptr);
  doc->Modify(true);

  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [](wxTimerEvent&) { readMessageBox(); });
  poll.Start(100);
  // Soubor > Konec asks whether to save the modified document
  ASSERT_TRUE(wxglue::test::pressKeys(frame, "alt+s k"));
  wxglue::test::waitUntil([] { return g_box.shown; });
  poll.Stop();

  ASSERT_TRUE(g_box.shown) << "no message box";
  EXPECT_EQ(g_box.title, "Kalmetra");
  EXPECT_EQ(g_box.buttons, (std::set<std::string>{"Ano", "Ne", "Zrušit"}));
  // Zrušit kept the program and its document
  EXPECT_TRUE(wxglue::test::waitUntil([&] { return !wxTheApp->IsMainLoopRunning() || frame->IsShownOnScreen(); }));
  EXPECT_EQ(theApp().docManager()->GetCurrentDocument(), doc);
  doc->Modify(false);
}

}  // namespace

// The program's own start-up, with no test hooks on its dialogs.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_tmp = fs::temp_directory_path() / ("kalmetra_language_test_" + std::to_string(::getpid()));
  fs::create_directories(g_tmp);
  setenv("XDG_CONFIG_HOME", (g_tmp / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_tmp / "data").c_str(), 1);
  // a user who reads English
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
  setenv("LANGUAGE", "en", 1);
  static char name[] = "kalmetra";
  char* args[] = {name, nullptr};
  int count = 1;
  wxApp::SetInstance(new CKalmetraApp);
  if (!wxEntryStart(count, args) || !wxTheApp->CallOnInit()) return 1;
  const int rc = RUN_ALL_TESTS();
  fs::remove_all(g_tmp);
  std::fflush(stdout);
  std::_Exit(rc);  // the toolkit is not torn down: nothing is checked there
}
