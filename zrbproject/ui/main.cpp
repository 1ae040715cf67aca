#include "forms/forms.h"
#include "zrbproject/ui/zorbica.h"

namespace {

class ZrbApp : public wxApp {
 public:
  bool OnInit() override {
    forms::initLocale();
    SetAppDisplayName("Zorbica Generator");
    (new zrbproject::TZorbica_FI)->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(ZrbApp);
