#include "kivrel/render.h"
#include "kivrel/png16.h"

#include "archive/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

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
  if (b < e && text[b] == '+') ++b;
  // Only digits and a point may start the number ("inf", "nan" and hexadecimal are no typed values).
  const std::size_t first = b < e && text[b] == '-' ? b + 1 : b;
  if (first >= e || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '.')) return false;
  double v = 0;
  const auto r = std::from_chars(text.data() + b, text.data() + e, v, std::chars_format::general);
  if (r.ptr != text.data() + e) return false;
  if (r.ec == std::errc::result_out_of_range)
    v = text[b] == '-' ? -HUGE_VAL : HUGE_VAL;  // too large (or too small) for the range check to pass
  else if (r.ec != std::errc()) return false;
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

// Rows per band of the circle drawing: 1440 pixels x 96 rows of samples is about 830 kB.
constexpr int band_rows = 96;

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

// Step tables of the radii met so far, filled before the workers start and only read by them.
using RingTables = std::vector<std::vector<int>>;

// Circles touch hundreds of pixels each. The picture is cut into bands of rows small enough to stay in
// a core's cache, the bands are shared out among worker threads, and every band takes the outlines in
// trajectory order, so each pixel sees its hits in the same order as in a single pass and the picture
// is the same.
void draw_circles_in_bands(RenderContext& ctx, const std::vector<Outline>& outlines, int threads, RingTables& tables) {
  for (const Outline& o : outlines)
    if (o.r <= max_tabled_radius) {
      if (tables.size() <= static_cast<std::size_t>(o.r)) tables.resize(static_cast<std::size_t>(o.r) + 1);
      if (tables[o.r].empty()) tables[o.r] = ring_steps(o.r);
    }
  const int bands = std::clamp(ctx.height / band_rows, 1, 4096);
  threads = std::clamp(threads, 1, bands);
  std::vector<std::uint16_t> thread_largest(static_cast<std::size_t>(threads), ctx.largest);
  auto work = [&](int t) {
    std::uint16_t largest = thread_largest[t];
    for (int band = t; band < bands; band += threads) {
      const int row0 = static_cast<int>(static_cast<long long>(ctx.height) * band / bands);
      const int row1 = static_cast<int>(static_cast<long long>(ctx.height) * (band + 1) / bands);
      for (const Outline& o : outlines) {
        if (o.cy + o.r + 1 < row0 || o.cy - o.r - 1 >= row1) continue;
        if (o.r <= max_tabled_radius)
          largest = ring_in_band(ctx.buffer, ctx.width, row0, row1, o.cx, o.cy, tables[o.r], o.inc, largest);
        else largest = circle_outline(ctx.buffer, ctx.width, row0, row1, o.cx, o.cy, o.r, o.inc, largest);
      }
    }
    thread_largest[t] = largest;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (auto& t : pool) t.join();
  for (auto l : thread_largest) ctx.largest = std::max(ctx.largest, l);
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

namespace {

// Tells the context's listener how far the trajectory has come, every 2^16 points.
struct ProgressCount {
  const std::function<void(double)>* listener;
  double total;
  long long done = 0;
  void step() {
    if ((++done & 0xffff) == 0 && *listener) (*listener)(static_cast<double>(done) / total);
  }
};

}  // namespace

void generate_render_points(int method, long long iterations, RenderContext& ctx, const Attractor& a) {
  ctx.method = method;
  ProgressCount count{&ctx.progress, std::max(1.0, static_cast<double>(iterations))};
  const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  if (method == Circles && ctx.height >= 2 * band_rows) {
    constexpr std::size_t chunk = 1 << 18;
    std::vector<Outline> outlines;
    outlines.reserve(chunk);
    RingTables tables;
    walk_trajectory(a, method, iterations, 0.5, [&](const Vec3& v, const Colour& c) {
      count.step();
      double wx, wy, wz;
      Outline o;
      if (!project(v, ctx.modelview, ctx.projection, ctx.viewport, wx, wy, wz) || !circle_of(ctx, v, wx, wy, c, o))
        return;
      ctx.current_radius = o.r;
      outlines.push_back(o);
      if (outlines.size() == chunk) {
        draw_circles_in_bands(ctx, outlines, threads, tables);
        outlines.clear();
      }
    });
    draw_circles_in_bands(ctx, outlines, outlines.size() < 1024 ? 1 : threads, tables);
    return;
  }
  walk_trajectory(a, method, iterations, 0.5, [&](const Vec3& v, const Colour& c) {
    count.step();
    splat_point(v, c, ctx);
  });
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
  std::fill(buffer.begin(), buffer.end(), 0);
  RenderContext ctx;
  setup_render(ctx, buffer, width, height, camera, a, settings);
  generate_render_points(settings.method, settings.iterations, ctx, a);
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

  const std::string target = final_target(path);
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || access(target.c_str(), W_OK) != 0)) return {false, cannot_create_text};

  std::vector<std::uint16_t> buffer;
  if (!allocate_samples(buffer, request.width, request.height))
    return {false, "Not enough memory for a picture of this size."};

  // Created before the render, so that a folder that cannot take the picture is known at once. A
  // replaced picture keeps its permissions; the old one stays until the new one is complete.
  std::optional<archive::AtomicFile> file;
  try {
    file.emplace(target);
  } catch (const archive::Error&) {
    return {false, cannot_create_text};
  }

  RenderSettings s = settings;
  s.iterations = request.iterations;
  render_image(buffer, request.width, request.height, camera, a, s);

  std::string error;
  if (!write_png16(file->file(), buffer.data(), request.width, request.height, error))
    return {false, "Cannot write the PNG file: " + error};
  try {
    file->commit();
  } catch (const archive::Error& e) {
    return {false, "Cannot write the PNG file: " + std::string(std::strerror(e.code()))};
  }
  return {true, {}};
}

}  // namespace kivrel
