// Text through FreeType with the DejaVu fonts of the system, found through fontconfig (which falls back
// on the nearest font it has), rendered as one-bit glyphs (no antialiasing), so the same text gives the
// same pixels for a given FreeType and font.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "impl.h"
#include "utf8/utf8.h"

namespace paint {

using detail::i64;

namespace {

// A glyph rendered once and kept as a bitmap cropped to its ink. left is the ink's offset from the
// pen position. advance is the pen step to the next character, rounded to whole pixels.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;  // pixels; top above the baseline
  std::vector<std::uint8_t> bits;                           // one byte per pixel, 0 or 1
};

// One FreeType face set to one pixel size, with its cell metrics and a cache of glyphs per
// character. FontCache owns it through a unique_ptr, so a SizedFace& keeps pointing at the same
// object while the map grows, until clear() destroys it.
struct SizedFace {
  FT_Face face = nullptr;
  int ascent = 0, descent = 0;  // pixels
  std::map<char32_t, Glyph> glyphs;
};

// The one process-wide cache of font files, sized faces and glyphs. face() and glyph() change its
// maps without locking, so every caller must hold mutex across the whole lookup and drawing, as
// the DC text calls do.
class FontCache {
 public:
  static FontCache& instance() {
    static FontCache cache;
    return cache;
  }
  // The methods never take this lock themselves. Each DC text call holds it for its whole body,
  // because the glyph references it uses live inside the cache.
  std::mutex mutex;

  // The face for the font at a device cell height (positive) or em height (negative); throws
  // NoFontError when fontconfig finds no font file at all.
  SizedFace& face(const Font& font, int deviceHeight) {
    // The file is resolved first so the key names a real file. Different face names that resolve
    // to the same family, weight and slant then share one SizedFace per height.
    const FontFile file = fileFor(font);
    const auto key = std::make_tuple(file.path, file.index, deviceHeight);
    auto it = faces_.find(key);
    if (it != faces_.end()) return *it->second;
    // Dropping every face invalidates all SizedFace references handed out earlier. The callers
    // below take their reference only after this call, and call only glyph() afterwards.
    if (faces_.size() >= kMaxFaces) clear();  // zooming through many sizes must not pile up faces
    // The FreeType library is created on the first miss and lives as long as the cache.
    if (!library_ && FT_Init_FreeType(&library_) != 0) throw NoFontError(font.face, "FreeType cannot start");
    auto sf = std::make_unique<SizedFace>();
    // If FreeType fails, the unique_ptr frees the half-built SizedFace and nothing is inserted
    // into faces_.
    if (FT_New_Face(library_, file.path.c_str(), file.index, &sf->face) != 0)
      throw NoFontError(font.face, "FreeType cannot read " + file.path);
    FT_Face f = sf->face;
    int em;
    // A positive height is the whole cell, ascender minus descender in font units. For example,
    // with units_per_EM 2048, ascender 1901 and descender -483, the cell is 2384 units. A height
    // of 20 gives em = round(20*2048/2384) = round(17.18) = 17.
    if (deviceHeight > 0) {
      const int cell = std::max(1, int(f->ascender - f->descender));
      em = std::max(1, int(std::lround(double(deviceHeight) * f->units_per_EM / cell)));
    } else {
      // A negative height is the em size itself, so -12 becomes 12 pixels.
      em = std::max(1, -deviceHeight);
    }
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(em));
    // The metrics are scaled from font units to pixels at the chosen em. Continuing the example,
    // ascent = round(1901*17/2048) = 16 and descent = round(483*17/2048) = 4.
    sf->ascent = int(std::lround(double(f->ascender) * em / f->units_per_EM));
    sf->descent = int(std::lround(double(-f->descender) * em / f->units_per_EM));
    // For cell heights the descent absorbs the rounding, so ascent + descent equals the requested
    // height exactly: 20 - 16 = 4. It is floored at 0 when the ascent alone exceeds the height.
    if (deviceHeight > 0) sf->descent = std::max(0, deviceHeight - sf->ascent);
    // The reference is taken before the move. The heap object keeps its address once the
    // unique_ptr is in the map.
    SizedFace& raw = *sf;
    faces_[key] = std::move(sf);
    return raw;
  }

