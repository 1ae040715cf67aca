// Hot paths of drovani2: deflation, painting a deep generation, stopping a deep deflation, the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "drovani2/dvx_file.h"
#include "drovani2/run_bounds.h"
#include "drovani2/tiling_painter.h"
#include "postscript_lines.h"
#include "vector_exports.h"

namespace drovani2 {
namespace {

const TriangleList& SunGeneration(int g) {
  static std::map<int, TriangleList> cache;
  auto it = cache.find(g);
  if (it != cache.end()) return it->second;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Sun);
  TriangleList list = doc.Current(), next;
  for (int i = 0; i < g; ++i) {
    DeflateAll(list, next);
    list.swap(next);
  }
  return cache[g] = std::move(list);
}

// Generation 11 to 12 (463650 to 1213800 triangles) into a fresh list, as the worker does.
void BM_DeflateGeneration11To12(benchmark::State& state) {
  const TriangleList& g11 = SunGeneration(11);
  for (auto _ : state) {
    TriangleList out;
    DeflateAll(g11, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = double(DeflatedCount(g11));
}
BENCHMARK(BM_DeflateGeneration11To12)->Unit(benchmark::kMillisecond);

// The yardstick: copying generation 12's bytes into a fresh list.
void BM_CopyGeneration12(benchmark::State& state) {
  const TriangleList& g12 = SunGeneration(12);
  for (auto _ : state) {
    TriangleList out(g12);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MB"] = double(g12.size() * sizeof(CTriangle)) / 1e6;
}
BENCHMARK(BM_CopyGeneration12)->Unit(benchmark::kMillisecond);

// The run boxes a paint culls by, built once for each new list (the first paint after a
// deflation pays for them).
void BM_RunBoundsGeneration12(benchmark::State& state) {
  const TriangleList& g12 = SunGeneration(12);
  std::uint64_t revision = 0;
  for (auto _ : state) {
    RunBounds bounds;
    bounds.Build(g12, ++revision);
    benchmark::DoNotOptimize(bounds.Boxes().data());
  }
}
BENCHMARK(BM_RunBoundsGeneration12)->Unit(benchmark::kMillisecond);

struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> tasks;
  void Post(std::function<void()> t) {
    std::lock_guard l(m);
    tasks.push_back(std::move(t));
    cv.notify_all();
  }
  void WaitAndRun() {
    std::unique_lock l(m);
    cv.wait(l, [&] { return !tasks.empty(); });
    auto t = std::move(tasks.front());
    tasks.pop_front();
    l.unlock();
    t();
  }
};

// The whole command: Deflate on a document holding generation 11 until its completion has run.
void BM_WorkerDeflate11To12(benchmark::State& state) {
  Queue ui;
  CDrovani2Doc doc([&](std::function<void()> t) { ui.Post(std::move(t)); });
  for (auto _ : state) {
    state.PauseTiming();
    doc.ApplyLoaded(doc, 0, SunGeneration(11));
    state.ResumeTiming();
    doc.OnDeflate();
    ui.WaitAndRun();
  }
}
BENCHMARK(BM_WorkerDeflate11To12)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1024 x 768 view fitted to the page, generation 12 in P2 with fill and border lines.
void BM_PaintGeneration12P2(benchmark::State& state) {
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, SunGeneration(12));
  doc.m_bFill = 1;
  doc.m_bBorderLines = 1;
  paint::Bitmap bmp(1024, 768);
  for (auto _ : state) {
    bmp.fill(paint::kWhite);
    drovani2::test::PaintFitted(doc, bmp);
  }
}
BENCHMARK(BM_PaintGeneration12P2)->Unit(benchmark::kMillisecond);

// Clear while the worker deflates generation 13 (3.2M triangles) into 14: time of the Clear only.
void BM_ClearDuringGeneration13To14(benchmark::State& state) {
  Queue ui;
  CDrovani2Doc doc([&](std::function<void()> t) { ui.Post(std::move(t)); });
  const TriangleList& g13 = SunGeneration(13);
  for (auto _ : state) {
    doc.ApplyLoaded(doc, 0, g13);
    doc.OnDeflate();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // well into the deflation
    const auto t0 = std::chrono::steady_clock::now();
    doc.ClearTiling();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_ClearDuringGeneration13To14)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

std::string BenchFile() { return (std::filesystem::temp_directory_path() / "drovani2-bench-g12.dvx").string(); }

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The yardsticks: the same bytes written to a new file and synced, and read back into memory that
// is already the process's (so neither pays for fresh pages).
void WriteAndSync(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  ::unlink(path.c_str());  // a new file, as the atomic save writes
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (k <= 0) break;
    done += std::size_t(k);
  }
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

void ReadInto(const std::string& path, std::vector<std::uint8_t>& into) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < into.size()) {
    const ssize_t k = ::read(fd, into.data() + done, into.size() - done);
    if (k <= 0) break;
    done += std::size_t(k);
  }
  if (fd >= 0) ::close(fd);
}

std::size_t ReadFresh(const std::string& path, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> into(new std::uint8_t[size]);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < size) {
    const ssize_t k = ::read(fd, into.get() + done, size - done);
    if (k <= 0) break;
    done += std::size_t(k);
  }
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(into.get());
  return done;
}

