#pragma once
// A device context that draws into a Bitmap with the pixel rules of the Windows GDI where the
// programs depend on them: lines exclude their last pixel, rectangles and ellipses their right and
// bottom edges, polygons fill by the alternate rule. No antialiasing; the same calls give the same
// pixels everywhere. Logical coordinates are ints; the mapping to device pixels runs in exact 64/128-bit
// integer arithmetic (halves round up), so zoomed pages far beyond the int range do not overflow.
//
// Pixel rules in device space: pixel (x, y) is the point (x, y). A one-pixel line steps along its
// major axis and takes the nearest minor coordinate (halves towards the smaller coordinate), so a
// line and its reverse cover the same pixels; its end point is left out. Polygons and wide pens fill
// the pixels inside the shape by the top-left rule (left/top boundary in, right/bottom out). Ellipses
// and arcs use the ellipse inscribed in the box [left, right) x [top, bottom); a one-pixel outline is
// the boundary of that filled ellipse, and wide pens draw a band centred on it. Every primitive
// visits only the rows and columns inside the clip, so its cost follows the visible pixels.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "paint/bitmap.h"
#include "paint/types.h"

namespace paint {

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };

// Width is in logical units and follows the mapping (x scale), as for GDI's CreatePen; 0 draws one
// device pixel whatever the mapping. Wider pens have round ends and joins. Dot and dash styles draw
// one device pixel wide (their gaps in the background colour when the background mode is opaque); a
// dotted or dashed pen wider than 1 logical unit draws solid, as GDI creates it.
struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 0;
  Color color = kBlack;
  bool geometric = false;  // the PS_GEOMETRIC flag: kept for callers, the width follows the mapping either way
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
  bool null = false;  // hollow brush: shapes are outlined only
  Color color = kWhite;
  static Brush hollow() { return Brush{true, kWhite}; }
  static Brush solid(Color c) { return Brush{false, c}; }
  friend bool operator==(const Brush&, const Brush&) = default;
};

struct Font {
  std::string face = "DejaVu Sans";  // any name maps onto the DejaVu families (Sans, Serif, Mono)
  int height = 13;                   // cell height in logical units (positive) or em height (negative);
                                     // 0 = 16; capped at 1024 device pixels
  int weight = 400;                  // 700 = bold
  bool italic = false;
  friend bool operator==(const Font&, const Font&) = default;
};

// No font file for a font's face: the system has none that fontconfig can find. The caller that
// draws the text says so in its program's language.
class NoFontError : public figures::Error {
 public:
  NoFontError(const std::string& face, const std::string& reason);
  const std::string& face() const { return face_; }

 private:
  std::string face_;
};

enum class BkMode { Transparent, Opaque };
// Stretch blits always sample the nearest source pixel (the colour-on-colour behaviour); the mode is
// kept so callers can set and read it back.
enum class StretchMode { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, HalfTone = 4 };
enum class MapMode { Text, Isotropic, Anisotropic };
enum class ArcDirection { CounterClockwise, Clockwise };  // as seen on screen (y down)

// Binary raster operations for lines and fills (GDI's R2_*).
enum class Rop2 {
  Black,
  NotMergePen,
  MaskNotPen,
  NotCopyPen,
  MaskPenNot,
  Not,
  XorPen,
  NotMaskPen,
  MaskPen,
  NotXorPen,
  Nop,
  MergeNotPen,
  CopyPen,
  MergePenNot,
  MergePen,
  White
};

// Ternary raster operations for blits: GDI's codes, so a document's stored values line up.
enum class Rop : std::uint32_t {
  SrcCopy = 0x00CC0020,
  SrcPaint = 0x00EE0086,
  SrcAnd = 0x008800C6,
  SrcInvert = 0x00660046,
  SrcErase = 0x00440328,
  NotSrcCopy = 0x00330008,
  NotSrcErase = 0x001100A6,
  MergeCopy = 0x00C000CA,
  MergePaint = 0x00BB0226,
  PatCopy = 0x00F00021,
  PatPaint = 0x00FB0A09,
  PatInvert = 0x005A0049,
  DstInvert = 0x00550009,
  Blackness = 0x00000042,
  Whiteness = 0x00FF0062,
};