  // The glyph is rendered on the first request for a character and cached in its SizedFace.
  // std::map nodes never move, so the returned reference stays valid until the face is destroyed.
  const Glyph& glyph(SizedFace& sf, char32_t ch) {
    auto it = sf.glyphs.find(ch);
    if (it != sf.glyphs.end()) return it->second;
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(sf.face, FT_ULong(ch));
    // Index 0 means the face lacks the character, and '?' is drawn in its place. If '?' is missing
    // too, index 0 is loaded, which is FreeType's missing-glyph slot.
    if (index == 0 && ch != U'?') index = FT_Get_Char_Index(sf.face, FT_ULong(U'?'));
    // If loading fails, g stays empty with advance 0 and is cached like that. The character then
    // draws nothing and adds no width.
    if (FT_Load_Glyph(sf.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
      const FT_GlyphSlot slot = sf.face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = int(bm.width);
      g.rows = int(bm.rows);
      // advance.x is in 26.6 fixed point, and adding 32 before the shift rounds to the nearest
      // pixel. For example, 600 (9.375 px) becomes 632 >> 6 = 9.
      g.advance = int((slot->advance.x + 32) >> 6);
      g.bits.assign(std::size_t(g.width) * std::size_t(g.rows), 0);
      for (int y = 0; y < g.rows; ++y) {
        // pitch is the byte stride between rows. It can exceed what width pixels need, so rows are
        // addressed through it and not through width.
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
          // Mono bitmaps pack eight pixels per byte, most significant bit first: x = 10 reads byte
          // 1, bit 5. Any other pixel mode is treated as one byte per pixel and thresholded at
          // half intensity.
          const bool on =
              bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0 : row[x] >= 128;
          g.bits[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] = on ? 1 : 0;
        }
      }
    }
    return sf.glyphs.emplace(ch, std::move(g)).first->second;
  }

 private:
  FontCache() = default;
  // The faces are released before the library that created them.
  ~FontCache() {
    clear();
    if (library_) FT_Done_FreeType(library_);
  }
  void clear() {
    for (auto& [key, sf] : faces_)
      if (sf) FT_Done_Face(sf->face);
    faces_.clear();
  }
  // Once this many (file, index, height) entries exist, the next miss drops them all and starts
  // over.
  static constexpr std::size_t kMaxFaces = 32;

  struct FontFile {
    std::string path;
    int index = 0;  // the face in a collection
  };

  // Any face name maps onto the DejaVu families (Sans, Serif, Mono), so that a text has the same
  // pixels wherever they are installed; fontconfig finds their files, or its nearest font without them.
  FontFile fileFor(const Font& font) {
    std::string face;
    // The face name is lowercased byte by byte, so the substring tests below ignore case.
    for (char c : font.face) face += char(std::tolower(static_cast<unsigned char>(c)));
    std::string family = "DejaVu Sans";
    // For example, "Courier New" maps to Sans Mono and "Times New Roman" to Serif. A name with
    // both "sans" and "serif" falls through to Sans, and any unmatched name also gives Sans.
    if (face.find("mono") != std::string::npos || face.find("courier") != std::string::npos)
      family = "DejaVu Sans Mono";
    else if (face.find("serif") != std::string::npos && face.find("sans") == std::string::npos) family = "DejaVu Serif";
    else if (face.find("times") != std::string::npos) family = "DejaVu Serif";
    // Only two weights are asked of fontconfig: 600 and above counts as bold, anything lighter as
    // regular.
    const bool bold = font.weight >= 600;
    const auto key = std::make_tuple(family, bold, font.italic);
    // Only successful matches are stored. A failed lookup throws before emplace, so it is retried
    // on the next call.
    if (auto it = files_.find(key); it != files_.end()) return it->second;
    FontFile file = match(family, bold, font.italic);
    if (file.path.empty()) throw NoFontError(font.face, "fontconfig finds no font file");
    return files_.emplace(key, std::move(file)).first->second;
  }

