#pragma once
// Forms over wxWidgets: a form holds its components as named members, events are plain
// std::function callbacks, actions carry Execute/Enabled/Caption to their buttons and menu items,
// the image control's canvas is a paint device context. Every callback runs guarded: an exception
// that escapes becomes the default error box and the program goes on.
#include <wx/wx.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paint/dc.h"
#include "wxglue/startup.h"

namespace forms {

using Handler = std::function<void()>;

// UTF-8 text for the toolkit; bytes that are not UTF-8 show as U+FFFD.
wxString u8(std::string_view text);
std::string str(const wxString& text);
wxColour toWx(paint::Color c);
paint::Color fromWx(const wxColour& c);

// The suite's common start-up (user's locale for texts, C numbers for files, image handlers, the
// toolkit's dialogs and the layer's own texts in the program's language), once at start-up before
// any window.
void initLocale(wxglue::Language language = wxglue::Language::English);

// --- dialogs: one service so tests can answer them without native windows.
struct FileChoice {
  std::string path;
  int filterIndex = 1;  // 1-based entry of the filter string
};
enum class MessageKind { Error, Information, Confirmation };
enum class Buttons { Ok, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Filters are "Description|*.ext|Description|*.ext".
  virtual std::optional<FileChoice> open(wxWindow* parent, const std::string& filter);
  virtual std::optional<FileChoice> save(wxWindow* parent, const std::string& filter);
  virtual std::optional<paint::Color> color(wxWindow* parent, paint::Color initial);
  virtual Answer message(wxWindow* parent, const std::string& text, MessageKind kind, Buttons buttons);
};
Dialogs& dialogs();
// A message's text as the box shows it: each CR LF, LF CR, CR or LF is one line break.
std::string messageBoxText(std::string_view text);
// Replaces the service (tests); nullptr restores the native dialogs. The caller keeps ownership.
void setDialogs(Dialogs* service);

// The colour dialog shared by several chips: it opens with the colour chosen last.
class ColorDialog {
 public:
  paint::Color Color = paint::kBlack;
  bool Execute(wxWindow* parent);
};

// Runs fn; std::exception and std::bad_alloc that escape show the default error box. This is the
// one place where a refused allocation becomes a message: the layer's own, or that of the innermost
// MemoryMessage the allocation was refused under.
void guarded(wxWindow* parent, const Handler& fn);
Handler guard(wxWindow* parent, Handler fn);

// Names, for as long as it lives, what a refused allocation would stop, in the program's words
// ("Pro obrázek této velikosti není dost paměti."): the guard shows it instead of the layer's text.
class MemoryMessage {
 public:
  explicit MemoryMessage(std::string text);
  ~MemoryMessage();  // leaves its text to the guard when an exception unwinds through it
  MemoryMessage(const MemoryMessage&) = delete;
  MemoryMessage& operator=(const MemoryMessage&) = delete;

 private:
  std::string text_;
  int exceptions_;
};

// --- actions
class Action {
 public:
  explicit Action(std::string caption, std::string shortcut = {})
      : Caption(std::move(caption)), Shortcut(std::move(shortcut)) {}
  std::string Caption, Shortcut;
  Handler OnExecute;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Runs OnExecute when enabled; returns whether it ran.
  bool Execute();
  void onEnabledChanged(std::function<void(bool)> f) { listeners_.push_back(std::move(f)); }

 private:
  bool enabled_ = true;
  std::vector<std::function<void(bool)>> listeners_;
};

// --- controls (positions and sizes in pixels inside the parent)
class Label : public wxStaticText {
 public:
  Label(wxWindow* parent, int x, int y, std::string_view text);
};

class Edit : public wxTextCtrl {
 public:
  Edit(wxWindow* parent, int x, int y, int w, int h, std::string_view text, std::string_view hint = {},
       bool readOnly = false);
  std::string Text() const { return str(GetValue()); }
  void SetText(std::string_view t) { ChangeValue(u8(t)); }
  std::function<void(int virtualKey)> OnKeyDown;  // 13 Enter, 27 Escape, else the wx key code
};

class Button : public wxButton {
 public:
  Button(wxWindow* parent, int x, int y, int w, int h, std::string_view caption, std::string_view hint = {});
  Handler OnClick;
  void SetAction(Action* action);
  // A click as the user makes it (ignored while disabled).
  void Click();
  std::function<void(int virtualKey)> OnKeyDown;

