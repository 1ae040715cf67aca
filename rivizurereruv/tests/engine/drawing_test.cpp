// Fitting, the pixel rules and the line styles (counted on a recording canvas, and drawn on pixels).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "paint/dc.h"
#include "recording_canvas.h"
#include "rivizurereruv/compute.h"
#include "rivizurereruv/drawing.h"

namespace rivizurereruv {
namespace {

using test::Op;
using test::RecordingCanvas;

SpiroState computed(SpiroInputs in = {}) {
  SpiroState s;
  ComputeProgress none;
  EXPECT_FALSE(ActSpocitejBody(s, in, none).has_value());
  return s;
}

// A state holding the first `count` points of the default figure.
SpiroState firstPoints(int count) {
  SpiroState s = computed();
  s.Points.resize(std::size_t(count));
  s.EndIndex = count - 1;
  return s;
}

TEST(Fitting, DefaultFigureIn580x600) {
  struct {
    int zoom;
    double scale;
  } cases[] = {{0, 120}, {50, 220}, {-50, 20}};
  for (auto c : cases) {
    SpiroState s = computed();
    fitToPicture(s, 580, 600, c.zoom);
    EXPECT_NEAR(s.Scale, c.scale, 1e-6) << c.zoom;
    EXPECT_EQ(s.OffsetX, 290 + int(std::nearbyint(2 * c.scale))) << c.zoom;
    EXPECT_EQ(s.OffsetY, 300);
  }
  SpiroState s = computed();
  fitToPicture(s, 580, 600, 0);
  EXPECT_EQ(s.OffsetX, 530);
  EXPECT_EQ(mapRoundThenOffset(s.Points[0].X, s.Points[0].Y, s.Scale, s.OffsetX, s.OffsetY), (paint::Point{530, 300}));
}

TEST(Fitting, NegativeScaleBecomesOneAndFlatOrHugeFiguresAreRefused) {
  SpiroState s = computed();
  fitToPicture(s, 60, 60, 0);  // (60 - 100) / 4 < 0
  EXPECT_EQ(s.Scale, 1.0);

  SpiroInputs flat;
  flat.angle = "180";
  SpiroState f = computed(flat);
  f.Scale = 7;
  EXPECT_THROW(fitToPicture(f, 580, 600, 0), DrawError);
  EXPECT_EQ(f.Scale, 7);  // unchanged

  // A box too wide for a double: no scale, nothing painted.
  SpiroState t = computed();
  t.Points[2].X = -1.7e308;
  t.Points[3].X = 1.7e308;
  t.MinCorner.X = -1.7e308;
  t.MaxCorner.X = 1.7e308;
  RecordingCanvas canvas(580, 600);
  EXPECT_THROW(ActVykresli(t, canvas, {}), DrawError);
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_FALSE(t.DrawingComplete);
}

TEST(PixelRules, RoundThenOffsetDiffersFromOffsetThenRound) {
  // Round(2.5) + 1 = 3, but Round(2.5 + 1) = 4; halves go to the even neighbour.
  EXPECT_EQ(mapRoundThenOffset(2.5, -2.5, 1.0, 1, 1), (paint::Point{3, -1}));
  EXPECT_EQ(mapOffsetThenRound(2.5, -2.5, 1.0, 1, 1), (paint::Point{4, -2}));
  EXPECT_EQ(roundPixel(3.5), 4);
  EXPECT_EQ(roundPixel(-0.5), 0);
  EXPECT_THROW(roundPixel(3e9), DrawError);
  EXPECT_THROW(roundPixel(std::nan("")), DrawError);
  EXPECT_THROW(mapRoundThenOffset(2e9, 0, 1.0, 2000000000, 0), DrawError);
}

TEST(Styles, StraightSegmentsWholeCurveAndOneSegment) {
  SpiroState s = computed();
  RecordingCanvas whole(580, 600);
  ActVykresli(s, whole, {0, kUsecky, false});
  EXPECT_EQ(whole.count(Op::Fill), 1);
  EXPECT_EQ(whole.count(Op::Line), 12);
  EXPECT_EQ(whole.ofKind(Op::Move)[0].pts[0], (paint::Point{530, 300}));
  EXPECT_EQ(whole.ofKind(Op::Line)[0].pts[0], (paint::Point{530, 420}));
  EXPECT_TRUE(s.DrawingComplete);

  s.SegmentMode = true;
  s.DrawingComplete = false;
  s.StartIndex = 3;
  s.EndIndex = 4;
  RecordingCanvas one(580, 600);
  ActVykresli(s, one, {0, kUsecky, true});
  EXPECT_EQ(one.count(Op::Fill), 0);
  auto moves = one.ofKind(Op::Move);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].pts[0], (paint::Point{290, 60}));   // point 3
  EXPECT_EQ(moves[1].pts[0], (paint::Point{530, 300}));  // the inner line starts at point 0
  EXPECT_EQ(one.count(Op::Line), 1 + 5);                 // one outer segment, inner lines to points 0 .. 4
  EXPECT_FALSE(s.DrawingComplete);
}

