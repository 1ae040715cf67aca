// Counting renders (Smoke and Basic): each worker counts whole chunks into an array of its own, the
// arrays are added up at the end, and the counts become the final samples through tables.
#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivrel::detail {

namespace {

// The pixel indices y * width + x of the first n / 4 * 4 points whose window position lies in the
// picture, four points at a time in 256-bit lanes; returns how many there are. The positions are the
// projector's to the bit; Basic takes [0, size), the others (-1, size), and both refuse what is no number.
template <bool basic>
[[gnu::target("avx2")]] std::size_t pixels_four_at_a_time(const Projector& projector, const Vec3* pts, int n, int width,
                                                          int height, std::uint32_t* found) {
  using Lanes = double __attribute__((vector_size(32)));
  using Mask = long long __attribute__((vector_size(32)));
  using Ints = std::int32_t __attribute__((vector_size(16)));
  const Lanes low = Lanes{} + (basic ? 0.0 : -1.0), right = Lanes{} + width, top = Lanes{} + height;
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  std::size_t m = 0;
  for (int j = 0; j + 4 <= n; j += 4) {
    const Vec3* q = pts + j;
    const Lanes x = {q[0].x, q[1].x, q[2].x, q[3].x}, y = {q[0].y, q[1].y, q[2].y, q[3].y},
                z = {q[0].z, q[1].z, q[2].z, q[3].z};
    Lanes wx, wy;
    projector.xy_lanes(x, y, z, wx, wy);
    const Mask in = basic ? (wx >= low) & (wx < right) & (wy >= low) & (wy < top)
                          : (wx > low) & (wx < right) & (wy > low) & (wy < top);
    // Lanes outside the picture convert to anything: their index is written over by the next one kept.
    const Ints ix = __builtin_convertvector(wx, Ints), iy = __builtin_convertvector(wy, Ints);
    for (int l = 0; l < 4; ++l) {
      found[m] = static_cast<std::uint32_t>(iy[l]) * w + static_cast<std::uint32_t>(ix[l]);
      m += in[l] != 0;
    }
  }
  return m;
}

}  // namespace

bool Pipeline::make_own_counts(int workers) {
  const std::size_t pixels = counts_.size();
  if (pixels > own_counts_budget / sizeof(std::uint16_t) / static_cast<std::size_t>(workers)) return false;
  for (int t = 0; t < workers; ++t) {
    own_counts_.push_back(KeptCounts::take(pixels));
    if (!own_counts_.back().data()) {
      own_counts_.clear();
      return false;
    }
  }
  // Enough chunks that the stepping goes on while the system holds a worker or two back (a time
  // slice of a busy machine is several chunks' stepping), and a bounded number whatever the length.
  chunks_ = std::vector<CountChunk>(static_cast<std::size_t>(4 * workers + 8));
  together_.emplace(workers + 1);
  most_.assign(static_cast<std::size_t>(workers) + 1, 0);
  return true;
}

void Pipeline::step_for_counting(long long iterations, ProgressCount& count) {
  std::size_t at = 0;
  constexpr int wake_batch = 4;
  int unwoken = 0;
  for (long long left = iterations; left > 0;) {
    const int n = static_cast<int>(std::min<long long>(left, count_chunk_points));
    CountChunk& c = chunks_[take_free_chunk(at)];
    stepper_.fill(c.points, n);
    c.count = n;
    c.state.store(ready_chunk, std::memory_order_release);
    // A sleeping worker costs the stepping a system call to wake: it is woken for a few chunks at
    // once, which the pool has room for.
    if (++unwoken == wake_batch) {
      unwoken = 0;
      wake(false);
    }
    count.advance(n);
    left -= n;
  }
  finished_.store(true, std::memory_order_release);
  wake();
}

std::size_t Pipeline::take_free_chunk(std::size_t& at) {
  const std::size_t pool = chunks_.size();
  for (;;) {
    const unsigned seen = freed_.load(std::memory_order_seq_cst);
    for (std::size_t i = 0; i < pool; ++i) {
      const std::size_t k = (at + i) % pool;
      if (chunks_[k].state.load(std::memory_order_acquire) != free_chunk) continue;
      chunks_[k].state.store(taken_chunk, std::memory_order_relaxed);
      at = k + 1;
      return k;
    }
    stepper_waits_.store(true, std::memory_order_seq_cst);
    if (freed_.load(std::memory_order_seq_cst) == seen) freed_.wait(seen, std::memory_order_seq_cst);
    stepper_waits_.store(false, std::memory_order_relaxed);
  }
}

