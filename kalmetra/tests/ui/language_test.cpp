// Kalmetra speaks Czech whatever the user's locale: a real message box, raised by closing a modified
// document through the menu's keys, carries the program's name as its title and GTK's Czech button
// labels, and Escape typed into it cancels the close; every text of the menus, dialogs and the
// layer's messages is Czech; the file choosers and the boxes of Save As, met through typed names,
// are Czech.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "docview/texts.h"
#include "kalmetra/res/resources.h"
#include "kalmetra/ui/core/state.h"
#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/kalmetra_frame.h"
#include "kalmetra/ui/kalmetra_view.h"
#include "testing/files.h"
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
  Type fileChooser = get<Type (*)()>("gtk_file_chooser_dialog_get_type")();
  Type entry = get<Type (*)()>("gtk_entry_get_type")();
  void* (*focus)(void*) = get<void* (*)(void*)>("gtk_window_get_focus");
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
  const char* (*entryText)(void*) = get<const char* (*)(void*)>("gtk_entry_get_text");
  void (*respond)(void*, int) = get<void (*)(void*, int)>("gtk_dialog_response");
  void* (*transientFor)(void*) = get<void* (*)(void*)>("gtk_window_get_transient_for");
};

struct SeenBox {
  bool shown = false;
  std::string title;
  std::set<std::string> buttons;
} g_box;

// Calls `visit` for a widget and every widget under it.
void forEachWidget(const Gtk& gtk, void* w, const std::function<void(void*)>& visit) {
  visit(w);
  if (!gtk.isA(w, gtk.container)) return;
  struct Walk {
    const Gtk* gtk;
    const std::function<void(void*)>* visit;
  } walk{&gtk, &visit};
  gtk.forall(
      w,
      [](void* child, void* data) {
        auto* walk = static_cast<Walk*>(data);
        forEachWidget(*walk->gtk, child, *walk->visit);
      },
      &walk);
}

// the texts of the labels inside the buttons under a widget (a stock button shows its text in one)
void collectButtonLabels(const Gtk& gtk, void* w, std::set<std::string>& out) {
  forEachWidget(gtk, w, [&](void* c) {
    if (gtk.isA(c, gtk.label) && gtk.ancestor(c, gtk.button)) out.insert(gtk.labelText(c));
  });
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

// every label's text under a widget
void collectLabels(const Gtk& gtk, void* w, std::vector<std::string>& out) {
  forEachWidget(gtk, w, [&](void* c) {
    if (gtk.isA(c, gtk.label) && gtk.labelText(c)) out.emplace_back(gtk.labelText(c));
  });
}

// A dialog the program shows and what a person types into it once it is on the screen.
struct Expected {
  bool chooser;      // a file chooser, else a message box
  std::string name;  // a chooser's: typed into its name entry, then Return once the entry holds it
  std::string keys;  // otherwise: the rest of a command after "xdotool windowfocus --sync ID"
};
struct Shown {
  std::string title, labels;  // the labels one a line
};
std::deque<Expected> g_expected;
std::vector<Shown> g_shown;
std::set<void*> g_handled;

// The dialog being answered: its keys go out one step at a time, each once the dialog shows what
// the step before must have produced. GTK completes a typed name with a file or folder of the same
// start, at once or late: a character no name has ends the typing and its deletion completes nothing;
// a completion that still lands is typed over. A dialog the keys do not end is cancelled and fails
// the case.
struct Driven {
  void* window = nullptr;
  std::string name;  // empty: the keys went out whole
  enum Step { Typed, Trimmed, Confirmed } step = Typed;
  int attempts = 0;
  std::chrono::steady_clock::time_point since;
  std::shared_ptr<std::atomic<bool>> typing;  // the last keys are still going out
} g_driven;

void sendKeys(void* window, const std::string& keys) {
  static const Gtk gtk;
  const std::string command =
      "xdotool windowfocus --sync " + std::to_string(gtk.xid(gtk.gdkWindow(window))) + " " + keys;
  g_driven.typing = std::make_shared<std::atomic<bool>>(true);
  g_driven.since = std::chrono::steady_clock::now();
  std::thread([command, done = g_driven.typing] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
    *done = false;
  }).detach();
}

