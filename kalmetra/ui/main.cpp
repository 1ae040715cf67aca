#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/print_command.h"
#include "wxglue/startup.h"

wxIMPLEMENT_APP_NO_MAIN(kalmetra::CKalmetraApp);

int main(int argc, char** argv) {
  // printing needs no window, so it starts no toolkit and runs without a display; the application
  // object only names the program
  if (const auto file = kalmetra::printArgument(argc, argv)) {
    kalmetra::CKalmetraApp app;
    return kalmetra::printCommand(*file);
  }
  return wxglue::runGui(argc, argv,
                        "kalmetra: Program nelze spustit, protože není k dispozici žádný displej (je proměnná "
                        "DISPLAY nastavena správně?).");
}
