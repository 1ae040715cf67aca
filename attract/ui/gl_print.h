#pragma once
// The printed picture: the points projected in software with the screen's camera onto a paint
// device context, one pixel per point, later points over earlier ones. What the screen's OpenGL
// clips is skipped here too: points behind the eye (w <= 0), outside the near..far range, outside
// the rectangle, and non-finite ones.
#include <array>

#include "attract/attract_doc.h"
#include "paint/dc.h"

namespace attract::ui {

// 4 x 4 single-precision matrix stored column by column (element (r, c) at r + 4c).
class CMatrix4 {
 public:
  CMatrix4();  // identity
  static CMatrix4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
  static CMatrix4 Translation(float x, float y, float z);
  static CMatrix4 RotationX(float radians);
  static CMatrix4 RotationY(float radians);
  CMatrix4 Multiply(const CMatrix4& other) const;  // this x other
  std::array<float, 4> Transform(const std::array<float, 4>& p) const;
  float& at(int row, int col) { return m_[std::size_t(row + 4 * col)]; }
  float at(int row, int col) const { return m_[std::size_t(row + 4 * col)]; }

 private:
  std::array<float, 16> m_{};
};

// The full matrix of a render of `a` into a W x H rectangle: projection x translation x pitch x yaw.
CMatrix4 PrintMatrix(const CAttractor& a, int width, int height);

// Fills `rect` with the background and sets one pixel per drawn point of `a` (when the document's
// cloud is ready); nothing outside `rect` changes.
void RenderForPrinter(const CAttractDoc& doc, const CAttractor& a, paint::DC& dc, paint::Rect rect);

}  // namespace attract::ui
