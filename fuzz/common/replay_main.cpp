// Replays files through a fuzz target's entry function without libFuzzer: every file named, and
// every file under every folder named (in name order). A fault shows as a crash or a failed check;
// the process's peak memory is checked after each input, so a blow-up is named by the input that
// caused it (FUZZ_REPLAY_RSS_MB, default 512).
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  long limitMb = 512;
  if (const char* v = std::getenv("FUZZ_REPLAY_RSS_MB")) limitMb = std::atol(v);
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path p = argv[i];
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<fs::path> inDir;
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) inDir.push_back(e.path());
      std::sort(inDir.begin(), inDir.end());
      files.insert(files.end(), inDir.begin(), inDir.end());
    } else if (fs::is_regular_file(p, ec)) {
      files.push_back(p);
    } else {
      std::printf("(no %s)\n", p.c_str());
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  for (const fs::path& f : files) {
    const fuzz::Bytes bytes = fuzz::readFile(f);
    std::printf("%s (%zu bytes)", f.c_str(), bytes.size());
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long peakMb = usage.ru_maxrss / 1024;
    std::printf(": %.1f ms, peak %ld MB\n", ms, peakMb);
    if (peakMb > limitMb) {
      std::fprintf(stderr, "%s: the process's memory reached %ld MB (limit %ld MB)\n", f.c_str(), peakMb, limitMb);
      return 1;
    }
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
