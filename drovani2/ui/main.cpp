/*
 * Starts the program through wxglue, with a message for when no display exists.
 */
#include "drovani2/ui/drovani2_app.h"
#include "wxglue/startup.h"

wxIMPLEMENT_APP_NO_MAIN(drovani2::CDrovani2App);

int main(int argc, char** argv) {
  return wxglue::runGui(argc, argv, "drovani2: Cannot start: no display is available (is DISPLAY set properly?).");
}
