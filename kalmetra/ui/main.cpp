#include "kalmetra/ui/kalmetra_app.h"
#include "kalmetra/ui/print_command.h"

wxIMPLEMENT_APP_NO_MAIN(CKalmetraApp);

int main(int argc, char** argv) {
  // printing needs no window, so it starts no toolkit and runs without a display
  if (const auto file = kalmetra::printArgument(argc, argv)) return kalmetra::printCommand(*file);
  return wxEntry(argc, argv);
}