// DrawText alignment flags (combinable).
enum TextAlign : unsigned {
  kAlignLeft = 0x0,
  kAlignCenter = 0x1,
  kAlignRight = 0x2,
  kAlignTop = 0x0,
  kAlignVCenter = 0x4,
  kAlignBottom = 0x8,
  kSingleLine = 0x20,
  kNoClip = 0x100,
};

class DC {
 public:
  explicit DC(Bitmap& target);
  ~DC();
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  Bitmap& bitmap() { return *target_; }
  const Bitmap& bitmap() const { return *target_; }

  // --- selections: each returns a guard that puts the previous object back when it goes out of scope.
  template <class T>
  class [[nodiscard]] Selection {
   public:
    Selection(DC* dc, T old) : dc_(dc), old_(std::move(old)) {}
    Selection(Selection&& o) noexcept : dc_(o.dc_), old_(std::move(o.old_)) { o.dc_ = nullptr; }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
      if (dc_) dc_->restoreSelection(old_);
    }
    const T& previous() const { return old_; }

   private:
    DC* dc_;
    T old_;
  };
  Selection<Pen> select(const Pen& pen);
  Selection<Brush> select(const Brush& brush);
  Selection<Font> select(const Font& font);
  // Draw into another bitmap for a while; the clip becomes the whole bitmap (on selecting and when
  // the guard puts the old bitmap back).
  Selection<Bitmap*> select(Bitmap& target);

  const Pen& pen() const { return pen_; }
  const Brush& brush() const { return brush_; }
  const Font& font() const { return font_; }
  void setPen(const Pen& p) { pen_ = p; }  // for the forms' persistent canvas pen
  void setBrush(const Brush& b) { brush_ = b; }
  void setFont(const Font& f) { font_ = f; }

  // Saves every attribute (objects, colours, modes, mapping, position, clip, target bitmap); save()
  // returns the new level (1, 2, ...). restore(-1) pops the last save, restore(-k) the k-th last,
  // restore(n > 0) goes back to the state saved by the save() that returned n. False when there is
  // no such level.
  int save();
  bool restore(int level = -1);

  Color setBkColor(Color c);
  Color bkColor() const { return bkColor_; }
  Color setTextColor(Color c);
  Color textColor() const { return textColor_; }
  BkMode setBkMode(BkMode m);
  BkMode bkMode() const { return bkMode_; }
  Rop2 setRop2(Rop2 r);
  Rop2 rop2() const { return rop2_; }
  ArcDirection setArcDirection(ArcDirection d);
  ArcDirection arcDirection() const { return arcDirection_; }
  StretchMode setStretchMode(StretchMode m);
  StretchMode stretchMode() const { return stretchMode_; }

  // --- mapping
  MapMode setMapMode(MapMode m);
  MapMode mapMode() const { return mapMode_; }
  Point setWindowOrg(int x, int y);
  Size setWindowExt(int cx, int cy);  // ignored in Text mode
  Point setViewportOrg(int x, int y);
  Size setViewportExt(int cx, int cy);  // ignored in Text mode
  Point windowOrg() const { return windowOrg_; }
  Size windowExt() const { return windowExt_; }
  Point viewportOrg() const { return viewportOrg_; }
  Size viewportExt() const { return viewportExt_; }
  PointD toDevice(PointD logical) const;  // exact, no rounding
  PointD toLogical(PointD device) const;
  Point lpToDp(Point p) const;  // rounded to the nearest pixel as GDI does
  Point dpToLp(Point p) const;

  // Device-space clip rectangle (always inside the bitmap). Intersected by intersectClip.
  void setClip(const Rect& deviceRect);
  void intersectClip(const Rect& deviceRect);
  void resetClip();  // the whole bitmap
  Rect clip() const { return clip_; }

  // --- lines and shapes (logical coordinates)
  Point moveTo(int x, int y);  // returns the previous position
  Point position() const { return pos_; }
  void lineTo(int x, int y);  // the end point itself is not drawn
  void polyline(std::span<const Point> pts);
  void polygon(std::span<const Point> pts);  // alternate fill with the brush, outline with the pen
  void polyPolygon(std::span<const Point> pts, std::span<const int> counts);
  void rectangle(int left, int top, int right, int bottom);
  void ellipse(int left, int top, int right, int bottom);
  // Arc of the ellipse in the bounding rectangle (any corner order) from the radial through
  // (xs, ys) to the radial through (xe, ye), in the current arc direction as seen on the device
  // (y down). Equal radials draw the whole ellipse. Neither uses nor moves the current position.
  void arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
  // 3k + 1 points (other counts draw nothing); flattened to lines, the last point left out like a
  // polyline's. The current position is neither used nor moved.
  void polyBezier(std::span<const Point> pts);
  void fillRect(const Rect& r, const Brush& b);
  void patBlt(int x, int y, int w, int h, Rop rop);  // PatCopy, PatInvert, DstInvert, Blackness, Whiteness
  // Border-mode flood fill with the current brush: fills from (x, y) until pixels of colour border.
  bool extFloodFillBorder(int x, int y, Color border);
  // Surface-mode flood fill: fills the connected area that has colour surface.
  bool extFloodFillSurface(int x, int y, Color surface);

  Color pixel(int x, int y) const;        // kInvalidColor outside the bitmap or clip
  Color setPixel(int x, int y, Color c);  // returns the colour set, kInvalidColor when clipped

  // --- text (UTF-8), drawn with FreeType into the bitmap in the text colour; background per mode.
  // Each throws NoFontError when the system has no font file for the font.
  void textOut(int x, int y, std::string_view utf8);
  int drawText(const Rect& r, std::string_view utf8, unsigned align);  // returns the text height
  Size textExtent(std::string_view utf8) const;                        // logical units

  // --- blits (logical coordinates on both sides; src may be this DC). A mono source (Indexed1 with
  // the table {black, white}) onto colour: 0 bits take this DC's text colour, 1 bits its background
  // colour. Colour onto mono: pixels of the source DC's background colour become white, all others
  // black (a plain Bitmap source uses this DC's background colour). The pattern is the brush. The
  // Bitmap overloads take the source rectangle in pixels (as a packed DIB stretched onto the DC).
  bool bitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, Rop rop);
  bool bitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, Rop rop);
  // Negative extents on either side mirror the picture.
  bool stretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, Rop rop);
  bool stretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh, Rop rop);

 private:
  void restoreSelection(const Pen& p) { pen_ = p; }
  void restoreSelection(const Brush& b) { brush_ = b; }
  void restoreSelection(const Font& f) { font_ = f; }
  void restoreSelection(Bitmap* b);

  struct State;
  struct Impl;  // the drawing code in src/, with access to the attributes
  friend struct Impl;
  Bitmap* target_;
  Pen pen_;
  Brush brush_;
  Font font_;
  Color bkColor_ = kWhite;
  Color textColor_ = kBlack;
  BkMode bkMode_ = BkMode::Opaque;
  Rop2 rop2_ = Rop2::CopyPen;
  ArcDirection arcDirection_ = ArcDirection::CounterClockwise;
  StretchMode stretchMode_ = StretchMode::BlackOnWhite;
  MapMode mapMode_ = MapMode::Text;
  Point windowOrg_{0, 0};
  Size windowExt_{1, 1};
  Point viewportOrg_{0, 0};
  Size viewportExt_{1, 1};
  Point pos_{0, 0};
  Rect clip_;
  int dashPhase_ = 0;  // position in the dot/dash pattern, carried from one lineTo to the next
  std::vector<State> saved_;
};

}  // namespace paint
