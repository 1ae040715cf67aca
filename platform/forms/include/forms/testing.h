#pragma once
// Support for GUI test binaries of programs on the forms: a dialog service that answers from a script
// instead of showing native dialogs. The toolkit, main() and the modal-dialog hook come from
// figures::wxtest, which this library links (a form's own modal dialog is let through with an answer
// of wxID_NONE pushed to wxglue::test::dialogs()).
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "forms/forms.h"

namespace forms::testing {

// Also answers the picture service's chooser (its one seam) through save(), with 1-based entries.
class ScriptedDialogs : public Dialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;
  std::optional<FileChoice> open(wxWindow*, const std::string& filter) override;
  std::optional<FileChoice> save(wxWindow*, const std::string& filter) override;
  std::optional<paint::Color> color(wxWindow*, paint::Color initial) override;
  Answer message(wxWindow*, const std::string& text, MessageKind kind, Buttons buttons) override;

  std::deque<std::optional<FileChoice>> opens, saves;
  std::deque<std::optional<paint::Color>> colors;
  std::deque<Answer> answers;         // for Yes/No/Cancel boxes; Ok boxes need none
  std::vector<std::string> messages;  // every message shown
  std::vector<std::string> filters;   // every filter a file dialog was opened with
  std::vector<paint::Color> colorInitials;
};

// The toolkit's own dialogs, built as the program builds them and handed to the modal-dialog hook
// instead of the screen: the hook records each one's title and text as the dialog holds them and
// answers it (file and colour dialogs with Cancel; the file and colour chosen then come from the
// script; message boxes with the scripted answer or OK).
class ToolkitDialogs : public ScriptedDialogs {
 public:
  std::optional<FileChoice> open(wxWindow*, const std::string& filter) override;
  std::optional<FileChoice> save(wxWindow*, const std::string& filter) override;
  std::optional<paint::Color> color(wxWindow*, paint::Color initial) override;
  Answer message(wxWindow*, const std::string& text, MessageKind kind, Buttons buttons) override;

  struct Shown {
    std::string title, text;  // text: a message box's message, else empty
  };
  std::vector<Shown> shown;

 private:
  void expect(int answer);
};

// Processes pending events for about the given time.
void pumpFor(int milliseconds);

// What the X server shows of a window's client area now (read back from the screen).
wxImage grabClient(wxWindow* w);

// Runs the event loop (as the program's main loop does, not a yield: work started by an event can
// pump events itself) until done() holds or the time is up; returns done().
bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Clicks the middle of a window and presses keys with the real pointer and keyboard (xdotool); safe
// to call from a handler while the program pumps events.
void xdotoolClick(wxWindow* w);
void xdotoolKey(const std::string& key);

// Focuses an edit and types text over its contents as a person does (keys through the X server).
void typeInto(wxWindow* w, const std::string& text);

// The windows the real Tab key visits from first, in order, until the focus comes back to first,
// each with whether the screen shows it focused: its pixels differ while it has the focus from
// after it has lost it.
struct TabStop {
  wxWindow* window;
  bool showsFocus;
};
std::vector<TabStop> walkTabStops(wxWindow* first);
// That walk holds `stops` windows, each shows the focus, and none is a pair of arrows.
::testing::AssertionResult tabStopsShowTheFocus(wxWindow* first, std::size_t stops);
// The real Up key in the focused field makes text() `up`, then Down makes it `down`.
::testing::AssertionResult arrowKeysStep(wxWindow* field, const std::function<std::string()>& text,
                                         const std::string& up, const std::string& down);

}  // namespace forms::testing
