#include "rivizurereruv/files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "forms/numbers.h"
#include "forms/textfile.h"
#include "rivizurereruv/drawing.h"
#include "utf8/utf8.h"

namespace rivizurereruv {
namespace {

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One line of a parameter file: UTF-8 text without control characters other than tabs.
bool isFieldText(const std::string& s) {
  return utf8::isValid(s) &&
         std::none_of(s.begin(), s.end(), [](char c) { return c != '\t' && (unsigned char)c < 0x20; });
}

}  // namespace

int exportLastIndex(const SpiroState& s) {
  int m = s.DrawingComplete ? s.lastIndex() : s.EndIndex - 1;
  return std::clamp(m, -1, s.lastIndex());
}

namespace {

// Where an export goes: a string (hpglText, svgText) or the file being written.
struct StringOut {
  std::string text;
  void write(std::string_view b) { text += b; }
  void line(std::string_view l) {
    text += l;
    text += "\r\n";
  }
};

template <class Out>
void writeHpgl(Out& out, const SpiroState& s) {
  for (const char* l : {"IN;", "VS32,1;", "PW.350,1;", "LT;", "SP1;"}) out.line(l);
  auto move = [&](const char* op, const TBod& p) {
    paint::Point px = mapOffsetThenRound(p.X, p.Y, s.Scale, s.OffsetX, s.OffsetY);
    // the plotter's x runs the other way; zero is written "-0"
    const std::int64_t x = px.x;
    std::string l = op;
    if (x >= 0) l += '-';
    l += std::to_string(x >= 0 ? x : -x);
    l += ' ';
    l += std::to_string(px.y);
    out.line(l);
  };
  if (!s.Points.empty()) {
    move("PU", s.Points[0]);
    const int m = exportLastIndex(s);
    for (int i = 0; i <= m; ++i) move("PD", s.Points[std::size_t(i)]);
  }
  out.line("SP0;");
}

// The segments one stroke has written, so that a figure retracing itself writes each segment once
// (besides the overlaps at the joints): a stroke covers the union of its segments, so the drawing
// stays the same. An open-addressing table of keys packed from 16-bit coordinates; a segment outside
// that range, or one past the table's cap, is simply not remembered (and written again if it recurs).
class SegmentSet {
 public:
  // true when the segment was new (and is now remembered or could not be)
  bool insert(paint::Point a, paint::Point b) {
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    const auto coord = [](int v) { return std::uint64_t(std::uint16_t(v + 0x8000)); };
    for (int v : {a.x, a.y, b.x, b.y})
      if (v < -0x8000 || v > 0x7fff) return true;
    const std::uint64_t key = coord(a.x) << 48 | coord(a.y) << 32 | coord(b.x) << 16 | coord(b.y);
    if (2 * (used_ + 1) > slots_.size()) {
      if (slots_.size() >= kMaxSlots) return !contains(key);
      grow();
    }
    std::size_t i = slot(key);
    while (slots_[i] != 0) {
      if (slots_[i] == key) return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = key;  // a zero key would be a zero-length segment, which is never inserted
    ++used_;
    return true;
  }

 private:
  static constexpr std::size_t kMaxSlots = std::size_t(1) << 20;  // 8 MB, half a million segments
  std::size_t slot(std::uint64_t key) const {
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
  }
  bool contains(std::uint64_t key) const {
    for (std::size_t i = slot(key); slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == key) return true;
    return false;
  }
  void grow() {
    std::vector<std::uint64_t> old(slots_.empty() ? 4096 : 2 * slots_.size(), 0);
    old.swap(slots_);
    for (std::uint64_t k : old)
      if (k != 0) {
        std::size_t i = slot(k);
        while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = k;
      }
  }
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
};

template <class Out>
void writeSvg(Out& out, const SpiroState& s, int w, int h, const std::string& outerWidth, const std::string& innerWidth,
              bool innerLine) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  out.line("<?xml version=\"1.0\" standalone=\"no\"?>");
  out.line(
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">");
  out.line("<svg width=\"" + W + "px\" height=\"" + H + "px\" viewBox=\"0 0 " + W + " " + H +
           "\" xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">");
  out.line("<desc>Spirolaterála</desc>");
  out.line("<rect x=\"0\" y=\"0\" width=\"" + W + "\" height=\"" + H + "\" fill=\"#" + svgColor(s.BackgroundColor) +
           "\" stroke-width=\"0\" />");
  if (!s.Points.empty()) {
    const int m = exportLastIndex(s);
    // Long point lists go out as chains of short polylines: SVG readers limit the length of one
    // attribute (libxml2's is 10 MB), and a renderer strokes one long self-crossing polyline in far
    // more than linear time. A point that rounds to the pixel of the one before adds nothing to the
    // drawing and is left out, and so is a segment the stroke has already drawn (a figure that
    // closes retraces itself), which ends the chain. Where the pen is wide enough for a corner to
    // show, each polyline also holds the segment on either side of it where it meets another one: the
    // corner there is a join of one polyline, mitred as the single polyline of all points would have
    // it, and not two butt ends. A pen of one pixel has no corner to show, and a segment stroked twice
    // comes out darker where it is blended: there each segment is written once.
    auto pixel = [&](int i) {
      const TBod& p = s.Points[std::size_t(i)];
      return mapOffsetThenRound(p.X, p.Y, s.Scale, s.OffsetX, s.OffsetY);
    };
    auto polyline = [&](paint::Color c, const std::string& width) {
      const std::string head =
          "<polyline fill=\"none\" stroke=\"#" + svgColor(c) + "\" stroke-width=\"" + xmlEscape(width) + "\"";
      const bool mitre = forms::parseInt(width).value_or(1) > 1;
      std::string piece;
      int inLine = 0;  // points in the open polyline
      auto put = [&](paint::Point px) {
        piece.clear();
        if (inLine != 0) piece += ',';
        piece += std::to_string(px.x);
        piece += ',';
        piece += std::to_string(px.y);
        out.write(piece);
        ++inLine;
      };
      auto open = [&] {
        out.line(head);
        out.write("points=\"");
      };
      auto close = [&] {
        if (inLine != 0) out.line("\" />");
        inLine = 0;
      };
      if (m >= 0) {
        SegmentSet seen;
        paint::Point last = pixel(0);
        std::optional<paint::Point> before;  // the point before last, once there is one
        // px after last, in a polyline that holds the segment before last when there is one
        auto extend = [&](paint::Point px) {
          if (inLine == kSvgPolylinePoints) close();
          if (inLine == 0) {
            open();
            if (before && mitre) put(*before);
            put(last);
          }
          put(px);
        };
        bool written = false;
        for (int i = 1; i <= m; ++i) {
          const paint::Point px = pixel(i);
          if (px == last) continue;
          if (seen.insert(last, px)) {
            extend(px);
            written = true;
          } else if (inLine != 0) {
            if (mitre) extend(px);  // the corner between the new stroke and the retraced one
            close();
          }
          before = last;
          last = px;
        }
        if (!written) {  // one point, or all on one pixel
          open();
          put(last);
          if (m > 0) put(last);
        }
      } else {
        open();
        inLine = 1;
      }
      close();
    };
    polyline(s.OuterColor, outerWidth);
    if (innerLine) polyline(s.InnerColor, innerWidth);
  }
  out.line("</svg>");
}

}  // namespace

std::string hpglText(const SpiroState& s) {
  StringOut out;
  writeHpgl(out, s);
  return std::move(out.text);
}

std::string svgColor(paint::Color c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", unsigned(paint::red(c)), unsigned(paint::green(c)),
                unsigned(paint::blue(c)));
  return buf;
}

std::string svgText(const SpiroState& s, int w, int h, const std::string& outerWidth, const std::string& innerWidth,
                    bool innerLine) {
  StringOut out;
  writeSvg(out, s, w, h, outerWidth, innerWidth, innerLine);
  return std::move(out.text);
}

void saveHpgl(const std::string& path, const SpiroState& s) {
  forms::AtomicFileWriter out(path);
  writeHpgl(out, s);
  out.commit();
}

void saveSvg(const std::string& path, const SpiroState& s, int w, int h, const std::string& outerWidth,
             const std::string& innerWidth, bool innerLine) {
  forms::AtomicFileWriter out(path);
  writeSvg(out, s, w, h, outerWidth, innerWidth, innerLine);
  out.commit();
}

std::string slcText(const SlcTexts& t) {
  return forms::joinCrlf({t.segments, t.repetitions, t.angle, t.reversedSteps});
}

SlcTexts readSlc(const std::string& path) {
  std::vector<std::string> lines = forms::readTextLines(path, 4, 64 * 1024);
  lines.resize(4);
  for (const auto& l : lines)
    if (l.size() > 1024 || !isFieldText(l))
      throw SlcFormatError("Soubor „" + path + "“ není soubor spirolaterální křivky.");
  return SlcTexts{lines[0], lines[1], lines[2], lines[3]};
}

}  // namespace rivizurereruv