  static FontFile match(const std::string& family, bool bold, bool italic) {
    // Every fontconfig failure yields an empty path, which fileFor turns into NoFontError.
    if (!FcInit()) return {};
    FcPattern* want = FcPatternCreate();
    if (!want) return {};
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(want, FC_OUTLINE, FcTrue);  // FreeType scales it to every size
    // The pattern gets config substitution and then default substitution, the order fontconfig
    // expects before FcFontMatch. The match returns the nearest font, which may be another family
    // when DejaVu is absent.
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    FontFile file;
    FcChar8* path = nullptr;
    if (got && FcPatternGetString(got, FC_FILE, 0, &path) == FcResultMatch && path) {
      file.path = reinterpret_cast<const char*>(path);
      // A font without an index entry is taken as the first face in its file.
      if (FcPatternGetInteger(got, FC_INDEX, 0, &file.index) != FcResultMatch) file.index = 0;
    }
    // The path string belongs to got, so it was copied into file.path before this destroy.
    if (got) FcPatternDestroy(got);
    return file;
  }

  FT_Library library_ = nullptr;
  std::map<std::tuple<std::string, bool, bool>, FontFile> files_;
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<SizedFace>> faces_;
};

int deviceFontHeight(const DC& dc, const Font& f, double scaleY) {
  // A zero height becomes 16. The sign passes through: positive stays a cell height and negative
  // stays an em height.
  int h = f.height == 0 ? 16 : f.height;
  // Glyphs are rendered whole, so a font blown up by a heavy zoom is capped at a size whose
  // glyph bitmaps stay small.
  constexpr double kMaxPixels = 1024;
  // The height is scaled by the absolute vertical scale and capped. For example, 20 at scale 0.5
  // gives 10, and -12 at scale 200 gives min(2400, 1024), so -1024. Sizes that round to 0 become
  // 1.
  const double d = std::min(std::fabs(double(h) * scaleY), kMaxPixels);
  int dh = std::max(1, int(std::lround(d)));
  return h > 0 ? dh : -dh;
}

// The width is the sum of the advances. Ink that overhangs the last advance is not counted.
int lineWidth(FontCache& cache, SizedFace& sf, const std::u32string& text) {
  int w = 0;
  for (char32_t ch : text) w += cache.glyph(sf, ch).advance;
  return w;
}

// Draws one line with its cell's top-left corner at device (x, y).
void drawLine(detail::Surface& s, FontCache& cache, SizedFace& sf, const std::u32string& text, i64 x, i64 y, Color fg,
              const Color* bg) {
  // The background covers the whole cell (ascent + descent rows) over the summed advance width. It
  // is painted before the glyphs so the ink lands on top.
  if (bg) {
    const int w = lineWidth(cache, sf, text);
    for (i64 row = y; row < y + sf.ascent + sf.descent; ++row) s.span(row, x, x + w, *bg);
  }
  const i64 baseline = y + sf.ascent;
  i64 pen = x;
  for (char32_t ch : text) {
    const Glyph& g = cache.glyph(sf, ch);
    for (int gy = 0; gy < g.rows; ++gy) {
      // Glyph row gy lands top rows above the baseline. With top 15 and ascent 16, row 0 is drawn
      // at y + 1.
      const i64 py = baseline - g.top + gy;
      for (int gx = 0; gx < g.width; ++gx)
        if (g.bits[std::size_t(gy) * std::size_t(g.width) + std::size_t(gx)]) s.plot(pen + g.left + gx, py, fg);
    }
    pen += g.advance;
  }
}

// CR is dropped, so CRLF behaves like LF. In single mode each newline becomes a space. The result
// always has at least one line: "" gives {""} and "a\nb\n" gives {"a", "b", ""}.
std::vector<std::u32string> splitLines(std::string_view utf8, bool single) {
  std::vector<std::u32string> lines;
  std::u32string all = utf8::decode(utf8);
  std::u32string cur;
  for (char32_t ch : all) {
    if (ch == U'\r') continue;
    if (ch == U'\n') {
      if (single) {
        cur.push_back(U' ');
        continue;
      }
      lines.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(ch);
  }
  lines.push_back(cur);
  return lines;
}

}  // namespace