TEST(Styles, BezierUsesTheLargestThreeKPlusOnePoints) {
  struct {
    int points;
    std::size_t used;
  } cases[] = {{4, 4}, {5, 4}, {6, 4}, {7, 7}, {13, 13}};
  for (auto c : cases) {
    SpiroState s = firstPoints(c.points);
    RecordingCanvas canvas(580, 600);
    ActVykresli(s, canvas, {0, kBezier, true});
    auto beziers = canvas.ofKind(Op::Bezier);
    ASSERT_EQ(beziers.size(), 2u) << c.points;  // outer and inner
    EXPECT_EQ(beziers[0].pts.size(), c.used) << c.points;
  }
  SpiroState three = firstPoints(3);
  RecordingCanvas canvas(580, 600);
  ActVykresli(three, canvas, {0, kBezier, true});
  EXPECT_EQ(canvas.count(Op::Bezier), 0);
}

TEST(Styles, ArcSegmentsCloseOnlyClosedCurves) {
  SpiroState s = computed();
  fitToPicture(s, 580, 600, 0);
  ASSERT_TRUE(isClosed(s, s.Scale));
  RecordingCanvas closed(580, 600);
  KresliOblouk(s, closed, s.OffsetX, s.OffsetY, s.Scale);
  auto arcs = closed.ofKind(Op::Arc);
  ASSERT_EQ(arcs.size(), 12u);  // L - 2 arcs and the closing one
  // First arc through points 0, 1, 2: from the ray towards point 1 to the ray towards point 0.
  EXPECT_EQ(arcs[0].pts[2], (paint::Point{530, 420}));
  EXPECT_EQ(arcs[0].pts[3], (paint::Point{530, 300}));
  // Closing arc: A = P[11], B = P[12], C = P[1].
  EXPECT_EQ(arcs[11].pts[2], (paint::Point{530, 300}));
  EXPECT_EQ(arcs[11].pts[3], (paint::Point{170, 300}));

  SpiroState open = firstPoints(6);
  RecordingCanvas o(580, 600);
  ActVykresli(open, o, {0, kObloukoveUseky, false});
  EXPECT_EQ(o.count(Op::Arc), 4);
}

TEST(Styles, CollinearTripleStopsTheArcsAtThatTriple) {
  SpiroState s = computed();
  s.Points[3] = {-4, 1};  // points 1, 2, 3 made collinear: (0,1), (-2,1), (-4,1)
  fitToPicture(s, 580, 600, 0);
  RecordingCanvas canvas(580, 600);
  EXPECT_THROW(KresliOblouk(s, canvas, s.OffsetX, s.OffsetY, s.Scale), DrawError);
  EXPECT_EQ(canvas.count(Op::Arc), 1);  // the arc before the triple stays

  // Nearly collinear: the circle's box lies beyond the 32-bit pixel range.
  s.Points[3] = {-4, 1 + 1e-9};
  RecordingCanvas near(580, 600);
  EXPECT_THROW(KresliOblouk(s, near, s.OffsetX, s.OffsetY, s.Scale), DrawError);
  EXPECT_EQ(near.count(Op::Arc), 1);
}

TEST(Styles, SmallArcsCountSideAndWave) {
  SpiroState s = computed();
  fitToPicture(s, 580, 600, 0);
  for (int style : {kVnejsiObloucky, kVnitrniObloucky, kVlnovka}) {
    RecordingCanvas canvas(580, 600);
    KresliObloucky(s, canvas, style, s.OffsetX, s.OffsetY, s.Scale);
    auto arcs = canvas.ofKind(Op::Arc);
    ASSERT_EQ(arcs.size(), 24u) << style;  // (1 + 2 + 3) half circles, four times
    const paint::Point p0{530, 300}, p1{530, 420}, p2{290, 420};
    // A half circle of radius 60 px around the middle of the first unit.
    EXPECT_EQ(arcs[0].pts[0], (paint::Point{470, 300}));
    EXPECT_EQ(arcs[0].pts[1], (paint::Point{590, 420}));
    if (style == kVnitrniObloucky) {
      EXPECT_EQ(arcs[0].pts[2], p0);
      EXPECT_EQ(arcs[1].pts[2], p1);
      EXPECT_EQ(arcs[2].pts[2], p1);
    } else {
      EXPECT_EQ(arcs[0].pts[2], p1);
      EXPECT_EQ(arcs[0].pts[3], p0);
      // Style 3 keeps the side; style 5 flips after every half circle, across segment ends.
      EXPECT_EQ(arcs[1].pts[2], style == kVlnovka ? p1 : p2);
      EXPECT_EQ(arcs[2].pts[2], p2);
    }
  }
}

