#pragma once
// The small picture of the working cell at the bottom of a symmetry panel: the cell scaled into a
// 120 x 80 box centred on (80, 230) of the panel, its edges lettered. Toolkit-free.
#include <string_view>
#include <vector>

#include "kalmetra/ui/core/symmetry.h"
#include "paint/dc.h"

namespace kalmetra {

// The panel picture lies below this y of the panel's client area.
constexpr int kPanelPictureTop = 170;

struct PanelPicture {
  std::vector<paint::Point> outline;  // polygon order
  struct Label {
    std::string_view text;
    paint::Rect box;
  };
  std::vector<Label> labels;  // drawing order
};

PanelPicture panelPicture(LatticeType t, const Cell& work);

// Draws the outline (black) and the letters into dc, in the dc's current font.
void drawPanelPicture(paint::DC& dc, const PanelPicture& pic);

}  // namespace kalmetra
