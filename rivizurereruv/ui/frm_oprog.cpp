/*
 * Builds the about dialog by hand at fixed pixel positions with an 8-point font and centres it
 * over its owner. OK ends the modal loop with wxID_OK, Escape with wxID_CANCEL.
 */
#include "rivizurereruv/ui/frm_oprog.h"

#include "forms/forms.h"

namespace rivizurereruv {

TFrmOprog::TFrmOprog(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, forms::u8("O programu"), wxDefaultPosition, wxSize(345, 162)) {
  SetFont(wxFont(wxFontInfo(8)));
  Label1 = new wxStaticText(this, wxID_ANY,
                            forms::u8("Generátor spirolaterál kreslí křivky ze segmentů délek 1 až n, "
                                      "otočených o zvolený úhel."),
                            wxPoint(16, 24), wxSize(280, 26));
  Label1->Wrap(280);
  Button1 = new wxButton(this, wxID_OK, "OK", wxPoint(240, 88), wxSize(75, 25));
  Button1->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Button1Click(); });
  // The char hook sees Escape before the focused button does; other keys are skipped on.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) return Button1KeyDown(27);
    e.Skip();
  });
  if (owner) {
    wxRect m = owner->GetRect();
    wxSize s = GetSize();
    // Example: an owner at x 100 and 775 wide puts the 345-wide dialog at x 315.
    Move(m.x + (m.width - s.x) / 2, m.y + (m.height - s.y) / 2);
  }
}

void TFrmOprog::Button1Click() { EndModal(wxID_OK); }
void TFrmOprog::Button1KeyDown(int key) {
  if (key == 27) EndModal(wxID_CANCEL);
}

}  // namespace rivizurereruv