// Generation 12 (1213800 triangles, 97 MB): save and load of the document against writing with
// fsync and reading the same bytes, all in every iteration. The bytes are read twice: into memory
// the process already has, and into a fresh buffer, whose pages cost as much to touch here as the
// copy (a load has to fill fresh memory with the new tiling).
void BM_DvxSaveLoadAgainstDisk(benchmark::State& state) {
  const std::string docFile = BenchFile();
  const std::string rawFile = docFile + ".raw";
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, SunGeneration(12));
  doc.SaveDvx(docFile);
  const std::vector<std::uint8_t> bytes = ReadDvxBytes(docFile);
  std::vector<std::uint8_t> readBack(bytes.size(), 0);
  CDrovani2Doc loaded(nullptr);
  double save = 0, write = 0, load = 0, read = 0, readFresh = 0;
  // Fastest of each: fresh memory the first time and other work on the machine spread single runs.
  double minSave = 1e9, minWrite = 1e9, minLoad = 1e9, minRead = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    doc.SaveDvx(docFile);
    const auto t1 = Clock::now();
    WriteAndSync(rawFile, bytes);
    const auto t2 = Clock::now();
    loaded.LoadDvx(docFile);
    const auto t3 = Clock::now();
    ReadInto(rawFile, readBack);
    const auto t4 = Clock::now();
    ReadFresh(rawFile, bytes.size());
    const auto t5 = Clock::now();
    save += Seconds(t0, t1), write += Seconds(t1, t2), load += Seconds(t2, t3), read += Seconds(t3, t4);
    readFresh += Seconds(t4, t5);
    minSave = std::min(minSave, Seconds(t0, t1)), minWrite = std::min(minWrite, Seconds(t1, t2));
    minLoad = std::min(minLoad, Seconds(t2, t3)), minRead = std::min(minRead, Seconds(t3, t4));
    state.SetIterationTime(Seconds(t0, t1) + Seconds(t2, t3));
  }
  if (loaded.CurrentCount() != doc.CurrentCount() || readBack != bytes) state.SkipWithError("read back differs");
  const double n = double(state.iterations());
  state.counters["MB"] = double(bytes.size()) / 1e6;
  state.counters["save_ms"] = save / n * 1e3;
  state.counters["write_ms"] = write / n * 1e3;
  state.counters["load_ms"] = load / n * 1e3;
  state.counters["read_ms"] = read / n * 1e3;
  state.counters["save_ratio"] = save / write;
  state.counters["read_fresh_ms"] = readFresh / n * 1e3;
  state.counters["load_ratio"] = load / read;
  state.counters["load_fresh_ratio"] = load / readFresh;
  state.counters["min_save_ratio"] = minSave / minWrite;
  state.counters["min_load_ratio"] = minLoad / minRead;
  std::filesystem::remove(docFile);
  std::filesystem::remove(rawFile);
}
BENCHMARK(BM_DvxSaveLoadAgainstDisk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The kernel's copy alone: the file read through one reused buffer that stays in cache, so what is
// timed is the copy out of the page cache and the calls, with no memory filled.
std::size_t ReadThrough(const std::string& path, std::vector<std::uint8_t>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t done = 0;
  for (ssize_t k; fd >= 0 && (k = ::read(fd, buffer.data(), buffer.size())) > 0;) done += std::size_t(k);
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return done;
}

// Generation 12 (1213800 triangles, 97 MB): a whole .dvx load, the file opened, checked and
// decoded into a new tiling of a new document (as File Open makes one), against the kernel's copy of
// the same bytes through one reused 256 kB buffer, alternately in every iteration. No load can take
// less: it has to have every byte copied out of the page cache. Making the document and closing it
// are not timed: the user waits for neither when a file opens.
void BM_DvxLoadAgainstKernelCopy(benchmark::State& state) {
  const std::string docFile = BenchFile();
  {
    CDrovani2Doc doc(nullptr);
    doc.ApplyLoaded(doc, 0, SunGeneration(12));
    doc.SaveDvx(docFile);
  }
  const std::size_t size = std::size_t(std::filesystem::file_size(docFile));
  std::vector<std::uint8_t> buffer(256 << 10, 0);
  double ref = 0;
  std::size_t count = 0, copied = 0;
  for (auto _ : state) {
    auto loaded = std::make_unique<CDrovani2Doc>(nullptr);
    const auto t0 = Clock::now();
    loaded->LoadDvx(docFile);
    const auto t1 = Clock::now();
    copied = ReadThrough(docFile, buffer);
    const auto t2 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    ref += Seconds(t1, t2);
    count = loaded->CurrentCount();
  }
  state.counters["ref_s"] = benchmark::Counter(ref, benchmark::Counter::kAvgIterations);
  state.counters["MB"] = double(size) / 1e6;
  if (count != SunGeneration(12).size()) state.SkipWithError("the load lost triangles");
  if (copied != size) state.SkipWithError("the copy read less than the file");
  state.SetLabel("vs the kernel's copy of the same bytes through one reused buffer");
  std::filesystem::remove(docFile);
}
BENCHMARK(BM_DvxLoadAgainstKernelCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// PostScript of generation 8 in P3 at the view fitted to the page (1024 x 768): how far the rhomb
// sides in the file are from equal (every P3 border line is a rhomb side).
void BM_PostScriptFittedP3Generation8(benchmark::State& state) {
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 0, SunGeneration(8));
  doc.m_nSet = 3;
  const std::string file = (std::filesystem::temp_directory_path() / "drovani2-bench-p3.ps").string();
  paint::Bitmap bmp(1024, 768);
  double worst = 0;
  for (auto _ : state) {
    doc.RequestPostScriptExport(file);
    drovani2::test::PaintFitted(doc, bmp);
    state.PauseTiming();
    const auto lines = testing::ReadPsSegments(file);
    double lo = 1e300, hi = 0;
    for (const auto& l : lines) lo = std::min(lo, l.Length()), hi = std::max(hi, l.Length());
    worst = lines.empty() ? -1 : hi / lo - 1;
    state.counters["lines"] = double(lines.size());
    state.ResumeTiming();
  }
  state.counters["side_spread"] = worst;
  std::filesystem::remove(file);
}
BENCHMARK(BM_PostScriptFittedP3Generation8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drovani2

BENCHMARK_MAIN();
