#include "kivrel/camera.h"
#include "pipeline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

using namespace kivrel;

namespace {

Attractor box(double x0, double x1, double y0, double y1, double z0, double z1) {
  Attractor a;
  a.min_corner = {x0, y0, z0};
  a.max_corner = {x1, y1, z1};
  for (int k = 0; k < 3; ++k) a.center[k] = (a.min_corner[k] + a.max_corner[k]) / 2;
  a.valid = true;
  return a;
}

Vec3 window_of(const Camera& c, const Vec3& p) {
  double x, y, z;
  const std::array<int, 4> vp{0, 0, c.view_width, c.view_height};
  EXPECT_TRUE(project(p, modelview_matrix(c), projection_matrix(c, c.view_width, c.view_height), vp, x, y, z));
  return {x, y, z};
}

}  // namespace

TEST(Camera, FitFramesTheWiderExtentWithAThirtiethMargin) {
  struct Case {
    int w, h;
    Attractor a;
    bool x_binds;
  } cases[] = {
      {740, 680, box(-10, 10, -5, 5, 0, 100), true},  // wide set: x touches the margins
      {740, 680, box(0, 4, -10, 30, -1, 1), false},   // tall set: y touches them
      {1000, 200, box(-3, 7, 2, 3, 0, 1), true},
      {1000, 200, box(-3, 7, 2, 5, 0, 1), false},
  };
  for (const auto& c : cases) {
    Camera cam;
    cam.view_width = c.w;
    cam.view_height = c.h;
    cam.zoom = 3;
    cam.rotation_x = 40;
    cam.pan_x = 17;
    fit_view(cam, c.a);
    EXPECT_EQ(cam.zoom, 1);
    EXPECT_EQ(cam.rotation_x, 0);
    EXPECT_EQ(cam.pan_x, 0);
    EXPECT_EQ(cam.centre, c.a.center);
    const int m = std::max(c.w, c.h) / 30;
    const Vec3 lo = window_of(cam, {c.a.min_corner[0], c.a.min_corner[1], c.a.center[2]});
    const Vec3 hi = window_of(cam, {c.a.max_corner[0], c.a.max_corner[1], c.a.center[2]});
    if (c.x_binds) {
      EXPECT_NEAR(lo.x, m, 1e-3);
      EXPECT_NEAR(hi.x, c.w - m, 1e-3);
      EXPECT_GE(lo.y, m - 1e-3);
      EXPECT_LE(hi.y, c.h - m + 1e-3);
    } else {
      EXPECT_NEAR(lo.y, m, 1e-3);
      EXPECT_NEAR(hi.y, c.h - m, 1e-3);
      EXPECT_GE(lo.x, m - 1e-3);
    }
    // the centre sits in the middle of the view
    const Vec3 mid = window_of(cam, {c.a.center[0], c.a.center[1], c.a.center[2]});
    EXPECT_NEAR(mid.x, c.w / 2, 1e-3);
    EXPECT_NEAR(mid.y, c.h / 2, 1e-3);
  }
}

TEST(Camera, FlatSetKeepsAUsableScale) {
  Camera cam;
  cam.view_width = 100;
  cam.view_height = 100;
  fit_view(cam, box(1, 1, 2, 2, 0, 5));
  EXPECT_EQ(cam.fit_scale, 1.0f);
  fit_view(cam, box(1, 1, 0, 10, 0, 5));  // only x flat: y decides
  EXPECT_NEAR(cam.fit_scale, (100 - 6) / 10.0, 1e-5);
}

TEST(Camera, PanRotateAndZoomMoveTheProjection) {
  Camera cam;
  cam.view_width = 400;
  cam.view_height = 300;
  fit_view(cam, box(-1, 1, -1, 1, -1, 1));
  const Vec3 p{1, 0, 0};
  const Vec3 base = window_of(cam, p);

  cam.pan_x = 10;
  cam.pan_y = 20;  // downwards on the screen, so window y decreases
  Vec3 r = window_of(cam, p);
  EXPECT_NEAR(r.x - base.x, 10, 1e-6);
  EXPECT_NEAR(r.y - base.y, -20, 1e-6);

  cam.pan_x = cam.pan_y = 0;
  cam.rotation_y = 90;  // x axis turns into the depth: the point lands on the centre column
  r = window_of(cam, p);
  EXPECT_NEAR(r.x, 200, 1e-3);

  cam.rotation_y = 0;
  cam.zoom = 2;  // a larger zoom shows more space: the point halves its distance from the centre
  r = window_of(cam, p);
  EXPECT_NEAR(r.x - 200, (base.x - 200) / 2, 1e-3);
}

