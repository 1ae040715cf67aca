/*
 * Provides test helpers for the forms layer. ScriptedDialogs replaces the dialogs service and the
 * picture-save chooser with queues that a test fills, and records what the program asked for.
 * ToolkitDialogs also shows the real GTK dialog, answers it through wxglue's dialog hook and
 * records its title and text. The remaining helpers drive the live program: they pump events,
 * click and type through xdotool or wx's simulator, grab screen pixels, and walk the Tab order to
 * check that each stop visibly shows the focus. Failures are reported with ADD_FAILURE or an
 * AssertionResult rather than by stopping the test.
 */
#include "forms/testing.h"

#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "picturesave/picturesave.h"
#include "wxglue/gtk_lookup.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace forms::testing {

ScriptedDialogs::ScriptedDialogs() {
  // From construction to destruction, every dialog the program asks for is answered from this
  // object's queues.
  setDialogs(this);
  picturesave::setChooser([this](wxWindow* parent, const std::string&, const std::string& filter, const std::string&,
                                 bool) -> std::optional<picturesave::Choice> {
    const std::optional<FileChoice> c = save(parent, filter);
    if (!c) return std::nullopt;
    // The forms' filter index counts from 1 and the chooser's from 0, hence the minus one.
    return picturesave::Choice{c->path, c->filterIndex - 1};
  });
}
ScriptedDialogs::~ScriptedDialogs() {
  picturesave::setChooser({});
  setDialogs(nullptr);
}

std::optional<FileChoice> ScriptedDialogs::open(wxWindow*, const std::string& filter) {
  filters.push_back(filter);
  // Every request is recorded in filters, even when no answer is queued; an empty queue reads as a
  // cancelled dialog.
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
  // An Ok box always answers Ok; otherwise the next queued answer is returned, or Cancel once the
  // queue runs out.
  if (b == Buttons::Ok || answers.empty()) return b == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void ToolkitDialogs::expect(int answer) {
  // Queued before the dialog is shown, so the hook can answer it while it runs modal.
  wxglue::test::dialogs().push([this, answer](wxDialog* d) {
    // the title of the GTK window where the toolkit has built it (file and colour choosers keep
    // theirs there alone), else wx's (a message box builds its window when shown)
    static const auto gtkTitle = wxglue::gtk<const char* (*)(void*)>("gtk_window_get_title");
    const char* native = d->GetHandle() && gtkTitle ? gtkTitle(d->GetHandle()) : nullptr;
    // An empty native title counts as none and falls back to wx's.
    Shown s{native && *native ? std::string(native) : str(d->GetTitle()), {}};
    if (auto* box = dynamic_cast<wxMessageDialog*>(d)) {
      s.text = str(box->GetMessage());
      if (!box->GetExtendedMessage().empty()) {
        s.text += '\n';
        s.text += str(box->GetExtendedMessage());
      }
    }
    shown.push_back(std::move(s));
    return answer;
  });
}
std::optional<FileChoice> ToolkitDialogs::open(wxWindow* parent, const std::string& filter) {
  // The real chooser is shown and cancelled only so that what it shows is recorded; the test's
  // answer still comes from the scripted queue.
  expect(wxID_CANCEL);
  Dialogs::open(parent, filter);
  return ScriptedDialogs::open(parent, filter);
}
std::optional<FileChoice> ToolkitDialogs::save(wxWindow* parent, const std::string& filter) {
  expect(wxID_CANCEL);
  Dialogs::save(parent, filter);
  return ScriptedDialogs::save(parent, filter);
}
std::optional<paint::Color> ToolkitDialogs::color(wxWindow* parent, paint::Color initial) {
  expect(wxID_CANCEL);
  Dialogs::color(parent, initial);
  return ScriptedDialogs::color(parent, initial);
}
Answer ToolkitDialogs::message(wxWindow* parent, const std::string& text, MessageKind kind, Buttons b) {
  // The scripted answer is decided first, so the real message box is then closed with the button
  // for that same answer.
  const Answer a = ScriptedDialogs::message(parent, text, kind, b);
  expect(a == Answer::Yes ? wxID_YES : a == Answer::No ? wxID_NO : a == Answer::Cancel ? wxID_CANCEL : wxID_OK);
  return Dialogs::message(parent, text, kind, b);
}

void pumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Yields at least once, even for 0 ms, and sleeps 5 ms between rounds.
  do {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

wxImage grabClient(wxWindow* w) {
  return wxglue::test::screenImage(wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize()));
}

bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  wxGUIEventLoop loop;
  // A loop of its own is made active, so events are dispatched even when no main loop is running;
  // the function returns false on timeout.
  wxEventLoopActivator active(&loop);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.DispatchTimeout(10);
    wxTheApp->ProcessPendingEvents();
  }
  return true;
}