NoFontError::NoFontError(const std::string& face, const std::string& reason)
    : figures::Error("no font for \"" + face + "\": " + reason), face_(face) {}

// The string is drawn as one line, without splitting on newlines. The mapped point (x, y) is the
// top-left corner of the cell.
void DC::textOut(int x, int y, std::string_view utf8) {
  FontCache& cache = FontCache::instance();
  std::lock_guard lock(cache.mutex);
  SizedFace* sf = &cache.face(font_, deviceFontHeight(*this, font_, Impl::scaleY(*this)));
  // Drawing goes through the DC's clip rectangle with a plain copy of the pen colour.
  detail::Surface s(*target_, Impl::clipRect(*this), Rop2::CopyPen);
  const DevPt p = Impl::dev(*this, x, y);
  const Color bk = bkColor_;
  const std::u32string text = utf8::decode(utf8);
  drawLine(s, cache, *sf, text, p.x, p.y, textColor_, bkMode_ == BkMode::Opaque ? &bk : nullptr);
}

// The extent is measured in device pixels and divided by the absolute scale to return logical
// units: 80 px at scale 2 gives 40. The height is the full cell whatever the characters are.
Size DC::textExtent(std::string_view utf8) const {
  FontCache& cache = FontCache::instance();
  std::lock_guard lock(cache.mutex);
  SizedFace* sf = &cache.face(font_, deviceFontHeight(*this, font_, Impl::scaleY(*this)));
  const int w = lineWidth(cache, *sf, utf8::decode(utf8));
  const int h = sf->ascent + sf->descent;
  const double sx = std::fabs(Impl::scaleX(*this)), sy = std::fabs(Impl::scaleY(*this));
  return {int(std::lround(w / sx)), int(std::lround(h / sy))};
}

int DC::drawText(const Rect& r, std::string_view utf8, unsigned align) {
  FontCache& cache = FontCache::instance();
  std::lock_guard lock(cache.mutex);
  SizedFace* sf = &cache.face(font_, deviceFontHeight(*this, font_, Impl::scaleY(*this)));
  // The corners are sorted so that a mirrored mapping still gives a box with a.x <= b.x and a.y <=
  // b.y.
  DevPt a = Impl::dev(*this, r.left, r.top), b = Impl::dev(*this, r.right, r.bottom);
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  Rect clip = Impl::clipRect(*this);
  if (!(align & kNoClip)) {
    // The 64-bit device coordinates are clamped into int range before they form a Rect.
    const auto c32 = [](i64 v) { return int(std::clamp<i64>(v, -2147483647, 2147483647)); };
    clip = intersect(clip, Rect{c32(a.x), c32(a.y), c32(b.x), c32(b.y)});
  }
  detail::Surface s(*target_, clip, Rop2::CopyPen);
  const std::vector<std::u32string> lines = splitLines(utf8, (align & kSingleLine) != 0);
  const int lineH = sf->ascent + sf->descent;
  const i64 total = i64(lineH) * i64(lines.size());
  i64 y = a.y;
  // For example, a 30-pixel box with one 14-pixel line starts at a.y + 8. When the text is taller
  // than the box, the difference is negative and the text starts above a.y.
  if (align & kAlignVCenter) y = a.y + ((b.y - a.y) - total) / 2;
  else if (align & kAlignBottom) y = b.y - total;
  const Color bk = bkColor_;
  for (const std::u32string& line : lines) {
    const int w = lineWidth(cache, *sf, line);
    i64 x = a.x;
    if (align & kAlignCenter) x = a.x + ((b.x - a.x) - w) / 2;
    else if (align & kAlignRight) x = b.x - w;
    drawLine(s, cache, *sf, line, x, y, textColor_, bkMode_ == BkMode::Opaque ? &bk : nullptr);
    y += lineH;
  }
  // The total height of all lines is returned in logical units, including lines that the clip hid.
  return int(std::lround(double(total) / std::fabs(Impl::scaleY(*this))));
}

}  // namespace paint
