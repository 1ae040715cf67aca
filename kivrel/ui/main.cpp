/*
 * Runs start(), then the FLTK event loop until it returns.
 */
#include "kivrel/ui/app.h"

#include <FL/Fl.H>

int main(int argc, char** argv) {
  kivrel::ui::start(argc, argv);
  return Fl::run();
}