TEST(Camera, PerspectiveKeepsTheCentreInTheMiddle) {
  Camera cam;
  cam.view_width = 640;
  cam.view_height = 480;
  cam.perspective = true;
  fit_view(cam, box(-1, 1, -2, 2, -1, 1));
  const Vec3 mid = window_of(cam, {0, 0, 0});
  EXPECT_NEAR(mid.x, 320, 1e-6);
  EXPECT_NEAR(mid.y, 240, 1e-6);
  const Vec3 right = window_of(cam, {0.5, 0, 0});
  EXPECT_GT(right.x, 320);
}

TEST(Camera, ZoomZeroProjectsNothing) {
  Camera cam;
  cam.view_width = 740;
  cam.view_height = 680;
  fit_view(cam, box(-10, 10, -5, 5, 0, 100));
  for (int i = 0; i < 40; ++i)  // the "+" key
    cam.zoom = cam.zoom > 0 ? cam.zoom - 0.03f : 0;
  ASSERT_EQ(cam.zoom, 0);
  double x, y, z;
  const std::array<int, 4> vp{0, 0, 740, 680};
  EXPECT_FALSE(project({1, 2, 3}, modelview_matrix(cam), projection_matrix(cam, 740, 680), vp, x, y, z));
}

TEST(Camera, MatricesComposeLikeTheFixedPipeline) {
  // glOrtho(-2, 2, -1, 1, 1000, -1700) and glRotate about z, checked against their textbook forms.
  const Mat4 o = ortho(-2, 2, -1, 1, 1000, -1700);
  EXPECT_DOUBLE_EQ(o.at(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(o.at(1, 1), 1);
  EXPECT_DOUBLE_EQ(o.at(2, 2), 2.0 / 2700);
  EXPECT_DOUBLE_EQ(o.at(2, 3), -700.0 / 2700);
  const Mat4 r = rotation(90, 0, 0, 1);
  EXPECT_NEAR(r.at(0, 1), -1, 1e-15);
  EXPECT_NEAR(r.at(1, 0), 1, 1e-15);
  // translate then scale: a point is scaled first
  const Mat4 ts = translation(5, 0, 0) * scaling(2, 2, 2);
  EXPECT_DOUBLE_EQ(ts.at(0, 3), 5);
  EXPECT_DOUBLE_EQ(ts.at(0, 0), 2);
}

TEST(Camera, TheRendersProjectorGivesProjectsWindowPositionsToTheBit) {
  Attractor a;
  a.min_corner = {-20, -25, 0};
  a.max_corner = {20, 28, 50};
  a.center = {0.5, 1.5, 25};
  const double huge = 1e300, inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const std::vector<Vec3> points = {{0, 0, 0},    {0.1, -7.3, 33.3}, {19.9, 27.9, 49.9}, {-1e-300, 1e-300, 0},
                                    {huge, 0, 0}, {0, -huge, huge},  {inf, 0, 0},        {0, 0, -inf},
                                    {nan, 1, 1},  {1, 1, nan},       {3e5, -2e5, 1e6},   {1e308, -1e308, 1e308}};
  for (bool perspective : {false, true}) {
    Camera c;
    c.view_width = 740;
    c.view_height = 680;
    fit_view(c, a);
    c.rotation_x = 33;
    c.rotation_y = -71;
    c.pan_x = 13;
    c.zoom = 1.7f;
    c.perspective = perspective;
    const Mat4 mv = modelview_matrix(c), pr = projection_matrix(c, 3840, 2160);
    const std::array<int, 4> vp = {0, 0, 3840, 2160};
    const Projector projector(mv, pr, vp);
    EXPECT_EQ(projector.affine(), !perspective);
    for (const Vec3& p : points) {
      double wx = 0, wy = 0, wz = 0, px = 0, py = 0;
      const bool want = project(p, mv, pr, vp, wx, wy, wz);
      ASSERT_EQ(projector(p, px, py), want) << p.x << " " << p.y << " " << p.z << " perspective " << perspective;
      // Both window coordinates at once, in an orthographic view: the same bits, or no finite pair.
      const Projector::Pair xy = projector.xy(p);
      if (!perspective && !want) {
        EXPECT_FALSE(std::isfinite(xy[0]) && std::isfinite(xy[1])) << p.x << " " << p.z;
      }
      if (!want) continue;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(px), std::bit_cast<std::uint64_t>(wx)) << p.x << " " << perspective;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(py), std::bit_cast<std::uint64_t>(wy)) << p.y << " " << perspective;
      if (perspective) continue;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(xy[0]), std::bit_cast<std::uint64_t>(wx)) << p.x;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(xy[1]), std::bit_cast<std::uint64_t>(wy)) << p.y;
    }
    if (perspective) continue;
    // Four and eight points at once, along an orbit and at the edge cases: each lane as xy() gives it.
    std::vector<Vec3> lanes = points;
    for (Vec3 v = start_point; lanes.size() < 4000;)
      lanes.push_back(v = attractor_step(0, Params{10, 28, 2.6667, 0.02, 0}, v));
    auto check_lanes = [&]<class V>(const V*) {
      constexpr int n = sizeof(V) / sizeof(double);
      for (std::size_t i = 0; i + n <= lanes.size(); i += n) {
        V x, y, z, wx, wy;
        for (int l = 0; l < n; ++l) x[l] = lanes[i + l].x, y[l] = lanes[i + l].y, z[l] = lanes[i + l].z;
        projector.xy_lanes(x, y, z, wx, wy);
        for (int l = 0; l < n; ++l) {
          const Projector::Pair xy = projector.xy(lanes[i + l]);
          ASSERT_EQ(std::bit_cast<std::uint64_t>(wx[l]), std::bit_cast<std::uint64_t>(xy[0])) << i + l << " of " << n;
          ASSERT_EQ(std::bit_cast<std::uint64_t>(wy[l]), std::bit_cast<std::uint64_t>(xy[1])) << i + l << " of " << n;
        }
      }
    };
    using Four = double __attribute__((vector_size(32)));
    using Eight = double __attribute__((vector_size(64)));
    check_lanes(static_cast<const Four*>(nullptr));
    check_lanes(static_cast<const Eight*>(nullptr));
  }
}

