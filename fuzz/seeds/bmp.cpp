/*
 * Adds every BMP seed picture under its own file name.
 */
#include "images.h"

void fuzz::writeSeeds(SeedSink& sink) {
  for (auto& [name, bytes] : seeds::bmpFiles()) sink.add(name, bytes);
}