// The small arcs as they were first drawn: every half circle handed to the canvas.
void halfCirclesArcByArc(const SpiroState& s, Canvas& canvas, int style) {
  const double r = std::hypot(s.Points[1].X - s.Points[0].X, s.Points[1].Y - s.Points[0].Y) / 2;
  bool towardsEnd = style == kVnejsiObloucky || style == kVlnovka;
  auto px = [&](double x, double y) { return mapRoundThenOffset(x, y, s.Scale, s.OffsetX, s.OffsetY); };
  for (std::size_t i = 0; i + 1 < s.Points.size(); ++i) {
    const TBod p = s.Points[i], q = s.Points[i + 1];
    const double k = double(i % std::size_t(s.SegmentCount) + 1);
    const double sx = (q.X - p.X) / k, sy = (q.Y - p.Y) / k;
    double cx = p.X + sx / 2, cy = p.Y + sy / 2;
    const paint::Point mp = px(p.X, p.Y), mq = px(q.X, q.Y);
    for (int j = 0; j < int(k); ++j) {
      const paint::Point c1 = px(cx - r, cy - r), c2 = px(cx + r, cy + r);
      if (towardsEnd) canvas.arc(c1, c2, mq, mp);
      else canvas.arc(c1, c2, mp, mq);
      cx = cx + sx;
      cy = cy + sy;
      if (style == kVlnovka) towardsEnd = !towardsEnd;
    }
  }
}

// Figures whose half circles range from far below a pixel (most boxes empty) to a few pixels, in
// each of the three styles and two pen widths: the same pixels as arc by arc.
TEST(Styles, SmallArcsDrawTheSamePixelsAsArcByArc) {
  struct Case {
    const char *segments, *repetitions, *angle, *reversed;
    int width, height, zoom;
  } cases[] = {
      {"700", "7", "3", "8", 580, 600, 0},     {"300", "7", "3", "8", 580, 600, 1},
      {"70", "7", "3", "8", 300, 200, 10},     {"100", "10", "91", "0;0;0", 580, 600, 0},
      {"40", "9", "100", "3;7", 580, 600, -5}, {"3", "4", "90", "0;0;0", 110, 120, 0},
  };
  for (const Case& c : cases) {
    SpiroInputs in;
    in.segments = c.segments;
    in.repetitions = c.repetitions;
    in.angle = c.angle;
    in.reversedSteps = c.reversed;
    SpiroState s = computed(in);
    fitToPicture(s, c.width, c.height, c.zoom);
    for (int style : {kVnejsiObloucky, kVnitrniObloucky, kVlnovka})
      for (int pen : {1, 3}) {
        paint::Bitmap ours(c.width, c.height), ref(c.width, c.height);
        ours.fill(paint::kWhite);
        ref.fill(paint::kWhite);
        paint::DC od(ours), rd(ref);
        PaintCanvas oc(od), rc(rd);
        oc.setPen(pen, paint::kBlack);
        rc.setPen(pen, paint::kBlack);
        KresliObloucky(s, oc, style, s.OffsetX, s.OffsetY, s.Scale);
        halfCirclesArcByArc(s, rc, style);
        int black = 0;
        for (auto v : ref.rgbPixels()) black += v == paint::kBlack;
        EXPECT_GT(black, 50) << c.segments << " zoom " << c.zoom;
        EXPECT_TRUE(ours == ref) << c.segments << " zoom " << c.zoom << " style " << style << " pen " << pen;
      }
  }
}