 private:
  Action* action_ = nullptr;
};

class CheckBox : public wxCheckBox {
 public:
  CheckBox(wxWindow* parent, int x, int y, int w, int h, std::string_view caption, std::string_view hint = {});
  bool Checked() const { return GetValue(); }
  void SetChecked(bool on) { SetValue(on); }
};

class ComboBox : public wxChoice {
 public:
  ComboBox(wxWindow* parent, int x, int y, int w, const std::vector<std::string>& items);
  int ItemIndex() const { return GetSelection(); }
  void SetItemIndex(int i) { SetSelection(i); }  // no OnChange, as when the program sets it
  void Choose(int i);                            // as the user does: OnChange runs
  Handler OnChange;
};

// A colour chip; a click on it, or Space or Enter while it has the focus (shown by a dotted frame
// inside it), runs OnClick.
class ColorPanel : public wxWindow {
 public:
  ColorPanel(wxWindow* parent, int x, int y, int w, int h, paint::Color c, std::string_view hint);
  paint::Color Color() const { return color_; }
  void SetColor(paint::Color c);
  Handler OnClick;
  void Click();

 private:
  paint::Color color_;
};

class GroupBox : public wxPanel {
 public:
  GroupBox(wxWindow* parent, int x, int y, int w, int h);
};

// Never made lower than its scroll bar can be drawn in: a window manager first maps a new form at
// a few pixels, and GTK refuses a scroll bar below its minimum.
class ScrollBox : public wxScrolledWindow {
 public:
  ScrollBox(wxWindow* parent, int x, int y, int w, int h);

 protected:
  void DoSetSize(int x, int y, int w, int h, int flags) override;

 private:
  int minHeight_ = 0;
};

class ProgressBar : public wxGauge {
 public:
  ProgressBar(wxWindow* parent, int x, int y, int w, int h);
  void SetMax(std::int64_t max);
  void SetPosition(std::int64_t pos);
  std::int64_t Max() const { return max_; }
  std::int64_t Position() const { return pos_; }

 private:
  std::int64_t max_ = 100, pos_ = 0;
};

class RadioGroup : public wxRadioBox {
 public:
  RadioGroup(wxWindow* parent, int x, int y, int w, int h, std::string_view caption,
             const std::vector<std::string>& items);
  int ItemIndex() const { return GetSelection(); }
  void SetItemIndex(int i) { SetSelection(i); }
};

// A narrow pair of arrow buttons (GTK's own spin buttons are far wider than the forms allow):
// a click on the upper half steps up, on the lower half down. They take no focus: from the
// keyboard, Up and Down in their field step it.
class ArrowButtons : public wxWindow {
 public:
  ArrowButtons(wxWindow* parent, int x, int y, int w, int h);
  std::function<void(int direction)> OnStep;  // +1 or -1
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  void paint(wxPaintEvent&);
};

// Up-down buttons that drive an edit's whole number between min and max.
class UpDown : public ArrowButtons {
 public:
  UpDown(wxWindow* parent, int x, int y, int h, Edit* buddy, int min, int max, int position);
  void Step(int delta);

 private:
  Edit* buddy_;
  int min_, max_, position_;
};

// A whole-number field with arrows. Its value is the number in the text, or the minimum when the
// text is not a whole number; a typed value outside the range stands until the field loses the
// focus or Enter is pressed in it; values set by the program are clamped. min == max == 0 means no
// limits.
class SpinEdit : public wxPanel {
 public:
  SpinEdit(wxWindow* parent, int x, int y, int w, int h, int value, int increment, int min, int max);
  int Value() const;
  void SetValue(int v);
  std::string Text() const { return str(edit_->GetValue()); }
  void SetText(std::string_view t) { edit_->ChangeValue(u8(t)); }
  wxTextCtrl* TextControl() const { return edit_; }
  void ClampToRange();  // what losing the focus does
  // Enter applies the range as leaving the field does (the default); without, the value stays as
  // typed for the form's default button to take or refuse.
  void SetRangeOnEnter(bool on) { rangeOnEnter_ = on; }

