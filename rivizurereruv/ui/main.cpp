/*
 * Registers SpiroApp without wx's own main and starts it through wxglue::runGui, with the Czech
 * message for a missing display.
 */
#include "rivizurereruv/ui/app.h"
#include "wxglue/startup.h"

wxIMPLEMENT_APP_NO_MAIN(rivizurereruv::SpiroApp);

int main(int argc, char** argv) {
  return wxglue::runGui(argc, argv,
                        "rivizurereruv: Program nelze spustit, protože není k dispozici žádný displej (je proměnná "
                        "DISPLAY nastavena správně?).");
}
