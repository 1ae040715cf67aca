#pragma once
// The state of one spirolateral: its points, bounding box, pens, drawing indices and fitting.
// One instance lives with the main form; the computation, drawing and exports all work on it.
#include <cstdint>
#include <vector>

#include "paint/types.h"

namespace rivizurereruv {

struct TBod {
  double X = 0;
  double Y = 0;
};

struct SpiroState {
  std::vector<TBod> Points;  // path order; index 0 is the origin when not empty
  TBod MinCorner, MaxCorner;
  std::int32_t SegmentCount = 0;
  std::int32_t OuterWidth = 0;
  std::int32_t InnerWidth = 0;
  paint::Color OuterColor = 0, InnerColor = 0, BackgroundColor = 0;
  std::int32_t StartIndex = 0;
  std::int32_t EndIndex = 0;
  double Scale = 0;
  std::int32_t OffsetX = 0, OffsetY = 0;
  bool Interrupted = false;
  bool SegmentMode = false;
  bool DrawingComplete = false;
  bool InputsValid = false;

  int lastIndex() const { return int(Points.size()) - 1; }
};

}  // namespace rivizurereruv
