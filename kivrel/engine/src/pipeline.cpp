// The band pipeline: slices of each chunk projected by any worker, then its bands of rows splatted in
// trajectory order; and the pipeline's entry, which chooses between it and a counting render.
#include "pipeline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace kivrel::detail {

Pipeline::Pipeline(RenderContext& ctx, const Attractor& a, int method, const double* gamma, bool black, bool rows)
    : ctx_(ctx),
      method_(method),
      gradient_(make_gradient(a, method)),
      first_(stops.front()),
      outlines_(method == Circles || method == Squares),
      counts_(hit_counts(ctx, method, black)),
      counting_(counts_.data() != nullptr),
      rows_(rows && counting_ && gamma),
      band_rows_(rows_per_band(ctx.width, ctx.height, counting_ ? 2 : 6)),
      bands_((ctx.height + band_rows_ - 1) / band_rows_),
      projector_(ctx.modelview, ctx.projection, ctx.viewport),
      stepper_(a),
      band_done_(static_cast<std::size_t>(bands_)),
      band_claimed_(static_cast<std::size_t>(bands_)) {
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    increments_[i] = c * 0.001f * 65535;
    overwrites_[i] = static_cast<std::uint16_t>(c * 65535);
  }
  if (counting_) make_count_tables();
  gamma_ = counting_ ? gamma : nullptr;
  if (black && !counting_ && ctx.buffer) {
    const std::size_t n = static_cast<std::size_t>(ctx.width) * static_cast<std::size_t>(ctx.height) * 3;
    std::fill(ctx.buffer, ctx.buffer + n, 0);
  }
  band_of_row_.resize(static_cast<std::size_t>(std::max(ctx.height, 0)));
  for (int y = 0; y < ctx.height; ++y)
    band_of_row_[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(y / band_rows_);
}

