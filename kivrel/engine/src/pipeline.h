// The render of a trajectory on several threads, or on the calling one alone: the band pipeline
// (pipeline.cpp), which keeps every pixel's hits in trajectory order, and counting renders
// (counting.cpp), whose pictures depend only on how often each pixel is hit.
#pragma once
#include "count_arrays.h"
#include "kivrel/render_context.h"
#include "splat.h"
#include "stepper.h"

#include <immintrin.h>

#include <atomic>
#include <barrier>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kivrel::detail {

// Step tables of the radii met so far; any worker may add one, and a table never moves once made.
class RingTables {
 public:
  RingTables() : tables_(max_tabled_radius + 1) {}
  const std::vector<int>* get(int r) {
    if (const auto* t = tables_[r].load(std::memory_order_acquire)) return t;
    std::lock_guard lock(mutex_);
    if (const auto* t = tables_[r].load(std::memory_order_relaxed)) return t;
    owned_.push_back(std::make_unique<std::vector<int>>(ring_steps(r)));
    tables_[r].store(owned_.back().get(), std::memory_order_release);
    return owned_.back().get();
  }

 private:
  std::vector<std::atomic<const std::vector<int>*>> tables_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::vector<int>>> owned_;
};

// One point's pixel, or one outline with its centre and size, and the point's colour.
struct PixelHit {
  std::int32_t x, y;
  std::uint32_t c;  // red, green and blue from the low byte up: a three-byte colour went through memory
};
inline std::uint32_t packed(Rgb c) { return c.r | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16; }
struct Shape {
  std::int32_t cx, cy, r;
  Rgb c;
  const std::vector<int>* steps;  // the ring's table, or nullptr
};

constexpr int chunk_points = 1 << 16;
// Bands of rows small enough to stay in a core's cache (1440 x 88 rows of samples is about 760 kB), and
// at most 1024 of them.
inline int rows_per_band(int width, int height, int pixel_bytes) {
  const int cached = std::max(1, (768 << 10) / (std::max(width, 1) * pixel_bytes));
  return std::clamp(std::max(cached, (height + 1023) / 1024), 1, std::max(height, 1));
}
constexpr int slice_points = 1 << 12;
constexpr int prefetch_hits = 16;
constexpr int chunk_slices = chunk_points / slice_points;

constexpr int slots = 4;

// Looks again and again, for about 35 us and without sleeping, for `ready` to hold; false when it did
// not. A thread whose work comes every few tens of microseconds spares its waker a system call.
template <class Ready>
bool comes_soon(Ready ready) {
  for (int i = 0; i < 2048; ++i) {
    if (ready()) return true;
    _mm_pause();
  }
  return false;
}

constexpr int count_chunk_points = 1 << 14;
// Smoke and Basic give every point the same colour, so their renders count hits per pixel.
constexpr bool counts_hits(int method) { return method == Smoke || method == Basic; }
// How many points a counting worker projects at once on this processor: 8, 4 or 1.
int projection_lanes();
// The pixel indices y * width + x of the points (a coordinate to an array) whose window positions,
// as an affine() projector gives them to the bit, lie in the picture; returns how many. Basic takes
// [0, size), the others (-1, size), and both refuse what is no number. `lanes` (8, 4 or 1, at most
// projection_lanes()) points are projected at a time, and `found` has room for n + 8 indices.
std::size_t pixels_in_picture(int lanes, const Projector& projector, const double* xs, const double* ys,
                              const double* zs, int n, int width, int height, bool basic, std::uint32_t* found);
// The hits of points 0 to n - 1 that lie in the picture, in order: pixel column, row and packed
// colour, where point j reads pts[j], pts[j + 1] and pts[j + 2] (the two before it, and itself);
// returns how many. Eight at a time where the processor can, for an affine view and the methods that
// draw single pixels; one at a time elsewhere, with the same hits. hx, hy and hc have room for n + 8.
int slice_hits(int method, const Gradient& gradient, Rgb first, const Projector& projector, const Vec3* pts, int n,
               int width, int height, std::int32_t* hx, std::int32_t* hy, std::uint32_t* hc);
