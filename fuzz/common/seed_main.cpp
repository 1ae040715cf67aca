// Writes a target's seed corpus into the folder given: the project's own writers' files and the
// hand-made edge cases of seeds/NAME.cpp. With --fresh the folder is emptied first (the tests' seeds;
// a fuzzing corpus keeps what it found).
#include <cstdio>
#include <fstream>
#include <string_view>

#include "support.h"

int main(int argc, char** argv) {
  const bool fresh = argc == 3 && std::string_view(argv[1]) == "--fresh";
  if (argc != 2 && !fresh) {
    std::fprintf(stderr, "usage: %s [--fresh] FOLDER\n", argv[0]);
    return 2;
  }
  fuzz::SeedSink sink;
  fuzz::writeSeeds(sink);
  const std::filesystem::path dir = argv[argc - 1];
  if (fresh) std::filesystem::remove_all(dir);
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
