#pragma once
#include "kivrel/attractor.h"

#include <array>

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

}  // namespace kivrel
