// The render window's fields as a person types them: its defaults, sizes at the limits, decimals,
// exponents, blanks, and texts that are no number.
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  const char* texts[] = {"1920\n1080\n5000000\n", "1\n1\n0\n",         "1000000\n1\n2147483647\n",
                         " 640 \n\t480\n1e6\n",   "800.5\n600.\n.5\n", "+3\n-0\n-0.5\n",
                         "1,5\n2\n3\n",           "abc\n\n12\n",       "1e400\n1e-400\n4\n",
                         "0x10\ninf\nnan\n",      "1000001\n5\n5\n"};
  int n = 0;
  for (const char* t : texts) sink.add("fields" + std::to_string(n++), std::string_view(t));
}
