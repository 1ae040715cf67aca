#pragma once
#include "kivrel/attractor.h"

#include <array>
#include <cmath>

namespace kivrel {

// 4 x 4 matrix, column-major as OpenGL stores it: element (row, col) is m[col * 4 + row].
struct Mat4 {
  std::array<double, 16> m{};
  static Mat4 identity();
  double& at(int row, int col) { return m[col * 4 + row]; }
  double at(int row, int col) const { return m[col * 4 + row]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);

// The fixed-function transforms, built as OpenGL builds them (each call multiplies on the right).
Mat4 translation(double x, double y, double z);
Mat4 scaling(double x, double y, double z);
Mat4 rotation(double degrees, double x, double y, double z);
Mat4 ortho(double left, double right, double bottom, double top, double near_z, double far_z);
Mat4 perspective(double fovy_degrees, double aspect, double near_z, double far_z);

// Camera and view state shared by the view and the off-screen render.
struct Camera {
  float zoom = 1;
  float fit_scale = 1;
  float rotation_x = 0;
  float rotation_y = 0;
  float pan_x = 0;
  float pan_y = 0;  // pixels, counted downwards like the mouse
  std::array<double, 3> centre{};
  bool fitted = false;
  int view_width = 0;
  int view_height = 0;
  bool perspective = false;  // the "Perspective" check button
};

// The one projection of view and render: the view loads these matrices into OpenGL, the render
// projects with them.
Mat4 projection_matrix(const Camera& c, int width, int height);
Mat4 modelview_matrix(const Camera& c);

// Frames the attractor's x and y extents into the view with a margin of a thirtieth of its size.
void fit_view(Camera& c, const Attractor& a);

// gluProject: window coordinates of an object point; false when the point has no projection.
bool project(const Vec3& p, const Mat4& modelview, const Mat4& projection, const std::array<int, 4>& viewport,
             double& wx, double& wy, double& wz);

// project()'s window x and y, inlined for the render's inner loop. When both matrices keep w (their
// bottom rows are 0 0 0 1, as every orthographic view's are), w is exactly 1 for a finite point, so
// the divisions are left out: the coordinates are the same to the last bit.
class Projector {
 public:
  Projector(const Mat4& modelview, const Mat4& projection, const std::array<int, 4>& viewport)
      : mv_(modelview), pr_(projection), vp_(viewport) {
    auto keeps_w = [](const Mat4& m) {
      return m.at(3, 0) == 0 && m.at(3, 1) == 0 && m.at(3, 2) == 0 && m.at(3, 3) == 1;
    };
    affine_ = keeps_w(mv_) && keeps_w(pr_);
    for (int c = 0; c < 4; ++c) {
      eye_xy_[c] = Pair{mv_.at(0, c), mv_.at(1, c)};
      clip_xy_[c] = Pair{pr_.at(0, c), pr_.at(1, c)};
    }
    origin_ = Pair{static_cast<double>(vp_[0]), static_cast<double>(vp_[1])};
    size_ = Pair{static_cast<double>(vp_[2]), static_cast<double>(vp_[3])};
  }

  // Both matrices keep w: xy() may be used.
  bool affine() const { return affine_; }

  // Window x and y in one pair of lanes, for an affine() view. Each lane does the products of the
  // scalar path in its order, so the coordinates are the same to the bit where operator() gives them.
  // Where it gives none (a coordinate that is no finite number), neither is a finite number, so every
  // range check refuses them.
  using Pair = double __attribute__((vector_size(16)));
  Pair xy(const Vec3& p) const {
    const Pair eye01 = eye_xy_[0] * p.x + eye_xy_[1] * p.y + eye_xy_[2] * p.z + eye_xy_[3];
    const double eye2 = mv_.at(2, 0) * p.x + mv_.at(2, 1) * p.y + mv_.at(2, 2) * p.z + mv_.at(2, 3);
    const Pair clip = clip_xy_[0] * eye01[0] + clip_xy_[1] * eye01[1] + clip_xy_[2] * eye2 + clip_xy_[3];
    return origin_ + (1 + clip) * size_ / 2;
  }
  // xy() for several points at once, one point to a lane of X, Y and Z (vectors of doubles): the same
  // products in the same order, so each lane holds xy()'s coordinates to the bit. Inlined, so that a
  // caller built for wider lanes gets them.
  template <class V>
  [[gnu::always_inline]] void xy_lanes(const V& X, const V& Y, const V& Z, V& wx, V& wy) const {
    const V ex = mv_.at(0, 0) * X + mv_.at(0, 1) * Y + mv_.at(0, 2) * Z + mv_.at(0, 3);
    const V ey = mv_.at(1, 0) * X + mv_.at(1, 1) * Y + mv_.at(1, 2) * Z + mv_.at(1, 3);
    const V ez = mv_.at(2, 0) * X + mv_.at(2, 1) * Y + mv_.at(2, 2) * Z + mv_.at(2, 3);
    const V cx = pr_.at(0, 0) * ex + pr_.at(0, 1) * ey + pr_.at(0, 2) * ez + pr_.at(0, 3);
    const V cy = pr_.at(1, 0) * ex + pr_.at(1, 1) * ey + pr_.at(1, 2) * ez + pr_.at(1, 3);
    wx = origin_[0] + (1 + cx) * size_[0] / 2;
    wy = origin_[1] + (1 + cy) * size_[1] / 2;
  }
  bool operator()(const Vec3& p, double& wx, double& wy) const {
    if (!affine_) {
      double wz;
      return project(p, mv_, pr_, vp_, wx, wy, wz);
    }
    // A coordinate that is no finite number makes project()'s w no number.
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) return false;
    const double in[4] = {p.x, p.y, p.z, 1};
    double eye[4];
    for (int r = 0; r < 3; ++r)
      eye[r] = mv_.at(r, 0) * in[0] + mv_.at(r, 1) * in[1] + mv_.at(r, 2) * in[2] + mv_.at(r, 3) * in[3];
    eye[3] = 1;
    const double x = pr_.at(0, 0) * eye[0] + pr_.at(0, 1) * eye[1] + pr_.at(0, 2) * eye[2] + pr_.at(0, 3) * eye[3];
    const double y = pr_.at(1, 0) * eye[0] + pr_.at(1, 1) * eye[1] + pr_.at(1, 2) * eye[2] + pr_.at(1, 3) * eye[3];
    wx = vp_[0] + (1 + x) * vp_[2] / 2;
    wy = vp_[1] + (1 + y) * vp_[3] / 2;
    return std::isfinite(wx) && std::isfinite(wy);
  }

 private:
  Mat4 mv_, pr_;
  std::array<int, 4> vp_;
  bool affine_ = false;
  Pair eye_xy_[4], clip_xy_[4];  // per column: the rows that give x and y
  Pair origin_, size_;
};

}  // namespace kivrel
