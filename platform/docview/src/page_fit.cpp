#include "docview/page_fit.h"

#include <algorithm>
#include <cmath>

namespace docview {

PageFit fitOnPage(paint::Size picture, paint::Rect printable) {
  const int pw = printable.width(), ph = printable.height();
  const int cx = printable.left + pw / 2, cy = printable.top + ph / 2;
  if (picture.cx <= 0 || picture.cy <= 0 || pw <= 0 || ph <= 0) return {{cx, cy, cx, cy}, 0.0};
  const double scale = std::min(double(pw) / picture.cx, double(ph) / picture.cy);
  // the side that limits the scale fills the area exactly; rounding never crosses its edge
  const int w = std::clamp(int(std::lround(picture.cx * scale)), 1, pw);
  const int h = std::clamp(int(std::lround(picture.cy * scale)), 1, ph);
  const int left = printable.left + (pw - w) / 2, top = printable.top + (ph - h) / 2;
  return {{left, top, left + w, top + h}, scale};
}

}  // namespace docview
