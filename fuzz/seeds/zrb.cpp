// Data files as Zrbproject saves them, one per process, and their edge cases.
#include "zrbproject/zrb.h"
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  using namespace zrbproject;
  // The first three entries each use a different process name, and the last is all zeros with an
  // empty name. The number texts mix point, comma and exponent forms, and one integer field holds
  // 2147483647.
  const DataFile files[] = {{"2", "-4", "2,1", "-3,7", 100000, 100, 0, 0, kProcessNames[0], 800},
                            {"-1.4", "1,6", "1", "0.7", 20000, 150, 300, 12, kProcessNames[1], 300},
                            {"1e-1", "-2", "0", "3", 5000, 40, 2147483647, 255, kProcessNames[2], 64},
                            {"0", "0", "0", "0", 0, 0, 0, 0, "", 0}};
  int n = 0;
  // The seeds are named data0.txt to data3.txt, each holding dataFileText's text for its entry.
  for (const DataFile& d : files) sink.add("data" + std::to_string(n++) + ".txt", dataFileText(d));
  sink.add("lf.txt", "2\n-4\n2.1\n-3.7\n1000\n100\n0\n3\nPower\n200\n");
}
