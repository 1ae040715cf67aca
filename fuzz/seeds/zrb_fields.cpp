// The form's fields as a person types them: its defaults, each process, both decimal separators,
// limits, and texts that are no number.
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  const char* texts[] = {
      "\x01"
      "2\n-4\n2,1\n-3,7\n100000\n100\n0\n0\n800\n",
      "\x02"
      "-1.4\n1,6\n1\n0.7\n20000\n150\n300\n12\n300\n",
      "\x03"
      "1e-1\n-2\n0\n3\n5000\n40\n2147483647\n255\n64\n",
      "\x00"
      "0\n0\n0\n0\n0\n0\n0\n0\n0\n",
      "\x01"
      "2\n-4\n2,1\n-3,7\n-5\n100\n0\n0\n800\n",
      "\x01"
      "2\n-4\nabc\n-3,7\n1000\n2147483647\n-2147483648\n99999\n10000\n",
      "\x02"
      "1e308\n-1e308\n1e-320\n0,5\n1000\n1\n5\n300\n128\n"};
  int n = 0;
  for (const char* t : texts) {
    const std::string_view v(t, std::char_traits<char>::length(t + 1) + 1);
    sink.add("fields" + std::to_string(n++), v);
  }
}
