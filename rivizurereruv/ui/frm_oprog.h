#pragma once
#include <wx/wx.h>

namespace rivizurereruv {

// The about form: a short statement and an OK button (Escape closes it too).
class TFrmOprog : public wxDialog {
 public:
  explicit TFrmOprog(wxWindow* owner);
  wxStaticText* Label1;
  wxButton* Button1;
  void Button1Click();
  void Button1KeyDown(int key);
};

}  // namespace rivizurereruv