// Counting workers at most, when one alone does not keep up with the stepping.
constexpr int max_counting_workers = 2;
// Address space for the counting workers' own arrays; a larger picture is counted in shared bands.
// Only the pages that hits land in are ever backed.
constexpr std::size_t own_counts_budget = std::size_t{1} << 30;

// The render on several threads. The calling thread steps the system into chunks (the stepping is one
// chain of dependent steps) and reports the progress. A chunk's work has two kinds of task: its
// slices, each coloured and projected by whichever worker claims it, and then its bands of output
// rows, each splatted with every point of the chunk that falls in it, in trajectory order, once the
// same band of the chunk before is done. Every pixel therefore sees its hits in the same order as in
// one pass, the last point written included, and the picture is the same. A worker takes any task
// that is ready, so a worker the system holds back delays only the band it holds, not the others.
class Pipeline {
 public:
  // With a gamma, a counting render writes the final samples (normalise()'s) itself, and a buffer said
  // to be black is not read: every sample of it is written.
  // With `rows` too, a counting render leaves the final samples to final_row() (when rows() says so),
  // and the buffer may be null.
  Pipeline(RenderContext& ctx, const Attractor& a, int method, const double* gamma = nullptr, bool black = false,
           bool rows = false);

  // True when the samples are final.
  bool finished() const { return gamma_ != nullptr; }
  // True when the final samples are made row by row, by final_row().
  bool rows() const { return rows_; }
  // After run(): the final samples of row y of the buffer (0 at the bottom), width x 3 of them.
  void final_row(int y, std::uint16_t* samples) const;

  // With no worker (or none that could be started) the calling thread does every task itself, chunk
  // after chunk: splatting band after band keeps it in cache, which a point-by-point pass does not.
  void run(long long iterations, ProgressCount& count, int workers);

 private:
  // When each worker counts into its own array: a pool of chunks, each free (the stepping may fill
  // it), ready (filled, for any worker to count) or taken (being filled or counted).
  enum ChunkState : int { free_chunk, ready_chunk, taken_chunk };

  struct CountChunk {
    double *x, *y, *z;  // the points, a coordinate to an array, so lanes load them whole
    int count = 0;
    std::atomic<int> state{free_chunk};
  };

  struct Slot {
    std::vector<Vec3> points;
    long long first = 0;                     // index of the chunk's first point in the kept trajectory
    std::vector<PixelHit> hits;              // each slice's hits in its own part, sorted by band
    std::vector<int> band_starts;            // per slice: where each band's hits start in its part, and the end
    std::vector<std::vector<Shape>> shapes;  // per slice
    std::atomic<long long> chunk{-1};
    std::atomic<int> count{0};
    std::atomic<std::uint64_t> slice_claim{~std::uint64_t{0}};
    std::atomic<int> slices_done{0};
    std::atomic<int> bands_done{0};
  };

  // --- the band pipeline (pipeline.cpp)
  void make_band_buffers();

  void run_alone(long long iterations, ProgressCount& count);
  void finish(long long iterations);

  // Splats band b of its next chunk if that chunk is projected and no one else has taken it.
  bool try_band(int b, long long produced, std::uint16_t& largest);

  bool try_slice(long long produced, int t);
  // Waits a while, without sleeping, for the epoch to move on from `seen`; false when it did not.
  bool epoch_changes(unsigned seen) const;
  // Splats the first band, from `home` on, whose next chunk is ready; false when none is, and then
  // `all_done` is false if any band still has a chunk to come.
  bool next_band(int home, long long produced, std::uint16_t& largest, bool& all_done);
  // Worker t's tasks until the render ends; its home band is t's share of `places`.
  void work(int t, int places);
  // The stepping's wait for a slot, taking any task that is ready meanwhile, as worker t.
  void help_until_free(Slot& slot, int t, int places);
  void project_slice(Slot& slot, int s, int t);