namespace {

// A turned and zoomed view of a Lorenz set in a w x h picture, for the tests of the lanes.
Projector lanes_view(int w, int h) {
  Attractor a;
  a.min_corner = {-20, -25, 0};
  a.max_corner = {20, 28, 50};
  a.center = {0.5, 1.5, 25};
  Camera c;
  c.view_width = 740;
  c.view_height = 680;
  fit_view(c, a);
  c.rotation_x = 33;
  c.zoom = 1.7f;
  return Projector(modelview_matrix(c), projection_matrix(c, w, h), {0, 0, w, h});
}

}  // namespace

TEST(Camera, ACountingWorkerFindsTheSamePixelsWithEveryLaneWidth) {
  // The counting workers project 8 or 4 points at a time where the processor can: the pixels kept
  // must be the one-point projection's, in order, for an orbit that leaves the picture on every side
  // and for points that are no number, infinite or beyond any pixel; 4003 points leave a part-full
  // last group of lanes.
  const int w = 800, h = 500;
  const Projector projector = lanes_view(w, h);
  ASSERT_TRUE(projector.affine());
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  std::vector<double> xs, ys, zs;
  Vec3 v = start_point;
  for (int i = 0; i < 4003; ++i) {
    v = attractor_step(0, Params{10, 28, 2.6667, 0.02, 0}, v);
    const Vec3 odd[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {1e300, 0, 0}, {3e9, -3e9, 0}};
    const Vec3 p = i % 97 < 5 ? odd[i % 97] : v;
    xs.push_back(p.x), ys.push_back(p.y), zs.push_back(p.z);
  }
  const int n = static_cast<int>(xs.size());
  for (bool basic : {true, false}) {
    std::vector<std::uint32_t> want(n + 8), got(n + 8);
    want.resize(detail::pixels_in_picture(1, projector, xs.data(), ys.data(), zs.data(), n, w, h, basic, want.data()));
    EXPECT_GT(want.size(), 1000u);
    EXPECT_LT(want.size(), 3800u);
    for (int lanes : {4, 8}) {
      if (lanes > detail::projection_lanes()) continue;
      got.resize(n + 8);
      got.resize(
          detail::pixels_in_picture(lanes, projector, xs.data(), ys.data(), zs.data(), n, w, h, basic, got.data()));
      EXPECT_EQ(got, want) << lanes << " lanes" << (basic ? ", Basic" : "");
    }
  }
}

