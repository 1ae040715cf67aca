#pragma once
// A push button that shows its current colour; a click opens a popup of 20 colours and an
// "Other..." button that leads to the colour dialog. The program only reads and writes the
// current colour.
#include <array>
#include <functional>

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/popupwin.h>

namespace docview {

class ColorButton : public wxButton {
 public:
  ColorButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
  ~ColorButton() override;

  wxColour colour() const { return colour_; }
  void setColour(const wxColour& c);
  // As a COLORREF (0x00BBGGRR).
  std::uint32_t colorRef() const;
  void setColorRef(std::uint32_t c);

  // Opens the popup below the button (what a click does).
  void openPopup();
  wxPopupTransientWindow* popup() const { return popup_; }

  // The 20 colours of the popup, in its order (rows of five).
  static const std::array<wxColour, 20>& palette();

  // The colour dialog behind "Other...": true with the chosen colour in c. Tests replace it; the
  // default shows the toolkit's colour dialog.
  static std::function<bool(wxWindow* parent, wxColour& c)> s_chooseColour;

 private:
  void updateFace();
  void choose(const wxColour& c);
  void chooseOther();
  wxColour colour_{*wxBLACK};
  wxPopupTransientWindow* popup_ = nullptr;
};

}  // namespace docview