  // The outline a projected point draws, as splat_point decides it; false when it draws nothing.
  bool shape_of(const Vec3& v, double wx, double wy, Rgb c, Shape& shape);

  std::uint16_t splat_band(Slot& slot, int slices, int band, std::uint16_t largest);
  std::uint16_t splat_hit(const PixelHit& h, std::uint16_t largest);
  std::uint16_t draw_shape(const Shape& o, int row0, int row1, std::uint16_t largest);

  // The pixels of a square's outline that lie in rows [row0, row1), hit as often as in splat_point.
  std::uint16_t square_in_band(const Shape& o, int row0, int row1, std::uint16_t largest);

  // --- counting renders (counting.cpp)
  // Counts ignore the order of the hits, so counting workers need not share bands of rows: each takes
  // whole chunks as they come and counts them into an array of its own, and the arrays are added up at
  // the end. No worker then waits for another, so one the system holds back (on a busy machine)
  // delays only the chunk it holds, not the stepping nor the other workers.
  bool make_own_counts(int workers);

  // The stepping thread only steps into free chunks and hands them on: the counts ignore the order of
  // the hits, so any worker may count any ready chunk.
  void step_for_counting(long long iterations, ProgressCount& count);

  // Any free chunk, looked for from the one after the last filled: a worker the system holds back
  // keeps only the chunk it counts, not the stepping. Waits while none is free; a worker that frees
  // one reads stepper_waits_ after it counts the chunk freed, and the stepping sets it before it
  // reads that count a last time, so one of them sees the other.
  std::size_t take_free_chunk(std::size_t& at);

  CountChunk* take_ready_chunk(std::size_t& at);
  // Waits a while, without sleeping, for chunk `at` (the next in the stepping's order) to be ready or
  // the stepping to end; false when neither came.
  bool chunk_comes(std::size_t at) const;
  void count_chunks(int t);

  // Every thread of a counting render, the stepping one (t = workers) included, adds up the workers'
  // arrays a block at a time, and then, when final samples are wanted, writes them.
  void end_counting(int t, long long iterations);

  // The pixels of the chunk's points, counted as splat_hit counts them. The pixels are found first and
  // counted after, so each count can be fetched well before it is needed: the counts are spread over
  // far more memory than a core's cache, and fetching them one after another would leave the core
  // waiting for every one.
  void count_points(const CountChunk& c, std::uint16_t* counts, std::vector<std::uint32_t>& pixels) const;

  // Adds the blocks this thread claims, each from every worker's array in turn so the sums stay in
  // cache; returns the largest sum. A lone worker counts into the sums themselves.
  std::uint16_t add_own_counts();

  // Smoke and Basic give every point the same colour, so a pixel's samples after n hits depend on n
  // alone (when it starts black): the hits are counted, in any order, and turned into samples at the
  // end. A third of the memory per pixel keeps far more of the picture in cache.
  static ZeroedArray hit_counts(const RenderContext& ctx, int method, bool black);

  // The samples after n hits, per channel, up to the first n after which a hit changes nothing; counts
  // stop there.
  void make_count_tables();

  void samples_from_counts();

  // samples_from_counts() and normalise() in one: the final samples of each count. The samples grow
  // with the count, so the largest is that of the largest count (`most`), and the gamma is worked out
  // only for the samples a count gives.
  void make_final_tables(std::uint16_t most, long long iterations);

  void write_final_samples(std::size_t begin, std::size_t end);
  // The final samples of the counts [counts, end), three to a count.
  void write_samples(const std::uint16_t* counts, const std::uint16_t* end, std::uint16_t* out) const;

  // --- the tasks' bookkeeping
  // A slice claim holds the chunk in its high bits and the next slice in its low 20, so a worker late
  // on a chunk whose slot was refilled cannot claim the new chunk's work by mistake.
  static std::uint64_t tag(long long chunk) { return static_cast<std::uint64_t>(chunk) << 20; }