TEST(Camera, TheBandRendersLanesGiveItsPointByPointHits) {
  // The band render projects and colours eight points at a time where the processor can: the hits
  // kept must be the point by point ones, in order, with the same colours, for an orbit that leaves
  // the picture on every side, points that are no number, infinite or far out, points that repeat
  // (no angle) or lie on one line, and ramps looked up in a register or, past eight stops, in memory.
  if (detail::projection_lanes() < 8) GTEST_SKIP() << "no 512-bit lanes here";
  const int w = 800, h = 500;
  const Projector projector = lanes_view(w, h);
  ASSERT_TRUE(projector.affine());
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  std::vector<Vec3> pts;
  Vec3 v = start_point;
  for (int i = 0; i < 4003 + 2; ++i) {
    v = attractor_step(0, Params{10, 28, 2.6667, 0.02, 0}, v);
    const Vec3 odd[] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}, {1e300, 0, 0}, {3e9, -3e9, 0}};
    if (i % 97 < 5) pts.push_back(odd[i % 97]);
    else if (i % 89 < 3) pts.push_back(i % 89 == 0 ? v : pts.back());  // the same point three times
    else if (i % 83 < 3) {
      // Three points on one line, any of them between the other two, where rounding may make one
      // side longer than the other two together.
      static const int orders[3][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}};
      const double t = 1 + 0.37 * orders[i / 83 % 3][i % 83] * (1 + i / 83 % 5);
      pts.push_back(Vec3{0.1 * t - 3, 0.7 * t + 1, 0.3 * t + 20});
    } else pts.push_back(v);
  }
  const int n = static_cast<int>(pts.size()) - 2;
  const std::vector<std::vector<Rgb>> ramps = {{white, {255, 0, 0}, {0, 0, 255}},
                                               {{255, 40, 0}, {0, 90, 255}},
                                               {{1, 2, 3},
                                                {250, 0, 7},
                                                {0, 255, 0},
                                                {9, 9, 9},
                                                {200, 100, 50},
                                                {0, 0, 255},
                                                {255, 255, 0},
                                                {30, 60, 90},
                                                {90, 60, 30},
                                                {255, 0, 255}}};
  for (const auto& ramp : ramps)
    for (int method : {Basic, Smoke, Depth, Velocity, Angle}) {
      stops = ramp;
      const double narrow[][2] = {{5, 45}, {0.1, 3}, {0.1, 3.14159}};
      for (auto range : {narrow[method == Depth ? 0 : method == Velocity ? 1 : 2], narrow[1]}) {
        const Gradient g(range[0], range[1]);
        std::vector<std::int32_t> wx, wy;
        std::vector<std::uint32_t> wc;
        for (int j = 0; j < n; ++j) {
          double x, y;
          if (!projector(pts[j + 2], x, y)) continue;
          if (method == Basic ? !(x >= 0 && x < w && y >= 0 && y < h) : !(x > -1 && x < w && y > -1 && y < h)) continue;
          wx.push_back(static_cast<std::int32_t>(x));
          wy.push_back(static_cast<std::int32_t>(y));
          wc.push_back(detail::packed(point_colour(method, g, ramp.front(), pts[j], pts[j + 1], pts[j + 2])));
        }
        ASSERT_GT(wx.size(), 1000u);
        std::vector<std::int32_t> gx(n + 8), gy(n + 8);
        std::vector<std::uint32_t> gc(n + 8);
        const int m = detail::slice_hits(method, g, ramp.front(), projector, pts.data(), n, w, h, gx.data(), gy.data(),
                                         gc.data());
        ASSERT_EQ(m, static_cast<int>(wx.size())) << method_names[method];
        gx.resize(m), gy.resize(m), gc.resize(m);
        EXPECT_EQ(gx, wx) << method_names[method];
        EXPECT_EQ(gy, wy) << method_names[method];
        EXPECT_EQ(gc, wc) << method_names[method] << " from " << range[0] << ", " << ramp.size() << " stops";
        if (method != Angle) continue;
        std::set<std::uint32_t> colours(gc.begin(), gc.end());
        EXPECT_GT(colours.size(), 20u);  // the angles spread over the ramp, not all below its start
      }
    }
  stops.clear();
}
