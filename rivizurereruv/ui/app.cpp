#include "rivizurereruv/ui/app.h"

#include "forms/forms.h"
#include "rivizurereruv/ui/frm_hlavni.h"

namespace rivizurereruv {

bool SpiroApp::OnInit() {
  forms::initLocale(wxglue::Language::Czech);
  SetAppDisplayName(forms::u8("Generátor spirolaterál"));
  auto* form = new TFrmHlavni;
  form->Show();
  // A file named on the command line (a file manager's double click) opens as Otevřít opens it,
  // once the window is up to carry its message.
  if (argc > 1) {
    const std::string path = forms::str(argv[1]);
    form->CallAfter([form, path] { forms::guarded(form, [form, &path] { form->OpenFile(path); }); });
  }
  return true;
}

}  // namespace rivizurereruv
