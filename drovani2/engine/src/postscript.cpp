#include "drovani2/postscript.h"

#include "archive/atomic_save.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace drovani2 {

namespace {
constexpr double kScale = 0.02;
constexpr double kPageTop = 842;
constexpr double kByte = 0.00392156862745098;  // 1 / 255
constexpr double kDegrees = 57.29577951308232;
}  // namespace

FigureWriter::FigureWriter(const char* kind) : m_kind(kind) {}
FigureWriter::~FigureWriter() = default;

void FigureWriter::Throw(const char* verb) const {
  throw Error(std::string("Cannot ") + verb + " the " + m_kind + " " + m_path + ".", m_path);
}

void FigureWriter::OpenFile(const std::string& path) {
  m_out.reset();
  m_path = path;
  m_failed = false;
  try {
    m_out = std::make_unique<archive::AtomicFile>(path);
  } catch (const archive::Error&) {
    Throw("create");
  }
}

void FigureWriter::CheckOpened() const {
  if (m_failed) Throw("create");
}

void FigureWriter::Put(const char* text) {
  if (m_out && std::fputs(text, m_out->file()) < 0) m_failed = true;
}

void FigureWriter::Write(const char* data, std::size_t size) {
  if (m_out && size && std::fwrite(data, 1, size, m_out->file()) != size) m_failed = true;
}

void FigureWriter::Number(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, 6);
  *r.ptr = '\0';
  Put(buf);
}

void FigureWriter::Commit(const char* ending) {
  if (!m_out) Throw("write");
  Put(ending);
  // the unfinished file goes whatever happens; the old one stays
  const std::unique_ptr<archive::AtomicFile> out = std::move(m_out);
  if (m_failed) Throw("write");
  try {
    out->commit();
  } catch (const archive::Error&) {
    Throw("write");
  }
}

void PostScriptWriter::Open(const std::string& path) {
  OpenFile(path);
  Put("%!PS-Adobe-2.0\n");
  Put("/m {newpath moveto} bind def\n/l {lineto} bind def\n/cp {closepath} bind def\n"
      "/s {stroke} bind def\n/sg {setgray} bind def\n/sc {setrgbcolor} bind def\n");
  Put("a4\n");
  CheckOpened();
}

void PostScriptWriter::Colour(std::uint32_t c) {
  Number((c & 0xFF) * kByte);
  Put(" ");
  Number(((c >> 8) & 0xFF) * kByte);
  Put(" ");
  Number(((c >> 16) & 0xFF) * kByte);
}

void PostScriptWriter::Line(const CVertex& p, const CVertex& q, std::uint32_t penColor) {
  Put("0.1 setlinewidth\n");
  Number(p.x * kScale), Put(" "), Number(kPageTop - p.y * kScale), Put(" m\n");
  Number(q.x * kScale), Put(" "), Number(kPageTop - q.y * kScale), Put(" l\n");
  Put("cp\n");
  Colour(penColor);
  Put(" setrgbcolor\ns\n");
}

void PostScriptWriter::Polygon(const CVertex* points, int count, std::uint32_t brushColor) {
  if (count <= 0) return;
  Put("0 setlinewidth\n");
  for (int i = 0; i <= count; ++i) {
    const CVertex& p = points[i % count];
    Number(p.x * kScale), Put(" "), Number(kPageTop - p.y * kScale), Put(i == 0 ? " m\n" : " l\n");
  }
  Put("cp\n");
  Colour(brushColor);
  Put(" setrgbcolor fill\ns\n");
}

void PostScriptWriter::Arc(const CVertex& k1, const CVertex& k2, const CVertex& s, const CVertex& e, int penWidth,
                           std::uint32_t penColor) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, penWidth / 40);
  *r.ptr = '\0';
  Put(buf);
  Put(" setlinewidth\n");
  const double x1 = k1.x * kScale, x2 = k2.x * kScale;
  const double y1 = k1.y * kScale, y2 = k2.y * kScale;
  Number(x1 + (x2 - x1) * 0.5), Put(" ");
  Number(kPageTop - (y1 + (y2 - y1) * 0.5)), Put(" ");
  Number((x2 - x1) * 0.5), Put(" ");
  Number(ArcAngle(k1, k2, s)), Put(" ");
  Number(ArcAngle(k1, k2, e)), Put(" arc\n");
  Colour(penColor);
  Put(" setrgbcolor\ns\n");
}