Pipeline::CountChunk* Pipeline::take_ready_chunk(std::size_t& at) {
  const std::size_t pool = chunks_.size();
  for (std::size_t i = 0; i < pool; ++i) {
    const std::size_t k = (at + i) % pool;
    int ready = ready_chunk;
    if (chunks_[k].state.load(std::memory_order_relaxed) == ready_chunk &&
        chunks_[k].state.compare_exchange_strong(ready, taken_chunk, std::memory_order_acquire)) {
      at = k + 1;
      return &chunks_[k];
    }
  }
  return nullptr;
}

void Pipeline::count_chunks(int t) {
  std::uint16_t* const counts = own_counts_[static_cast<std::size_t>(t)].data();
  std::vector<std::uint32_t> pixels;
  std::size_t at = static_cast<std::size_t>(t) % chunks_.size();
  for (;;) {
    const unsigned seen = epoch_.load(std::memory_order_acquire);
    // Every chunk is ready before the end is told, so none is missed after it.
    const bool finished = finished_.load(std::memory_order_acquire);
    if (CountChunk* c = take_ready_chunk(at)) {
      count_points(*c, counts, pixels);
      own_counts_[static_cast<std::size_t>(t)].used = true;
      c->state.store(free_chunk, std::memory_order_release);
      freed_.fetch_add(1, std::memory_order_seq_cst);
      if (stepper_waits_.load(std::memory_order_seq_cst)) freed_.notify_one();
      continue;
    }
    if (finished) break;
    sleep(seen);
  }
  end_counting(t, 0);
}

void Pipeline::end_counting(int t, long long iterations) {
  const bool stepper = t == static_cast<int>(most_.size()) - 1;
  together_->arrive_and_wait();  // every chunk is counted
  most_[static_cast<std::size_t>(t)] = add_own_counts();
  together_->arrive_and_wait();  // the arrays are added up
  if (!gamma_) return;
  if (stepper) make_final_tables(*std::max_element(most_.begin(), most_.end()), iterations);
  together_->arrive_and_wait();  // the tables are made
  for (std::size_t b; (b = next_block_[1].fetch_add(block_pixels, std::memory_order_relaxed)) < counts_.size();)
    write_final_samples(b, std::min(counts_.size(), b + block_pixels));
}

void Pipeline::count_points(const CountChunk& c, std::uint16_t* counts, std::vector<std::uint32_t>& pixels) const {
  const Vec3* const pts = c.points.data() + 2;
  const std::uint32_t w = static_cast<std::uint32_t>(ctx_.width);
  pixels.resize(static_cast<std::size_t>(c.count));
  std::uint32_t* const found = pixels.data();
  std::size_t m = 0;
  auto keep = [&](Projector::Pair at) {
    found[m++] = static_cast<std::uint32_t>(static_cast<std::int32_t>(at[1])) * w +
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(at[0]));
  };
  // Basic takes [0, size), the others (-1, size); both refuse what is no number.
  const double edge = method_ == Basic ? 0 : -1;
  const Projector::Pair low = {edge, edge}, high = {static_cast<double>(ctx_.width), static_cast<double>(ctx_.height)};
  auto inside = [&](Projector::Pair at) {
    const auto in = (method_ == Basic ? at >= low : at > low) & (at < high);
    return (in[0] & in[1]) != 0;
  };
  if (projector_.affine()) {
    int j = 0;
    // Four points at a time take half the time of one pair at a time.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
      m = method_ == Basic ? pixels_four_at_a_time<true>(projector_, pts, c.count, ctx_.width, ctx_.height, found)
                           : pixels_four_at_a_time<false>(projector_, pts, c.count, ctx_.width, ctx_.height, found);
      j = c.count / 4 * 4;
    }
    for (; j < c.count; ++j) {
      const Projector::Pair at = projector_.xy(pts[j]);
      if (inside(at)) keep(at);
    }
  } else {
    for (int j = 0; j < c.count; ++j) {
      double wx, wy;
      if (projector_(pts[j], wx, wy) && inside(Projector::Pair{wx, wy})) keep(Projector::Pair{wx, wy});
    }
  }
  const std::uint16_t cap = count_cap_;
  constexpr std::size_t ahead = 16;
  for (std::size_t j = 0; j < m; ++j) {
    if (j + ahead < m) __builtin_prefetch(counts + found[j + ahead], 1);
    std::uint16_t& n = counts[found[j]];
    n += n < cap;
  }
}

