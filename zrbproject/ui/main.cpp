/*
 * Starts the Zorbica Generator: main passes argc and argv to wxglue::runGui with a no-display
 * message, and ZrbApp's OnInit sets the locale and shows one form.
 */
#include "forms/forms.h"
#include "wxglue/startup.h"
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

wxIMPLEMENT_APP_NO_MAIN(ZrbApp);

int main(int argc, char** argv) {
  return wxglue::runGui(argc, argv, "zrbproject: Cannot start: no display is available (is DISPLAY set properly?).");
}
