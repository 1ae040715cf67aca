#pragma once
// GoogleTest support for GUI test binaries (library figures_wxtest, which also provides main()):
// wxWidgets is started once per binary, modal dialogs are answered by the test through a
// wxModalDialogHook instead of waiting for a person, wx asserts fail the running test and log
// messages go to stderr; everything is cleaned up at the end.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/modalhook.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wxglue::test {

// Answers modal dialogs (message boxes, file, colour and print dialogs: native GTK dialogs cannot be
// closed from code) with what the test queued. A dialog nobody expected fails the test and is
// cancelled.
class DialogAnswers : public wxModalDialogHook {
 public:
  // Gets the dialog (to read its text or fill it in, e.g. wxFileDialog::SetPath) and returns what
  // ShowModal() should return.
  using Answer = std::function<int(wxDialog* dialog)>;
  void push(Answer answer) { answers_.push_back(std::move(answer)); }
  void push(int id) {
    answers_.push_back([id](wxDialog*) { return id; });
  }
  std::size_t pending() const { return answers_.size(); }
  void clear() { answers_.clear(); }
  // Titles of the dialogs answered so far.
  const std::vector<std::string>& seen() const { return seen_; }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}

 private:
  std::deque<Answer> answers_;
  std::vector<std::string> seen_;
};

// The hook the environment installed (valid while the tests run).
DialogAnswers& dialogs();

class Environment : public testing::Environment {
 public:
  using AppFactory = std::function<wxApp*()>;
  // makeApp may supply the program's own application object; by default a plain one whose OnInit
  // calls wxglue::startUp().
  Environment(int argc, char** argv, AppFactory makeApp = {});
  void SetUp() override;
  void TearDown() override;

 private:
  int argc_;
  std::vector<char*> argv_;
  AppFactory makeApp_;
  bool started_ = false;
};

// Whether a wx assert now fails the running test: the handler the library installs as the binary
// loads (whatever its main()) is in place. After each test it is put back, and a test that replaced
// it fails the binary.
bool assertsFailTests();

// Handles every pending event (paints, sizes, CallAfter, posted events).
void pumpEvents();
// Pumps events until done() holds or the time is up; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// What figures_wxtest's main() does; call it from a main of your own with your own app factory.
int runAllTests(int argc, char** argv, Environment::AppFactory makeApp = {});

}  // namespace wxglue::test