std::uint16_t Pipeline::add_own_counts() {
  const unsigned cap = count_cap_;
  std::uint16_t* const sums = counts_.data();
  const std::size_t n = counts_.size();
  std::uint16_t most = 0;
  for (std::size_t b; (b = next_block_[0].fetch_add(block_pixels, std::memory_order_relaxed)) < n;) {
    const std::size_t e = std::min(n, b + block_pixels);
    for (const ZeroedArray& own : own_counts_) {
      if (!own.used) continue;
      std::uint16_t* const add = own.data();
      for (std::size_t i = b; i < e; ++i)
        sums[i] = static_cast<std::uint16_t>(std::min<unsigned>(sums[i] + add[i], cap));
      std::fill(add + b, add + e, 0);  // zeroed while in cache, to be kept for the next render
    }
    most = std::max(most, *std::max_element(sums + b, sums + e));
  }
  return most;
}

ZeroedArray Pipeline::hit_counts(const RenderContext& ctx, int method, bool black) {
  if (method != Smoke && method != Basic) return {};
  const std::size_t n = static_cast<std::size_t>(ctx.width) * static_cast<std::size_t>(ctx.height);
  if (!black && !std::all_of(ctx.buffer, ctx.buffer + n * 3, [](std::uint16_t v) { return v == 0; })) return {};
  return ZeroedArray(n);  // without memory the render blends in place instead
}

void Pipeline::make_count_tables() {
  if (method_ == Basic) {
    count_cap_ = 1;
    return;
  }
  const Increment inc = increment(first_);
  const double adds[3] = {inc.r, inc.g, inc.b};
  std::size_t longest = 1;
  for (int c = 0; c < 3; ++c) {
    std::vector<std::uint16_t>& t = count_tables_[c];
    t.assign(1, 0);
    for (std::uint16_t s = 0;;) {
      const std::uint16_t next = blend(s, adds[c]);
      if (next == s) break;
      t.push_back(s = next);
    }
    longest = std::max(longest, t.size());
  }
  for (auto& t : count_tables_) t.resize(longest, t.back());
  count_cap_ = static_cast<std::uint16_t>(longest - 1);
}

void Pipeline::samples_from_counts() {
  std::uint16_t largest = worker_largest_[0];
  const std::uint16_t basic[3] = {overwrites_[first_.r], overwrites_[first_.g], overwrites_[first_.b]};
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    const std::uint16_t hits = counts_.data()[i];
    if (hits == 0) continue;
    std::uint16_t* p = ctx_.buffer + i * 3;
    if (method_ == Basic) {
      std::copy(basic, basic + 3, p);
      continue;
    }
    for (int c = 0; c < 3; ++c) p[c] = count_tables_[c][hits];
    largest = std::max({largest, p[0], p[1], p[2]});
  }
  worker_largest_[0] = largest;
}

void Pipeline::make_final_tables(std::uint16_t most, long long iterations) {
  if (method_ == Basic) {
    const std::uint16_t basic[3] = {overwrites_[first_.r], overwrites_[first_.g], overwrites_[first_.b]};
    for (int c = 0; c < 3; ++c) final_[c] = {0, basic[c]};
    if (iterations > 0) ctx_.largest = 65535;
  } else {
    for (int c = 0; c < 3; ++c) {
      final_[c] = count_tables_[c];
      ctx_.largest = std::max(ctx_.largest, final_[c][most]);
    }
  }
  const double largest = ctx_.largest;
  for (auto& t : final_)
    for (auto& v : t) {
      const double g = std::pow(v / largest, *gamma_) * 65535;
      v = g >= 0 ? static_cast<std::uint16_t>(std::min(g, 65535.0)) : 0;
    }
}

void Pipeline::write_final_samples(std::size_t begin, std::size_t end) {
  const std::uint16_t *r = final_[0].data(), *g = final_[1].data(), *b = final_[2].data();
  std::uint16_t* out = ctx_.buffer + begin * 3;
  for (std::size_t i = begin; i < end; ++i, out += 3) {
    const std::uint16_t n = counts_.data()[i];
    out[0] = r[n];
    out[1] = g[n];
    out[2] = b[n];
  }
}

}  // namespace kivrel::detail
