// Parameter files as rivizurereruv saves them, and line-end variants of its reader.
#include "rivizurereruv/files.h"
#include "support.h"

void fuzz::writeSeeds(SeedSink& sink) {
  using namespace rivizurereruv;
  const SlcTexts sets[] = {{"3", "4", "90", "0;0;0"}, {"7", "5", "144", "2;5"},      {"12", "30", "-60,5", "0"},
                           {"100", "100", "1.5", ""}, {"5", "1", "72", "1;2;3;4;5"}, {"0", "0", "0", "0"}};
  int n = 0;
  for (const SlcTexts& t : sets) sink.add("set" + std::to_string(n++) + ".slc", slcText(t));
  sink.add("lf.slc", "9\n9\n40\n3\n");
  sink.add("short.slc", "4\r\n");
}
