// What the user waits for when opening a deep tiling's exports: rsvg-convert reading and drawing
// the SVG picture of generation 10 or 12 with every layer on, interleaved with ghostscript drawing
// the PostScript file of the same view (the reference), both to a 72-dpi PNG. The readers' peak
// memory is given as the counters rss_MB and ref_rss_MB.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "vector_exports.h"

extern char** environ;

namespace drovani2 {
namespace {

namespace fs = std::filesystem;

struct Files {
  std::string ps, svg;
};

// The sun deflated g times, every layer on, exported from a 768-pixel square view.
const Files& Exports(int g) {
  // the files of generation 12 take 2.4 GB: removed at exit
  static struct Dir {
    fs::path path = fs::temp_directory_path() / (std::string("drovani2_svg_bench_") + std::to_string(::getpid()));
    ~Dir() { fs::remove_all(path); }
  } scratch;
  static std::map<int, Files> cache;
  if (auto it = cache.find(g); it != cache.end()) return it->second;
  const fs::path& dir = scratch.path;
  fs::create_directories(dir);
  Files f{(dir / (std::string("g") + std::to_string(g) + ".ps")).string(),
          (dir / (std::string("g") + std::to_string(g) + ".svg")).string()};
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, test::SunTiling(g));
  doc.m_nSet = 3;
  doc.m_bFill = doc.m_bBorderLines = doc.m_bMiddleLines = 1;
  doc.m_bRedConwayP2 = doc.m_bGreenConwayP2 = doc.m_bRedConwayP3 = doc.m_bGreenConwayP3 = 1;
  test::ExportBoth(doc, f.ps, f.svg);
  return cache[g] = f;
}

// Runs the command; its seconds, and its peak resident memory in MB (negative when it failed).
double Run(std::vector<std::string> args, double& mb) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t = std::chrono::steady_clock::now();
  pid_t pid;
  mb = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    mb = double(use.ru_maxrss) / 1024;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_OpenSvgOfEveryLayer(benchmark::State& state) {
  const Files& f = Exports(int(state.range(0)));
  const std::string png = f.svg + ".png";
  double ref_s = 0, mb = 0, refMb = 0;
  for (auto _ : state) {
    state.SetIterationTime(Run({"rsvg-convert", "-d", "72", "-p", "72", "-b", "white", "-o", png, f.svg}, mb));
    ref_s += Run({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72", "-dGraphicsAlphaBits=4",
                  "-sPAPERSIZE=a4", "-sOutputFile=" + png, f.ps},
                 refMb);
    if (mb < 0 || refMb < 0) state.SkipWithError("a reader failed");
  }
  state.counters["ref_s"] = benchmark::Counter(ref_s, benchmark::Counter::kAvgIterations);
  state.counters["rss_MB"] = mb;
  state.counters["ref_rss_MB"] = refMb;
  state.counters["svg_MB"] = double(fs::file_size(f.svg)) / 1e6;
  state.counters["ps_MB"] = double(fs::file_size(f.ps)) / 1e6;
  state.SetLabel("vs ghostscript drawing the PostScript file");
}
BENCHMARK(BM_OpenSvgOfEveryLayer)->Arg(10)->Arg(12)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace drovani2

BENCHMARK_MAIN();
