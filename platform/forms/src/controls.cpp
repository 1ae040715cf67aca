/*
 * Wraps wx controls as the forms layer's widgets. Each is created at a fixed position and size and
 * reports user input through its public callbacks (OnClick, OnKeyDown, OnChange, OnStep), and
 * every handler runs through guarded, so an exception ends in a message box rather than in the
 * event loop. Number fields pair an edit with ArrowButtons: UpDown keeps the position in its
 * buddy's text, and SpinEdit keeps it in its own text control. Image holds a paint::Bitmap as the
 * picture and, on each paint, copies only its visible, damaged part to the screen.
 */
#include <wx/dcbuffer.h>

#include <algorithm>
#include <climits>

#include "forms/forms.h"
#include "forms/numbers.h"
#include "wxglue/gtk_lookup.h"

namespace forms {
namespace {

// Enter from either keypad reaches OnKeyDown as 13 and Escape as 27; every other wx key code
// passes through unchanged.
int virtualKey(int wxKey) {
  if (wxKey == WXK_RETURN || wxKey == WXK_NUMPAD_ENTER) return 13;
  if (wxKey == WXK_ESCAPE) return 27;
  return wxKey;
}

// An empty hint sets no tooltip, so a control without one keeps none.
void setHint(wxWindow* w, std::string_view hint) {
  if (!hint.empty()) w->SetToolTip(u8(hint));
}

// Up and Down in a number field do what its arrows do.
void stepOnArrowKeys(wxWindow* field, ArrowButtons* arrows) {
  field->Bind(wxEVT_KEY_DOWN, [arrows](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    const int dir = key == WXK_UP || key == WXK_NUMPAD_UP ? +1 : key == WXK_DOWN || key == WXK_NUMPAD_DOWN ? -1 : 0;
    // Other keys, arrows with a modifier, and arrows with no OnStep are skipped, so the field
    // still gets them; Shift+Up, for example, keeps its text-editing meaning.
    if (dir == 0 || e.HasAnyModifiers() || !arrows->OnStep) {
      e.Skip();
      return;
    }
    guarded(arrows, [arrows, dir] { arrows->OnStep(dir); });
  });
}

}  // namespace

Label::Label(wxWindow* parent, int x, int y, std::string_view text)
    : wxStaticText(parent, wxID_ANY, u8(text), wxPoint(x, y)) {}

Edit::Edit(wxWindow* parent, int x, int y, int w, int h, std::string_view text, std::string_view hint, bool readOnly)
    : wxTextCtrl(parent, wxID_ANY, u8(text), wxPoint(x, y), wxSize(w, h), readOnly ? wxTE_READONLY : 0) {
  setHint(this, hint);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    // Skipped first, so the text control still handles the key after OnKeyDown has seen it.
    e.Skip();
    if (OnKeyDown) {
      int k = virtualKey(e.GetKeyCode());
      guarded(this, [this, k] { OnKeyDown(k); });
    }
  });
}

Button::Button(wxWindow* parent, int x, int y, int w, int h, std::string_view caption, std::string_view hint)
    : wxButton(parent, wxID_ANY, u8(caption), wxPoint(x, y), wxSize(w, h)) {
  setHint(this, hint);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // An action set with SetAction takes precedence, and OnClick runs only for a button without
    // one; Action::Execute itself does nothing while the action is disabled.
    if (action_) guarded(this, [this] { action_->Execute(); });
    else if (OnClick) guarded(this, OnClick);
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    e.Skip();
    if (OnKeyDown) {
      int k = virtualKey(e.GetKeyCode());
      guarded(this, [this, k] { OnKeyDown(k); });
    }
  });
}

void Button::SetAction(Action* action) {
  action_ = action;
  Enable(action->Enabled());
  // From here on the button's enabled state follows the action's, starting with its current one.
  action->onEnabledChanged([this](bool on) { Enable(on); });
}

// Raises the same wxEVT_BUTTON as a mouse click, so the action or OnClick is chosen as above; a
// disabled button ignores it.
void Button::Click() {
  if (!IsEnabled()) return;
  wxCommandEvent e(wxEVT_BUTTON, GetId());
  e.SetEventObject(this);
  ProcessWindowEvent(e);
}

CheckBox::CheckBox(wxWindow* parent, int x, int y, int w, int h, std::string_view caption, std::string_view hint)
    : wxCheckBox(parent, wxID_ANY, u8(caption), wxPoint(x, y), wxSize(w, h)) {
  setHint(this, hint);
  // GTK's check mark needs more height than the forms were laid out with: the box grows to it
  // about its middle, so that it stays in line with its row.
  const int need = GetBestSize().y;
  // Worked: with h 17 and a best height of 24, the box moves up by 3 and becomes 24 high; a box
  // that is already tall enough keeps its size.
  if (need > h) SetSize(x, y - (need - h) / 2, w, need);
}

