/*
 * A colour-picking button. Its face is a bitmap bar filled with the current colour, and a click
 * opens a transient popup holding a grid of the 20 palette swatches and an "Other..." button. A
 * swatch click goes through choose(), which sets the colour and closes the popup. "Other..."
 * closes the popup first, then runs s_chooseColour, a replaceable static hook that by default
 * shows wx's colour dialog. setColour is the one place colour_ changes, and it always redraws the
 * face and tooltip.
 */
#include "docview/color_button.h"

#include "docview/texts.h"

#include <memory>

#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>

namespace docview {

namespace {

// kSwatch is a swatch's side in pixels, kGap the spacing between and around swatches, and kColumns
// the grid width, so the 20 palette colours make 4 rows.
constexpr int kSwatch = 18, kGap = 3, kColumns = 5;

// One colour of the popup: a small framed square that picks its colour when clicked.
class Swatch : public wxWindow {
 public:
  Swatch(wxWindow* parent, const wxColour& c, std::function<void()> pick)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(kSwatch, kSwatch)), colour_(c), pick_(std::move(pick)) {
    SetToolTip(wxString::Format("RGB(%d, %d, %d)", c.Red(), c.Green(), c.Blue()));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(wxBrush(colour_));
      dc.DrawRectangle(0, 0, kSwatch, kSwatch);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { pick_(); });
  }

 private:
  wxColour colour_;
  std::function<void()> pick_;
};

}  // namespace

// c's incoming value seeds the dialog. On cancel the hook returns false and leaves c unchanged.
std::function<bool(wxWindow*, wxColour&)> ColorButton::s_chooseColour = [](wxWindow* parent, wxColour& c) {
  wxColourData data;
  data.SetColour(c);
  data.SetChooseFull(true);
  wxColourDialog dlg(parent, &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  c = dlg.GetColourData().GetColour();
  return true;
};

const std::array<wxColour, 20>& ColorButton::palette() {
  // A function-local static, built on the first call and shared by every button.
  static const std::array<wxColour, 20> p{
      wxColour(0, 0, 0),       wxColour(128, 0, 0),     wxColour(0, 128, 0),     wxColour(128, 128, 0),
      wxColour(0, 0, 128),     wxColour(128, 0, 128),   wxColour(0, 128, 128),   wxColour(192, 192, 192),
      wxColour(192, 220, 192), wxColour(166, 202, 240), wxColour(255, 251, 240), wxColour(160, 160, 164),
      wxColour(128, 128, 128), wxColour(255, 0, 0),     wxColour(0, 255, 0),     wxColour(255, 255, 0),
      wxColour(0, 0, 255),     wxColour(255, 0, 255),   wxColour(0, 255, 255),   wxColour(255, 255, 255)};
  return p;
}

ColorButton::ColorButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxButton(parent, id, wxString(), pos, size) {
  updateFace();
  // Skip lets other handlers of this button's wxEVT_BUTTON still see the click after the popup
  // opens.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    openPopup();
    e.Skip();
  });
}

ColorButton::~ColorButton() {
  if (popup_) popup_->Destroy();
}

void ColorButton::setColour(const wxColour& c) {
  colour_ = c;
  updateFace();
}

std::uint32_t ColorButton::colorRef() const {
  // Packs red in the low byte, green next and blue above: red 0x12, green 0x34 and blue 0x56 give
  // 0x563412; setColorRef unpacks the same layout.
  return std::uint32_t(colour_.Red()) | (std::uint32_t(colour_.Green()) << 8) | (std::uint32_t(colour_.Blue()) << 16);
}

void ColorButton::setColorRef(std::uint32_t c) { setColour(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)); }

void ColorButton::updateFace() {
  // the face shows the colour as a framed bar across the button
  const wxSize s = GetSize();
  // The bar is the button less 14 by 12 pixels (a 60x24 button gets a 46x12 bar); the floors keep
  // a drawable bitmap for tiny or not-yet-sized buttons.
  const int w = std::max(8, s.x - 14), h = std::max(6, s.y - 12);
  wxBitmap face(w, h, 24);
  {
    wxMemoryDC dc(face);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(colour_));
    dc.DrawRectangle(0, 0, w, h);
  }
  SetBitmap(face);
  SetToolTip(wxString::Format("RGB(%d, %d, %d)", colour_.Red(), colour_.Green(), colour_.Blue()));
}

void ColorButton::openPopup() {
  // Opening again replaces any earlier popup instead of stacking a second one.
  if (popup_) popup_->Destroy();
  popup_ = new wxPopupTransientWindow(this, wxBORDER_SIMPLE);
  auto* panel = new wxWindow(popup_, wxID_ANY);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxGridSizer(kColumns, kGap, kGap);
  for (const wxColour& c : palette()) grid->Add(new Swatch(panel, c, [this, c] { choose(c); }));
  column->Add(grid, 0, wxALL, kGap);
  auto* other = new wxButton(panel, wxID_ANY, texts::tr(texts::kOtherColour));
  other->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseOther(); });
  column->Add(other, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  panel->SetSizerAndFit(column);
  popup_->SetClientSize(panel->GetSize());
  // A zero-width rectangle as tall as the button lets wx place the popup just below the button, or
  // above it when there is no room below.
  popup_->Position(ClientToScreen(wxPoint(0, 0)), wxSize(0, GetSize().y));
  popup_->Popup();
}

void ColorButton::choose(const wxColour& c) {
  setColour(c);
  if (popup_) {
    // the popup is destroyed after its own click handler has returned
    wxPopupTransientWindow* p = popup_;
    popup_ = nullptr;
    p->Dismiss();
    p->Destroy();
  }
}

void ColorButton::chooseOther() {
  if (popup_) {
    wxPopupTransientWindow* p = popup_;
    popup_ = nullptr;
    p->Dismiss();
    p->Destroy();
  }
  // The popup is gone before the modal dialog opens. The dialog starts from the current colour,
  // and an empty hook or a cancel leaves the colour as it was.
  wxColour c = colour_;
  if (s_chooseColour && s_chooseColour(wxGetTopLevelParent(this), c)) setColour(c);
}

}  // namespace docview
