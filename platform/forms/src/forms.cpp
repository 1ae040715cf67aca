#include <wx/colordlg.h>
#include <wx/filedlg.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "forms/forms.h"
#include "forms/textfile.h"
#include "utf8/utf8.h"
#include "wxglue/startup.h"

namespace forms {

wxString u8(std::string_view t) {
  if (utf8::isValid(t)) return wxString::FromUTF8(t.data(), t.size());
  const std::string shown = utf8::repaired(t);  // wx would turn the whole text into nothing at all
  return wxString::FromUTF8(shown.data(), shown.size());
}
std::string str(const wxString& t) { return std::string(t.utf8_str()); }
wxColour toWx(paint::Color c) { return wxColour(paint::red(c), paint::green(c), paint::blue(c)); }
paint::Color fromWx(const wxColour& c) { return paint::rgb(c.Red(), c.Green(), c.Blue()); }

namespace {

wxglue::Language g_language = wxglue::Language::English;

// The layer's own texts, in the program's language: the toolkit's catalogues have no title for a
// file chooser (wx's default, "Select a file", is never translated).
struct Texts {
  const char *open, *save, *outOfMemory;
};
const Texts& texts() {
  static const Texts czech{"Otevřít", "Uložit jako", "Nedostatek paměti."};
  static const Texts english{"Open", "Save As", "Out of memory."};
  return g_language == wxglue::Language::Czech ? czech : english;
}

}  // namespace

void initLocale(wxglue::Language language) {
  g_language = language;
  wxglue::startUp(language);
}

// --- dialogs
namespace {

Dialogs& nativeDialogs() {
  static Dialogs native;
  return native;
}
Dialogs* g_dialogs = nullptr;

std::optional<FileChoice> fileDialog(wxWindow* parent, const char* title, const std::string& filter, long style) {
  wxFileDialog dlg(parent, u8(title), wxEmptyString, wxEmptyString, u8(filter), style);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  return FileChoice{str(dlg.GetPath()), dlg.GetFilterIndex() + 1};
}

}  // namespace

std::optional<FileChoice> Dialogs::open(wxWindow* parent, const std::string& filter) {
  return fileDialog(parent, texts().open, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}
std::optional<FileChoice> Dialogs::save(wxWindow* parent, const std::string& filter) {
  return fileDialog(parent, texts().save, filter, wxFD_SAVE);
}
std::optional<paint::Color> Dialogs::color(wxWindow* parent, paint::Color initial) {
  wxColourData data;
  data.SetColour(toWx(initial));
  wxColourDialog dlg(parent, &data);
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  return fromWx(dlg.GetColourData().GetColour());
}
std::string messageBoxText(std::string_view text) {
  // The texts were written with "\n\r" (and "\r\n") between sentences; GTK shows each of the two
  // characters as a line break, a blank line between the sentences.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c) ++i;
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

Answer Dialogs::message(wxWindow* parent, const std::string& text, MessageKind kind, Buttons b) {
  long style = b == Buttons::Ok ? wxOK : wxYES_NO | wxCANCEL;
  style |= kind == MessageKind::Error          ? wxICON_ERROR
           : kind == MessageKind::Confirmation ? wxICON_QUESTION
                                               : wxICON_INFORMATION;
  wxMessageDialog dlg(parent, u8(messageBoxText(text)), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style);
  switch (dlg.ShowModal()) {
    case wxID_YES: return Answer::Yes;
    case wxID_NO: return Answer::No;
    case wxID_CANCEL: return Answer::Cancel;
    default: return Answer::Ok;
  }
}

Dialogs& dialogs() { return g_dialogs ? *g_dialogs : nativeDialogs(); }
void setDialogs(Dialogs* service) { g_dialogs = service; }

bool ColorDialog::Execute(wxWindow* parent) {
  auto c = dialogs().color(parent, Color);
  if (!c) return false;
  Color = *c;
  return true;
}

namespace {

// The text of the innermost MemoryMessage an exception has unwound through, for the guard to take.
std::optional<std::string> g_memoryMessage;

}  // namespace

MemoryMessage::MemoryMessage(std::string text) : text_(std::move(text)), exceptions_(std::uncaught_exceptions()) {}

MemoryMessage::~MemoryMessage() {
  if (std::uncaught_exceptions() > exceptions_ && !g_memoryMessage) g_memoryMessage = std::move(text_);
}

void guarded(wxWindow* parent, const Handler& fn) {
  if (!fn) return;
  g_memoryMessage.reset();
  try {
    fn();
  } catch (const std::bad_alloc&) {
    const std::string text = std::exchange(g_memoryMessage, std::nullopt).value_or(texts().outOfMemory);
    dialogs().message(parent, text, MessageKind::Error, Buttons::Ok);
  } catch (const std::exception& e) {
    g_memoryMessage.reset();
    dialogs().message(parent, e.what(), MessageKind::Error, Buttons::Ok);
  }
}

Handler guard(wxWindow* parent, Handler fn) {
  return [parent, fn = std::move(fn)] { guarded(parent, fn); };
}

// --- actions
void Action::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  for (auto& l : listeners_) l(on);
}

bool Action::Execute() {
  if (!enabled_ || !OnExecute) return false;
  OnExecute();
  return true;
}

// --- pump
void EventPump::poll(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_ < interval_) return;
  last_ = now;
  if (wxTheApp) wxTheApp->Yield(true);
}

// --- menu
MainMenu::MainMenu(wxFrame* frame) : frame_(frame), bar_(new wxMenuBar) {
  frame_->SetMenuBar(bar_);
  frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    for (auto& [id, h] : handlers_)
      if (id == e.GetId()) return guarded(frame_, h);
    e.Skip();
  });
}

