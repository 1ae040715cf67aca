// Counting renders (Smoke and Basic): each worker counts whole chunks into an array of its own (a lone
// worker into the sums), the arrays are added up at the end, and the counts become the final samples
// through tables.
#include "pipeline.h"

#include <immintrin.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kivrel::detail {

namespace {

// pixels_in_picture() of the first n / 4 * 4 points, four at a time in 256-bit lanes.
template <bool basic>
[[gnu::target("avx2")]] std::size_t pixels_four_at_a_time(const Projector& projector, const double* xs,
                                                          const double* ys, const double* zs, int n, int width,
                                                          int height, std::uint32_t* found) {
  using Lanes = double __attribute__((vector_size(32)));
  using Mask = long long __attribute__((vector_size(32)));
  using Ints = std::int32_t __attribute__((vector_size(16)));
  using Indices = std::uint32_t __attribute__((vector_size(16)));
  const Lanes low = Lanes{} + (basic ? 0.0 : -1.0), right = Lanes{} + width, top = Lanes{} + height;
  const Indices w = Indices{} + static_cast<std::uint32_t>(width);
  std::size_t m = 0;
  for (int j = 0; j + 4 <= n; j += 4) {
    Lanes x, y, z;
    std::memcpy(&x, xs + j, sizeof x);
    std::memcpy(&y, ys + j, sizeof y);
    std::memcpy(&z, zs + j, sizeof z);
    Lanes wx, wy;
    projector.xy_lanes(x, y, z, wx, wy);
    const Mask in = basic ? (wx >= low) & (wx < right) & (wy >= low) & (wy < top)
                          : (wx > low) & (wx < right) & (wy > low) & (wy < top);
    // Lanes outside the picture convert to anything: their index is written over by the next one kept.
    const Indices at = (Indices) __builtin_convertvector(wy, Ints) * w + (Indices) __builtin_convertvector(wx, Ints);
    for (int l = 0; l < 4; ++l) {
      found[m] = at[l];
      m += in[l] != 0;
    }
  }
  return m;
}

// The same eight at a time, the indices of the points kept packed together in one store. Products
// and sums stay apart, as in the scalar projection: fused (which these lanes offer), they would round
// differently.
template <bool basic>
[[gnu::target("avx512f,avx512vl"), gnu::optimize("fp-contract=off")]] std::size_t pixels_eight_at_a_time(
    const Projector& projector, const double* xs, const double* ys, const double* zs, int n, int width, int height,
    std::uint32_t* found) {
  const __m512d low = _mm512_set1_pd(basic ? 0.0 : -1.0), right = _mm512_set1_pd(width), top = _mm512_set1_pd(height);
  const __m256i w = _mm256_set1_epi32(width);
  constexpr int above = basic ? _CMP_GE_OQ : _CMP_GT_OQ;
  std::size_t m = 0;
  for (int j = 0; j + 8 <= n; j += 8) {
    const __m512d x = _mm512_loadu_pd(xs + j), y = _mm512_loadu_pd(ys + j), z = _mm512_loadu_pd(zs + j);
    __m512d wx, wy;
    projector.xy_lanes(x, y, z, wx, wy);
    const __mmask8 in = _mm512_cmp_pd_mask(wx, low, above) & _mm512_cmp_pd_mask(wx, right, _CMP_LT_OQ) &
                        _mm512_cmp_pd_mask(wy, low, above) & _mm512_cmp_pd_mask(wy, top, _CMP_LT_OQ);
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm512_maskz_cvttpd_epi32(0xff, wy), w),
                                        _mm512_maskz_cvttpd_epi32(0xff, wx));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(found + m), _mm256_maskz_compress_epi32(in, at));
    m += static_cast<std::size_t>(__builtin_popcount(in));
  }
  return m;
}

// Whether a window position lies in the picture (see pixels_in_picture), and its pixel's index.
bool in_picture(Projector::Pair at, bool basic, int width, int height, std::uint32_t& index) {
  const double edge = basic ? 0 : -1;
  const Projector::Pair low = {edge, edge}, high = {static_cast<double>(width), static_cast<double>(height)};
  const auto in = (basic ? at >= low : at > low) & (at < high);
  if ((in[0] & in[1]) == 0) return false;
  index = static_cast<std::uint32_t>(static_cast<std::int32_t>(at[1])) * static_cast<std::uint32_t>(width) +
          static_cast<std::uint32_t>(static_cast<std::int32_t>(at[0]));
  return true;
}

}  // namespace

std::size_t pixels_in_picture(int lanes, const Projector& projector, const double* xs, const double* ys,
                              const double* zs, int n, int width, int height, bool basic, std::uint32_t* found) {
  std::size_t m = 0;
  int j = 0;  // the first point left to one at a time
  if (lanes == 8) {
    m = basic ? pixels_eight_at_a_time<true>(projector, xs, ys, zs, n, width, height, found)
              : pixels_eight_at_a_time<false>(projector, xs, ys, zs, n, width, height, found);
    j = n / 8 * 8;
  } else if (lanes == 4) {
    m = basic ? pixels_four_at_a_time<true>(projector, xs, ys, zs, n, width, height, found)
              : pixels_four_at_a_time<false>(projector, xs, ys, zs, n, width, height, found);
    j = n / 4 * 4;
  }
  for (; j < n; ++j) m += in_picture(projector.xy(Vec3{xs[j], ys[j], zs[j]}), basic, width, height, found[m]);
  return m;
}

