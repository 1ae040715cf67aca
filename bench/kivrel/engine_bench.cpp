// Hot paths of the attractor renderer: the chaos test, the default render and the cloud generation.
#include "kivrel/cloud.h"
#include "kivrel/render.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivrel;

namespace {

// A Lorenz set the test accepts, so every test runs all 4000 steps of both trajectories.
Attractor accepted_lorenz() {
  Attractor a;
  a.params = {10, 28, 2.6667, 0.02, 0};
  LcgRandom15 r;
  r.srand(1);
  test_attractor(a, r);
  return a;
}

// The program's view at start-up, fitted to the set.
Camera default_view(const Attractor& a) {
  Camera cam;
  cam.view_width = 740;
  cam.view_height = 680;
  fit_view(cam, a);
  return cam;
}

void BM_ChaosTests10000(benchmark::State& state) {
  Attractor a = accepted_lorenz();
  LcgRandom15 r;
  for (auto _ : state) {
    int accepted = 0;
    for (int i = 0; i < 10000; ++i) {
      test_attractor(a, r);
      accepted += a.valid;
    }
    benchmark::DoNotOptimize(accepted);
  }
}
BENCHMARK(BM_ChaosTests10000)->Unit(benchmark::kMillisecond);

void BM_DefaultRender(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  Camera cam = default_view(a);
  RenderSettings s;
  s.method = static_cast<int>(state.range(0));
  s.iterations = 5000000;
  s.radius1 = 20;
  s.radius2 = 200;
  std::vector<std::uint16_t> buffer;
  allocate_samples(buffer, 1440, 900);
  stops = {white, {255, 0, 0}};
  for (auto _ : state) {
    render_image(buffer, 1440, 900, cam, a, s);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel(method_names[s.method]);
}
BENCHMARK(BM_DefaultRender)->Arg(Smoke)->Arg(Circles)->Arg(Basic)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Cloud10M(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  std::vector<double> v, c;
  for (auto _ : state) {
    generate_cloud(a, Velocity, 10000000, 40, v, c);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_Cloud10M)->Unit(benchmark::kMillisecond)->Iterations(2);

// --- The render against plain loops ------------------------------------------------------------
// The reference is the whole Smoke render written out by hand: a Lorenz step, the orthographic view's
// two matrix products (the rows that reach the window's x and y; w stays 1, so no division), a 16-bit
// count per pixel that stops where more hits change nothing, the gamma table and (for files) libpng
// with the writer's filter and level. It runs on one thread; the matrices are the render's own, taken
// once before the clock starts.

struct PlainScene {
  double mv[16], pr[16];
  double sigma, rho, beta, dt;
};

// False when the view is not orthographic, which the reference leaves out.
bool plain_scene(const Attractor& a, const Camera& cam, int w, int h, PlainScene& p) {
  std::vector<std::uint16_t> none;
  RenderContext ctx;
  RenderSettings s;
  setup_render(ctx, none, w, h, cam, a, s);
  for (int i = 0; i < 16; ++i) p.mv[i] = ctx.modelview.m[i], p.pr[i] = ctx.projection.m[i];
  p.sigma = a.params[0], p.rho = a.params[1], p.beta = a.params[2], p.dt = a.params[3];
  for (const double* m : {p.mv, p.pr})
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
  return true;
}

// Smoke gives every point the same colour, so a pixel's samples after n hits depend on n alone: the
// plain loop counts the hits and looks the samples up in the blend's sequence, which stops changing
// at its fixed point.
void plain_smoke(const PlainScene& p, int w, int h, long long n, double gamma, std::vector<std::uint16_t>& hits,
                 std::vector<std::uint16_t>& buf) {
  const double add = 1.0 * 0.001f * 65535;
  std::vector<std::uint16_t> after = {0};
  for (;;) {
    const auto next = static_cast<std::uint16_t>(std::min(after.back() * 0.999f + add, 65535.0));
    if (next == after.back()) break;
    after.push_back(next);
  }
  const auto cap = static_cast<std::uint16_t>(after.size() - 1);
  std::fill(hits.begin(), hits.end(), 0);
  double x = 0.001, y = 0.001, z = 0.001;
  for (long long i = 0; i < n + 1000; ++i) {
    const double nx = x + (y - x) * p.sigma * p.dt, ny = y + ((p.rho - z) * x - y) * p.dt,
                 nz = z + (x * y - p.beta * z) * p.dt;
    x = nx, y = ny, z = nz;
    if (i < 1000) continue;
    double e[3];
    for (int r = 0; r < 3; ++r) e[r] = p.mv[r] * x + p.mv[4 + r] * y + p.mv[8 + r] * z + p.mv[12 + r];
    const double cx = p.pr[0] * e[0] + p.pr[4] * e[1] + p.pr[8] * e[2] + p.pr[12],
                 cy = p.pr[1] * e[0] + p.pr[5] * e[1] + p.pr[9] * e[2] + p.pr[13];
    const double wx = (1 + cx) * w / 2, wy = (1 + cy) * h / 2;
    if (!(wx > -1 && wx < w && wy > -1 && wy < h)) continue;
    std::uint16_t& c = hits[static_cast<std::size_t>(wy) * w + static_cast<std::size_t>(wx)];
    c += c < cap;
  }
  std::uint16_t largest = 1;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::uint16_t s = after[hits[i]];
    buf[i * 3] = buf[i * 3 + 1] = buf[i * 3 + 2] = s;
    largest = std::max(largest, s);
  }
  std::vector<std::uint16_t> table(largest + 1u);
  for (unsigned v = 0; v <= largest; ++v)
    table[v] = static_cast<std::uint16_t>(std::min(std::pow(double(v) / largest, gamma) * 65535, 65535.0));
  for (auto& v : buf) v = table[v];
}

void plain_png16(const char* path, const std::vector<std::uint16_t>& buf, int w, int h) {
  std::FILE* f = std::fopen(path, "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 2);
  png_write_info(png, info);
  png_set_swap(png);
  for (int y = h - 1; y >= 0; --y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(buf.data() + std::size_t(y) * w * 3));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// The render into its file; false (the benchmark skipped with the message) when it fails.
bool rendered(benchmark::State& state, const std::string& path, int w, int h, long long n, const Camera& cam,
              const Attractor& a, const RenderSettings& s) {
  try {
    render_to_file(path, w, h, static_cast<double>(n), cam, a, s);
    return true;
  } catch (const figures::Error& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The default render's size and length, in memory: what the gamma and progress leave aside.
void BM_SmokeInMemory(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  const int w = 1440, h = 900;
  Camera cam = default_view(a);
  RenderSettings s;
  s.method = Smoke;
  s.iterations = 5000000;
  stops = {white, {255, 0, 0}};
  PlainScene scene;
  if (!plain_scene(a, cam, w, h, scene)) return state.SkipWithError("the view is not orthographic");
  std::vector<std::uint16_t> ours, ref(std::size_t(w) * h * 3), hits(std::size_t(w) * h);
  allocate_samples(ours, w, h);
  double ref_s = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    render_image(ours, w, h, cam, a, s);
    state.SetIterationTime(seconds_since(t));
    t = Clock::now();
    plain_smoke(scene, w, h, s.iterations, s.gamma, hits, ref);
    ref_s += seconds_since(t);
  }
  if (ours != ref) state.SkipWithError("the pictures differ");
  state.counters["ref_s"] = benchmark::Counter(ref_s, benchmark::Counter::kAvgIterations);
  state.SetLabel("vs a plain one-thread Smoke loop");
}
BENCHMARK(BM_SmokeInMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The default Circles render on the CPUs the process may use against the same render on one thread
// (run under taskset to choose the CPUs).
void BM_CirclesAllCpusVsOne(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  Camera cam = default_view(a);
  RenderSettings s;
  s.method = Circles;
  s.iterations = 5000000;
  stops = {white, {255, 0, 0}};
  std::vector<std::uint16_t> ours, one;
  allocate_samples(ours, 1440, 900);
  allocate_samples(one, 1440, 900);
  double ref_s = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    render_image(ours, 1440, 900, cam, a, s);
    state.SetIterationTime(seconds_since(t));
    RenderSettings alone = s;
    alone.threads = 1;
    t = Clock::now();
    render_image(one, 1440, 900, cam, a, alone);
    ref_s += seconds_since(t);
  }
  if (ours != one) state.SkipWithError("the pictures differ");
  state.counters["ref_s"] = benchmark::Counter(ref_s, benchmark::Counter::kAvgIterations);
  state.SetLabel("vs the same render on one thread, " + std::to_string(usable_cpus()) + " CPUs");
}
BENCHMARK(BM_CirclesAllCpusVsOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// What the user waits for: a 3840 x 2160 render of 10^8 points to its file.
void BM_Render100MToFile(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  const int w = 3840, h = 2160;
  const long long n = 100000000;
  Camera cam = default_view(a);
  cam.rotation_x = 20;
  RenderSettings s;
  s.method = static_cast<int>(state.range(0));
  stops = {white, {255, 0, 0}, {0, 0, 255}};
  PlainScene scene;
  if (!plain_scene(a, cam, w, h, scene)) return state.SkipWithError("the view is not orthographic");
  char dir[] = "/tmp/kivrel-bench-XXXXXX";
  if (!mkdtemp(dir)) return state.SkipWithError("no temporary folder");
  const std::string ours = std::string(dir) + "/ours.png", plain = std::string(dir) + "/plain.png";
  std::vector<std::uint16_t> ref, hits;
  if (s.method == Smoke) ref.resize(std::size_t(w) * h * 3), hits.resize(std::size_t(w) * h);
  double ref_s = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    const bool ok = rendered(state, ours, w, h, n, cam, a, s);
    state.SetIterationTime(seconds_since(t));
    if (!ok) return;
    if (s.method == Smoke) {
      t = Clock::now();
      plain_smoke(scene, w, h, n, s.gamma, hits, ref);
      plain_png16(plain.c_str(), ref, w, h);
      ref_s += seconds_since(t);
    }
  }
  std::filesystem::remove_all(dir);
  if (s.method == Smoke) {
    state.counters["ref_s"] = benchmark::Counter(ref_s, benchmark::Counter::kAvgIterations);
    state.SetLabel("vs a plain one-thread Smoke loop and libpng");
  } else {
    state.SetLabel(method_names[s.method]);
  }
}
BENCHMARK(BM_Render100MToFile)
    ->Arg(Smoke)
    ->Arg(Basic)
    ->Arg(Angle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- The render against the stepping limit ------------------------------------------------------
// The orbit is one chain of dependent steps, so no render of it can end before its last step: the
// limit is a bare loop that steps the same orbit (the transient included) and keeps nothing. The
// render is what the user waits for, 3840 x 2160 to its 16-bit file; run under taskset -c 0,1 for
// two CPUs. peak_MB is the most memory the render took beyond what the process held before it;
// cpu_s the CPU seconds of all its threads. A busy machine shares its CPUs between sessions, not
// threads: there the render's time follows its CPU seconds more than its critical path.

// The bare loop: the render's own step, on the orbit the render walks, one step after another in
// scalar registers (the tightest form of the chain; see the next benchmark).
[[gnu::optimize("no-tree-slp-vectorize")]] Vec3 bare_orbit(const Attractor& a, long long steps) {
  const Params p = step_params(a.params);
  Vec3 v = start_point;
  if (a.type == 0)
    for (long long i = 0; i < steps; ++i) v = attractor_step(0, p, v);
  else
    for (long long i = 0; i < steps; ++i) v = attractor_step(a.type, p, v);
  return v;
}

// The render's stepping into chunks, as it is now (the step in scalar registers) and as it was (the
// compiler's default, which packs a Lorenz step's x and y into one register and shuffles between
// the operations), 10^8 Lorenz steps each, alternately; the orbits must be equal to the bit.
template <class Step>
Vec3 steps_into_chunks(const Params& p, long long steps, std::vector<Vec3>& chunk, Step step) {
  Vec3 v = start_point;
  for (long long done = 0; done < steps;) {
    const int n = static_cast<int>(std::min<long long>(steps - done, static_cast<long long>(chunk.size())));
    v = step(p, v, chunk.data(), n);
    done += n;
  }
  return v;
}
[[gnu::noinline, gnu::optimize("no-tree-slp-vectorize")]] Vec3 scalar_chunk(const Params& params, Vec3 v, Vec3* out,
                                                                            int n) {
  const Params p = params;
  for (int i = 0; i < n; ++i) out[i] = v = attractor_step(0, p, v);
  return v;
}
[[gnu::noinline]] Vec3 packed_chunk(const Params& params, Vec3 v, Vec3* out, int n) {
  const Params p = params;
  for (int i = 0; i < n; ++i) out[i] = v = attractor_step(0, p, v);
  return v;
}

void BM_LorenzStepsScalarVsPacked(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  const Params p = step_params(a.params);
  std::vector<Vec3> chunk(1 << 14);
  double ref_s = 0;
  bool same = true;
  for (auto _ : state) {
    auto t = Clock::now();
    const Vec3 ours = steps_into_chunks(p, 100000000, chunk, scalar_chunk);
    state.SetIterationTime(seconds_since(t));
    t = Clock::now();
    const Vec3 packed = steps_into_chunks(p, 100000000, chunk, packed_chunk);
    ref_s += seconds_since(t);
    same = same && std::memcmp(&ours, &packed, sizeof ours) == 0;
  }
  if (!same) state.SkipWithError("the orbits differ");
  state.counters["ref_s"] = benchmark::Counter(ref_s, benchmark::Counter::kAvgIterations);
  state.SetLabel("vs the same steps packed by the vectoriser");
}
BENCHMARK(BM_LorenzStepsScalarVsPacked)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Resident kilobytes now, and the peak since the last reset (VmHWM, reset through clear_refs).
long status_kb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n, nullptr, 10);
  std::fclose(f);
  return kb;
}
// The process's CPU seconds so far, user and system, every thread's.
double cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

bool reset_peak_rss() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

void BM_RenderToFileVsBareSteps(benchmark::State& state) {
  const Attractor a = accepted_lorenz();
  const int w = 3840, h = 2160;
  const long long n = state.range(1);
  Camera cam = default_view(a);
  cam.rotation_x = 20;
  RenderSettings s;
  s.method = static_cast<int>(state.range(0));
  stops = {white, {255, 0, 0}, {0, 0, 255}};
  char dir[] = "/tmp/kivrel-bench-XXXXXX";
  if (!mkdtemp(dir)) return state.SkipWithError("no temporary folder");
  const std::string ours = std::string(dir) + "/ours.png";
  double ref_s = 0, peak_mb = 0, cpu_s = 0;
  for (auto _ : state) {
    const long before = status_kb("VmRSS:");
    const bool peak = reset_peak_rss();
    const double cpu = cpu_seconds();
    auto t = Clock::now();
    const bool ok = rendered(state, ours, w, h, n, cam, a, s);
    state.SetIterationTime(seconds_since(t));
    cpu_s += cpu_seconds() - cpu;
    if (!ok) return;
    if (peak) peak_mb = std::max(peak_mb, (status_kb("VmHWM:") - before) / 1024.0);
    t = Clock::now();
    benchmark::DoNotOptimize(bare_orbit(a, n + transient_steps));
    ref_s += seconds_since(t);
  }
  std::filesystem::remove_all(dir);
  state.counters["ref_s"] = benchmark::Counter(ref_s, benchmark::Counter::kAvgIterations);
  state.counters["peak_MB"] = peak_mb;
  state.counters["cpu_s"] = benchmark::Counter(cpu_s, benchmark::Counter::kAvgIterations);
  state.SetLabel(std::string(method_names[s.method]) + " vs the bare steps of its orbit, " +
                 std::to_string(usable_cpus()) + " CPUs");
}
BENCHMARK(BM_RenderToFileVsBareSteps)
    ->Args({Smoke, 100000000})
    ->Args({Smoke, 1000000000})
    ->Args({Basic, 100000000})
    ->Args({Angle, 100000000})
    ->Args({Angle, 1000000000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