void typeName() {
  ++g_driven.attempts;
  g_driven.step = Driven::Typed;
  sendKeys(g_driven.window, "key ctrl+a type '" + g_driven.name + "#'");
}

// The next step for the dialog being answered, as it shows now.
void driveOn(const Gtk& gtk, Gtk::List* windows) {
  if (*g_driven.typing) return;
  // GTK's own question about a completed name that exists: no, and the name again
  for (Gtk::List* l = windows; l; l = l->next)
    if (gtk.mapped(l->data) && gtk.isA(l->data, gtk.messageDialog) && gtk.transientFor(l->data) == g_driven.window) {
      sendKeys(l->data, "key Escape");
      g_driven.step = Driven::Confirmed;
      return;
    }
  const char* text = nullptr;
  if (void* focus = gtk.focus(g_driven.window); focus && gtk.isA(focus, gtk.entry)) text = gtk.entryText(focus);
  const std::string shown = text ? text : "";
  if (!g_driven.name.empty() && g_driven.attempts < 4) {
    if (g_driven.step == Driven::Typed && shown == g_driven.name + "#") {
      g_driven.step = Driven::Trimmed;
      return sendKeys(g_driven.window, "key BackSpace");
    }
    if (g_driven.step == Driven::Trimmed && shown == g_driven.name) {
      g_driven.step = Driven::Confirmed;
      return sendKeys(g_driven.window, "key Return");
    }
    if (g_driven.step != Driven::Typed && shown != g_driven.name) return typeName();
  }
  if (std::chrono::steady_clock::now() - g_driven.since < std::chrono::seconds(15)) return;
  ADD_FAILURE() << "the dialog stayed open after its keys (its name entry holds \"" << shown << "\"): cancelled";
  gtk.respond(g_driven.window, -6);  // GTK_RESPONSE_CANCEL ends its loop
  g_driven.window = nullptr;
}

void answerDialogs() {
  static const Gtk gtk;
  Gtk::List* windows = gtk.toplevels();
  std::set<void*> present;
  for (Gtk::List* l = windows; l; l = l->next) present.insert(l->data);
  // the dialog answered is done once it is gone or out of sight
  if (g_driven.window && (!present.count(g_driven.window) || !gtk.mapped(g_driven.window))) g_driven.window = nullptr;
  if (g_driven.window) driveOn(gtk, windows);
  for (Gtk::List* l = windows; l && !g_driven.window; l = l->next) {
    void* w = l->data;
    if (g_expected.empty() || g_handled.count(w) || !gtk.mapped(w)) continue;
    if (!gtk.isA(w, g_expected.front().chooser ? gtk.fileChooser : gtk.messageDialog)) continue;
    // a chooser takes a typed name once its name entry holds the focus
    const bool typing = !g_expected.front().name.empty();
    if (typing && !(gtk.focus(w) && gtk.isA(gtk.focus(w), gtk.entry))) continue;
    g_handled.insert(w);
    Shown seen{gtk.title(w) ? gtk.title(w) : "", ""};
    std::vector<std::string> labels;
    collectLabels(gtk, w, labels);
    for (const std::string& t : labels) seen.labels += t + "\n";
    g_shown.push_back(seen);
    g_driven = {w, g_expected.front().name, Driven::Typed, 0, {}, {}};
    if (typing) typeName();
    else sendKeys(w, g_expected.front().keys);
    g_expected.pop_front();
  }
  // a window that went may come again at the same address
  for (auto it = g_handled.begin(); it != g_handled.end();)
    it = present.count(*it) ? std::next(it) : g_handled.erase(it);
  gtk.freeList(windows);
}

