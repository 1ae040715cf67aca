/*
 * Renders the printed picture by reproducing the screen camera in software. CMatrix4 is a small
 * column-major matrix; PrintMatrix chains frustum, translation, pitch and yaw into it, and
 * RenderForPrinter transforms each drawn point, drops clipped ones, divides by w and maps the
 * result to a pixel of the target rectangle.
 */
#include "attract/ui/gl_print.h"

#include <cmath>

#include "attract/ui/gl_scene.h"

namespace attract::ui {

namespace {
// π / 180: degrees to radians.
constexpr float kDegree = 0.017453292f;
// The clip range the projection uses for depth.
constexpr float kNear = 0.00001f, kFar = 10.0f;

// Maps 0..1 to a byte by truncation: 0.5 gives 127.5, then 127; negatives and NaN give 0, 1 and
// above give 255.
std::uint8_t Channel(float value) {
  const float v = value * 255.0f;
  if (!(v > 0.0f)) return 0;  // NaN too
  return v >= 255.0f ? 255 : std::uint8_t(v);
}
}  // namespace

CMatrix4::CMatrix4() {
  for (int i = 0; i < 4; ++i) at(i, i) = 1.0f;
}

CMatrix4 CMatrix4::Frustum(float l, float r, float b, float t, float n, float f) {
  CMatrix4 m;
  m.at(0, 0) = 2 * n / (r - l);
  m.at(1, 1) = 2 * n / (t - b);
  m.at(0, 2) = (r + l) / (r - l);
  m.at(1, 2) = (t + b) / (t - b);
  m.at(2, 2) = -(f + n) / (f - n);
  // The -1 in row 3 makes w the eye-space -z, so points in front of the eye get w > 0.
  m.at(3, 2) = -1;
  m.at(2, 3) = -2 * f * n / (f - n);
  m.at(3, 3) = 0;
  return m;
}

CMatrix4 CMatrix4::Translation(float x, float y, float z) {
  CMatrix4 m;
  m.at(0, 3) = x;
  m.at(1, 3) = y;
  m.at(2, 3) = z;
  return m;
}

CMatrix4 CMatrix4::RotationX(float a) {
  CMatrix4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.at(1, 1) = c;
  m.at(1, 2) = -s;
  m.at(2, 1) = s;
  m.at(2, 2) = c;
  return m;
}

CMatrix4 CMatrix4::RotationY(float a) {
  CMatrix4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.at(0, 0) = c;
  m.at(0, 2) = s;
  m.at(2, 0) = -s;
  m.at(2, 2) = c;
  return m;
}

CMatrix4 CMatrix4::Multiply(const CMatrix4& o) const {
  CMatrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(r, k) * o.at(k, c);
      m.at(r, c) = sum;
    }
  return m;
}

std::array<float, 4> CMatrix4::Transform(const std::array<float, 4>& p) const {
  std::array<float, 4> out{};
  for (int r = 0; r < 4; ++r)
    out[std::size_t(r)] = at(r, 0) * p[0] + at(r, 1) * p[1] + at(r, 2) * p[2] + at(r, 3) * p[3];
  return out;
}

CMatrix4 PrintMatrix(const CAttractor& a, int width, int height) {
  // A zero height falls back to a square aspect instead of dividing by zero.
  const float aspect = height != 0 ? float(width) / float(height) : 1.0f;
  // Half the frustum's height at the near plane: a 45 degree view gives about 0.414 times kNear.
  const float t = std::tan(a.m_fov * kDegree * 0.5f) * kNear;
  // Read right to left: a point is turned by yaw, then pitch, moved by the translation, then
  // projected.
  return CMatrix4::Frustum(-aspect * t, aspect * t, -t, t, kNear, kFar)
      .Multiply(CMatrix4::Translation(a.m_tx, a.m_ty, -a.m_zoom))
      .Multiply(CMatrix4::RotationX(a.m_pitch * kDegree))
      .Multiply(CMatrix4::RotationY(a.m_yaw * kDegree));
}

void RenderForPrinter(const CAttractDoc& doc, const CAttractor& a, paint::DC& dc, paint::Rect rect) {
  const SceneColours colours = SceneColoursFor(doc, a);
  const auto colourOf = [](const Rgb& c) { return paint::rgb(Channel(c[0]), Channel(c[1]), Channel(c[2])); };
  dc.fillRect(rect, paint::Brush::solid(colourOf(colours.background)));
  // The background is filled even when no points follow.
  if (!doc.Ready() || rect.empty()) return;

  const int W = rect.width(), H = rect.height();
  const double cx = rect.left + W * 0.5;
  const CMatrix4 m = PrintMatrix(a, W, H);
  // With the document's default colours on, the defaults for the attractor's dimension replace its
  // own display settings.
  const CDisplaySettings& d = doc.ViewDefaultColors() ? DefaultsFor(a.Dim()) : a.m_display;
  const Point4* points = doc.Points();
  const int limit = PointLimit(doc, a);
  for (int i = kFirstDrawnPoint; i < limit; ++i) {
    const Point4& p = points[i];
    const auto v =
        m.Transform({CDisplaySettings::Select(p, d.coordX, 0.0f), CDisplaySettings::Select(p, d.coordY, 0.0f),
                     CDisplaySettings::Select(p, d.coordZ, 0.0f), 1.0f});
    const float w = v[3];
    // the comparisons are false for NaN, so non-finite points fall out here too
    if (!(w > 0.0f) || !std::isfinite(w)) continue;
    // z within -w..w is the near..far range after projection.
    if (!(v[2] >= -w && v[2] <= w)) continue;
    const double X = double(v[0]) / w, Y = double(v[1]) / w;
    // Normalized -1..1 becomes a column: W = 1000, left 0 and X = 0.5 give column 750.
    const double col = X * W * 0.5 + cx;
    // Y is negated because rows grow downwards from the top.
    const double row = rect.top + H * 0.5 - Y * H * 0.5;
    // Right and bottom edges are exclusive, so every pixel set lies inside `rect`.
    if (!(col >= rect.left && col < rect.right && row >= rect.top && row < rect.bottom)) continue;
    paint::Color c = paint::kBlack;
    // In black and white every point is black; otherwise each channel value is scaled by the
    // foreground colour.
    if (!colours.blackWhite)
      c = paint::rgb(Channel(ChannelValue(p, d.colorR) * colours.foreground[0]),
                     Channel(ChannelValue(p, d.colorG) * colours.foreground[1]),
                     Channel(ChannelValue(p, d.colorB) * colours.foreground[2]));
    dc.setPixel(int(col), int(row), c);
  }
}

}  // namespace attract::ui
