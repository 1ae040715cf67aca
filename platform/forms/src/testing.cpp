#include "forms/testing.h"

#include <wx/evtloop.h>

#include <chrono>
#include <thread>

namespace forms::testing {

std::optional<FileChoice> ScriptedDialogs::open(wxWindow*, const std::string& filter) {
  filters.push_back(filter);
  if (opens.empty()) return std::nullopt;
  auto c = opens.front();
  opens.pop_front();
  return c;
}
std::optional<FileChoice> ScriptedDialogs::save(wxWindow*, const std::string& filter) {
  filters.push_back(filter);
  if (saves.empty()) return std::nullopt;
  auto c = saves.front();
  saves.pop_front();
  return c;
}
std::optional<paint::Color> ScriptedDialogs::color(wxWindow*, paint::Color initial) {
  colorInitials.push_back(initial);
  if (colors.empty()) return std::nullopt;
  auto c = colors.front();
  colors.pop_front();
  return c;
}
Answer ScriptedDialogs::message(wxWindow*, const std::string& text, MessageKind, Buttons b) {
  messages.push_back(text);
  if (b == Buttons::Ok || answers.empty()) return b == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void pumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

namespace {

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wxApp::SetInstance(new wxApp);
    static int argc = 1;
    static char name[] = "forms_gui_test";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    wxTheApp->CallOnInit();
    initLocale();
    wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
      fprintf(stderr, "wx assert %s:%d %s: %s %s\n", (const char*)file.utf8_str(), line,
              (const char*)func.utf8_str(), (const char*)cond.utf8_str(), (const char*)msg.utf8_str());
    });
  }
  void TearDown() override { wxEntryCleanup(); }
};

}  // namespace

}  // namespace forms::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new forms::testing::WxEnvironment);
  return RUN_ALL_TESTS();
}
