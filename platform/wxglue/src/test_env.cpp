#include "wxglue/test_env.h"

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <thread>

#include "wxglue/startup.h"

namespace wxglue::test {
namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override {
    startUp();
    return true;
  }
};

DialogAnswers* g_dialogs = nullptr;

// A wx assert fails the running test (outside a test, the binary) and goes on: wx's own handler
// would show a dialog and wait for a person.
void onAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "wx assert %s:%d in %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
               cond.utf8_str().data(), msg.utf8_str().data());
  ADD_FAILURE() << "wx assert failed: " << cond.utf8_str().data() << " " << msg.utf8_str().data() << " ("
                << file.utf8_str().data() << ":" << line << ")";
}

// A test that puts a handler of its own in place lets the next assert open wx's dialog: after each
// test the handler is put back and the replacement fails the binary.
bool g_handlerReplaced = false;

class RestoreHandler : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    if (wxSetAssertHandler(onAssert) == onAssert) return;
    std::fprintf(stderr, "%s.%s replaced the wx assert handler\n", test.test_suite_name(), test.name());
    g_handlerReplaced = true;
  }
};

class ReportReplacedHandler : public testing::Environment {
  void TearDown() override { EXPECT_FALSE(g_handlerReplaced) << "a test replaced the wx assert handler"; }
};

// Installed as the binary loads, before any main() of its own starts the toolkit.
const bool g_guarded = [] {
  wxSetAssertHandler(onAssert);
  testing::UnitTest::GetInstance()->listeners().Append(new RestoreHandler);
  testing::AddGlobalTestEnvironment(new ReportReplacedHandler);
  return true;
}();

}  // namespace

int DialogAnswers::Enter(wxDialog* dialog) {
  const std::string title = dialog->GetTitle().utf8_string();
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected modal dialog \"" << title << "\" (cancelled)";
    return wxID_CANCEL;
  }
  seen_.push_back(title);
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer(dialog);
}

DialogAnswers& dialogs() { return *g_dialogs; }

bool assertsFailTests() {
  const wxAssertHandler_t now = wxSetAssertHandler(onAssert);
  wxSetAssertHandler(now);
  return now == onAssert;
}

Environment::Environment(int argc, char** argv, AppFactory makeApp)
    : argc_(argc), argv_(argv, argv + argc), makeApp_(std::move(makeApp)) {
  argv_.push_back(nullptr);
}

void Environment::SetUp() {
  wxApp::SetInstance(makeApp_ ? makeApp_() : new TestApp);
  if (!wxEntryStart(argc_, argv_.data()))
    GTEST_FAIL() << "cannot start wxWidgets: no display? (run GUI tests under xvfb-run)";
  started_ = true;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  ASSERT_TRUE(wxTheApp->CallOnInit()) << "the application's OnInit failed";
  g_dialogs = new DialogAnswers;
  g_dialogs->Register();
}

void Environment::TearDown() {
  if (!started_) return;
  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
  pumpEvents();
  if (g_dialogs) {
    g_dialogs->Unregister();
    delete g_dialogs;
    g_dialogs = nullptr;
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  started_ = false;
}

void pumpEvents() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
  // idle time too, as a running loop has it: update handlers enable and check the controls then
  wxTheApp->ProcessIdle();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pumpEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int runAllTests(int argc, char** argv, Environment::AppFactory makeApp) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new Environment(argc, argv, std::move(makeApp)));
  return RUN_ALL_TESTS();
}

}  // namespace wxglue::test

// Referenced by the link of every binary that links figures_wxtest, so that the guard above is in it
// whatever main() the binary has.
extern "C" const bool figures_wxtest_assert_guard = wxglue::test::g_guarded;

// Leaks that GTK's font and type machinery keeps until exit are not ours; LeakSanitizer reads this
// list in the sanitizer build (-DFIGURES_SANITIZE=ON) and ignores it otherwise.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libcairo.so\n"
         "leak:libharfbuzz.so\n"
         "leak:libX11.so\n"
         "leak:libdbus-1.so\n"
         "leak:libatk-1.0.so\n"
         "leak:libatk-bridge-2.0.so\n";
}