wxMenu* MainMenu::AddSubmenu(std::string_view caption) {
  auto* m = new wxMenu;
  bar_->Append(m, u8(caption));
  return m;
}

int MainMenu::AddItem(wxMenu* menu, std::string_view caption, std::string_view shortcut, Handler h) {
  int id = wxWindow::NewControlId();
  wxString label = u8(caption);
  if (!shortcut.empty()) label += "\t" + u8(shortcut);
  menu->Append(id, label);
  handlers_.emplace_back(id, std::move(h));
  return id;
}

int MainMenu::AddItem(wxMenu* menu, Action& action) {
  int id = AddItem(menu, action.Caption, action.Shortcut, [&action] { action.Execute(); });
  action.onEnabledChanged([menu, id](bool on) { menu->Enable(id, on); });
  return id;
}

void MainMenu::AddTopLevelItem(std::string_view caption, Handler h) {
  // A menu bar entry without items: opening it runs the handler once the menu has closed.
  auto* m = new wxMenu;
  bar_->Append(m, u8(caption));
  int id = wxWindow::NewControlId();
  handlers_.emplace_back(id, std::move(h));
  frame_->Bind(wxEVT_MENU_OPEN, [this, m, id](wxMenuEvent& e) {
    if (e.GetMenu() == m) frame_->CallAfter([this, id] { Choose(id); });
    e.Skip();
  });
}

void MainMenu::Choose(int id) {
  for (auto& [hid, h] : handlers_)
    if (hid == id) return guarded(frame_, h);
}

// --- input blocker
InputBlocker::InputBlocker(wxFrame* form, std::vector<wxWindow*> keep) : keep_(std::move(keep)) {
  for (wxWindow* child : form->GetChildren())
    if (!child->IsTopLevel()) block(child);
  menu_ = form->GetMenuBar();
  if (menu_)
    for (std::size_t i = 0; i < menu_->GetMenuCount(); ++i)
      if (menu_->IsEnabledTop(i)) {
        menu_->EnableTop(i, false);
        menus_.push_back(i);
      }
}

void InputBlocker::block(wxWindow* w) {
  auto holds = [this](wxWindow* outer) {
    for (wxWindow* k : keep_)
      for (wxWindow* p = k; p; p = p->GetParent())
        if (p == outer) return true;
    return false;
  };
  if (w == menu_ || dynamic_cast<wxMenuBar*>(w)) return;
  if (!holds(w)) {
    if (w->IsThisEnabled()) {
      w->Disable();
      disabled_.push_back(w);
    }
    return;
  }
  // A container of a kept control stays enabled (GTK greys the children of a disabled parent).
  for (wxWindow* child : w->GetChildren())
    if (std::find(keep_.begin(), keep_.end(), child) == keep_.end()) block(child);
}

InputBlocker::~InputBlocker() {
  for (wxWindow* w : disabled_) w->Enable();
  if (menu_)
    for (std::size_t i : menus_) menu_->EnableTop(i, true);
}

// --- form
bool Form::Show(bool show) {
  if (show) wxglue::allocateBeforeFirstShow(*this);
  return wxFrame::Show(show);
}

Form::Form(wxWindow* parent, std::string_view caption, int w, int h)
    : wxFrame(parent, wxID_ANY, u8(caption), wxDefaultPosition, wxSize(w, h)) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  // The forms were laid out for an 8-point face; the controls inherit it.
  SetFont(wxFont(wxFontInfo(8)));
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    if (OnResize) guarded(this, OnResize);
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    if (OnCloseQuery && e.CanVeto() && !OnCloseQuery()) {
      e.Veto();
      return;
    }
    if (OnClose) guarded(this, OnClose);
    Destroy();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    int k = e.GetKeyCode();
    if ((k == WXK_RETURN || k == WXK_NUMPAD_ENTER) && defaultButton_ && defaultButton_->IsEnabled() &&
        !e.HasAnyModifiers() && !dynamic_cast<wxButton*>(wxWindow::FindFocus())) {
      defaultButton_->Click();
      return;
    }
    if (k == WXK_TAB && (e.GetModifiers() & ~wxMOD_SHIFT) == 0 && moveFocus(!e.ShiftDown())) return;
    e.Skip();
  });
}

namespace {

// The controls that take the focus from the keyboard, in the order they were created, depth first:
// panels, group boxes and scroll boxes are passed through to what they hold.
void collectTabStops(wxWindow* w, std::vector<wxWindow*>& out) {
  for (wxWindow* child : w->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
    if (!child->GetChildren().empty()) collectTabStops(child, out);
    else if (child->AcceptsFocusFromKeyboard()) out.push_back(child);
  }
}

}  // namespace

// GTK's own chain loses the focus after the last control of a panel inside a panel (the group
// box in the scroll box): Tab walks the form's controls itself.
bool Form::moveFocus(bool forward) {
  std::vector<wxWindow*> stops;
  collectTabStops(this, stops);
  if (stops.empty()) return false;
  const auto at = std::find(stops.begin(), stops.end(), wxWindow::FindFocus());
  std::size_t i = at == stops.end() ? (forward ? stops.size() - 1 : 0) : std::size_t(at - stops.begin());
  i = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
  stops[i]->SetFocus();
  return true;
}

void Form::CenterOnScreenAsDesigned() {
  wxSize screen = wxGetDisplaySize();
  wxSize s = GetSize();
  Move((screen.x - s.x) / 2, (screen.y - s.y) / 2);
}

}  // namespace forms