// Types keys into the main window and answers the dialogs they raise as expected; true once every
// expected dialog came and `done` holds.
bool throughDialogs(const std::string& keys, std::deque<Expected> expected, const std::function<bool()>& done) {
  g_expected = std::move(expected);
  g_shown.clear();
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [](wxTimerEvent&) { answerDialogs(); });
  poll.Start(50);
  if (!wxglue::test::pressKeys(theApp().mainFrame(), keys)) return false;
  const bool ok = wxglue::test::waitUntil([&] { return g_expected.empty() && done(); });
  poll.Stop();
  return ok;
}

// The words of a text as shown, lower case: without the accelerator's key names after a tab and
// without format directives ("%llu").
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool directive = false;
  const std::string shown = text.substr(0, text.find('\t'));
  for (std::size_t i = 0; i <= shown.size(); ++i) {
    const unsigned char c = i < shown.size() ? static_cast<unsigned char>(shown[i]) : 0;
    if (c && (std::isalpha(c) || c >= 0x80)) {
      word += char(c < 0x80 ? std::tolower(c) : c);
      continue;
    }
    if (!word.empty() && !directive) words.push_back(word);
    word.clear();
    directive = c == '%';
  }
  return words;
}

// English words that the program's texts would hold if they were not translated: every word of
// the layer's own texts and the toolkit's usual ones.
bool holdsEnglish(const std::string& text) {
  static const std::set<std::string> english = [] {
    std::set<std::string> w{"file",    "files",   "new",      "open",   "save",  "close",   "print", "preview",
                            "setup",   "exit",    "edit",     "undo",   "cut",   "copy",    "paste", "view",
                            "window",  "help",    "about",    "topics", "index", "cascade", "tile",  "arrange",
                            "icons",   "next",    "previous", "page",   "zoom",  "cancel",  "yes",   "apply",
                            "update",  "version", "all",      "the",    "and",   "colour",  "color", "settings",
                            "options", "using",   "find",     "ready",  "press", "for",     "show",  "hide"};
    for (const char* t : docview::texts::all())
      for (const std::string& word : wordsOf(t))
        if (word.size() >= 3) w.insert(word);
    return w;
  }();
  for (const std::string& word : wordsOf(text))
    if (english.count(word)) return true;
  return false;
}