double PostScriptWriter::ArcAngle(const CVertex& k1, const CVertex& k2, const CVertex& p) {
  const double cx = k1.x * kScale + (k2.x * kScale - k1.x * kScale) * 0.5;
  const double cy = k1.y * kScale + (k2.y * kScale - k1.y * kScale) * 0.5;
  const double dx = p.x * kScale - cx;
  const double dy = -(p.y * kScale - cy);
  const double d = std::sqrt(dy * dy + dx * dx);
  if (!(d > 0)) return 0;  // a ray of no length has no direction
  const double a = std::acos(std::min(1.0, std::fabs(dx) / d)) * kDegrees;
  const double b = std::asin(std::min(1.0, std::fabs(dy) / d)) * kDegrees;
  if (dx >= 0) return dy >= 0 ? b : 360 - a;
  return dy >= 0 ? 180 - b : 180 + b;
}

void PostScriptWriter::Finish() { Commit("showpage\n"); }

// ---------------------------------------------------------------------------------------------
// SVG

namespace {
void AppendNumber(std::string& out, double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  out.append(buf, r.ptr);
}

std::string ColourText(std::uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu);
  return buf;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

enum Kind { kFill, kLine, kArc };

// Where on the page each path has drawn, in cells of half a point over the 595 x 842 points.
constexpr double kCell = 0.5;
constexpr int kCols = 1190, kRows = 1684;
constexpr double kReach = kCell * 0.7072;  // from a cell's centre to its corners, and a little more

double SegmentDistance(double px, double py, const double* a, const double* b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - a[0] - t * dx, py - a[1] - t * dy);
}

// The cells from x0 to x1 (points), clipped to the page; empty when off it.
bool CellRange(double lo, double hi, int count, int& first, int& last) {
  first = std::max(0, int(std::floor(lo / kCell)));
  last = std::min(count - 1, int(std::floor(hi / kCell)));
  return first <= last;
}
}  // namespace

// The paths in drawing order, and for each cell of the page the last path that drew there: with
// its fill's inside (fillIn) or anywhere near its edge (fillNear), with a stroke of a point or more
// (wide), or with a thin line (thin). Which covers which matters; a thin line half hidden by the
// next tile's edge does not, any more than the antialiasing of two edges that meet.
struct SvgWriter::Stack {
  struct Style {
    int kind;
    std::uint32_t colour;
    int width;
    std::string start;  // the element up to the opening quote of d
    int latest = -1;    // its last path
  };
  struct Path {
    int style;
    std::string text;
    std::vector<std::pair<long, std::size_t>> spilled;  // parts moved to the scratch file
    std::size_t data = 0;                               // characters of the open element's d
  };
  std::vector<Style> styles;
  std::vector<Path> paths;
  std::vector<int> fillIn, fillNear, wide, thin;
  std::vector<int> checkIn, checkNear, checkWide, checkThin, markIn, markNear, markWide, markThin;
  std::unique_ptr<std::FILE, FileCloser> scratch;
  bool failed = false;
  bool thinStyle = false;  // a style of the thinnest lines was made

  Stack()
      : fillIn(std::size_t(kCols) * kRows, -1),
        fillNear(fillIn.size(), -1),
        wide(fillIn.size(), -1),
        thin(fillIn.size(), -1) {}

  void ClearCells() {
    for (auto* v : {&checkIn, &checkNear, &checkWide, &checkThin, &markIn, &markNear, &markWide, &markThin}) v->clear();
  }