// The boxes of one segment against the plain repeated sum, box by box: the same boxes with the same
// centres, bit for bit. Boxes two pixels wide are all visited, so any drift of the sum shows.
TEST(Styles, SpanningBoxesFollowTheRepeatedSumExactly) {
  struct Case {
    double x0, y0, sx, sy;
    std::int64_t k;
  };
  const double u1000 = std::ldexp(1.0, -43);  // the spacing of doubles in [512, 1024)
  std::vector<Case> cases = {
      {-50.3, 7.1, 0.77, -0.031, 200},                    // across zero
      {3e-17, 40.2, 6.1e-17, 0.3, 5000},                  // tiny steps from nearly zero
      {1023.9, -1.7, 0.013, 0.0049, 3000},                // up across 1024
      {2048.2, 300.5, -0.0377, 1.0, 3000},                // down across 2048
      {512.0, 3.25, -0.3 * u1000, 0.25, 2000},            // a step under half a spacing, down from a power of two
      {1000.5, -2.0, 0.3 * u1000, -0.125, 2000},          // a step the sum never takes
      {1000.5, 1000.5, 1.5 * u1000, -2.5 * u1000, 4000},  // ties, rounded by the last bit
      {-0.0, 0.0, 0.0, 0.0, 50},                          // nowhere
      {1e-3, 5.0, 500.0, -0.001, 300},                    // steps far beyond the coordinate
  };
  std::mt19937 rng(11);
  auto uniform = [&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); };
  auto signedPow = [&](double lo, double hi) {
    return (uniform() < 0.5 ? -1 : 1) * std::pow(10.0, lo + (hi - lo) * uniform());
  };
  for (int i = 0; i < 300; ++i)
    cases.push_back({signedPow(-20, 4), signedPow(-20, 4), signedPow(-18, 1), signedPow(-18, 1),
                     std::int64_t(1 + uniform() * 3000)});
  int visited = 0;
  for (const Case& c : cases)
    for (double boxPx : {2.0, 0.3, 0.02}) {
      const double r = 0.5;
      // the largest scale that keeps every corner of the segment within 2^30 pixels
      const double reach = std::max({std::abs(c.x0), std::abs(c.y0), std::abs(c.x0 + double(c.k) * c.sx),
                                     std::abs(c.y0 + double(c.k) * c.sy)}) +
                           1;
      const double scale = std::min(boxPx / (2 * r), std::ldexp(1.0, 30) / reach);
      using Box = std::tuple<std::int64_t, double, double>;
      std::vector<Box> ours, ref;
      forEachSpanningBox(c.x0, c.y0, c.sx, c.sy, c.k, r, scale,
                         [&](std::int64_t j, double x, double y) { ours.emplace_back(j, x, y); });
      auto apart = [&](double v) { return std::nearbyint((v - r) * scale) != std::nearbyint((v + r) * scale); };
      double x = c.x0, y = c.y0;
      for (std::int64_t j = 0; j < c.k; ++j) {
        if (apart(x) && apart(y)) ref.emplace_back(j, x, y);
        x = x + c.sx;
        y = y + c.sy;
      }
      ASSERT_EQ(ours, ref) << c.x0 << " " << c.y0 << " " << c.sx << " " << c.sy << " " << c.k << " box " << boxPx;
      visited += int(ref.size());
    }
  EXPECT_GT(visited, 100000);
}

TEST(Styles, QuadraticPiecesEndNextToTheirStartOnAClosedCurve) {
  SpiroState s = computed();
  fitToPicture(s, 580, 600, 0);
  RecordingCanvas canvas(580, 600);
  KresliKvadratKrivky(s, canvas, s.OffsetX, s.OffsetY, s.Scale);
  auto moves = canvas.ofKind(Op::Move);
  auto lines = canvas.ofKind(Op::Line);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].pts[0], (paint::Point{530, 360}));
  ASSERT_FALSE(lines.empty());
  paint::Point end = lines.back().pts[0];
  EXPECT_LE(std::abs(end.x - 530), 1);
  EXPECT_LE(std::abs(end.y - 360), 1);
  // About one line per pixel: consecutive points differ by at most one pixel on the main axis.
  paint::Point prev = moves[0].pts[0];
  for (const auto& l : lines) {
    EXPECT_LE(std::min(std::abs(l.pts[0].x - prev.x), std::abs(l.pts[0].y - prev.y)), 1);
    prev = l.pts[0];
  }
  // Without the closing piece the curve stops at the midpoint of the last segment.
  SpiroState open = firstPoints(12);
  RecordingCanvas o(580, 600);
  KresliKvadratKrivky(open, o, s.OffsetX, s.OffsetY, s.Scale);
  EXPECT_EQ(o.ofKind(Op::Line).back().pts[0], (paint::Point{170, 420}));  // Midpoint(P10, P11)
  EXPECT_LT(o.count(Op::Line), int(lines.size()));
}

