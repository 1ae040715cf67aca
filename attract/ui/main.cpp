/*
 * Registers the wx application class without a main, then runs the GUI with a no-display message.
 */
#include "attract/ui/attract_app.h"
#include "wxglue/startup.h"

wxIMPLEMENT_APP_NO_MAIN(attract::ui::CAttractApp);

int main(int argc, char** argv) {
  return wxglue::runGui(argc, argv, "vodizov: Cannot start: no display is available (is DISPLAY set properly?).");
}