  int StyleFor(int kind, std::uint32_t colour, int width) {
    colour &= 0xFFFFFF;
    for (std::size_t i = 0; i < styles.size(); ++i)
      if (styles[i].kind == kind && styles[i].colour == colour && styles[i].width == width) return int(i);
    Style st{kind, colour, width, {}};
    if (kind == kFill) {
      // every subpath runs the same way round, so that the nonzero rule fills tiles that overlap
      // as their own elements were filled and none cancels another
      st.start = "<path fill=\"" + ColourText(colour) + "\" d=\"";
    } else if (kind == kArc && width > 0) {
      st.start = "<path fill=\"none\" stroke=\"" + ColourText(colour) + "\" stroke-width=\"" + std::to_string(width) +
                 "\" d=\"";
    } else {
      // PostScript's zero width is the thinnest line the device can draw; SVG has none. Readers that
      // keep a stroke's width on the screen (browsers, drawing programs) draw these a pixel wide,
      // thinner where the screen has more pixels to a point (kThinStyle); the others ignore that
      // and scale the stroke with the path's own transform: half a point, a pixel at twice the
      // page's size. The figures are written at kThinScale to make up for that transform.
      thinStyle = true;
      st.start = "<path class=\"thin\" fill=\"none\" stroke=\"" + ColourText(colour) +
                 "\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\" transform=\"scale(0.5)\" d=\"";
    }
    styles.push_back(std::move(st));
    return int(styles.size() - 1);
  }