TEST(Styles, CubicPiecesAndTheirClosingPiece) {
  SpiroState s = computed();
  fitToPicture(s, 580, 600, 0);
  RecordingCanvas closed(580, 600);
  KresliKubickeKrivky(s, closed, s.OffsetX, s.OffsetY, s.Scale);
  // Pieces k = 0 .. 4 end at Midpoint(P[2k+2], P[2k+3]); the closing piece at Midpoint(P0, P1).
  ASSERT_FALSE(closed.ofKind(Op::Line).empty());
  EXPECT_EQ(closed.ofKind(Op::Line).back().pts[0], (paint::Point{530, 360}));

  SpiroState three = firstPoints(3);
  RecordingCanvas c3(580, 600);
  KresliKubickeKrivky(three, c3, s.OffsetX, s.OffsetY, s.Scale);
  EXPECT_EQ(c3.count(Op::Move), 1);
  EXPECT_EQ(c3.count(Op::Line), 0);

  SpiroState four = firstPoints(4);
  RecordingCanvas c4(580, 600);
  KresliKubickeKrivky(four, c4, s.OffsetX, s.OffsetY, s.Scale);
  ASSERT_GT(c4.count(Op::Line), 0);
  // One piece from Midpoint(P0, P1) to Midpoint(P2, P3) = (-2, -0.5): 290, 240.
  EXPECT_EQ(c4.ofKind(Op::Line).back().pts[0], (paint::Point{290, 240}));
}

TEST(Drawing, SinglePointDrawsNothingNotEvenTheBackground) {
  SpiroInputs in;
  in.segments = "0";
  SpiroState s = computed(in);
  RecordingCanvas canvas(580, 600);
  ActVykresli(s, canvas, {});
  EXPECT_TRUE(canvas.ops.empty());
  EXPECT_FALSE(s.DrawingComplete);
}

TEST(Drawing, PixelsOfTheDefaultCurveOnABlueBackground) {
  SpiroInputs in;
  in.backgroundColor = paint::rgb(0, 0, 255);
  in.outerColor = paint::rgb(255, 0, 0);
  in.innerLine = true;
  in.outerWidth = "5";
  in.innerWidth = "1";
  in.innerColor = paint::rgb(0, 255, 0);
  SpiroState s = computed(in);
  paint::Bitmap bmp(580, 600);
  bmp.fill(paint::kWhite);
  paint::DC dc(bmp);
  PaintCanvas canvas(dc);
  ActVykresli(s, canvas, {0, kUsecky, true});
  EXPECT_EQ(bmp.pixel(5, 5), paint::rgb(0, 0, 255));
  EXPECT_EQ(bmp.pixel(575, 595), paint::rgb(0, 0, 255));
  EXPECT_EQ(bmp.pixel(530, 360), paint::rgb(0, 255, 0));  // inner line on top, segment 0 -> 1
  EXPECT_EQ(bmp.pixel(532, 360), paint::rgb(255, 0, 0));  // the wide outer line beside it
  EXPECT_EQ(bmp.pixel(400, 360), paint::rgb(0, 0, 255));
  // The pen stays as last set, like the picture's canvas.
  EXPECT_EQ(dc.pen().color, paint::rgb(0, 255, 0));
}

// Every style ends at the poll that sees Interrupted: fewer pieces than the whole drawing, no inner
// line begun, and the drawing is not complete.
TEST(Drawing, EveryStyleStopsAtThePollThatSeesTheInterrupt) {
  class InterruptAt : public ComputeProgress {
   public:
    InterruptAt(SpiroState& s, std::int64_t at) : s_(s), at_(at) {}
    void poll(std::int64_t position) override {
      if (position >= at_) s_.Interrupted = true;
    }

   private:
    SpiroState& s_;
    std::int64_t at_;
  };
  SpiroInputs in;
  in.segments = "1000";
  in.repetitions = "10";
  in.angle = "91";
  in.outerWidth = "3";
  for (int style = kUsecky; style <= kKubickeKrivky; ++style) {
    SCOPED_TRACE(style);
    const auto drawn = [](const RecordingCanvas& c) {
      return c.count(Op::Line) + c.count(Op::Bezier) + c.count(Op::Arc);
    };
    SpiroState whole = computed(in);
    RecordingCanvas all(580, 600);
    ComputeProgress none;
    ASSERT_TRUE(ActVykresli(whole, all, DrawSettings{0, style, true}, none));
    SpiroState s = computed(in);
    RecordingCanvas part(580, 600);
    InterruptAt progress(s, 1000);
    EXPECT_FALSE(ActVykresli(s, part, DrawSettings{0, style, true}, progress));
    EXPECT_FALSE(s.DrawingComplete);
    EXPECT_LT(drawn(part), drawn(all) / 2);
    EXPECT_EQ(part.count(Op::Pen), 1) << "the inner line was begun";
  }
}

}  // namespace
}  // namespace rivizurereruv
