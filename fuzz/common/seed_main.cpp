// Writes a target's seed corpus into the folder given: the project's own writers' files and the
// hand-made edge cases of seeds/NAME.cpp.
#include <cstdio>
#include <fstream>

#include "support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  fuzz::SeedSink sink;
  fuzz::writeSeeds(sink);
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const auto& s : sink.seeds()) {
    std::ofstream out(dir / s.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
    if (!out.good()) {
      std::fprintf(stderr, "cannot write %s\n", (dir / s.name).c_str());
      return 1;
    }
  }
  std::printf("%zu seeds written to %s\n", sink.seeds().size(), dir.c_str());
  return sink.seeds().empty() ? 1 : 0;
}