void Pipeline::run(long long iterations, ProgressCount& count, int workers) {
  std::vector<std::thread> pool;
  worker_largest_.assign(static_cast<std::size_t>(std::max(workers, 1)), ctx_.largest);
  scratch_.assign(worker_largest_.size(), {});
  // A counting worker that projects eight points at a time counts a point in less time than a step
  // takes, so one keeps up with the stepping, counts straight into the sums and leaves nothing to add
  // up; narrower lanes take longer than a step, and two share the points. More would only spread the
  // hits over more arrays of their own, none of them in cache, and leave more to add up at the end.
  // Beside the stepping on two CPUs, one: a second would take turns with the stepping for one CPU.
  const int counting_workers = std::clamp(workers - 1, 1, projection_lanes() == 8 ? 1 : max_counting_workers);
  const bool own_counts = counting_ && workers > 0 && make_own_counts(counting_workers);
  if (own_counts) workers = counting_workers;
  // The band render's stepping keeps a CPU of its own, and works as one of the workers whenever it
  // has to wait for a slot: where the workers cannot keep up with it, it takes its share of their
  // work rather than its turn on their CPUs.
  if (!own_counts && workers > 1) --workers;
  if (!own_counts) make_band_buffers();
  const int helper = workers, places = workers + 1;  // the stepping's worker number, and theirs in all
  for (int t = 0; t < workers; ++t) {
    try {
      if (own_counts) pool.emplace_back([this, t] { count_chunks(t); });
      else pool.emplace_back([this, t, places] { work(t, places); });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (pool.empty()) {
    own_counts_.clear();
    if (own_counts) make_band_buffers();
    run_alone(iterations, count);
    finish(iterations);
    return;
  }
  if (own_counts) {
    for (int missing = workers - static_cast<int>(pool.size()); missing > 0; --missing) together_->arrive_and_drop();
    step_for_counting(iterations, count);
    end_counting(workers, iterations);
    for (auto& t : pool) t.join();
    for (ZeroedArray& own : own_counts_) KeptCounts::give(std::move(own));
    own_counts_.clear();
    if (!gamma_) finish(iterations);
    return;
  }

  long long chunk = 0;
  for (long long left = iterations; left > 0; ++chunk) {
    const int n = static_cast<int>(std::min<long long>(left, chunk_points));
    Slot& slot = slots_[chunk % slots];
    help_until_free(slot, helper, places);  // the chunk that had the slot is splatted everywhere
    stepper_.fill(slot.points, n, true);
    slot.first = iterations - left;
    slot.count.store(n, std::memory_order_relaxed);
    slot.slices_done.store(0, std::memory_order_relaxed);
    slot.bands_done.store(0, std::memory_order_relaxed);
    slot.chunk.store(chunk, std::memory_order_relaxed);
    slot.slice_claim.store(tag(chunk), std::memory_order_release);
    produced_.store(chunk + 1, std::memory_order_release);
    wake();
    count.advance(n);
    left -= n;
  }
  finished_.store(true, std::memory_order_release);
  wake();
  work(helper, places);
  for (auto& t : pool) t.join();
  finish(iterations);
}

void Pipeline::make_band_buffers() {
  for (Scratch& s : scratch_) {
    s.hx.resize(slice_points + 8);
    s.hy.resize(slice_points + 8);
    s.hc.resize(slice_points + 8);
    s.band_counts.assign(static_cast<std::size_t>(bands_), 0);
  }
  for (Slot& slot : slots_) {
    slot.hits.resize(outlines_ ? 0 : static_cast<std::size_t>(chunk_points));
    slot.band_starts.resize(outlines_ ? 0 : static_cast<std::size_t>(chunk_slices) * (bands_ + 1));
    slot.shapes.resize(outlines_ ? chunk_slices : 0);
    slot.bands_done.store(bands_, std::memory_order_relaxed);
  }
}

void Pipeline::run_alone(long long iterations, ProgressCount& count) {
  Slot& slot = slots_[0];
  std::uint16_t largest = ctx_.largest;
  for (long long left = iterations; left > 0;) {
    const int n = static_cast<int>(std::min<long long>(left, chunk_points));
    stepper_.fill(slot.points, n);
    slot.first = iterations - left;
    slot.count.store(n, std::memory_order_relaxed);
    const int slices = slices_of(n);
    for (int s = 0; s < slices; ++s) project_slice(slot, s, 0);
    for (int b = 0; b < bands_; ++b) largest = splat_band(slot, slices, b, largest);
    count.advance(n);
    left -= n;
  }
  worker_largest_[0] = largest;
}

void Pipeline::finish(long long iterations) {
  if (gamma_) {
    const std::uint16_t* const c = counts_.data();
    make_final_tables(c ? *std::max_element(c, c + counts_.size()) : 0, iterations);
    if (!rows_) write_final_samples(0, counts_.size());
    return;
  }
  if (counting_) samples_from_counts();
  for (auto l : worker_largest_) ctx_.largest = std::max(ctx_.largest, l);
  if (method_ == Basic && iterations > 0) ctx_.largest = 65535;
  std::pair<long long, int> last{-1, 0};
  for (const Scratch& s : scratch_) last = std::max(last, s.last_shape);
  if (last.first >= 0) ctx_.current_radius = last.second;
}

bool Pipeline::try_band(int b, long long produced, std::uint16_t& largest) {
  const long long k = band_done_[b].load(std::memory_order_acquire);
  if (k >= produced) return false;
  Slot& slot = slots_[k % slots];
  if (slot.chunk.load(std::memory_order_acquire) != k) return false;
  const int slices = slices_of(slot.count.load(std::memory_order_relaxed));
  if (slot.slices_done.load(std::memory_order_acquire) != slices) return false;
  long long expected = k;
  if (!band_claimed_[b].compare_exchange_strong(expected, k + 1, std::memory_order_acq_rel)) return false;
  // Ours now: the slot keeps chunk k until this band is done.
  largest = splat_band(slot, slices, b, largest);
  band_done_[b].store(k + 1, std::memory_order_release);
  if (slot.bands_done.fetch_add(1, std::memory_order_acq_rel) + 1 == bands_) slot.bands_done.notify_all();
  wake();
  return true;
}

bool Pipeline::try_slice(long long produced, int t) {
  for (long long k = std::max(0LL, produced - slots); k < produced; ++k) {
    Slot& slot = slots_[k % slots];
    const int slices = slices_of(slot.count.load(std::memory_order_relaxed));
    const int s = claim(slot.slice_claim, k, slices);
    if (s < 0) continue;
    project_slice(slot, s, t);
    if (slot.slices_done.fetch_add(1, std::memory_order_acq_rel) + 1 == slices) wake();
    return true;
  }
  return false;
}

bool Pipeline::next_band(int home, long long produced, std::uint16_t& largest, bool& all_done) {
  for (int i = 0; i < bands_; ++i) {
    const int b = (home + i) % bands_;
    if (band_done_[b].load(std::memory_order_relaxed) < produced) all_done = false;
    if (try_band(b, produced, largest)) return true;
  }
  return false;
}

void Pipeline::work(int t, int places) {
  std::uint16_t largest = worker_largest_[t];
  const int home = static_cast<int>(static_cast<long long>(bands_) * t / places);
  for (;;) {
    const unsigned seen = epoch_.load(std::memory_order_acquire);
    const bool finished = finished_.load(std::memory_order_acquire);
    const long long produced = produced_.load(std::memory_order_acquire);
    bool all_done = true;
    if (next_band(home, produced, largest, all_done) || try_slice(produced, t)) continue;
    if (finished && all_done) break;
    // A chunk comes every few hundred microseconds, and most of the time some worker is waiting
    // for it: waiting a while without sleeping spares the stepping the system calls that would wake
    // them all.
    if (epoch_changes(seen)) continue;
    sleep(seen);
  }
  worker_largest_[t] = largest;
}

void Pipeline::help_until_free(Slot& slot, int t, int places) {
  std::uint16_t& largest = worker_largest_[t];
  const int home = static_cast<int>(static_cast<long long>(bands_) * t / places);
  for (int done; (done = slot.bands_done.load(std::memory_order_acquire)) != bands_;) {
    const long long produced = produced_.load(std::memory_order_acquire);
    bool all_done = true;
    if (next_band(home, produced, largest, all_done) || try_slice(produced, t)) continue;
    // Nothing left to take: the slot's last bands are being splatted; the last one's end wakes this.
    slot.bands_done.wait(done, std::memory_order_acquire);
  }
}

bool Pipeline::epoch_changes(unsigned seen) const {
  return comes_soon([&] { return epoch_.load(std::memory_order_relaxed) != seen; });
}

void Pipeline::project_slice(Slot& slot, int s, int t) {
  const int begin = s * slice_points, end = std::min(slot.count.load(std::memory_order_relaxed), begin + slice_points);
  Scratch& mine = scratch_[t];
  const Vec3* pts = slot.points.data();
  if (outlines_) {
    // The slices' shape lists sit side by side: a slice's are gathered in the worker's own list and
    // swapped in whole.
    std::vector<Shape>& shapes = mine.shapes;
    shapes.clear();
    for (int j = begin; j < end; ++j) {
      const Vec3& v = pts[j + 2];
      double wx, wy;
      Shape shape;
      if (!projector_(v, wx, wy) ||
          !shape_of(v, wx, wy, point_colour(method_, gradient_, first_, pts[j], pts[j + 1], v), shape))
        continue;
      shapes.push_back(shape);
      mine.last_shape = std::max(mine.last_shape, std::pair{slot.first + j, static_cast<int>(shape.r)});
    }
    slot.shapes[s].swap(shapes);
    return;
  }
  std::int32_t *const hx = mine.hx.data(), *const hy = mine.hy.data();
  std::uint32_t* const hc = mine.hc.data();
  const int kept =
      slice_hits(method_, gradient_, first_, projector_, pts + begin, end - begin, ctx_.width, ctx_.height, hx, hy, hc);
  // A counting sort by band keeps each band's hits in trajectory order.
  int* const in_band = mine.band_counts.data();
  std::fill(in_band, in_band + bands_, 0);
  for (int i = 0; i < kept; ++i) ++in_band[band_of_row_[hy[i]]];
  int* starts = slot.band_starts.data() + static_cast<std::size_t>(s) * (bands_ + 1);
  int at = 0;
  for (int b = 0; b < bands_; ++b) {
    starts[b] = at;
    at += in_band[b];
    in_band[b] = starts[b];
  }
  starts[bands_] = at;
  PixelHit* part = slot.hits.data() + static_cast<std::size_t>(s) * slice_points;
  for (int i = 0; i < kept; ++i) part[in_band[band_of_row_[hy[i]]]++] = {hx[i], hy[i], hc[i]};
}

bool Pipeline::shape_of(const Vec3& v, double wx, double wy, Rgb c, Shape& shape) {
  if (method_ == Circles) {
    Outline o;
    if (!circle_of(ctx_, v, wx, wy, Colour{}, o)) return false;
    shape = {o.cx, o.cy, o.r, c, o.r <= max_tabled_radius ? tables_.get(o.r) : nullptr};
    return true;
  }
  const auto size = outline_size(ctx_, v.z);
  if (!size || *size < 1 || *size > max_outline || std::fabs(wx) > max_outline || std::fabs(wy) > max_outline)
    return false;
  const int r = static_cast<int>(*size);
  const double h = r / 2.0;
  const int cx = static_cast<int>(wx), cy = static_cast<int>(wy);
  const int x0 = static_cast<int>(cx - h), x1 = static_cast<int>(cx + h);
  const int y0 = static_cast<int>(cy - h), y1 = static_cast<int>(cy + h);
  if (x1 < 0 || x0 >= ctx_.width || y1 < 0 || y0 >= ctx_.height) return false;
  if (x0 < 0 && x1 >= ctx_.width && y0 < 0 && y1 >= ctx_.height) return false;
  shape = {cx, cy, r, c, nullptr};
  return true;
}

// Inlined into the band's loop, which GCC otherwise leaves calling it for every hit.
[[gnu::always_inline]] inline std::uint16_t Pipeline::splat_hit(const PixelHit& h, std::uint16_t largest) {
  const std::size_t i =
      static_cast<std::size_t>(h.y) * static_cast<std::size_t>(ctx_.width) + static_cast<std::size_t>(h.x);
  if (counting_) {
    std::uint16_t& n = counts_.data()[i];
    n += n < count_cap_;
    return largest;
  }
  std::uint16_t* p = ctx_.buffer + i * 3;
  if (method_ != Basic) return std::max(largest, blend_pixel(p, increment(h.c)));
  p[0] = overwrites_[h.c & 255];
  p[1] = overwrites_[h.c >> 8 & 255];
  p[2] = overwrites_[h.c >> 16];
  return largest;
}

std::uint16_t Pipeline::splat_band(Slot& slot, int slices, int band, std::uint16_t largest) {
  const int row0 = band * band_rows_, row1 = std::min(ctx_.height, row0 + band_rows_);
  if (outlines_) {
    for (int s = 0; s < slices; ++s)
      for (const Shape& o : slot.shapes[s]) {
        if (o.cy + o.r + 1 < row0 || o.cy - o.r - 1 >= row1) continue;
        largest = draw_shape(o, row0, row1, largest);
      }
    return largest;
  }
  // The band's hits, slice after slice.
  struct Run {
    const PixelHit *from, *to;
  } runs[chunk_slices];
  for (int s = 0; s < slices; ++s) {
    const int* starts = slot.band_starts.data() + static_cast<std::size_t>(s) * (bands_ + 1);
    const PixelHit* part = slot.hits.data() + static_cast<std::size_t>(s) * slice_points;
    runs[s] = {part + starts[band], part + starts[band + 1]};
  }
  // A band's hits of one chunk are far fewer than its lines, which the other bands have evicted
  // since the chunk before: each sample is fetched a few hits before it is blended, not waited for,
  // across the slices' runs as within them.
  int ahead_run = 0;
  const PixelHit* ahead = slices ? runs[0].from : nullptr;
  auto fetch_next = [&] {
    while (ahead_run < slices && ahead == runs[ahead_run].to)
      if (++ahead_run < slices) ahead = runs[ahead_run].from;
    if (ahead_run == slices) return;
    const std::size_t i =
        static_cast<std::size_t>(ahead->y) * static_cast<std::size_t>(ctx_.width) + static_cast<std::size_t>(ahead->x);
    __builtin_prefetch(
        counting_ ? static_cast<const void*>(counts_.data() + i) : static_cast<const void*>(ctx_.buffer + i * 3), 1);
    ++ahead;
  };
  for (int k = 0; k < prefetch_hits; ++k) fetch_next();
  for (int s = 0; s < slices; ++s)
    for (const PixelHit* h = runs[s].from; h != runs[s].to; ++h) {
      fetch_next();
      largest = splat_hit(*h, largest);
    }
  return largest;
}

std::uint16_t Pipeline::draw_shape(const Shape& o, int row0, int row1, std::uint16_t largest) {
  if (method_ == Squares) return square_in_band(o, row0, row1, largest);
  if (o.steps) return ring_in_band(ctx_.buffer, ctx_.width, row0, row1, o.cx, o.cy, *o.steps, increment(o.c), largest);
  return circle_outline(ctx_.buffer, ctx_.width, row0, row1, o.cx, o.cy, o.r, increment(o.c), largest);
}

std::uint16_t Pipeline::square_in_band(const Shape& o, int row0, int row1, std::uint16_t largest) {
  const int r = o.r, cx = o.cx, cy = o.cy;
  const double h = r / 2.0;
  const int x0 = static_cast<int>(cx - h), x1 = static_cast<int>(cx + h);
  const int y0 = static_cast<int>(cy - h), y1 = static_cast<int>(cy + h);
  const Increment inc = increment(o.c);
  auto hit = [&](int x, int y) {
    if (x >= 0 && x < ctx_.width && y >= row0 && y < row1)
      largest = std::max(largest, blend_pixel(ctx_.buffer + index_of(ctx_, x, y), inc));
  };
  for (int i = 0; i < r; ++i) {
    const int across = static_cast<int>(cx - h + i), down = static_cast<int>(cy + h - i);
    hit(across, y0);
    hit(across, y1);
    hit(x0, down);
    hit(x1, down);
  }
  return largest;
}

}  // namespace kivrel::detail
