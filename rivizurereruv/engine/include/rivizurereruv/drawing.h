#pragma once
// Fitting the points into the picture and drawing them in one of the eight line styles.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "rivizurereruv/canvas.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/state.h"

#include "errors/error.h"

namespace rivizurereruv {

// A drawing that cannot go on (no scale for a flat figure, a collinear triple, pixel coordinates
// beyond the 32-bit range). The message is for the user; what was drawn before stays.
class DrawError : public figures::Error {
 public:
  using figures::Error::Error;
};

enum LineStyle : int {
  kUsecky = 0,
  kBezier = 1,
  kObloukoveUseky = 2,
  kVnejsiObloucky = 3,
  kVnitrniObloucky = 4,
  kVlnovka = 5,
  kKvadratickeKrivky = 6,
  kKubickeKrivky = 7,
};
inline constexpr const char* kLineStyleNames[8] = {
    "Úsečky",           "Beziérovy křivky", "Obloukové úseky",    "Vnější obloučky",
    "Vnitřní obloučky", "Vlnovka",          "Kvadratické křivky", "Kubické křivky"};

// What the drawing reads from the form at drawing time.
struct DrawSettings {
  int zoom = 0;            // EdtZoom
  int style = 0;           // CBCara item index, -1 for none
  bool innerLine = false;  // ChBVnitrCara
};

// Progress and interruption of a drawing: counts the pieces drawn and polls the progress every few
// of them (which may pump events and set Interrupted). Once a poll has seen Interrupted the drawing
// is to stop: piece() returns false, then and ever after, and each drawing loop ends there.
class DrawPacer {
 public:
  DrawPacer(const SpiroState& state, ComputeProgress& progress, std::int64_t total);
  // n pieces drawn; whether the drawing goes on
  [[nodiscard]] bool piece(std::int64_t n = 1) {
    done_ += n;
    if (done_ >= next_) poll();
    return !stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  void poll();
  const SpiroState& state_;
  ComputeProgress& progress_;
  std::int64_t done_ = 0, next_ = 0;
  bool stopped_ = false;
};

// Pieces between two polls of a drawing.
inline constexpr std::int64_t kDrawPollStride = 256;

// Round half to even into a pixel coordinate; DrawError when out of the 32-bit range or not finite.
std::int32_t roundPixel(double v);

// Pixel of a point for the straight, Bezier and arc styles: Round(v * scale) + offset.
paint::Point mapRoundThenOffset(double x, double y, double scale, int offsetX, int offsetY);
// Pixel for the curve pieces and the vector exports: Round(v * scale + offset).
paint::Point mapOffsetThenRound(double x, double y, double scale, int offsetX, int offsetY);

// Computes Scale, OffsetX and OffsetY for a picture of w x h pixels; DrawError for a flat figure
// or a fitting whose pixels would not fit 32 bits. The state is changed only on success.
void fitToPicture(SpiroState& state, int w, int h, int zoom);

// The whole drawing: fitting, background, outer line, inner line (ActVykresliExecute). The
// progress runs over the pieces to draw; when Interrupted is set at a poll the drawing stops where
// it is (what was drawn stays) and returns false, leaving DrawingComplete as it was.
bool ActVykresli(SpiroState& state, Canvas& canvas, const DrawSettings& settings, ComputeProgress& progress);
void ActVykresli(SpiroState& state, Canvas& canvas, const DrawSettings& settings);

// The pieces (lines, arcs, curve pieces) one pass of a style draws over the whole point list.
std::int64_t stylePieces(const SpiroState& state, int style);

// The curve styles 2 to 7; each draws the whole point list with the pen already set, telling the
// pacer (when there is one) of every piece, and ends where the pacer stops the drawing.
void KresliOblouk(const SpiroState& state, Canvas& canvas, int offsetX, int offsetY, double scale,
                  DrawPacer* pacer = nullptr);
void KresliObloucky(const SpiroState& state, Canvas& canvas, int style, int offsetX, int offsetY, double scale,
                    DrawPacer* pacer = nullptr);
void KresliKvadratKrivky(const SpiroState& state, Canvas& canvas, int offsetX, int offsetY, double scale,
                         DrawPacer* pacer = nullptr);
void KresliKubickeKrivky(const SpiroState& state, Canvas& canvas, int offsetX, int offsetY, double scale,
                         DrawPacer* pacer = nullptr);

// The small arcs' boxes along one segment: box j in [0, k) is centred on the j-th repeated sum
// (x, y) = (x0, y0), fl(x + sx, y + sy), ..., coordinate by coordinate. Calls visit(j, x, y), in order,
// for each box of half-width r whose corners round (half to even, times scale) to different columns
// and different rows. Every |(x +- r) * scale| must stay below 2^31.
void forEachSpanningBox(double x0, double y0, double sx, double sy, std::int64_t k, double r, double scale,
                        const std::function<void(std::int64_t j, double x, double y)>& visit);

// Whether the last point falls on the pixel of the first (the curve gets a closing piece).
bool isClosed(const SpiroState& state, double scale);

}  // namespace rivizurereruv
