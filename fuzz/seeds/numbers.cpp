// Number texts as people type them and as the files store them.
#include "forms/numbers.h"
#include "support.h"
#include "xml/text.h"

void fuzz::writeSeeds(SeedSink& sink) {
  // Covers the 32-bit limits and one past them, comma decimals, exponents, hex, nan, trailing
  // text, inner spaces, bare points and the empty text.
  const char* texts[] = {
      "0",    "42",     "-17",   " +8 ", "\t12\t", "2147483647", "-2147483648", "2147483648", "2,1", "-3,7",   "1.5e3",
      "-0.0", "1e-320", "1e400", "0x1A", "nan",    "12abc",      "1 2 3",       ".5",         "5.",  "1,5e-2", ""};
  int n = 0;
  for (const char* t : texts) sink.add("text" + std::to_string(n++), t);
  // n carries on from the typed texts, so names stay unique; the 22 texts before make the first of
  // these "formatted22".
  for (double v : {0.1, 2.1, -3.7, 1e300}) sink.add("formatted" + std::to_string(n++), forms::formatFloat(v, ','));
  for (float v : {0.05f, 60.0f, -1.2f}) sink.add("stored" + std::to_string(n++), figures::xml::FormatFloat(v));
}