  // The cells of a polygon (points, y down).
  void PolygonCells(const double (*pts)[2], int count) {
    double x0 = pts[0][0], x1 = x0, y0 = pts[0][1], y1 = y0;
    for (int i = 1; i < count; ++i) {
      x0 = std::min(x0, pts[i][0]), x1 = std::max(x1, pts[i][0]);
      y0 = std::min(y0, pts[i][1]), y1 = std::max(y1, pts[i][1]);
    }
    int c0, c1, r0, r1;
    if (!CellRange(x0 - kReach, x1 + kReach, kCols, c0, c1) || !CellRange(y0 - kReach, y1 + kReach, kRows, r0, r1))
      return;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const double px = (c + 0.5) * kCell, py = (r + 0.5) * kCell;
        bool inside = false;
        double d = 1e300;
        for (int i = 0, j = count - 1; i < count; j = i++) {
          const double *a = pts[i], *b = pts[j];
          if ((a[1] > py) != (b[1] > py) && px < (b[0] - a[0]) * (py - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
          d = std::min(d, SegmentDistance(px, py, a, b));
        }
        const int cell = r * kCols + c;
        if (inside || d <= kReach) checkWide.push_back(cell), markNear.push_back(cell);
        if (inside) checkIn.push_back(cell), markIn.push_back(cell);
        if (inside && d > kReach) checkThin.push_back(cell);
      }
  }

  // The cells of a stroke of the given width along the circle (centre, radius) from angle a1 (degrees,
  // counter-clockwise on the page) through the sweep.
  void ArcCells(double cx, double cy, double r, double a1, double sweep, double width) {
    const double half = width * 0.5 + kReach;
    int c0, c1, r0, r1;
    if (!CellRange(cx - r - half, cx + r + half, kCols, c0, c1) ||
        !CellRange(cy - r - half, cy + r + half, kRows, r0, r1))
      return;
    for (int row = r0; row <= r1; ++row)
      for (int c = c0; c <= c1; ++c) {
        const double dx = (c + 0.5) * kCell - cx, dy = cy - (row + 0.5) * kCell;
        const double d = std::hypot(dx, dy);
        if (std::fabs(d - r) > half) continue;
        const double margin = d > 0 ? std::min(180.0, half / d * kDegrees) : 180.0;
        double rel = std::fmod(std::atan2(dy, dx) * kDegrees - a1, 360.0);
        if (rel < 0) rel += 360;
        if (rel > sweep + margin && rel < 360 - margin) continue;
        const int cell = row * kCols + c;
        checkIn.push_back(cell), checkNear.push_back(cell), checkWide.push_back(cell), checkThin.push_back(cell);
        markWide.push_back(cell);
      }
  }

  void ThinPoint(double x, double y) {
    if (!(x >= 0 && y >= 0 && x < kCols * kCell && y < kRows * kCell)) return;
    const int cell = int(y / kCell) * kCols + int(x / kCell);
    if (!markThin.empty() && markThin.back() == cell) return;
    checkIn.push_back(cell), checkWide.push_back(cell), markThin.push_back(cell);
  }

  // The path the figure whose cells were gathered joins.
  int Place(int style) {
    int need = -1;
    for (int c : checkIn) need = std::max(need, fillIn[std::size_t(c)]);
    for (int c : checkNear) need = std::max(need, fillNear[std::size_t(c)]);
    for (int c : checkWide) need = std::max(need, wide[std::size_t(c)]);
    for (int c : checkThin) need = std::max(need, thin[std::size_t(c)]);
    int& latest = styles[std::size_t(style)].latest;
    if (latest < 0 || need > latest) {
      paths.push_back(Path{style, {}, {}, 0});
      latest = int(paths.size() - 1);
    }
    const int p = latest;
    for (int c : markIn) fillIn[std::size_t(c)] = std::max(fillIn[std::size_t(c)], p);
    for (int c : markNear) fillNear[std::size_t(c)] = std::max(fillNear[std::size_t(c)], p);
    for (int c : markWide) wide[std::size_t(c)] = std::max(wide[std::size_t(c)], p);
    for (int c : markThin) thin[std::size_t(c)] = std::max(thin[std::size_t(c)], p);
    ClearCells();
    return p;
  }

  void Append(int p, const std::string& figure) {
    Path& path = paths[std::size_t(p)];
    if (path.data && path.data + figure.size() > kMaxPathData) {
      path.text += "\"/>\n";
      path.data = 0;
    }
    const bool first = !path.data;
    if (first) path.text += styles[std::size_t(path.style)].start;
    path.text.append(figure, first ? 1 : 0);  // a path's first subpath without the separating space
    path.data += figure.size();
    if (path.text.size() >= (std::size_t(1) << 16)) Spill(path);
  }

  // Keeps memory to a few pages per path: the text so far goes to the scratch file.
  void Spill(Path& path) {
    if (!scratch) scratch.reset(std::tmpfile());
    if (!scratch || std::fseek(scratch.get(), 0, SEEK_END) != 0) {
      failed = true;
      return;
    }
    const long at = std::ftell(scratch.get());
    if (at < 0 || std::fwrite(path.text.data(), 1, path.text.size(), scratch.get()) != path.text.size()) failed = true;
    path.spilled.emplace_back(at, path.text.size());
    path.text.clear();
  }
};

SvgWriter::SvgWriter() : FigureWriter("picture file") {}
SvgWriter::~SvgWriter() = default;

void SvgWriter::Open(const std::string& path) {
  m_stack.reset();
  OpenFile(path);
  m_stack = std::make_unique<Stack>();
  Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"595pt\" height=\"842pt\" viewBox=\"0 0 595 842\">\n"
      "<rect width=\"595\" height=\"842\" fill=\"#ffffff\"/>\n");
  CheckOpened();
}

void SvgWriter::Add(int kind, std::uint32_t colour, int width) {
  if (!m_stack) return;
  m_stack->Append(m_stack->Place(m_stack->StyleFor(kind, colour, width)), m_figure);
}

void SvgWriter::Num(double v) { AppendNumber(m_figure, v * m_scale); }

void SvgWriter::Point(const CVertex& p) {
  Num(p.x * kScale);
  m_figure += ',';
  Num(p.y * kScale);
}