ComboBox::ComboBox(wxWindow* parent, int x, int y, int w, const std::vector<std::string>& items)
    : wxChoice(parent, wxID_ANY, wxPoint(x, y), wxSize(w, -1)) {
  for (const auto& i : items) Append(u8(i));
  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { guarded(this, OnChange); });
}

void ComboBox::Choose(int i) {
  // SetSelection sends no wxEVT_CHOICE, so the change is reported here by hand, as a user's choice
  // would be.
  SetSelection(i);
  guarded(this, OnChange);
}

ColorPanel::ColorPanel(wxWindow* parent, int x, int y, int w, int h, paint::Color c, std::string_view hint)
    : wxWindow(parent, wxID_ANY, wxPoint(x, y), wxSize(w, h), wxBORDER_SUNKEN), color_(c) {
  SetBackgroundColour(toWx(c));
  setHint(this, hint);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Click(); });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    const int k = e.GetKeyCode();
    if (k == WXK_SPACE || k == WXK_RETURN || k == WXK_NUMPAD_ENTER) Click();
    else e.Skip();
  });
  // The focus outline is drawn only in paint, so each focus change repaints to show or remove it.
  for (auto type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS})
    Bind(type, [this](wxFocusEvent& e) {
      Refresh();
      e.Skip();
    });
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!HasFocus()) return;
    // in black or white, whichever stands out from the chip
    const int luma = 299 * paint::red(color_) + 587 * paint::green(color_) + 114 * paint::blue(color_);
    dc.SetPen(wxPen(luma > 128000 ? *wxBLACK : *wxWHITE, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxSize s = GetClientSize();
    dc.DrawRectangle(1, 1, s.x - 2, s.y - 2);
  });
}

void ColorPanel::SetColor(paint::Color c) {
  color_ = c;
  SetBackgroundColour(toWx(c));
  Refresh();
}

void ColorPanel::Click() { guarded(this, OnClick); }

GroupBox::GroupBox(wxWindow* parent, int x, int y, int w, int h)
    : wxPanel(parent, wxID_ANY, wxPoint(x, y), wxSize(w, h)) {
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    wxSize s = GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // Shadow and then highlight, one pixel apart, give an etched frame; it starts 8 pixels down,
    // leaving a top band outside the frame.
    dc.DrawRectangle(0, 8, s.x - 1, s.y - 9);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawRectangle(1, 9, s.x - 1, s.y - 9);
  });
}

ScrollBox::ScrollBox(wxWindow* parent, int x, int y, int w, int h)
    : wxScrolledWindow(parent, wxID_ANY, wxPoint(x, y), wxSize(w, h), wxBORDER_RAISED | wxVSCROLL) {
  SetScrollRate(0, 10);
  using Widget = void*;
  // Looked up by name once per process; when either function is missing or the window has no
  // native handle, minHeight_ keeps its initial value.
  static const auto vscrollbar = wxglue::gtk<Widget (*)(Widget)>("gtk_scrolled_window_get_vscrollbar");
  static const auto preferredHeight = wxglue::gtk<void (*)(Widget, int*, int*)>("gtk_widget_get_preferred_height");
  if (Widget bar = vscrollbar && GetHandle() ? vscrollbar(GetHandle()) : nullptr; bar && preferredHeight) {
    int min = 0, natural = 0;
    preferredHeight(bar, &min, &natural);
    // The scrollbar's minimum height plus the top and bottom borders; DoSetSize grows any shorter
    // box to this height.
    minHeight_ = min + 2 * GetWindowBorderSize().y;
  }
  // Reapplies the size through DoSetSize, which raises the height to minHeight_.
  if (h < minHeight_) SetSize(x, y, w, h);
}

void ScrollBox::DoSetSize(int x, int y, int w, int h, int flags) {
  // Negative heights pass unchanged, since wx uses them to ask for defaults.
  wxScrolledWindow::DoSetSize(x, y, w, h >= 0 ? std::max(h, minHeight_) : h, flags);
}

ProgressBar::ProgressBar(wxWindow* parent, int x, int y, int w, int h)
    : wxGauge(parent, wxID_ANY, 100, wxPoint(x, y), wxSize(w, h), wxGA_HORIZONTAL | wxGA_SMOOTH) {}

