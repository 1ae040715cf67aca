/*
 * Records each drawing call made on a Canvas as one Op, in call order, so tests can count and
 * inspect what a line style drew. Each override appends an Op with its points; pen, brush and fill
 * also store a width or colour. count and ofKind scan that list. The width and height are the ones
 * given at construction.
 */
#pragma once
// A canvas that records the calls of a line style, so tests count and inspect its pieces.
#include <vector>

#include "rivizurereruv/canvas.h"

namespace rivizurereruv::test {

struct Op {
  // Only Pen and Fill keep a colour, and only Pen a width; the other kinds leave them at zero. Arc
  // stores its four points in argument order.
  enum Kind { Pen, Brush, Move, Line, Bezier, Arc, Fill } kind;
  std::vector<paint::Point> pts;
  int width = 0;
  paint::Color color = 0;
};

class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int w, int h) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  void setPen(int width, paint::Color c) override { ops.push_back({Op::Pen, {}, width, c}); }
  void setBrushColor(paint::Color c) override { ops.push_back({Op::Brush, {}, 0, c}); }
  void moveTo(paint::Point p) override { ops.push_back({Op::Move, {p}}); }
  void lineTo(paint::Point p) override { ops.push_back({Op::Line, {p}}); }
  void polyBezier(std::span<const paint::Point> pts) override { ops.push_back({Op::Bezier, {pts.begin(), pts.end()}}); }
  void arc(paint::Point a, paint::Point b, paint::Point s, paint::Point e) override {
    ops.push_back({Op::Arc, {a, b, s, e}});
  }
  void floodFillBorder(paint::Point seed, paint::Color border) override {
    ops.push_back({Op::Fill, {seed}, 0, border});
  }
  int count(Op::Kind k) const {
    int n = 0;
    for (const auto& o : ops) n += o.kind == k;
    return n;
  }
  std::vector<Op> ofKind(Op::Kind k) const {
    std::vector<Op> out;
    for (const auto& o : ops)
      if (o.kind == k) out.push_back(o);
    return out;
  }
  // Public and never cleared here, so it grows with every call until a test resets it.
  std::vector<Op> ops;

 private:
  int w_, h_;
};

}  // namespace rivizurereruv::test