void SvgWriter::Line(const CVertex& p, const CVertex& q, std::uint32_t penColor) {
  if (!m_stack) return;
  m_scale = kThinScale;
  m_figure = " M";
  Point(p);
  m_figure += " L";
  Point(q);
  m_scale = 1;
  const double x0 = p.x * kScale, y0 = p.y * kScale, x1 = q.x * kScale, y1 = q.y * kScale;
  const double len = std::hypot(x1 - x0, y1 - y0);
  const int n = len < 1e6 ? int(std::ceil(len / (kCell * 0.5))) : 0;
  for (int i = 0; i <= n; ++i) {
    const double t = n ? double(i) / n : 0;
    m_stack->ThinPoint(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
  }
  Add(kLine, penColor, 0);
}

void SvgWriter::Polygon(const CVertex* points, int count, std::uint32_t brushColor) {
  if (count <= 0 || !m_stack) return;
  count = std::min(count, 8);
  double pts[8][2];
  double area = 0;  // twice the signed area, y down: positive is clockwise on the page
  for (int i = 0; i < count; ++i) {
    const CVertex &a = points[i], &b = points[(i + 1) % count];
    area += a.x * b.y - b.x * a.y;
    pts[i][0] = a.x * kScale, pts[i][1] = a.y * kScale;
  }
  m_figure = " M";
  for (int i = 0; i < count; ++i) {
    if (i) m_figure += " L";
    Point(points[area > 0 ? count - 1 - i : i]);
  }
  m_figure += " Z";
  m_stack->PolygonCells(pts, count);
  Add(kFill, brushColor, 0);
}

void SvgWriter::Arc(const CVertex& k1, const CVertex& k2, const CVertex& s, const CVertex& e, int penWidth,
                    std::uint32_t penColor) {
  if (!m_stack) return;
  // the PostScript file's arc: its width in whole points, its angles on the page (y up)
  const double x1 = k1.x * kScale, x2 = k2.x * kScale;
  const double y1 = k1.y * kScale, y2 = k2.y * kScale;
  const double cx = x1 + (x2 - x1) * 0.5, cy = y1 + (y2 - y1) * 0.5, r = (x2 - x1) * 0.5;
  const double a1 = PostScriptWriter::ArcAngle(k1, k2, s);
  double sweep = PostScriptWriter::ArcAngle(k1, k2, e) - a1;
  while (sweep < 0) sweep += 360;
  if (!(r != 0) || !(sweep > 0)) return;
  const double a2 = a1 + sweep;
  auto at = [&](double deg, double& x, double& y) {
    x = cx + r * std::cos(deg / kDegrees);
    y = cy - r * std::sin(deg / kDegrees);  // y down
  };
  double sx, sy, ex, ey;
  at(a1, sx, sy);
  at(a2, ex, ey);
  const int width = std::max(penWidth / 40, 0);
  m_scale = width > 0 ? 1 : kThinScale;
  m_figure = " M";
  Num(sx), m_figure += ',', Num(sy), m_figure += " A";
  Num(std::fabs(r)), m_figure += ',', Num(std::fabs(r));
  // counter-clockwise on the page is the negative sweep with y down
  m_figure += sweep > 180 ? " 0 1 0 " : " 0 0 0 ";
  Num(ex), m_figure += ',', Num(ey);
  m_scale = 1;
  if (width > 0) {
    m_stack->ArcCells(cx, cy, std::fabs(r), a1, sweep, width);
  } else {
    const double len = std::fabs(r) * sweep / kDegrees;
    const int n = len < 1e6 ? int(std::ceil(len / (kCell * 0.5))) : 0;
    for (int i = 0; i <= n; ++i) {
      double x, y;
      at(a1 + (n ? sweep * i / n : 0), x, y);
      m_stack->ThinPoint(x, y);
    }
  }
  Add(kArc, penColor, width);
}

void SvgWriter::Finish() {
  if (!IsOpen() || !m_stack) Throw("write");
  Stack& st = *m_stack;
  if (st.thinStyle) Put(kThinStyle);
  std::vector<char> buf(std::size_t(1) << 16);
  for (Stack::Path& path : st.paths) {
    for (const auto& [at, size] : path.spilled) {
      if (std::fseek(st.scratch.get(), at, SEEK_SET) != 0) st.failed = true;
      for (std::size_t left = size, n; !st.failed && left > 0; left -= n) {
        n = std::fread(buf.data(), 1, std::min(left, buf.size()), st.scratch.get());
        if (n == 0) st.failed = true;
        else Write(buf.data(), n);
      }
    }
    if (path.data) path.text += "\"/>\n";
    Write(path.text.data(), path.text.size());
  }
  if (st.failed) Fail();
  m_stack.reset();
  Commit("</svg>\n");
}

}  // namespace drovani2