TEST(Language, EveryMenuDialogAndMessageTextIsCzech) {
  // texts the program's own description gives in English
  const std::set<std::string> given{"Kalmetra Files (*.kmt)", "&Toolbar", "&Status Bar", "Recent File",
                                    "About Kalmetra",         "Toolbar"};
  std::vector<std::pair<std::string, std::string>> texts;  // where, text
  auto menus = [&](const docview::MenuDef& def, const std::string& name) {
    for (const docview::Popup& p : def) {
      texts.emplace_back(name, p.title);
      for (const docview::MenuItem& i : p.items) {
        if (i.id == docview::kSeparator) continue;
        texts.emplace_back(name, i.text);
        texts.emplace_back("prompt", std::string(res::strings().text(i.id).utf8_str()));
      }
    }
  };
  menus(res::menuNoDocument(), "menu 128");
  menus(res::menuDocument(), "menu 129");
  for (const auto* bar : {&res::toolbarMain(), &res::toolbarLattice(), &res::toolbarModes()})
    for (const docview::ToolbarButton& b : *bar)
      if (b.id != docview::kSeparator) texts.emplace_back("toolbar", std::string(res::strings().text(b.id).utf8_str()));
  std::vector<const docview::DialogTemplate*> dialogs{&res::aboutDialog()};
  for (const kalmetra::LatticeKind& k : kalmetra::latticeKinds()) dialogs.push_back(&res::symmetryPanel(k.type).dialog);
  for (const docview::DialogTemplate* d : dialogs) {
    texts.emplace_back("dialog", d->caption);
    for (const docview::Control& c : d->controls) texts.emplace_back("dialog " + d->caption, c.text);
  }
  // the layer's messages and titles, in the words the program shows
  for (const char* t : docview::texts::all()) {
    const wxString shown = docview::texts::tr(t);
    EXPECT_NE(shown, wxString::FromUTF8(t)) << "untranslated: " << t;
    texts.emplace_back("message", std::string(shown.utf8_str()));
  }
  // the menus as the running program built them, the layer's items included
  wxMenuBar* bar = theApp().mainFrame()->GetMenuBar();
  for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
    texts.emplace_back("menu bar", std::string(bar->GetMenuLabel(m).utf8_str()));
    for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
      if (!item->IsSeparator()) texts.emplace_back("menu bar", std::string(item->GetItemLabel().utf8_str()));
  }
  int checked = 0;
  for (const auto& [where, text] : texts) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || given.count(line)) continue;
      ++checked;
      EXPECT_FALSE(holdsEnglish(line)) << where << ": \"" << line << "\"";
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(Language, SaveAsAndTheMotifChooserAskAndReportInCzech) {
  const fs::path dir = g_tmp / "saves";
  fs::create_directories(dir / "x.kmt");  // a folder where the file would go
  std::ofstream(dir / "u.kmt") << "old";
  ASSERT_TRUE(wxglue::test::waitUntil([] { return theApp().mainFrame()->IsShownOnScreen(); }));
  wxDocument* doc = theApp().docManager()->GetCurrentDocument();
  ASSERT_NE(doc, nullptr);
  // names that GTK completes with a file or folder there (u.kmt, x.kmt/)
  const auto typed = [](const fs::path& p) { return Expected{true, p.string(), ""}; };

  // Soubor > Uložit jako, "u" typed: u.kmt is there and the program asks before replacing it
  ASSERT_TRUE(throughDialogs("alt+s a", {typed(dir / "u"), {false, "", "key Return"}},
                             [&] { return fs::file_size(dir / "u.kmt") > 3; }));
  ASSERT_EQ(g_shown.size(), 2u);
  EXPECT_EQ(g_shown[0].title, "Uložit jako");
  EXPECT_NE(g_shown[1].labels.find("Soubor s názvem „u.kmt“ již existuje. Chcete jej nahradit?"), std::string::npos)
      << g_shown[1].labels;

  // "x" typed: x.kmt is a folder, and the failed save names the file and the reason in Czech
  const std::string before = std::string(doc->GetFilename().utf8_str());
  ASSERT_TRUE(throughDialogs("alt+s a", {typed(dir / "x"), {false, "", "key Return"}}, [] { return true; }));
  ASSERT_EQ(g_shown.size(), 2u);
  EXPECT_NE(g_shown[1].labels.find("Dokument se nepodařilo uložit.\n" + (dir / "x.kmt").string() + ": je adresářem"),
            std::string::npos)
      << g_shown[1].labels;
  EXPECT_EQ(g_shown[1].title, "Kalmetra");
  EXPECT_EQ(std::string(doc->GetFilename().utf8_str()), before);

  // the motif button's chooser is titled with the button's prompt
  CMainFrame* f = theApp().mainFrame();
  g_expected = {{true, "", "key Escape"}};
  g_shown.clear();
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [](wxTimerEvent&) { answerDialogs(); });
  poll.Start(50);
  ASSERT_TRUE(wxglue::test::clickTool(f->m_wndLatticeBar, kCmdLoadMotif));
  EXPECT_TRUE(wxglue::test::waitUntil([] { return g_expected.empty(); }));
  poll.Stop();
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].title, "Načtení bitmapy");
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

TEST(Language, AWxAssertFailsTheTestInsteadOfOpeningADialog) {
  // this binary starts the program itself, without the test environment's main()
  ASSERT_TRUE(wxglue::test::assertsFailTests());  // else the probe would wait at wx's dialog
  EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a probe"), "wx assert failed");
  for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<wxDialog*>(w), nullptr) << w->GetLabel();
}

}  // namespace

// The program's own start-up, with no test hooks on its dialogs.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  auto tmp = std::make_unique<figures::test::TempDir>("kalmetra-language");
  g_tmp = tmp->path();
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
  tmp.reset();
  std::fflush(stdout);
  std::_Exit(rc);  // the toolkit is not torn down: nothing is checked there
}