void xdotoolClick(wxWindow* w) {
  // Aimed where GTK has laid the window out. From a handler that runs while the program pumps
  // events, nothing can be waited for: the window must be laid out already.
  const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  wxRect r = wxglue::test::screenRect(w);
  // Waiting would need events to be pumped, which cannot nest inside a yield, so there a window
  // that is not laid out fails at once.
  if (r.IsEmpty() && !(loop && loop->IsYielding()))
    wxglue::test::waitUntil([&] { return !(r = wxglue::test::screenRect(w)).IsEmpty(); });
  if (r.IsEmpty()) {
    ADD_FAILURE() << "the window to click is not laid out on the screen";
    return;
  }
  const wxPoint c(r.x + r.width / 2, r.y + r.height / 2);
  const std::string cmd = "xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
}

void xdotoolKey(const std::string& key) {
  const std::string cmd = "xdotool key " + key;
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
}

void typeInto(wxWindow* w, const std::string& text) {
  wxGetTopLevelParent(w)->Raise();
  w->SetFocus();
  wxglue::test::waitUntil([w] { return wxWindow::FindFocus() == w; });
  wxUIActionSimulator sim;
  // Ctrl+A comes first, so the typed text replaces the field's contents.
  sim.Char('a', wxMOD_CONTROL);  // select what is there, so the text replaces it
  sim.Text(text.c_str());
  wxglue::test::pumpEvents();
}

std::vector<TabStop> walkTabStops(wxWindow* first) {
  std::vector<TabStop> stops;
  wxWindow* top = wxGetTopLevelParent(first);
  top->Raise();
  // Each window's pixels before it takes the focus (in the picture of the whole form), then until
  // they change with the focus: the paint follows the focus change, and a window that shows no focus
  // never changes.
  const auto formImage = [top] { return wxglue::test::screenImage(wxglue::test::screenRect(top)); };
  const auto changes = [&](wxWindow* w, const wxImage& before) {
    const wxRect f = wxglue::test::screenRect(top), r = wxglue::test::screenRect(w).Intersect(f);
    // The window's part of the earlier form picture, in the form image's own coordinates.
    const wxImage old = before.GetSubImage(wxRect(r.GetPosition() - f.GetPosition(), r.GetSize()));
    return wxglue::test::waitUntil(
        [&] {
          const wxImage now = wxglue::test::screenImage(r);
          return now.GetSize() == old.GetSize() &&
                 !std::equal(now.GetData(), now.GetData() + 3 * now.GetWidth() * now.GetHeight(), old.GetData());
        },
        std::chrono::milliseconds(1500));
  };
  wxglue::test::pumpEvents();
  wxImage before = formImage();
  first->SetFocus();
  if (!wxglue::test::waitUntil([first] { return wxWindow::FindFocus() == first; })) {
    ADD_FAILURE() << "the first window takes no focus";
    return stops;
  }
  // Capped at 64 stops; the walk ends when Tab brings the focus back to the first window or fails
  // to move it.
  for (wxWindow* w = first; w && stops.size() < 64;) {
    stops.push_back({w, changes(w, before)});
    wxglue::test::pumpEvents();
    before = formImage();
    xdotoolKey("Tab");
    if (!wxglue::test::waitUntil([w] { return wxWindow::FindFocus() != w; })) {
      ADD_FAILURE() << "Tab leaves the focus where it is";
      break;
    }
    w = wxWindow::FindFocus();
    if (w == first) break;
  }
  return stops;
}

::testing::AssertionResult tabStopsShowTheFocus(wxWindow* first, std::size_t count) {
  const std::vector<TabStop> stops = walkTabStops(first);
  std::ostringstream faults;
  if (stops.size() != count) faults << stops.size() << " Tab stops, not " << count << ";";
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const bool arrows = dynamic_cast<ArrowButtons*>(stops[i].window) != nullptr;
    // A pair of arrows is reported even when it shows the focus; only stops that show the focus
    // and are not arrows pass silently.
    if (stops[i].showsFocus && !arrows) continue;
    const wxRect r = stops[i].window->GetScreenRect();
    faults << " Tab " << i << " (" << str(stops[i].window->GetClassInfo()->GetClassName()) << " at " << r.x << ","
           << r.y << " " << r.width << "x" << r.height << ") " << (arrows ? "is a pair of arrows" : "shows no focus");
  }
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults.str();
}

::testing::AssertionResult arrowKeysStep(wxWindow* field, const std::function<std::string()>& text,
                                         const std::string& up, const std::string& down) {
  field->SetFocus();
  if (!wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == field; }))
    return ::testing::AssertionFailure() << "the field takes no focus";
  // Up must produce the up text, and Down from there the down text; each step waits up to the
  // helper's timeout for the text to match.
  for (const auto& [key, want] : {std::pair{"Up", up}, std::pair{"Down", down}}) {
    xdotoolKey(key);
    if (!wxglue::test::waitUntil([&] { return text() == want; }))
      return ::testing::AssertionFailure() << "\"" << text() << "\" after " << key << ", not \"" << want << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace forms::testing
