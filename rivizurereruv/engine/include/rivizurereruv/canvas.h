#pragma once
// The few canvas operations the line styles need. The program draws into a paint device context;
// tests also record the calls to count the pieces a style draws.
#include <span>

#include "paint/dc.h"
#include "paint/types.h"

namespace rivizurereruv {

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void setPen(int width, paint::Color color) = 0;
  virtual void setBrushColor(paint::Color color) = 0;
  virtual void moveTo(paint::Point p) = 0;
  virtual void lineTo(paint::Point p) = 0;  // the end point itself is not painted
  virtual void polyBezier(std::span<const paint::Point> pts) = 0;
  // Counter-clockwise (on screen) arc of the ellipse in the box of two opposite corners, from the
  // ray through `start` to the ray through `end`.
  virtual void arc(paint::Point corner1, paint::Point corner2, paint::Point start, paint::Point end) = 0;
  virtual void floodFillBorder(paint::Point seed, paint::Color border) = 0;
};

// The canvas of a picture: its pen and brush stay as last set, like a form's image canvas.
class PaintCanvas : public Canvas {
 public:
  explicit PaintCanvas(paint::DC& dc) : dc_(dc) {}
  int width() const override { return dc_.bitmap().width(); }
  int height() const override { return dc_.bitmap().height(); }
  void setPen(int width, paint::Color color) override;
  void setBrushColor(paint::Color color) override;
  void moveTo(paint::Point p) override { dc_.moveTo(p.x, p.y); }
  void lineTo(paint::Point p) override { dc_.lineTo(p.x, p.y); }
  void polyBezier(std::span<const paint::Point> pts) override { dc_.polyBezier(pts); }
  void arc(paint::Point c1, paint::Point c2, paint::Point start, paint::Point end) override;
  void floodFillBorder(paint::Point seed, paint::Color border) override {
    dc_.extFloodFillBorder(seed.x, seed.y, border);
  }

 private:
  paint::DC& dc_;
};

}  // namespace rivizurereruv