  static int claim(std::atomic<std::uint64_t>& word, long long chunk, int limit) {
    std::uint64_t v = word.load(std::memory_order_acquire);
    for (;;) {
      if ((v >> 20) != static_cast<std::uint64_t>(chunk) || static_cast<int>(v & 0xfffff) >= limit) return -1;
      if (word.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) return static_cast<int>(v & 0xfffff);
    }
  }

  template <class T>
  static void wait_for(std::atomic<T>& value, T wanted) {
    for (T v; (v = value.load(std::memory_order_acquire)) != wanted;) value.wait(v, std::memory_order_acquire);
  }

  static int slices_of(int count) { return (count + slice_points - 1) / slice_points; }

  // Idle workers sleep on the epoch; every event that may make a task ready moves it on.
  // The system call is made only while a worker sleeps: a sleeper counts itself before it reads the
  // epoch a last time, and a waker moves the epoch before it reads the count.
  void wake(bool all = true) {
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    if (all) epoch_.notify_all();
    else epoch_.notify_one();
  }

  void sleep(unsigned seen) {
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (epoch_.load(std::memory_order_seq_cst) == seen) epoch_.wait(seen, std::memory_order_seq_cst);
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
  }

  Increment increment(Rgb c) const { return {increments_[c.r], increments_[c.g], increments_[c.b]}; }
  Increment increment(std::uint32_t c) const {
    return {increments_[c & 255], increments_[c >> 8 & 255], increments_[c >> 16]};
  }

  RenderContext& ctx_;
  const int method_;
  const Gradient gradient_;
  const Rgb first_;
  const bool outlines_;
  ZeroedArray counts_;  // hits per pixel, when counting_
  const bool counting_;
  const bool rows_;
  const double* gamma_ = nullptr;  // final samples wanted
  const int band_rows_, bands_;
  const Projector projector_;
  std::vector<std::uint16_t> band_of_row_;  // a division per hit costs more than its projection
  Stepper stepper_;
  RingTables tables_;
  double increments_[256];
  std::uint16_t count_cap_ = 0;
  std::vector<std::uint16_t> count_tables_[3];
  std::uint16_t overwrites_[256];
  Slot slots_[slots];
  std::vector<std::atomic<long long>> band_done_;     // per band: the chunks splatted into it
  std::vector<std::atomic<long long>> band_claimed_;  // per band: the chunks taken for it
  std::atomic<long long> produced_{0};
  std::atomic<bool> finished_{false};
  std::atomic<unsigned> epoch_{0};
  std::atomic<int> sleepers_{0};
  std::vector<std::uint16_t> worker_largest_;
  // What each worker writes while it projects, a cache line of its own apart from the others': with
  // the vectors' ends side by side, every hit a worker kept took the line from the other workers.
  struct alignas(64) Scratch {
    std::pair<long long, int> last_shape{-1, 0};
    // A slice's hits before the sort: columns, rows and colours.
    std::vector<std::int32_t> hx, hy;
    std::vector<std::uint32_t> hc;
    std::vector<int> band_counts;
    std::vector<Shape> shapes;
  };
  std::vector<Scratch> scratch_;
  std::vector<CountChunk> chunks_;
  ZeroedArray chunk_points_;  // the chunks' coordinates
  std::vector<ZeroedArray> own_counts_;
  std::atomic<unsigned> freed_{0};  // chunks freed by the counting workers
  std::atomic<bool> stepper_waits_{false};
  std::optional<std::barrier<>> together_;  // the counting threads, between the phases of the end
  std::vector<std::uint16_t> most_;         // per counting thread: the largest sum it made
  static constexpr std::size_t block_pixels = 1 << 14;
  std::atomic<std::size_t> next_block_[2] = {0, 0};  // the blocks taken: adding up, writing
  std::vector<std::uint16_t> final_[3];              // per channel: the final sample of each count
};

}  // namespace kivrel::detail
