#pragma once
// Where a picture lands on a printed page: scaled to fill the printable area as far as its aspect
// allows, and centred in it.
#include "paint/types.h"

namespace docview {

struct PageFit {
  paint::Rect rect;    // the picture's place on the page, inside the printable area
  double scale = 0.0;  // page pixels per picture pixel
};

// An empty picture or printable area fits nowhere: an empty rectangle at the area's centre.
PageFit fitOnPage(paint::Size picture, paint::Rect printable);

}  // namespace docview
