// One point's mark in the sample buffer, shared by the point-by-point render and the pipeline: the
// blend of a sample, the circle and square outlines and the clipping of an outline to a band of rows.
#pragma once
#include "kivrel/render_context.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivrel::detail {

// setup_render() for samples in any memory.
void setup_render(RenderContext& ctx, std::uint16_t* buffer, int width, int height, const Camera& camera,
                  const Attractor& a, const RenderSettings& settings);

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

inline std::size_t index_of(const RenderContext& ctx, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(ctx.width) + static_cast<std::size_t>(x)) * 3;
}

// Outlines further out than this are not walked: their integer arithmetic would overflow.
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

struct Outline {
  int cx, cy, r;
  Increment inc;
};

// Radii up to this size are walked from tables; larger ones walk the whole ring in every band.
// Radii up to this size are walked from tables; larger ones walk the whole ring in every band.
constexpr int max_tabled_radius = 4096;

// The midpoint walk of a circle outline, clipped to columns [0, width) and rows [row0, row1); bounds
// are checked only when the outline crosses them. Returns the largest sample written (or `largest`).
std::uint16_t circle_outline(std::uint16_t* buffer, int width, int row0, int row1, int cx, int cy, int r,
                             const Increment& inc, std::uint16_t largest);

// Size of the outline for a point at depth z; nothing when it is no finite size.
std::optional<double> outline_size(const RenderContext& ctx, double z);

// The circle a projected point draws, or false when it draws nothing in the picture.
bool circle_of(const RenderContext& ctx, const Vec3& p, double wx, double wy, const Colour& colour, Outline& o);

// The midpoint walk of one radius as a table: x at each step y = 0, 1, ... (x never grows).
std::vector<int> ring_steps(int r);

// The part of a ring that falls in rows [row0, row1), from its step table. Every step's eight pixels
// lie on four rows, cy + y, cy - y, cy + x and cy - x; y grows and x shrinks along the walk, so the
// steps of each row family inside the band form one run, and only those are visited. Within a ring
// every pixel gets the same colour, so the order of its own hits does not matter.
std::uint16_t ring_in_band(std::uint16_t* buffer, int width, int row0, int row1, int cx, int cy,
                           const std::vector<int>& xs, const Increment& inc, std::uint16_t largest);

}  // namespace kivrel::detail
