/*
 * Holds DC state: selections, a save/restore stack, attribute setters that return the old value,
 * the window-to-viewport mapping, the clip and single-pixel access. Isotropic extents are derived
 * by shrinking the larger axis scale. mapAxisWide maps one axis with halves rounded up and clamps
 * to kDeviceLimit; lpToDp and dpToLp clamp again to int. The clip is kept in device pixels and is
 * bounded by the current bitmap on each use through clipRect.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "impl.h"

namespace paint {

using detail::i128;
using detail::i64;

// The clip starts as the whole bitmap.
DC::DC(Bitmap& target) : target_(&target), clip_{0, 0, target.width(), target.height()} {}
DC::~DC() = default;

DC::Selection<Pen> DC::select(const Pen& pen) {
  Pen old = pen_;
  pen_ = pen;
  return {this, old};
}
DC::Selection<Brush> DC::select(const Brush& brush) {
  Brush old = brush_;
  brush_ = brush;
  return {this, old};
}
DC::Selection<Font> DC::select(const Font& font) {
  Font old = font_;
  font_ = font;
  return {this, old};
}
DC::Selection<Bitmap*> DC::select(Bitmap& target) {
  Bitmap* old = target_;
  // Goes through restoreSelection so selecting a bitmap and putting the old one back reset the
  // clip the same way.
  restoreSelection(&target);
  return {this, old};
}
void DC::restoreSelection(Bitmap* b) {
  target_ = b;
  // Drops any clip that was set for the previous bitmap.
  clip_ = Rect{0, 0, b->width(), b->height()};
}

int DC::save() {
  saved_.push_back(State{target_, pen_, brush_, font_, bkColor_, textColor_, bkMode_, rop2_, arcDirection_,
                         stretchMode_, mapMode_, windowOrg_, viewportOrg_, windowExt_, viewportExt_, pos_, clip_});
  // The level is the stack size after the push, so the first save returns 1.
  return int(saved_.size());
}

bool DC::restore(int level) {
  const int n = int(saved_.size());
  int index;  // index of the state to go back to
  // With three saves, restore(-1) gives index 2 and restore(1) gives index 0. restore(-4) gives
  // index -1 and fails, and level 0 always fails.
  if (level < 0) index = n + level;
  else if (level > 0) index = level - 1;
  else return false;
  if (index < 0 || index >= n) return false;
  const State& s = saved_[std::size_t(index)];
  target_ = s.target;
  pen_ = s.pen;
  brush_ = s.brush;
  font_ = s.font;
  bkColor_ = s.bkColor;
  textColor_ = s.textColor;
  bkMode_ = s.bkMode;
  rop2_ = s.rop2;
  arcDirection_ = s.arcDirection;
  stretchMode_ = s.stretchMode;
  mapMode_ = s.mapMode;
  windowOrg_ = s.windowOrg;
  viewportOrg_ = s.viewportOrg;
  windowExt_ = s.windowExt;
  viewportExt_ = s.viewportExt;
  pos_ = s.pos;
  clip_ = s.clip;
  // Pops the restored state and every later one, so the next save() returns index + 1 and levels
  // stay consistent.
  saved_.resize(std::size_t(index));
  return true;
}

Color DC::setBkColor(Color c) {
  Color o = bkColor_;
  // Masking to 24 bits lets stored colours compare equal to pixel reads and never equal
  // kInvalidColor.
  bkColor_ = c & 0x00FFFFFFu;
  return o;
}
Color DC::setTextColor(Color c) {
  Color o = textColor_;
  textColor_ = c & 0x00FFFFFFu;
  return o;
}
BkMode DC::setBkMode(BkMode m) {
  BkMode o = bkMode_;
  bkMode_ = m;
  return o;
}
Rop2 DC::setRop2(Rop2 r) {
  Rop2 o = rop2_;
  rop2_ = r;
  return o;
}
ArcDirection DC::setArcDirection(ArcDirection d) {
  ArcDirection o = arcDirection_;
  arcDirection_ = d;
  return o;
}
StretchMode DC::setStretchMode(StretchMode m) {
  StretchMode o = stretchMode_;
  stretchMode_ = m;
  return o;
}

// --- mapping

MapMode DC::setMapMode(MapMode m) {
  MapMode o = mapMode_;
  mapMode_ = m;
  // Text mode makes the mapping a pure translation by resetting both extents to 1:1.
  if (m == MapMode::Text) {
    windowExt_ = {1, 1};
    viewportExt_ = {1, 1};
  }
  return o;
}
Point DC::setWindowOrg(int x, int y) {
  Point o = windowOrg_;
  windowOrg_ = {x, y};
  return o;
}
Point DC::setViewportOrg(int x, int y) {
  Point o = viewportOrg_;
  viewportOrg_ = {x, y};
  return o;
}
Size DC::setWindowExt(int cx, int cy) {
  Size o = windowExt_;
  // Zero extents are ignored, keeping the mapping's divisors non-zero.
  if (mapMode_ != MapMode::Text && cx != 0 && cy != 0) windowExt_ = {cx, cy};
  return o;
}
Size DC::setViewportExt(int cx, int cy) {
  Size o = viewportExt_;
  if (mapMode_ != MapMode::Text && cx != 0 && cy != 0) viewportExt_ = {cx, cy};
  return o;
}

DC::Impl::Extents DC::Impl::isotropicExtents(const DC& dc) {
  Extents e{dc.windowExt_.cx, dc.windowExt_.cy, dc.viewportExt_.cx, dc.viewportExt_.cy};
  // the axis with the larger scale is shrunk to the smaller one, keeping its sign
  const i128 lhs = i128(std::llabs(e.vx)) * std::llabs(e.wy);  // |vx/wx| vs |vy/wy|
  const i128 rhs = i128(std::llabs(e.vy)) * std::llabs(e.wx);
  if (lhs < rhs) {
    const i64 vy = i64(i128(std::llabs(e.vx)) * std::llabs(e.wy) / std::llabs(e.wx));
    e.vy = e.vy < 0 ? -vy : vy;
  } else if (rhs < lhs) {
    const i64 vx = i64(i128(std::llabs(e.vy)) * std::llabs(e.wx) / std::llabs(e.wy));
    e.vx = e.vx < 0 ? -vx : vx;
  }
  // Truncation can give 0, which would break later divisions by these extents, so it becomes 1.
  if (e.vx == 0) e.vx = 1;
  if (e.vy == 0) e.vy = 1;
  return e;
}

i64 detail::mapAxisWide(i64 l, i64 wo, i64 vo, i64 we, i64 ve) {
  // The sign is moved into num so floorDiv rounds with a positive divisor. For l=7, wo=0, ve=3,
  // we=2 and vo=10: floorDiv(44, 4) = 11 and the result is 21. -10.5 rounds to -10, so halves go
  // towards +infinity.
  i128 num = i128(l - wo) * ve;
  i128 den = we;
  if (den < 0) {
    den = -den;
    num = -num;
  }
  i128 v = detail::floorDiv(2 * num + den, 2 * den) + vo;  // round half up
  // Extreme zooms are clamped to a bounded device coordinate instead of an i128 value that would
  // not fit in i64.
  if (v > kDeviceLimit) v = kDeviceLimit;
  if (v < -kDeviceLimit) v = -kDeviceLimit;
  return i64(v);
}

double DC::Impl::scaleX(const DC& dc) {
  const Extents e = extents(dc);
  return double(e.vx) / double(e.wx);
}
double DC::Impl::scaleY(const DC& dc) {
  const Extents e = extents(dc);
  return double(e.vy) / double(e.wy);
}

PointD DC::toDevice(PointD p) const {
  const Impl::Extents e = Impl::extents(*this);
  // Exact doubles; lpToDp rounds, so the two can differ by up to half a pixel.
  return {(p.x - windowOrg_.x) * double(e.vx) / double(e.wx) + viewportOrg_.x,
          (p.y - windowOrg_.y) * double(e.vy) / double(e.wy) + viewportOrg_.y};
}
PointD DC::toLogical(PointD p) const {
  const Impl::Extents e = Impl::extents(*this);
  return {(p.x - viewportOrg_.x) * double(e.wx) / double(e.vx) + windowOrg_.x,
          (p.y - viewportOrg_.y) * double(e.wy) / double(e.vy) + windowOrg_.y};
}

namespace {
int clampInt(i64 v) {
  if (v > 2147483647) return 2147483647;
  if (v < -2147483647 - 1) return -2147483647 - 1;
  return int(v);
}
}  // namespace

Point DC::lpToDp(Point p) const { return {clampInt(Impl::devX(*this, p.x)), clampInt(Impl::devY(*this, p.y))}; }
Point DC::dpToLp(Point p) const {
  const Impl::Extents e = Impl::extents(*this);
  // The same axis mapping with the viewport and window roles swapped, so logical units come out
  // rounded.
  return {clampInt(detail::mapAxis(p.x, viewportOrg_.x, windowOrg_.x, e.vx, e.wx)),
          clampInt(detail::mapAxis(p.y, viewportOrg_.y, windowOrg_.y, e.vy, e.wy))};
}

// --- clipping

void DC::setClip(const Rect& r) { clip_ = intersect(r, Rect{0, 0, target_->width(), target_->height()}); }
void DC::intersectClip(const Rect& r) { clip_ = intersect(clip_, r); }
void DC::resetClip() { clip_ = Rect{0, 0, target_->width(), target_->height()}; }
Rect DC::Impl::clipRect(const DC& dc) {
  // Bounds the clip by the current target's size at every use, so pixel indexes stay inside the
  // bitmap even if clip_ exceeds it.
  return intersect(dc.clip_, Rect{0, 0, dc.target_->width(), dc.target_->height()});
}

// --- pixels

Color DC::pixel(int x, int y) const {
  const i64 dx = Impl::devX(*this, x), dy = Impl::devY(*this, y);
  const Rect c = Impl::clipRect(*this);
  // The 64-bit device coordinates are tested against the clip before being narrowed to int.
  if (dx < c.left || dx >= c.right || dy < c.top || dy >= c.bottom) return kInvalidColor;
  return target_->pixel(int(dx), int(dy));
}

Color DC::setPixel(int x, int y, Color c) {
  const i64 dx = Impl::devX(*this, x), dy = Impl::devY(*this, y);
  const Rect r = Impl::clipRect(*this);
  if (dx < r.left || dx >= r.right || dy < r.top || dy >= r.bottom) return kInvalidColor;
  target_->setPixel(int(dx), int(dy), c & 0x00FFFFFFu);
  // Returns the colour actually stored; on an indexed bitmap that is the nearest palette entry,
  // not c.
  return target_->pixel(int(dx), int(dy));
}

}  // namespace paint
