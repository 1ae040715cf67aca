#pragma once
// Shared internals of the device context: mapping in exact integer arithmetic, the pen path drawer.
#include <span>
#include <vector>

#include "paint/dc.h"
#include "raster.h"

namespace paint {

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
  static Extents extents(const DC& dc);

  // Logical -> device, rounded to the nearest pixel (halves up), exact for any int input.
  static i64 devX(const DC& dc, i64 lx);
  static i64 devY(const DC& dc, i64 ly);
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
  static void disk(detail::Surface& s, double cx, double cy, double r, Color c);

  // Polygon fill (alternate rule) of device polygons with the brush colour.
  static void fillPolygons(DC& dc, std::span<const DevPt> pts, std::span<const int> counts, Color c);

  // Blit core over device pixels; counts may be negative (the run goes right-to-left/bottom-up).
  static bool blit(DC& dst, i64 dx, i64 dy, i64 dw, i64 dh, const Bitmap* src, Color srcBk, i64 sx, i64 sy, i64 sw,
                   i64 sh, Rop rop);
};

}  // namespace paint
