#include "rivizurereruv/ui/app.h"

#include "forms/forms.h"
#include "rivizurereruv/ui/frm_hlavni.h"

namespace rivizurereruv {

bool SpiroApp::OnInit() {
  forms::initLocale(wxglue::Language::Czech);
  SetAppDisplayName(forms::u8("Generátor spirolaterál"));
  (new TFrmHlavni)->Show();
  return true;
}

}  // namespace rivizurereruv
