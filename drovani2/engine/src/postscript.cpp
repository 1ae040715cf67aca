#include "drovani2/postscript.h"

#include "archive/atomic_save.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace drovani2 {

namespace {
constexpr double kScale = 0.02;
constexpr double kPageTop = 842;
constexpr double kByte = 0.00392156862745098;  // 1 / 255
constexpr double kDegrees = 57.29577951308232;
}  // namespace

FigureWriter::FigureWriter() = default;
FigureWriter::~FigureWriter() = default;

bool FigureWriter::OpenFile(const std::string& path) {
  try {
    m_out = std::make_unique<archive::AtomicFile>(path);
  } catch (const archive::Error&) {
    return false;
  }
  m_failed = false;
  return true;
}

void FigureWriter::Put(const char* text) {
  if (m_out && std::fputs(text, m_out->file()) < 0) m_failed = true;
}

void FigureWriter::Number(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, 6);
  *r.ptr = '\0';
  Put(buf);
}

bool FigureWriter::Commit(const char* ending) {
  if (!m_out) return false;
  Put(ending);
  bool ok = !m_failed;
  if (ok) {
    try {
      m_out->commit();
    } catch (const archive::Error&) {
      ok = false;
    }
  }
  m_out.reset();
  return ok;
}

bool PostScriptWriter::Open(const std::string& path) {
  if (!OpenFile(path)) return false;
  Put("%!PS-Adobe-2.0\n");
  Put("/m {newpath moveto} bind def\n/l {lineto} bind def\n/cp {closepath} bind def\n"
      "/s {stroke} bind def\n/sg {setgray} bind def\n/sc {setrgbcolor} bind def\n");
  Put("a4\n");
  return !Failed();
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
  Number(p.m_x * kScale), Put(" "), Number(kPageTop - p.m_y * kScale), Put(" m\n");
  Number(q.m_x * kScale), Put(" "), Number(kPageTop - q.m_y * kScale), Put(" l\n");
  Put("cp\n");
  Colour(penColor);
  Put(" setrgbcolor\ns\n");
}

void PostScriptWriter::Polygon(const CVertex* points, int count, std::uint32_t brushColor) {
  if (count <= 0) return;
  Put("0 setlinewidth\n");
  for (int i = 0; i <= count; ++i) {
    const CVertex& p = points[i % count];
    Number(p.m_x * kScale), Put(" "), Number(kPageTop - p.m_y * kScale), Put(i == 0 ? " m\n" : " l\n");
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
  const double x1 = k1.m_x * kScale, x2 = k2.m_x * kScale;
  const double y1 = k1.m_y * kScale, y2 = k2.m_y * kScale;
  Number(x1 + (x2 - x1) * 0.5), Put(" ");
  Number(kPageTop - (y1 + (y2 - y1) * 0.5)), Put(" ");
  Number((x2 - x1) * 0.5), Put(" ");
  Number(ArcAngle(k1, k2, s)), Put(" ");
  Number(ArcAngle(k1, k2, e)), Put(" arc\n");
  Colour(penColor);
  Put(" setrgbcolor\ns\n");
}

double PostScriptWriter::ArcAngle(const CVertex& k1, const CVertex& k2, const CVertex& p) {
  const double cx = k1.m_x * kScale + (k2.m_x * kScale - k1.m_x * kScale) * 0.5;
  const double cy = k1.m_y * kScale + (k2.m_y * kScale - k1.m_y * kScale) * 0.5;
  const double dx = p.m_x * kScale - cx;
  const double dy = -(p.m_y * kScale - cy);
  const double d = std::sqrt(dy * dy + dx * dx);
  if (!(d > 0)) return 0;  // a ray of no length has no direction
  const double a = std::acos(std::min(1.0, std::fabs(dx) / d)) * kDegrees;
  const double b = std::asin(std::min(1.0, std::fabs(dy) / d)) * kDegrees;
  if (dx >= 0) return dy >= 0 ? b : 360 - a;
  return dy >= 0 ? 180 - b : 180 + b;
}

bool PostScriptWriter::Finish() { return Commit("showpage\n"); }

// ---------------------------------------------------------------------------------------------
// SVG

bool SvgWriter::Open(const std::string& path) {
  if (!OpenFile(path)) return false;
  Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"595pt\" height=\"842pt\" viewBox=\"0 0 595 842\">\n"
      "<rect width=\"595\" height=\"842\" fill=\"#ffffff\"/>\n");
  return !Failed();
}

void SvgWriter::Colour(std::uint32_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  Put(buf);
}

void SvgWriter::Point(const CVertex& p) { Number(p.m_x * kScale), Put(","), Number(p.m_y * kScale); }

void SvgWriter::Line(const CVertex& p, const CVertex& q, std::uint32_t penColor) {
  Put("<path d=\"M"), Point(p), Put(" L"), Point(q), Put("\" stroke=\""), Colour(penColor);
  Put("\" stroke-width=\"0.1\" fill=\"none\"/>\n");
}

void SvgWriter::Polygon(const CVertex* points, int count, std::uint32_t brushColor) {
  if (count <= 0) return;
  Put("<polygon points=\"");
  for (int i = 0; i < count; ++i) {
    if (i) Put(" ");
    Point(points[i]);
  }
  Put("\" fill=\""), Colour(brushColor), Put("\"/>\n");
}

void SvgWriter::Arc(const CVertex& k1, const CVertex& k2, const CVertex& s, const CVertex& e, int penWidth,
                    std::uint32_t penColor) {
  // the PostScript file's arc: its width in whole points, its angles on the page (y up)
  const double x1 = k1.m_x * kScale, x2 = k2.m_x * kScale;
  const double y1 = k1.m_y * kScale, y2 = k2.m_y * kScale;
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
  const int width = penWidth / 40;
  Put("<path d=\"M"), Number(sx), Put(","), Number(sy), Put(" A"), Number(std::fabs(r)), Put(","), Number(std::fabs(r));
  // counter-clockwise on the page is the negative sweep with y down
  Put(sweep > 180 ? " 0 1 0 " : " 0 0 0 ");
  Number(ex), Put(","), Number(ey), Put("\" stroke=\""), Colour(penColor);
  // PostScript's zero width is the thinnest line the device can draw
  if (width > 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\" stroke-width=\"%d\"", width);
    Put(buf);
  } else {
    Put("\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"");
  }
  Put(" fill=\"none\"/>\n");
}

bool SvgWriter::Finish() { return Commit("</svg>\n"); }

}  // namespace drovani2
