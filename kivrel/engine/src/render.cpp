#include "kivrel/render.h"
#include "imageio/png.h"

#include <fcntl.h>
#include <locale.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace kivrel {

std::optional<std::string> check_render_request(double width, double height, double iterations, RenderRequest& out) {
  auto side_ok = [](double v) { return std::isfinite(v) && v >= 1 && v < max_picture_side + 1.0; };
  if (!side_ok(width) || !side_ok(height)) return "Width and Height must be numbers from 1 to 1000000.";
  if (!(std::isfinite(iterations) && iterations > -1 && iterations < 2147483648.0))
    return "Iterations must be a number from 0 to 2147483647.";
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.iterations = static_cast<long long>(iterations);
  return std::nullopt;
}

bool parse_decimal(const std::string& text, double& out) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  const bool plus = b < e && text[b] == '+';
  if (plus) ++b;
  // Only digits and a point may start the number ("inf", "nan" and hexadecimal are no typed values),
  // after one sign at most.
  const std::size_t first = !plus && b < e && text[b] == '-' ? b + 1 : b;
  if (first >= e || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '.')) return false;
  double v = 0;
  const auto r = std::from_chars(text.data() + b, text.data() + e, v, std::chars_format::general);
  if (r.ptr != text.data() + e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is infinite, which no range check passes; too small is zero (or a denormal), which
    // Iterations takes. from_chars gives no value for either, the C library does.
    static const locale_t c_numbers = newlocale(LC_ALL_MASK, "C", nullptr);
    v = strtod_l(std::string(text, b, e - b).c_str(), nullptr, c_numbers);
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = v;
  return true;
}

std::optional<std::string> read_render_fields(const std::string& width, const std::string& height,
                                              const std::string& iterations, double& w, double& h, double& it) {
  const struct {
    const char* label;
    const std::string& text;
    double& value;
  } fields[] = {{"Width:", width, w}, {"Height:", height, h}, {"Iterations:", iterations, it}};
  for (const auto& f : fields) {
    if (f.text.find_first_not_of(" \t") == std::string::npos)
      return std::string("The \"") + f.label + "\" field is empty: type a number.";
    if (!parse_decimal(f.text, f.value))
      return std::string("The \"") + f.label + "\" field holds \"" + f.text + "\", which is not a number.";
  }
  return std::nullopt;
}

