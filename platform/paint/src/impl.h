#pragma once
// Shared internals of the device context: mapping in exact integer arithmetic, the pen path drawer.
#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "paint/dc.h"
#include "raster.h"

namespace paint {

namespace detail {
inline constexpr i64 kDeviceLimit = i64(1) << 60;  // device coordinates are clamped here, far off any bitmap
inline constexpr i64 kFastLimit = i64(1) << 61;

// (l - wo) * ve / we + vo rounded half up, clamped to the device limit: in 128 bits.
i64 mapAxisWide(i64 l, i64 wo, i64 vo, i64 we, i64 ve);

// The same rounding in 64 bits while every step fits (any page and zoom a view uses): the
// 128-bit division costs several times more. Inline, as it runs for every point drawn.
inline i64 mapAxis(i64 l, i64 wo, i64 vo, i64 we, i64 ve) {
  i64 d, n, n2, t, v64;
  if (we != 0 && we > -kFastLimit && ve != std::numeric_limits<i64>::min() && we < kFastLimit &&
      !__builtin_sub_overflow(l, wo, &d) && !__builtin_mul_overflow(d, we < 0 ? -ve : ve, &n) &&
      !__builtin_mul_overflow(n, i64(2), &n2)) {
    const i64 den2 = 2 * (we < 0 ? -we : we);
    if (!__builtin_add_overflow(n2, den2 / 2, &t)) {
      i64 q = t / den2;
      if (t % den2 != 0 && t < 0) --q;
      if (!__builtin_add_overflow(q, vo, &v64)) return std::clamp(v64, -kDeviceLimit, kDeviceLimit);
    }
  }
  return mapAxisWide(l, wo, vo, we, ve);
}
}  // namespace detail

struct DevPt {
  detail::i64 x = 0, y = 0;
  friend bool operator==(const DevPt&, const DevPt&) = default;
};

struct DC::State {
  Bitmap* target;
  Pen pen;
  Brush brush;
  Font font;
  Color bkColor, textColor;
  BkMode bkMode;
  Rop2 rop2;
  ArcDirection arcDirection;
  StretchMode stretchMode;
  MapMode mapMode;
  Point windowOrg, viewportOrg;
  Size windowExt, viewportExt;
  Point pos;
  Rect clip;
};

struct DC::Impl {
  using i64 = detail::i64;

  // Window and viewport extents in force (isotropic mode shrinks one viewport extent).
  struct Extents {
    i64 wx, wy, vx, vy;
  };
  static Extents extents(const DC& dc) {
    if (dc.mapMode_ == MapMode::Text) return {1, 1, 1, 1};
    if (dc.mapMode_ == MapMode::Isotropic) return isotropicExtents(dc);
    return {dc.windowExt_.cx, dc.windowExt_.cy, dc.viewportExt_.cx, dc.viewportExt_.cy};
  }
  static Extents isotropicExtents(const DC& dc);

  // Logical -> device, rounded to the nearest pixel (halves up), exact for any int input.
  static i64 devX(const DC& dc, i64 lx) {
    // unit extents: a shift, exact without the division (int inputs stay far inside the limit)
    if (dc.mapMode_ == MapMode::Text) return lx - dc.windowOrg_.x + dc.viewportOrg_.x;
    const Extents e = extents(dc);
    return detail::mapAxis(lx, dc.windowOrg_.x, dc.viewportOrg_.x, e.wx, e.vx);
  }
  static i64 devY(const DC& dc, i64 ly) {
    if (dc.mapMode_ == MapMode::Text) return ly - dc.windowOrg_.y + dc.viewportOrg_.y;
    const Extents e = extents(dc);
    return detail::mapAxis(ly, dc.windowOrg_.y, dc.viewportOrg_.y, e.wy, e.vy);
  }
  static DevPt dev(const DC& dc, i64 lx, i64 ly) { return {devX(dc, lx), devY(dc, ly)}; }
  static double scaleX(const DC& dc);  // device pixels per logical unit, signed
  static double scaleY(const DC& dc);

  static Rect clipRect(const DC& dc);  // clip within the bitmap
  static detail::Surface surface(DC& dc) { return detail::Surface(*dc.target_, clipRect(dc), dc.rop2_); }

  // Device width of the current pen: 0 for a null pen, 1 for a one-pixel (possibly styled) pen.
  static i64 penDeviceWidth(const DC& dc);
  static bool penStyled(const DC& dc);

  // Draws the pen along device points (open or closed), with the current pen, rop and style.
  static void strokePath(DC& dc, std::span<const DevPt> pts, bool closed);
  static void thinLine(DC& dc, detail::Surface& s, DevPt a, DevPt b);
  static void wideSegment(detail::Surface& s, double x0, double y0, double x1, double y1, double r, Color c);
  // The same for whole end points, where the rows can be stepped; false when they cannot.
  static bool wideSegmentWhole(detail::Surface& s, DevPt a, DevPt b, i64 w, Color c);
  static void disk(detail::Surface& s, double cx, double cy, double r, Color c);

  // Polygon fill (alternate rule) of device polygons with the brush colour.
  static void fillPolygons(DC& dc, std::span<const DevPt> pts, std::span<const int> counts, Color c);

  // Blit core over device pixels; counts may be negative (the run goes right-to-left/bottom-up).
  static bool blit(DC& dst, i64 dx, i64 dy, i64 dw, i64 dh, const Bitmap* src, Color srcBk, i64 sx, i64 sy, i64 sw,
                   i64 sh, Rop rop);
};

}  // namespace paint
