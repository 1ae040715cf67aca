// The sample buffer and the point-by-point render: a point's pixel, circle or square, blended into
// the samples one after another.
#include "splat.h"

#include <sys/mman.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivrel {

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
  detail::setup_render(ctx, buffer.data(), width, height, camera, a, settings);
}

void detail::setup_render(RenderContext& ctx, std::uint16_t* buffer, int width, int height, const Camera& camera,
                          const Attractor& a, const RenderSettings& settings) {
  ctx.buffer = buffer;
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

namespace detail {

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

// Size of the outline for a point at depth z; nothing when it is no finite size.
std::optional<double> outline_size(const RenderContext& ctx, double z) {
  const double size = (z - ctx.depth_min) * ctx.radius_slope + ctx.radius1;
  if (!std::isfinite(size)) return std::nullopt;
  return size;
}

namespace {

inline void accumulate_at(RenderContext& ctx, std::size_t index, const Increment& inc) {
  std::uint16_t* s = ctx.buffer + index;
  const std::uint16_t r = blend(s[0], inc.r), g = blend(s[1], inc.g), b = blend(s[2], inc.b);
  s[0] = r;
  s[1] = g;
  s[2] = b;
  ctx.largest = std::max({ctx.largest, r, g, b});
}

inline void accumulate_checked(RenderContext& ctx, int x, int y, const Increment& inc) {
  if (x < 0 || x >= ctx.width || y < 0 || y >= ctx.height) return;
  accumulate_at(ctx, index_of(ctx, x, y), inc);
}

void circle_outline(RenderContext& ctx, int cx, int cy, int r, const Increment& inc) {
  ctx.largest = circle_outline(ctx.buffer, ctx.width, 0, ctx.height, cx, cy, r, inc, ctx.largest);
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

}  // namespace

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

}  // namespace detail

using namespace detail;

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

}  // namespace kivrel
