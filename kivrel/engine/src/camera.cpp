/*
 * Builds the 4x4 matrices a view needs, in OpenGL's conventions, and projects points through them.
 * Mat4 is addressed by at(row, col). Products compose right to left, so in modelview_matrix the
 * centre translation acts first, then the two rotations, the fit scale, the pan and the zoom.
 * fit_view resets the camera and picks a scale from the attractor's box. project maps a point
 * through modelview, projection and viewport to window coordinates.
 */
#include "kivrel/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivrel {

Mat4 Mat4::identity() {
  Mat4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Mat4 translation(double x, double y, double z) {
  Mat4 r = Mat4::identity();
  r.at(0, 3) = x;
  r.at(1, 3) = y;
  r.at(2, 3) = z;
  return r;
}

Mat4 scaling(double x, double y, double z) {
  Mat4 r = Mat4::identity();
  r.at(0, 0) = x;
  r.at(1, 1) = y;
  r.at(2, 2) = z;
  return r;
}

// The axis is normalised first, and a zero axis gives the identity. For example, 90 degrees about
// z gives at(1,0) = z * s = 1, carrying the x axis onto y.
Mat4 rotation(double degrees, double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len == 0) return Mat4::identity();
  x /= len;
  y /= len;
  z /= len;
  const double rad = degrees * std::numbers::pi / 180;
  const double c = std::cos(rad), s = std::sin(rad), t = 1 - c;
  Mat4 r = Mat4::identity();
  r.at(0, 0) = x * x * t + c;
  r.at(0, 1) = x * y * t - z * s;
  r.at(0, 2) = x * z * t + y * s;
  r.at(1, 0) = y * x * t + z * s;
  r.at(1, 1) = y * y * t + c;
  r.at(1, 2) = y * z * t - x * s;
  r.at(2, 0) = z * x * t - y * s;
  r.at(2, 1) = z * y * t + x * s;
  r.at(2, 2) = z * z * t + c;
  return r;
}

Mat4 ortho(double l, double r, double b, double t, double n, double f) {
  Mat4 o = Mat4::identity();
  // OpenGL refuses an empty volume and leaves the matrix as it was.
  if (l == r || b == t || n == f) return o;
  o.at(0, 0) = 2 / (r - l);
  o.at(1, 1) = 2 / (t - b);
  o.at(2, 2) = -2 / (f - n);
  o.at(0, 3) = -(r + l) / (r - l);
  o.at(1, 3) = -(t + b) / (t - b);
  o.at(2, 3) = -(f + n) / (f - n);
  return o;
}

Mat4 perspective(double fovy, double aspect, double n, double f) {
  const double half = fovy / 2 * std::numbers::pi / 180;
  const double dz = f - n, sine = std::sin(half);
  Mat4 p = Mat4::identity();
  // GLU leaves the matrix alone for these degenerate cases.
  if (dz == 0 || sine == 0 || aspect == 0) return p;
  const double cot = std::cos(half) / sine;
  p.at(0, 0) = cot / aspect;
  p.at(1, 1) = cot;
  p.at(2, 2) = -(f + n) / dz;
  p.at(3, 2) = -1;
  p.at(2, 3) = -2 * n * f / dz;
  p.at(3, 3) = 0;
  return p;
}

Mat4 projection_matrix(const Camera& c, int w, int h) {
  if (c.perspective) {
    // Perspective pulls the scene back along z by 40 times fit_scale times zoom; fit_scale 5 with
    // zoom 1 gives a shift of -200.
    const float shift = -40 * c.fit_scale * c.zoom;
    return perspective(100, static_cast<double>(w) / h, 0.1, 5000) * translation(0, 0, shift);
  }
  // w / 2 is integer division, so an odd width loses half a pixel: width 801 gives hw = 400 *
  // zoom.
  const float hw = static_cast<float>(w / 2) * c.zoom;
  const float hh = static_cast<float>(h / 2) * c.zoom;
  // near is 1000 and far -1700, so f - n is negative and at(2,2) comes out positive, 2 / 2700.
  return ortho(-hw, hw, -hh, hh, 1000, -1700);
}

Mat4 modelview_matrix(const Camera& c) {
  // Zoom multiplies outside the pan and is divided out of the inner scale, so a point lands at
  // zoom * pan + fit_scale * (rotated point): zoom scales the pan but not the set.
  const float inner = c.fit_scale / c.zoom;
  return scaling(c.zoom, c.zoom, c.zoom) * translation(c.pan_x, -c.pan_y, 0) * scaling(inner, inner, inner) *
         rotation(c.rotation_x, 1, 0, 0) * rotation(c.rotation_y, 0, 1, 0) *
         translation(-c.centre[0], -c.centre[1], -c.centre[2]);
}

void fit_view(Camera& c, const Attractor& a) {
  c.rotation_x = c.rotation_y = 0;
  c.pan_x = c.pan_y = 0;
  c.zoom = 1;
  c.centre = a.center;
  // The margin is a thirtieth of the longer side. A 900x600 view has m = 30, leaving 840x540 to
  // fit the box's x and y extent.
  const int m = std::max(c.view_width, c.view_height) / 30;
  const float fx = static_cast<float>((c.view_width - 2 * m) / std::fabs(a.max_corner[0] - a.min_corner[0]));
  const float fy = static_cast<float>((c.view_height - 2 * m) / std::fabs(a.max_corner[1] - a.min_corner[1]));
  const float fit = std::min(fx, fy);
  // A set flat in both x and y (or a view of no size) gives no usable scale; keep a neutral one.
  c.fit_scale = (std::isfinite(fit) && fit > 0) ? fit : 1.0f;
}

bool project(const Vec3& p, const Mat4& mv, const Mat4& pr, const std::array<int, 4>& vp, double& wx, double& wy,
             double& wz) {
  double eye[4], clip[4];
  const double in[4] = {p.x, p.y, p.z, 1};
  for (int r = 0; r < 4; ++r)
    eye[r] = mv.at(r, 0) * in[0] + mv.at(r, 1) * in[1] + mv.at(r, 2) * in[2] + mv.at(r, 3) * in[3];
  for (int r = 0; r < 4; ++r)
    clip[r] = pr.at(r, 0) * eye[0] + pr.at(r, 1) * eye[1] + pr.at(r, 2) * eye[2] + pr.at(r, 3) * eye[3];
  // A clip w of zero has no window position; the false return also covers an infinite or NaN
  // window x or y.
  if (clip[3] == 0) return false;
  const double x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
  // The viewport maps normalised -1..1 onto vp[0]..vp[0]+vp[2] (and likewise for y), and depth
  // onto 0..1.
  wx = vp[0] + (1 + x) * vp[2] / 2;
  wy = vp[1] + (1 + y) * vp[3] / 2;
  wz = (1 + z) / 2;
  return std::isfinite(wx) && std::isfinite(wy);
}

}  // namespace kivrel
