#pragma once
// Fitting the points into the picture and drawing them in one of the eight line styles.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "rivizurereruv/canvas.h"
#include "rivizurereruv/state.h"

namespace rivizurereruv {

// A drawing that cannot go on (no scale for a flat figure, a collinear triple, pixel coordinates
// beyond the 32-bit range). The message is for the user; what was drawn before stays.
class DrawError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum LineStyle : int {
  kUsecky = 0, kBezier = 1, kObloukoveUseky = 2, kVnejsiObloucky = 3, kVnitrniObloucky = 4,
  kVlnovka = 5, kKvadratickeKrivky = 6, kKubickeKrivky = 7,
};
inline constexpr const char* kLineStyleNames[8] = {
    "Úsečky", "Beziérovy křivky", "Obloukové úseky", "Vnější obloučky", "Vnitřní obloučky",
    "Vlnovka", "Kvadratické křivky", "Kubické křivky"};

// What the drawing reads from the form at drawing time.
struct DrawSettings {
  int zoom = 0;       // EdtZoom
  int style = 0;      // CBCara item index, -1 for none
  bool innerLine = false;  // ChBVnitrCara
};

// Round half to even into a pixel coordinate; DrawError when out of the 32-bit range or not finite.
std::int32_t roundPixel(double v);

// Pixel of a point for the straight, Bezier and arc styles: Round(v * scale) + offset.
paint::Point mapRoundThenOffset(double x, double y, double scale, int offsetX, int offsetY);
// Pixel for the curve pieces and the vector exports: Round(v * scale + offset).
paint::Point mapOffsetThenRound(double x, double y, double scale, int offsetX, int offsetY);

// Computes Scale, OffsetX and OffsetY for a picture of w x h pixels; DrawError for a flat figure
// or a fitting whose pixels would not fit 32 bits. The state is changed only on success.
void fitToPicture(SpiroState& state, int w, int h, int zoom);

// The whole drawing: fitting, background, outer line, inner line (ActVykresliExecute).
void ActVykresli(SpiroState& state, Canvas& canvas, const DrawSettings& settings);

// The curve styles 2 to 7; each draws the whole point list with the pen already set.
void KresliOblouk(const SpiroState& state, Canvas& canvas, int offsetX, int offsetY, double scale);
void KresliObloucky(const SpiroState& state, Canvas& canvas, int style, int offsetX, int offsetY,
                    double scale);
void KresliKvadratKrivky(const SpiroState& state, Canvas& canvas, int offsetX, int offsetY,
                         double scale);
void KresliKubickeKrivky(const SpiroState& state, Canvas& canvas, int offsetX, int offsetY,
                         double scale);

// Whether the last point falls on the pixel of the first (the curve gets a closing piece).
bool isClosed(const SpiroState& state, double scale);

}  // namespace rivizurereruv