 private:
  int clamp(int v) const;
  wxTextCtrl* edit_;
  ArrowButtons* spin_;
  int increment_, min_, max_;
  bool rangeOnEnter_ = true;
};

// A picture shown on the form; its canvas is a paint device context whose pen and brush persist
// when the picture is replaced. It takes no focus: there is nothing in it to do from the keyboard.
class Image : public wxWindow {
 public:
  Image(wxWindow* parent, int x, int y, int w, int h);
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
  paint::Bitmap& Picture() { return picture_; }
  paint::DC& Canvas() { return dc_; }
  // A new white picture of w x h (the control's size by default). Throws std::bad_alloc.
  void Clear(int w = -1, int h = -1);
  void Show() { Refresh(false); }
  // The part of the control (in its client coordinates) that its parents and the display leave
  // visible: a repaint converts no more than this.
  wxRect VisibleArea() const;

 private:
  void paint(wxPaintEvent&);
  paint::Bitmap picture_;
  paint::DC dc_;
};

// --- menu
class MainMenu {
 public:
  explicit MainMenu(wxFrame* frame);
  wxMenu* AddSubmenu(std::string_view caption);
  // caption with '&' mnemonics; shortcut like "Ctrl+N"
  int AddItem(wxMenu* menu, std::string_view caption, std::string_view shortcut, Handler h);
  int AddItem(wxMenu* menu, Action& action);
  // A top-level item that runs its handler when chosen.
  void AddTopLevelItem(std::string_view caption, Handler h);
  // Runs the handler of an item as if chosen (tests and accelerators).
  void Choose(int id);

 private:
  wxFrame* frame_;
  wxMenuBar* bar_;
  std::vector<std::pair<int, Handler>> handlers_;
};

// --- event pumping during a long computation: on a clock, not per item.
class EventPump {
 public:
  explicit EventPump(std::chrono::milliseconds interval = std::chrono::milliseconds(30)) : interval_(interval) {}
  // Pumps pending events when the interval has passed (or force is set).
  void poll(bool force = false);

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
};

// A computation's progress hook (any Base with virtual start/poll/finish taking positions) that moves
// a progress bar and pumps pending events on a clock rather than on every point.
template <class Base>
class ClockedProgress : public Base {
 public:
  ClockedProgress(ProgressBar* bar, std::chrono::milliseconds interval)
      : bar_(bar), interval_(interval), pump_(interval) {}
  void start(std::int64_t maximum) override {
    bar_->SetMax(maximum);
    bar_->SetPosition(0);
    last_ = std::chrono::steady_clock::now();
  }
  void poll(std::int64_t position) override {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < interval_) return;
    last_ = now;
    bar_->SetPosition(position);
    pump_.poll(true);
    ++pumps_;
  }
  void finish() override { bar_->SetPosition(0); }
  int pumps() const { return pumps_; }

 private:
  ProgressBar* bar_;
  std::chrono::milliseconds interval_;
  EventPump pump_;
  std::chrono::steady_clock::time_point last_{};
  int pumps_ = 0;
};

// Blocks a form's input for a scope: every control but the ones kept (a progress bar, which must
// go on being painted) and the menu bar are disabled, and enabled again at the end.
class InputBlocker {
 public:
  InputBlocker(wxFrame* form, std::vector<wxWindow*> keep);
  ~InputBlocker();
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

 private:
  void block(wxWindow* w);
  std::vector<wxWindow*> keep_, disabled_;
  wxMenuBar* menu_ = nullptr;
  std::vector<std::size_t> menus_;
};

// --- forms
class Form : public wxFrame {
 public:
  Form(wxWindow* parent, std::string_view caption, int w, int h);
  // a real allocation before the first show (see wxglue::allocateBeforeFirstShow)
  bool Show(bool show = true) override;
  void CenterOnScreenAsDesigned();
  void SetDefaultButton(Button* b) { defaultButton_ = b; }
  Handler OnResize;
  // Asked before the form closes; return false to keep it open.
  std::function<bool()> OnCloseQuery;
  Handler OnClose;

 private:
  bool moveFocus(bool forward);
  Button* defaultButton_ = nullptr;
};

}  // namespace forms