void ProgressBar::SetMax(std::int64_t max) {
  // A negative max becomes 0, and the position is pulled down to the new max.
  max_ = std::max<std::int64_t>(max, 0);
  pos_ = std::min(pos_, max_);
  // The gauge's int range is kept between 1 and INT_MAX, so a max of 0 shows an empty bar instead
  // of a zero range.
  SetRange(int(std::min<std::int64_t>(std::max<std::int64_t>(max_, 1), INT_MAX)));
  SetValue(int(std::min<std::int64_t>(pos_, GetRange())));
}

void ProgressBar::SetPosition(std::int64_t pos) {
  // The position is always kept within 0..max_, so SetMax and SetPosition can be called in either
  // order.
  pos_ = std::clamp<std::int64_t>(pos, 0, max_);
  SetValue(int(std::min<std::int64_t>(pos_, GetRange())));
}

RadioGroup::RadioGroup(wxWindow* parent, int x, int y, int w, int h, std::string_view caption,
                       const std::vector<std::string>& items)
    : wxRadioBox(
          parent, wxID_ANY, u8(caption), wxPoint(x, y), wxSize(w, h),
          [&] {
            // The items become the radio buttons in order; with one column they stack downward.
            wxArrayString a;
            for (const auto& i : items) a.Add(u8(i));
            return a;
          }(),
          1, wxRA_SPECIFY_COLS) {}

ArrowButtons::ArrowButtons(wxWindow* parent, int x, int y, int w, int h)
    : wxWindow(parent, wxID_ANY, wxPoint(x, y), wxSize(w, h), wxBORDER_NONE) {
  // The arrows never take the focus; keyboard stepping comes from the field they serve, through
  // stepOnArrowKeys.
  SetCanFocus(false);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ArrowButtons::paint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    // The upper half steps up (+1) and the lower half steps down (-1).
    int dir = e.GetY() < GetClientSize().y / 2 ? +1 : -1;
    if (OnStep) guarded(this, [this, dir] { OnStep(dir); });
  });
  // A quick second click arrives as a double-click, not as a second left-down, so it is stepped
  // here too; without this, fast clicking would drop every other step.
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    int dir = e.GetY() < GetClientSize().y / 2 ? +1 : -1;
    if (OnStep) guarded(this, [this, dir] { OnStep(dir); });
  });
}

void ArrowButtons::paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  wxSize s = GetClientSize();
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  // The control is drawn as two button halves; an odd height gives the lower one the extra pixel.
  int half = s.y / 2;
  dc.DrawRectangle(0, 0, s.x, half);
  dc.DrawRectangle(0, half, s.x, s.y - half);
  // the theme's text colours, so that the arrows stand out from its button face, light or dark
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Worked, for 16x20: half is 10, cx is 8 and a = max(2, min(4, 3)) = 3, so the up triangle is
  // (5,6), (12,6), (8,3), centred in the top half; the down triangle mirrors it in the lower half.
  int cx = s.x / 2, a = std::max(2, std::min(s.x / 4, half / 3));
  wxPoint up[] = {{cx - a, half / 2 + a / 2}, {cx + a + 1, half / 2 + a / 2}, {cx, half / 2 - a / 2 - 1}};
  wxPoint down[] = {{cx - a, half + (s.y - half) / 2 - a / 2},
                    {cx + a + 1, half + (s.y - half) / 2 - a / 2},
                    {cx, half + (s.y - half) / 2 + a / 2 + 1}};
  dc.DrawPolygon(3, up);
  dc.DrawPolygon(3, down);
}

UpDown::UpDown(wxWindow* parent, int x, int y, int h, Edit* buddy, int min, int max, int position)
    : ArrowButtons(parent, x, y, 16, h), buddy_(buddy), min_(min), max_(max), position_(position) {
  OnStep = [this](int d) { Step(d); };
  stepOnArrowKeys(buddy, this);
}

void UpDown::Step(int delta) {
  // The buddy's text is the position, so texts the program sets are followed.
  int pos = parseInt(buddy_->Text()).value_or(position_);
  position_ = std::clamp(pos + delta, min_, max_);
  buddy_->SetText(std::to_string(position_));
}

SpinEdit::SpinEdit(wxWindow* parent, int x, int y, int w, int h, int value, int increment, int min, int max)
    : wxPanel(parent, wxID_ANY, wxPoint(x, y), wxSize(w, h)), increment_(increment), min_(min), max_(max) {
  const int sw = 16;
  // The arrows sit flush right and the edit takes the rest of the width.
  spin_ = new ArrowButtons(this, w - sw, 0, sw, h);
  edit_ = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", clamp(value)), wxPoint(0, 0), wxSize(w - sw, h));
  spin_->OnStep = [this](int d) {
    // Summed in long long so that a large increment near INT_MAX cannot overflow before the range
    // is applied by clamp().
    SetValue(int(std::clamp<long long>((long long)Value() + (long long)d * increment_, INT_MIN, INT_MAX)));
  };
  stepOnArrowKeys(edit_, spin_);
  edit_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    ClampToRange();
  });
  // Enter commits the typed value as leaving the field does, before the form's default button
  // (which sees the key next, as it travels up) reads it.
  edit_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // Only when rangeOnEnter_ is set; Skip follows either way, so the key still reaches the form.
    if (rangeOnEnter_ && (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER)) ClampToRange();
    e.Skip();
  });
}

