#include "forms/forms.h"
#include "rivizurereruv/ui/frm_hlavni.h"

namespace {

class SpiroApp : public wxApp {
 public:
  bool OnInit() override {
    forms::initLocale(wxglue::Language::Czech);
    SetAppDisplayName(forms::u8("Generátor spirolaterál"));
    (new rivizurereruv::TFrmHlavni)->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(SpiroApp);