// Eight points at a time take less than half the time of four, and four half that of one pair.
int projection_lanes() {
  static const int lanes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 8
                           : __builtin_cpu_supports("avx2")                                        ? 4
                                                                                                   : 1;
  return lanes;
}

bool Pipeline::make_own_counts(int workers) {
  const std::size_t pixels = counts_.size();
  if (pixels > own_counts_budget / sizeof(std::uint16_t) / static_cast<std::size_t>(workers)) return false;
  // Enough chunks that the stepping goes on while the system holds a worker or two back (a time
  // slice of a busy machine is several chunks' stepping), and a bounded number whatever the length.
  chunks_ = std::vector<CountChunk>(static_cast<std::size_t>(4 * workers + 8));
  constexpr std::size_t coordinate = count_chunk_points * sizeof(double) / sizeof(std::uint16_t);
  chunk_points_ = ZeroedArray(chunks_.size() * 3 * coordinate, true);
  if (!chunk_points_.data()) return false;
  std::uint16_t* at = chunk_points_.data();
  for (CountChunk& c : chunks_)
    for (double** v : {&c.x, &c.y, &c.z}) *v = reinterpret_cast<double*>(std::exchange(at, at + coordinate));
  // A lone worker counts into the sums.
  for (int t = 0; workers > 1 && t < workers; ++t) {
    own_counts_.push_back(KeptCounts::take(pixels));
    if (!own_counts_.back().data()) {
      own_counts_.clear();
      return false;
    }
  }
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
    stepper_.fill_streamed(c.x, c.y, c.z, n);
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

bool Pipeline::chunk_comes(std::size_t at) const {
  const CountChunk& next = chunks_[at % chunks_.size()];
  return comes_soon([&] {
    return next.state.load(std::memory_order_relaxed) == ready_chunk || finished_.load(std::memory_order_relaxed);
  });
}

void Pipeline::count_chunks(int t) {
  std::uint16_t* const counts = own_counts_.empty() ? counts_.data() : own_counts_[static_cast<std::size_t>(t)].data();
  std::vector<std::uint32_t> pixels;
  std::size_t at = static_cast<std::size_t>(t) % chunks_.size();
  for (;;) {
    const unsigned seen = epoch_.load(std::memory_order_acquire);
    // Every chunk is ready before the end is told, so none is missed after it.
    const bool finished = finished_.load(std::memory_order_acquire);
    if (CountChunk* c = take_ready_chunk(at)) {
      count_points(*c, counts, pixels);
      if (!own_counts_.empty()) own_counts_[static_cast<std::size_t>(t)].used = true;
      c->state.store(free_chunk, std::memory_order_release);
      freed_.fetch_add(1, std::memory_order_seq_cst);
      if (stepper_waits_.load(std::memory_order_seq_cst)) freed_.notify_one();
      continue;
    }
    if (finished) break;
    // A lone worker counts faster than the stepping steps, so it waits for every chunk, about 70 us:
    // looking again a while first spares the stepping, most times, a system call to wake it.
    if (own_counts_.empty() && chunk_comes(at)) continue;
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
  if (rows_) return;
  for (std::size_t b; (b = next_block_[1].fetch_add(block_pixels, std::memory_order_relaxed)) < counts_.size();)
    write_final_samples(b, std::min(counts_.size(), b + block_pixels));
}

void Pipeline::count_points(const CountChunk& c, std::uint16_t* counts, std::vector<std::uint32_t>& pixels) const {
  pixels.resize(static_cast<std::size_t>(c.count) + 8);
  std::uint32_t* const found = pixels.data();
  std::size_t m = 0;
  if (projector_.affine()) {
    m = pixels_in_picture(projection_lanes(), projector_, c.x, c.y, c.z, c.count, ctx_.width, ctx_.height,
                          method_ == Basic, found);
  } else {
    for (int j = 0; j < c.count; ++j) {
      Projector::Pair at;
      if (projector_(Vec3{c.x[j], c.y[j], c.z[j]}, at[0], at[1]))
        m += in_picture(at, method_ == Basic, ctx_.width, ctx_.height, found[m]);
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
  if (!counts_hits(method)) return {};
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

void Pipeline::final_row(int y, std::uint16_t* samples) const {
  const std::size_t w = static_cast<std::size_t>(ctx_.width), row = static_cast<std::size_t>(y) * w;
  write_samples(counts_.data() + row, counts_.data() + row + w, samples);
}

void Pipeline::write_final_samples(std::size_t begin, std::size_t end) {
  write_samples(counts_.data() + begin, counts_.data() + end, ctx_.buffer + begin * 3);
}

void Pipeline::write_samples(const std::uint16_t* counts, const std::uint16_t* end, std::uint16_t* out) const {
  const std::uint16_t *r = final_[0].data(), *g = final_[1].data(), *b = final_[2].data();
  for (; counts != end; ++counts, out += 3) {
    const std::uint16_t n = *counts;
    out[0] = r[n];
    out[1] = g[n];
    out[2] = b[n];
  }
}

}  // namespace kivrel::detail