int SpinEdit::clamp(int v) const {
  // A range of 0..0 means no range at all, and every value is accepted.
  if (min_ == 0 && max_ == 0) return v;
  return std::clamp(v, min_, max_);
}

// Text that is not an int reads as min_.
int SpinEdit::Value() const { return parseInt(str(edit_->GetValue())).value_or(min_); }

// ChangeValue sends no text event, so setting the value does not look like typing.
void SpinEdit::SetValue(int v) { edit_->ChangeValue(wxString::Format("%d", clamp(v))); }

void SpinEdit::ClampToRange() {
  int v = Value();
  // Rewrites the text only when it is out of range or not a number: "999" with max 100 becomes
  // "100" and "abc" becomes min_. Valid text is left as typed, so "007" stays "007".
  if (clamp(v) != v || !parseInt(str(edit_->GetValue()))) SetValue(v);
}

Image::Image(wxWindow* parent, int x, int y, int w, int h)
    : wxWindow(parent, wxID_ANY, wxPoint(x, y), wxSize(w, h), wxFULL_REPAINT_ON_RESIZE),
      picture_(std::max(w, 1), std::max(h, 1)),
      dc_(picture_) {
  picture_.fill(paint::kWhite);
  SetCanFocus(false);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &Image::paint, this);
}

void Image::Clear(int w, int h) {
  wxSize s = GetClientSize();
  if (w < 0) w = s.x;
  if (h < 0) h = s.y;
  // A negative width or height means the client's; the picture may then differ from the control's
  // size, and paint shows only their overlap.
  paint::Bitmap fresh(std::max(w, 0), std::max(h, 0));
  fresh.fill(paint::kWhite);
  picture_ = std::move(fresh);  // same object: the canvas keeps its pen and brush
  dc_.resetClip();              // but its clip follows the new size
  Refresh(false);
}

wxRect Image::VisibleArea() const {
  // The control may be far larger than the screen (a canvas of 10000 pixels): only what its
  // parents and the display let through can ever be painted.
  const wxPoint origin = ClientToScreen(wxPoint(0, 0));
  wxRect vis(origin, GetClientSize());
  // Each ancestor's client area, up to the top-level window, clips the rectangle; the loop stops
  // early once nothing is left.
  for (const wxWindow* w = GetParent(); w && !vis.IsEmpty(); w = w->GetParent()) {
    vis.Intersect(wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize()));
    if (w->IsTopLevel()) break;
  }
  vis.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
  // Converted back to the control's own client coordinates, which paint uses.
  vis.Offset(-origin.x, -origin.y);
  return vis;
}

void Image::paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  wxRect box = GetUpdateRegion().GetBox();
  box.Intersect(VisibleArea());
  if (box.IsEmpty()) return;
  // The whole damaged area is first filled with the parent's colour, so any part beyond the
  // picture shows the background.
  dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(box);
  box.Intersect(wxRect(0, 0, picture_.width(), picture_.height()));
  if (box.IsEmpty()) return;
  // Converted in bands, so a repaint needs a small buffer whatever the screen; when even that cannot
  // be had, the background stays and the next repaint tries again.
  const int bandRows = std::max(1, std::min(box.height, (1 << 20) / std::max(box.width, 1)));
  try {
    for (int top = box.y; top < box.GetBottom() + 1; top += bandRows) {
      const int rows = std::min(bandRows, box.GetBottom() + 1 - top);
      wxImage img(box.width, rows, false);
      if (!img.IsOk()) return;
      unsigned char* out = img.GetData();
      for (int y = 0; y < rows; ++y) {
        // rgbRow gives 32-bit pixels, and only their red, green and blue channels are packed into
        // the wxImage's RGB data.
        const std::uint32_t* row = picture_.rgbRow(top + y) + box.x;
        for (int x = 0; x < box.width; ++x) {
          std::uint32_t c = row[x];
          *out++ = paint::red(c);
          *out++ = paint::green(c);
          *out++ = paint::blue(c);
        }
      }
      wxBitmap bmp(img);
      if (!bmp.IsOk()) return;
      dc.DrawBitmap(bmp, box.x, top);
    }
  } catch (const std::bad_alloc&) {}
}

}  // namespace forms