bool allocate_samples(std::vector<std::uint16_t>& buffer, int width, int height) {
  if (width < 1 || height < 1) return false;
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  if (h > buffer.max_size() / 3 / w) return false;
  try {
    // Large pictures are backed by huge pages where the system offers them: zeroing 50 MB of small
    // pages costs more page faults than the whole splatting.
    buffer.clear();
    buffer.reserve(w * h * 3);
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t page = 4096, first = (begin + page - 1) & ~(page - 1),
                         end = (begin + buffer.capacity() * sizeof(std::uint16_t)) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    buffer.assign(w * h * 3, 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void setup_render(RenderContext& ctx, std::vector<std::uint16_t>& buffer, int width, int height, const Camera& camera,
                  const Attractor& a, const RenderSettings& settings) {
  ctx.buffer = buffer.data();
  ctx.width = width;
  ctx.height = height;
  ctx.largest = 1;
  ctx.method = settings.method;
  ctx.radius1 = settings.radius1;
  ctx.radius2 = settings.radius2;
  ctx.current_radius = 0;
  ctx.progress = settings.progress;
  ctx.threads = settings.threads;
  ctx.scale = std::min(static_cast<float>(width) / static_cast<float>(camera.view_width),
                       static_cast<float>(height) / static_cast<float>(camera.view_height));
  ctx.depth_min = a.min_corner[2];
  ctx.depth_max = a.max_corner[2];
  ctx.radius_slope = static_cast<double>(ctx.radius2 - ctx.radius1) / (ctx.depth_max - ctx.depth_min);
  // A flat set has no depth range: every outline then gets the first size.
  if (!std::isfinite(ctx.radius_slope)) ctx.radius_slope = 0;
  // The view's own camera is left untouched: the render works on a copy with the scaled fit.
  Camera scaled = camera;
  scaled.fit_scale *= ctx.scale;
  ctx.modelview = modelview_matrix(scaled);
  ctx.projection = projection_matrix(scaled, width, height);
  ctx.viewport = {0, 0, width, height};
}

namespace {

struct Increment {
  double r, g, b;
};

inline Increment increment_of(const Colour& c) {
  return {c.r * 0.001f * 65535, c.g * 0.001f * 65535, c.b * 0.001f * 65535};
}

inline std::uint16_t blend(std::uint16_t s, double add) {
  const double v = s * 0.999f + add;
  return static_cast<std::uint16_t>(std::min(v, 65535.0));
}

inline void accumulate_at(RenderContext& ctx, std::size_t index, const Increment& inc) {
  std::uint16_t* s = ctx.buffer + index;
  const std::uint16_t r = blend(s[0], inc.r), g = blend(s[1], inc.g), b = blend(s[2], inc.b);
  s[0] = r;
  s[1] = g;
  s[2] = b;
  ctx.largest = std::max({ctx.largest, r, g, b});
}

inline std::size_t index_of(const RenderContext& ctx, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(ctx.width) + static_cast<std::size_t>(x)) * 3;
}

inline void accumulate_checked(RenderContext& ctx, int x, int y, const Increment& inc) {
  if (x < 0 || x >= ctx.width || y < 0 || y >= ctx.height) return;
  accumulate_at(ctx, index_of(ctx, x, y), inc);
}

// Outlines further out than this are not walked: their integer arithmetic would overflow.
constexpr double max_outline = 1 << 29;

// Blends one pixel and returns the largest of its three new samples. Works on plain pointers and
// locals: the samples and the context's largest are both 16-bit, so going through the context would
// force a reload of largest after every store.
inline std::uint16_t blend_pixel(std::uint16_t* s, const Increment& inc) {
  const std::uint16_t r = blend(s[0], inc.r), g = blend(s[1], inc.g), b = blend(s[2], inc.b);
  s[0] = r;
  s[1] = g;
  s[2] = b;
  return std::max({r, g, b});
}

// The midpoint walk of a circle outline, clipped to columns [0, width) and rows [row0, row1); bounds
// are checked only when the outline crosses them. Returns the largest sample written (or `largest`).
std::uint16_t circle_outline(std::uint16_t* buffer, int width, int row0, int row1, int cx, int cy, int r,
                             const Increment& inc, std::uint16_t largest) {
  int x = r, y = 0, e = -r;
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 3;
  if (cx - r >= 0 && cx + r < width && cy - r >= row0 && cy + r < row1) {
    std::uint16_t* const c = buffer + cy * row + static_cast<std::ptrdiff_t>(cx) * 3;
    do {
      const std::ptrdiff_t ox = x * 3, oy = y * 3, rx = x * row, ry = y * row;
      std::uint16_t m = blend_pixel(c + oy + rx, inc);
      m = std::max(m, blend_pixel(c - oy + rx, inc));
      m = std::max(m, blend_pixel(c - oy - rx, inc));
      m = std::max(m, blend_pixel(c + oy - rx, inc));
      m = std::max(m, blend_pixel(c + ox + ry, inc));
      m = std::max(m, blend_pixel(c - ox + ry, inc));
      m = std::max(m, blend_pixel(c - ox - ry, inc));
      m = std::max(m, blend_pixel(c + ox - ry, inc));
      largest = std::max(largest, m);
      e += 2 * y;
      ++y;
      if (e >= 0) {
        --x;
        e -= 2 * x;
      }
    } while (y <= x);
    return largest;
  }
  auto hit = [&](int px, int py) {
    if (px >= 0 && px < width && py >= row0 && py < row1)
      largest = std::max(largest, blend_pixel(buffer + py * row + static_cast<std::ptrdiff_t>(px) * 3, inc));
  };
  do {
    hit(cx + y, cy + x);
    hit(cx - y, cy + x);
    hit(cx - y, cy - x);
    hit(cx + y, cy - x);
    hit(cx + x, cy + y);
    hit(cx - x, cy + y);
    hit(cx - x, cy - y);
    hit(cx + x, cy - y);
    e += 2 * y;
    ++y;
    if (e >= 0) {
      --x;
      e -= 2 * x;
    }
  } while (y <= x);
  return largest;
}

void circle_outline(RenderContext& ctx, int cx, int cy, int r, const Increment& inc) {
  ctx.largest = circle_outline(ctx.buffer, ctx.width, 0, ctx.height, cx, cy, r, inc, ctx.largest);
}

// Size of the outline for a point at depth z; nothing when it is no finite size.
std::optional<double> outline_size(const RenderContext& ctx, double z) {
  const double size = (z - ctx.depth_min) * ctx.radius_slope + ctx.radius1;
  if (!std::isfinite(size)) return std::nullopt;
  return size;
}

// True when a ring of radius r around (wx, wy) cannot touch a pixel of the picture: it lies wholly
// outside, or the picture lies wholly inside it. The midpoint ring keeps within one pixel of r.
bool ring_misses(const RenderContext& ctx, double wx, double wy, double r) {
  const double right = ctx.width - 1, top = ctx.height - 1;
  const double nx = std::clamp(wx, 0.0, right), ny = std::clamp(wy, 0.0, top);
  const double nearest = std::hypot(wx - nx, wy - ny);
  const double fx = std::max(std::fabs(wx), std::fabs(wx - right)), fy = std::max(std::fabs(wy), std::fabs(wy - top));
  const double farthest = std::hypot(fx, fy);
  return r + 2 < nearest || r - 2 > farthest;
}

struct Outline {
  int cx, cy, r;
  Increment inc;
};

// The circle a projected point draws, or false when it draws nothing in the picture.
bool circle_of(const RenderContext& ctx, const Vec3& p, double wx, double wy, const Colour& colour, Outline& o) {
  const auto size = outline_size(ctx, p.z);
  if (!size || *size <= -1 || *size > max_outline) return false;
  if (std::fabs(wx) > max_outline || std::fabs(wy) > max_outline || ring_misses(ctx, wx, wy, *size)) return false;
  o = {static_cast<int>(wx), static_cast<int>(wy), static_cast<int>(*size), increment_of(colour)};
  return true;
}

// The midpoint walk of one radius as a table: x at each step y = 0, 1, ... (x never grows).
std::vector<int> ring_steps(int r) {
  std::vector<int> xs;
  int x = r, y = 0, e = -r;
  do {
    xs.push_back(x);
    e += 2 * y;
    ++y;
    if (e >= 0) {
      --x;
      e -= 2 * x;
    }
  } while (y <= x);
  return xs;
}

// Radii up to this size are walked from tables; larger ones walk the whole ring in every band.
constexpr int max_tabled_radius = 4096;

// The part of a ring that falls in rows [row0, row1), from its step table. Every step's eight pixels
// lie on four rows, cy + y, cy - y, cy + x and cy - x; y grows and x shrinks along the walk, so the
// steps of each row family inside the band form one run, and only those are visited. Within a ring
// every pixel gets the same colour, so the order of its own hits does not matter.
std::uint16_t ring_in_band(std::uint16_t* buffer, int width, int row0, int row1, int cx, int cy,
                           const std::vector<int>& xs, const Increment& inc, std::uint16_t largest) {
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 3;
  auto hit = [&](int px, int py) {
    if (px >= 0 && px < width)
      largest = std::max(largest, blend_pixel(buffer + py * row + static_cast<std::ptrdiff_t>(px) * 3, inc));
  };
  const int steps = static_cast<int>(xs.size());
  for (int k = std::max(0, row0 - cy), end = std::min(steps, row1 - cy); k < end; ++k) {
    hit(cx + xs[k], cy + k);
    hit(cx - xs[k], cy + k);
  }
  for (int k = std::max(0, cy - row1 + 1), end = std::min(steps, cy - row0 + 1); k < end; ++k) {
    hit(cx - xs[k], cy - k);
    hit(cx + xs[k], cy - k);
  }
  // Steps whose x lies in [lo, hi].
  auto run = [&](int lo, int hi, auto&& draw) {
    const auto first = std::partition_point(xs.begin(), xs.end(), [hi](int v) { return v > hi; });
    const auto last = std::partition_point(first, xs.end(), [lo](int v) { return v >= lo; });
    for (auto it = first; it != last; ++it) draw(static_cast<int>(it - xs.begin()), *it);
  };
  run(row0 - cy, row1 - cy - 1, [&](int k, int x) {
    hit(cx + k, cy + x);
    hit(cx - k, cy + x);
  });
  run(cy - row1 + 1, cy - row0, [&](int k, int x) {
    hit(cx - k, cy - x);
    hit(cx + k, cy - x);
  });
  return largest;
}

}  // namespace

void accumulate_pixel(RenderContext& ctx, int x, int y, const Colour& colour) {
  accumulate_checked(ctx, x, y, increment_of(colour));
}

void splat_point(const Vec3& p, const Colour& colour, RenderContext& ctx) {
  if (ctx.method == Basic) ctx.largest = 65535;
  double wx, wy, wz;
  // Points without a finite projection (an empty view volume, a degenerate camera) are dropped
  // before any conversion to pixels.
  if (!project(p, ctx.modelview, ctx.projection, ctx.viewport, wx, wy, wz)) return;

  switch (ctx.method) {
    case Basic: {
      if (wx < 0 || wx >= ctx.width || wy < 0 || wy >= ctx.height) return;
      std::uint16_t* s = ctx.buffer + index_of(ctx, static_cast<int>(wx), static_cast<int>(wy));
      s[0] = static_cast<std::uint16_t>(colour.r * 65535);
      s[1] = static_cast<std::uint16_t>(colour.g * 65535);
      s[2] = static_cast<std::uint16_t>(colour.b * 65535);
      return;
    }
    case Circles: {
      Outline o;
      if (circle_of(ctx, p, wx, wy, colour, o)) {
        ctx.current_radius = o.r;
        circle_outline(ctx, o.cx, o.cy, o.r, o.inc);
      }
      return;
    }
    case Squares: {
      const auto size = outline_size(ctx, p.z);
      if (!size || *size < 1 || *size > max_outline || std::fabs(wx) > max_outline || std::fabs(wy) > max_outline)
        return;
      const int r = static_cast<int>(*size);
      ctx.current_radius = r;
      const double h = r / 2.0;
      const int cx = static_cast<int>(wx), cy = static_cast<int>(wy);
      const int x0 = static_cast<int>(cx - h), x1 = static_cast<int>(cx + h);
      const int y0 = static_cast<int>(cy - h), y1 = static_cast<int>(cy + h);
      // Skip squares whose outline misses the picture: box outside, or picture inside the box.
      if (x1 < 0 || x0 >= ctx.width || y1 < 0 || y0 >= ctx.height) return;
      if (x0 < 0 && x1 >= ctx.width && y0 < 0 && y1 >= ctx.height) return;
      const Increment inc = increment_of(colour);
      for (int i = 0; i < r; ++i) {
        const int across = static_cast<int>(cx - h + i), down = static_cast<int>(cy + h - i);
        accumulate_checked(ctx, across, y0, inc);
        accumulate_checked(ctx, across, y1, inc);
        accumulate_checked(ctx, x0, down, inc);
        accumulate_checked(ctx, x1, down, inc);
      }
      return;
    }
    default:
      if (!(wx > -1 && wx < ctx.width && wy > -1 && wy < ctx.height)) return;
      accumulate_checked(ctx, static_cast<int>(wx), static_cast<int>(wy), increment_of(colour));
      return;
  }
}

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

namespace {

// Tells the context's listener how far the trajectory has come, every 2^16 points.
struct ProgressCount {
  const std::function<void(double)>* listener;
  double total;
  long long done = 0;
  // n more points: the listener hears of each multiple of 2^16 passed.
  void advance(long long n) {
    const long long end = done + n;
    if (*listener)
      for (long long at = (done | 0xffff) + 1; at <= end; at += 0x10000) (*listener)(static_cast<double>(at) / total);
    done = end;
  }
};

// The trajectory as walk_trajectory steps it, handed out in chunks. A chunk starts with the two
// points before its first kept one, which the angle colouring reads.
class Stepper {
 public:
  explicit Stepper(const Attractor& a) : type_(a.type), params_(step_params(a.params)) {
    for (int i = 0; i < transient_steps; ++i) {
      const Vec3 next = attractor_step(type_, params_, current_);
      previous_ = current_;
      current_ = next;
    }
  }
  void fill(std::vector<Vec3>& points, int n) {
    points.resize(static_cast<std::size_t>(n) + 2);
    points[0] = previous_;
    points[1] = current_;
    // One loop per system, so the step is not chosen again at every point.
    switch (type_) {
      case 0: steps<0>(points.data() + 2, n); break;
      case 1: steps<1>(points.data() + 2, n); break;
      case 2: steps<2>(points.data() + 2, n); break;
      case 3: steps<3>(points.data() + 2, n); break;
      case 4: steps<4>(points.data() + 2, n); break;
      case 5: steps<5>(points.data() + 2, n); break;
      default: steps<-1>(points.data() + 2, n); break;
    }
    previous_ = points[n];
    current_ = points[n + 1];
  }

 private:
  // The point is carried in registers from step to step, not read back from the chunk. The step is
  // one chain of dependent operations: packed two to a register (which the vectoriser does for x and
  // y of a Lorenz step) it would wait for the shuffles between, and take a quarter longer for the
  // same operations and the same bits.
  template <int type>
  [[gnu::optimize("no-tree-slp-vectorize")]] void steps(Vec3* out, int n) const {
    const Params p = params_;
    Vec3 v = current_;
    for (int i = 0; i < n; ++i) out[i] = v = attractor_step(type, p, v);
  }

  int type_;
  Params params_;
  Vec3 current_ = start_point;
  Vec3 previous_{0, 0, 0};
};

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
  Rgb c;
};
struct Shape {
  std::int32_t cx, cy, r;
  Rgb c;
  const std::vector<int>* steps;  // the ring's table, or nullptr
};

constexpr int chunk_points = 1 << 16;
// Bands of rows small enough to stay in a core's cache (1440 x 88 rows of samples is about 760 kB), and
// at most 1024 of them.
int rows_per_band(int width, int height, int pixel_bytes) {
  const int cached = std::max(1, (768 << 10) / (std::max(width, 1) * pixel_bytes));
  return std::clamp(std::max(cached, (height + 1023) / 1024), 1, std::max(height, 1));
}
constexpr int slice_points = 1 << 12;
constexpr int chunk_slices = chunk_points / slice_points;

constexpr int slots = 4;

constexpr int count_chunk_points = 1 << 14;
constexpr int max_counting_workers = 4;
// Address space for the counting workers' own arrays; a larger picture is counted in shared bands.
// Only the pages that hits land in are ever backed.
constexpr std::size_t own_counts_budget = std::size_t{1} << 30;

// A zeroed array of 16-bit counts straight from the system, backed only where it is written.
class OwnCounts {
 public:
  OwnCounts() : pixels_(0), bytes_(0) {}
  explicit OwnCounts(std::size_t n) : pixels_(n), bytes_(std::max<std::size_t>(n, 1) * sizeof(std::uint16_t)) {
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    madvise(p, bytes_, MADV_HUGEPAGE);
    data_ = static_cast<std::uint16_t*>(p);
  }
  OwnCounts(OwnCounts&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), pixels_(o.pixels_), bytes_(o.bytes_), used(o.used) {}
  OwnCounts& operator=(OwnCounts&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(pixels_, o.pixels_);
    std::swap(bytes_, o.bytes_);
    used = o.used;
    return *this;
  }
  ~OwnCounts() {
    if (data_) munmap(data_, bytes_);
  }
  std::uint16_t* data() const { return data_; }
  std::size_t pixels() const { return pixels_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::uint16_t* data_ = nullptr;
  std::size_t pixels_, bytes_;

 public:
  bool used = false;  // read only after the workers are joined
};

// Count arrays handed back zeroed by one counting render and kept, up to a bound, for the next one of
// the same size: the system's zeroing of fresh pages costs more than the counting into them.
class KeptCounts {
 public:
  static OwnCounts take(std::size_t pixels) {
    KeptCounts& k = instance();
    std::lock_guard lock(k.mutex_);
    while (!k.kept_.empty()) {
      OwnCounts a = std::move(k.kept_.back());
      k.kept_.pop_back();
      k.bytes_ -= a.bytes();
      if (a.pixels() == pixels) return a;
    }
    return OwnCounts(pixels);
  }
  // `a` must be all zeros.
  static void give(OwnCounts&& a) {
    KeptCounts& k = instance();
    std::lock_guard lock(k.mutex_);
    if (!a.data() || k.bytes_ + a.bytes() > kept_budget) return;
    a.used = false;
    k.bytes_ += a.bytes();
    k.kept_.push_back(std::move(a));
  }

 private:
  static constexpr std::size_t kept_budget = std::size_t{64} << 20;
  static KeptCounts& instance() {
    static KeptCounts k;
    return k;
  }
  std::mutex mutex_;
  std::vector<OwnCounts> kept_;
  std::size_t bytes_ = 0;
};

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
  Pipeline(RenderContext& ctx, const Attractor& a, int method, const double* gamma = nullptr, bool black = false)
      : ctx_(ctx),
        method_(method),
        gradient_(make_gradient(a, method)),
        first_(stops.front()),
        outlines_(method == Circles || method == Squares),
        counts_(hit_counts(ctx, method, black)),
        counting_(counts_.data() != nullptr),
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
    if (black && !counting_) {
      const std::size_t n = static_cast<std::size_t>(ctx.width) * static_cast<std::size_t>(ctx.height) * 3;
      std::fill(ctx.buffer, ctx.buffer + n, 0);
    }
    band_of_row_.resize(static_cast<std::size_t>(std::max(ctx.height, 0)));
    for (int y = 0; y < ctx.height; ++y)
      band_of_row_[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(y / band_rows_);
  }

  // True when the samples are final.
  bool finished() const { return gamma_ != nullptr; }

  // With no worker (or none that could be started) the calling thread does every task itself, chunk
  // after chunk: splatting band after band keeps it in cache, which a point-by-point pass does not.
  void run(long long iterations, ProgressCount& count, int workers) {
    std::vector<std::thread> pool;
    worker_largest_.assign(static_cast<std::size_t>(std::max(workers, 1)), ctx_.largest);
    last_shape_.assign(worker_largest_.size(), {-1, 0});
    // A counting worker takes about two steps' time for a point, so four keep up with the stepping;
    // more would only spread the hits over more arrays of their own, none of them in cache, fault in
    // more fresh pages, and leave more arrays to add up at the end.
    const int counting_workers = std::min(workers, max_counting_workers);
    const bool own_counts = counting_ && workers > 0 && make_own_counts(counting_workers);
    if (own_counts) workers = counting_workers;
    if (!own_counts) make_band_buffers();
    for (int t = 0; t < workers; ++t) {
      try {
        if (own_counts) pool.emplace_back([this, t] { count_chunks(t); });
        else pool.emplace_back([this, t, workers] { work(t, workers); });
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
      for (OwnCounts& own : own_counts_) KeptCounts::give(std::move(own));
      own_counts_.clear();
      if (!gamma_) finish(iterations);
      return;
    }

    long long chunk = 0;
    for (long long left = iterations; left > 0; ++chunk) {
      const int n = static_cast<int>(std::min<long long>(left, chunk_points));
      Slot& slot = slots_[chunk % slots];
      wait_for(slot.bands_done, bands_);  // the chunk that had the slot is splatted everywhere
      stepper_.fill(slot.points, n);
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
    for (auto& t : pool) t.join();
    finish(iterations);
  }

 private:
  // When each worker counts into its own array: a pool of chunks, each free (the stepping may fill
  // it), ready (filled, for any worker to count) or taken (being filled or counted).
  enum ChunkState : int { free_chunk, ready_chunk, taken_chunk };
  struct CountChunk {
    std::vector<Vec3> points;
    int count = 0;
    std::atomic<int> state{free_chunk};
  };

  void make_band_buffers() {
    unsorted_.assign(worker_largest_.size(), {});
    for (auto& u : unsorted_) u.reserve(slice_points);
    band_counts_.assign(worker_largest_.size(), std::vector<int>(static_cast<std::size_t>(bands_)));
    for (Slot& slot : slots_) {
      slot.hits.resize(outlines_ ? 0 : static_cast<std::size_t>(chunk_points));
      slot.band_starts.resize(outlines_ ? 0 : static_cast<std::size_t>(chunk_slices) * (bands_ + 1));
      slot.shapes.resize(outlines_ ? chunk_slices : 0);
      slot.bands_done.store(bands_, std::memory_order_relaxed);
    }
  }

  // Counts ignore the order of the hits, so counting workers need not share bands of rows: each takes
  // whole chunks as they come and counts them into an array of its own, and the arrays are added up at
  // the end. No worker then waits for another, so one the system holds back (on a busy machine)
  // delays only the chunk it holds, not the stepping nor the other workers.
  bool make_own_counts(int workers) {
    const std::size_t pixels = counts_.pixels();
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

  // The stepping thread only steps into free chunks and hands them on: the counts ignore the order of
  // the hits, so any worker may count any ready chunk.
  void step_for_counting(long long iterations, ProgressCount& count) {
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

  // Any free chunk, looked for from the one after the last filled: a worker the system holds back
  // keeps only the chunk it counts, not the stepping. Waits while none is free; a worker that frees
  // one reads stepper_waits_ after it counts the chunk freed, and the stepping sets it before it
  // reads that count a last time, so one of them sees the other.
  std::size_t take_free_chunk(std::size_t& at) {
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

  CountChunk* take_ready_chunk(std::size_t& at) {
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

  void count_chunks(int t) {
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

  // Every thread of a counting render, the stepping one (t = workers) included, adds up the workers'
  // arrays a block at a time, and then, when final samples are wanted, writes them.
  void end_counting(int t, long long iterations) {
    const bool stepper = t == static_cast<int>(most_.size()) - 1;
    together_->arrive_and_wait();  // every chunk is counted
    most_[static_cast<std::size_t>(t)] = add_own_counts();
    together_->arrive_and_wait();  // the arrays are added up
    if (!gamma_) return;
    if (stepper) make_final_tables(*std::max_element(most_.begin(), most_.end()), iterations);
    together_->arrive_and_wait();  // the tables are made
    for (std::size_t b; (b = next_block_[1].fetch_add(block_pixels, std::memory_order_relaxed)) < counts_.pixels();)
      write_final_samples(b, std::min(counts_.pixels(), b + block_pixels));
  }

  // The pixels of the chunk's points, counted as splat_hit counts them. The pixels are found first and
  // counted after, so each count can be fetched well before it is needed: the counts are spread over
  // far more memory than a core's cache, and fetching them one after another would leave the core
  // waiting for every one.
  void count_points(const CountChunk& c, std::uint16_t* counts, std::vector<std::uint32_t>& pixels) const {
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
    const Projector::Pair low = {edge, edge},
                          high = {static_cast<double>(ctx_.width), static_cast<double>(ctx_.height)};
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

  // Adds the blocks this thread claims, each from every worker's array in turn so the sums stay in
  // cache; returns the largest sum.
  std::uint16_t add_own_counts() {
    const unsigned cap = count_cap_;
    std::uint16_t* const sums = counts_.data();
    const std::size_t n = counts_.pixels();
    std::uint16_t most = 0;
    for (std::size_t b; (b = next_block_[0].fetch_add(block_pixels, std::memory_order_relaxed)) < n;) {
      const std::size_t e = std::min(n, b + block_pixels);
      for (const OwnCounts& own : own_counts_) {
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

  void run_alone(long long iterations, ProgressCount& count) {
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

  void finish(long long iterations) {
    if (gamma_) {
      const std::uint16_t* const c = counts_.data();
      make_final_tables(c ? *std::max_element(c, c + counts_.pixels()) : 0, iterations);
      write_final_samples(0, counts_.pixels());
      return;
    }
    if (counting_) samples_from_counts();
    for (auto l : worker_largest_) ctx_.largest = std::max(ctx_.largest, l);
    if (method_ == Basic && iterations > 0) ctx_.largest = 65535;
    const auto last = std::max_element(last_shape_.begin(), last_shape_.end());
    if (last != last_shape_.end() && last->first >= 0) ctx_.current_radius = last->second;
  }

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

  // Splats band b of its next chunk if that chunk is projected and no one else has taken it.
  bool try_band(int b, long long produced, std::uint16_t& largest) {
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

  bool try_slice(long long produced, int t) {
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

  void work(int t, int workers) {
    std::uint16_t largest = worker_largest_[t];
    int next = static_cast<int>(static_cast<long long>(bands_) * t / workers);
    for (;;) {
      const unsigned seen = epoch_.load(std::memory_order_acquire);
      const bool finished = finished_.load(std::memory_order_acquire);
      const long long produced = produced_.load(std::memory_order_acquire);
      bool did = false, all_done = true;
      for (int i = 0; i < bands_ && !did; ++i) {
        const int b = (next + i) % bands_;
        if (band_done_[b].load(std::memory_order_relaxed) < produced) all_done = false;
        if (try_band(b, produced, largest)) {
          did = true;
          next = b + 1;
        }
      }
      if (did || try_slice(produced, t)) continue;
      if (finished && all_done) break;
      sleep(seen);
    }
    worker_largest_[t] = largest;
  }

  void project_slice(Slot& slot, int s, int t) {
    const int begin = s * slice_points,
              end = std::min(slot.count.load(std::memory_order_relaxed), begin + slice_points);
    if (outlines_) slot.shapes[s].clear();
    std::vector<PixelHit>& unsorted = unsorted_[t];
    unsorted.clear();
    const Vec3* pts = slot.points.data();
    for (int j = begin; j < end; ++j) {
      const Vec3& v = pts[j + 2];
      const Rgb c = point_colour(method_, gradient_, first_, pts[j], pts[j + 1], v);
      double wx, wy;
      if (!projector_(v, wx, wy)) continue;
      if (outlines_) {
        Shape shape;
        if (!shape_of(v, wx, wy, c, shape)) continue;
        slot.shapes[s].push_back(shape);
        last_shape_[t] = std::max(last_shape_[t], std::pair{slot.first + j, static_cast<int>(shape.r)});
        continue;
      }
      if (method_ == Basic) {
        if (wx < 0 || wx >= ctx_.width || wy < 0 || wy >= ctx_.height) continue;
      } else if (!(wx > -1 && wx < ctx_.width && wy > -1 && wy < ctx_.height)) {
        continue;
      }
      unsorted.push_back({static_cast<std::int32_t>(wx), static_cast<std::int32_t>(wy), c});
    }
    if (outlines_) return;
    // A counting sort by band keeps each band's hits in trajectory order.
    std::vector<int>& in_band = band_counts_[t];
    std::fill(in_band.begin(), in_band.end(), 0);
    for (const PixelHit& h : unsorted) ++in_band[band_of_row_[h.y]];
    int* starts = slot.band_starts.data() + static_cast<std::size_t>(s) * (bands_ + 1);
    int at = 0;
    for (int b = 0; b < bands_; ++b) {
      starts[b] = at;
      at += in_band[b];
      in_band[b] = starts[b];
    }
    starts[bands_] = at;
    PixelHit* part = slot.hits.data() + static_cast<std::size_t>(s) * slice_points;
    for (const PixelHit& h : unsorted) part[in_band[band_of_row_[h.y]]++] = h;
  }

  // The outline a projected point draws, as splat_point decides it; false when it draws nothing.
  bool shape_of(const Vec3& v, double wx, double wy, Rgb c, Shape& shape) {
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

  // Smoke and Basic give every point the same colour, so a pixel's samples after n hits depend on n
  // alone (when it starts black): the hits are counted, in any order, and turned into samples at the
  // end. A third of the memory per pixel keeps far more of the picture in cache.
  static OwnCounts hit_counts(const RenderContext& ctx, int method, bool black) {
    if (method != Smoke && method != Basic) return {};
    const std::size_t n = static_cast<std::size_t>(ctx.width) * static_cast<std::size_t>(ctx.height);
    if (!black && !std::all_of(ctx.buffer, ctx.buffer + n * 3, [](std::uint16_t v) { return v == 0; })) return {};
    return OwnCounts(n);  // without memory the render blends in place instead
  }

  // The samples after n hits, per channel, up to the first n after which a hit changes nothing; counts
  // stop there.
  void make_count_tables() {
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

  void samples_from_counts() {
    std::uint16_t largest = worker_largest_[0];
    const std::uint16_t basic[3] = {overwrites_[first_.r], overwrites_[first_.g], overwrites_[first_.b]};
    for (std::size_t i = 0; i < counts_.pixels(); ++i) {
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

  // samples_from_counts() and normalise() in one: the final samples of each count. The samples grow
  // with the count, so the largest is that of the largest count (`most`), and the gamma is worked out
  // only for the samples a count gives.
  void make_final_tables(std::uint16_t most, long long iterations) {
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

  void write_final_samples(std::size_t begin, std::size_t end) {
    const std::uint16_t *r = final_[0].data(), *g = final_[1].data(), *b = final_[2].data();
    std::uint16_t* out = ctx_.buffer + begin * 3;
    for (std::size_t i = begin; i < end; ++i, out += 3) {
      const std::uint16_t n = counts_.data()[i];
      out[0] = r[n];
      out[1] = g[n];
      out[2] = b[n];
    }
  }

  Increment increment(Rgb c) const { return {increments_[c.r], increments_[c.g], increments_[c.b]}; }

  std::uint16_t splat_band(Slot& slot, int slices, int band, std::uint16_t largest) {
    const int row0 = band * band_rows_, row1 = std::min(ctx_.height, row0 + band_rows_);
    for (int s = 0; s < slices; ++s) {
      if (outlines_) {
        for (const Shape& o : slot.shapes[s]) {
          if (o.cy + o.r + 1 < row0 || o.cy - o.r - 1 >= row1) continue;
          largest = draw_shape(o, row0, row1, largest);
        }
        continue;
      }
      const int* starts = slot.band_starts.data() + static_cast<std::size_t>(s) * (bands_ + 1);
      const PixelHit* part = slot.hits.data() + static_cast<std::size_t>(s) * slice_points;
      for (const PixelHit *h = part + starts[band], *end = part + starts[band + 1]; h != end; ++h)
        largest = splat_hit(*h, largest);
    }
    return largest;
  }

  std::uint16_t splat_hit(const PixelHit& h, std::uint16_t largest) {
    const std::size_t i =
        static_cast<std::size_t>(h.y) * static_cast<std::size_t>(ctx_.width) + static_cast<std::size_t>(h.x);
    if (counting_) {
      std::uint16_t& n = counts_.data()[i];
      n += n < count_cap_;
      return largest;
    }
    std::uint16_t* p = ctx_.buffer + i * 3;
    if (method_ != Basic) return std::max(largest, blend_pixel(p, increment(h.c)));
    p[0] = overwrites_[h.c.r];
    p[1] = overwrites_[h.c.g];
    p[2] = overwrites_[h.c.b];
    return largest;
  }

  std::uint16_t draw_shape(const Shape& o, int row0, int row1, std::uint16_t largest) {
    if (method_ == Squares) return square_in_band(o, row0, row1, largest);
    if (o.steps)
      return ring_in_band(ctx_.buffer, ctx_.width, row0, row1, o.cx, o.cy, *o.steps, increment(o.c), largest);
    return circle_outline(ctx_.buffer, ctx_.width, row0, row1, o.cx, o.cy, o.r, increment(o.c), largest);
  }

  // The pixels of a square's outline that lie in rows [row0, row1), hit as often as in splat_point.
  std::uint16_t square_in_band(const Shape& o, int row0, int row1, std::uint16_t largest) {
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

  RenderContext& ctx_;
  const int method_;
  const Gradient gradient_;
  const Rgb first_;
  const bool outlines_;
  OwnCounts counts_;  // hits per pixel, when counting_
  const bool counting_;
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
  std::vector<std::pair<long long, int>> last_shape_;
  std::vector<std::vector<PixelHit>> unsorted_;  // per worker: a slice's hits before the sort
  std::vector<std::vector<int>> band_counts_;    // per worker
  std::vector<CountChunk> chunks_;
  std::vector<OwnCounts> own_counts_;
  std::atomic<unsigned> freed_{0};  // chunks freed by the counting workers
  std::atomic<bool> stepper_waits_{false};
  std::optional<std::barrier<>> together_;  // the counting threads, between the phases of the end
  std::vector<std::uint16_t> most_;         // per counting thread: the largest sum it made
  static constexpr std::size_t block_pixels = 1 << 14;
  std::atomic<std::size_t> next_block_[2] = {0, 0};  // the blocks taken: adding up, writing
  std::vector<std::uint16_t> final_[3];              // per channel: the final sample of each count
};

}  // namespace

namespace {

// The render's points into the context's buffer; true when the samples are final (gamma applied),
// which a counting render with a gamma does in the same pass. A black buffer is not read.
bool render_points(int method, long long iterations, RenderContext& ctx, const Attractor& a, const double* gamma,
                   bool black) {
  ctx.method = method;
  ProgressCount count{&ctx.progress, std::max(1.0, static_cast<double>(iterations))};
  const int threads = ctx.threads > 0 ? ctx.threads : usable_cpus();
  if (iterations <= 0) return false;
  if (stops.empty()) stops.push_back(white);
  Pipeline pipeline(ctx, a, method, gamma, black);
  pipeline.run(iterations, count, threads > 1 ? threads : 0);
  return pipeline.finished();
}

}  // namespace

void generate_render_points(int method, long long iterations, RenderContext& ctx, const Attractor& a) {
  render_points(method, iterations, ctx, a, nullptr, false);
}

void normalise(std::vector<std::uint16_t>& buffer, std::uint16_t largest, double gamma) {
  if (largest == 0) largest = 1;
  // Samples never exceed the largest one written, so one power per distinct value suffices.
  std::vector<std::uint16_t> table(static_cast<std::size_t>(largest) + 1);
  for (std::size_t s = 0; s < table.size(); ++s) {
    const double v = std::pow(static_cast<double>(s) / largest, gamma) * 65535;
    table[s] = (v >= 0) ? static_cast<std::uint16_t>(std::min(v, 65535.0)) : 0;
  }
  for (auto& s : buffer) s = table[std::min<std::size_t>(s, largest)];
}

void render_image(std::vector<std::uint16_t>& buffer, int width, int height, const Camera& camera, const Attractor& a,
                  const RenderSettings& settings) {
  // A counting render writes every sample itself.
  const bool counted = (settings.method == Smoke || settings.method == Basic) && settings.iterations > 0;
  if (!counted) std::fill(buffer.begin(), buffer.end(), 0);
  RenderContext ctx;
  setup_render(ctx, buffer, width, height, camera, a, settings);
  if (!render_points(settings.method, settings.iterations, ctx, a, &settings.gamma, counted))
    normalise(buffer, ctx.largest, settings.gamma);
}

namespace {

// The file the picture finally replaces: a symbolic link is followed, so the link stays a link.
std::string final_target(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string r = real;
      std::free(real);
      return r;
    }
  }
  return path;
}

}  // namespace

RenderOutcome render_to_file(const std::string& path, double width, double height, double iterations,
                             const Camera& camera, const Attractor& a, const RenderSettings& settings) {
  RenderRequest request;
  if (auto problem = check_render_request(width, height, iterations, request)) return {false, *problem};
  // An invalid set is a fixed point, a cycle or a run-away orbit with no bounds to frame: its picture
  // would be black or nearly so, so the old file is kept instead.
  if (!a.valid) return {false, invalid_attractor_text};
  if (path.empty()) return {false, cannot_create_text};

  // Refused before the render, not after it: a target that is a folder or read-only, or a folder
  // where no file can be made. The next line names the file and the reason, as a failed write does.
  auto refused = [&path](int error) {
    return RenderOutcome{false, std::string(cannot_create_text) + "\n'" + path + "': " + std::strerror(error)};
  };
  const std::string target = final_target(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refused(EISDIR);
    if (access(target.c_str(), W_OK) != 0) return refused(errno);
  }
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  const std::string where = folder.empty() ? "." : folder.string();
  if (stat(where.c_str(), &st) != 0) return refused(errno);
  if (!S_ISDIR(st.st_mode)) return refused(ENOTDIR);
  if (access(where.c_str(), W_OK | X_OK) != 0) return refused(errno);

  std::vector<std::uint16_t> buffer;
  if (!allocate_samples(buffer, request.width, request.height))
    return {false, "Not enough memory for a picture of this size."};

  RenderSettings s = settings;
  s.iterations = request.iterations;
  render_image(buffer, request.width, request.height, camera, a, s);

  try {
    imageio::writePng16(path, request.width, request.height, buffer, imageio::RowOrder::BottomUp);
  } catch (const imageio::Error& e) {
    return {false, e.what()};
  }
  return {true, {}};
}

}  // namespace kivrel
