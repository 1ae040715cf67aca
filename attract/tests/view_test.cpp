// The finder's view in a real window under Xvfb: what the X server shows is read back and compared
// with the document's cloud.
#include <gtest/gtest.h>

#include <limits>

#include "gl_print.h"
#include "view_support.h"

namespace attract::testing {
namespace {

using wxglue::test::pumpEvents;
using wxglue::test::waitUntil;

int CountNot(const Shot& s, std::uint32_t background) {
  int n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) n += s.pixel(x, y) != background;
  return n;
}

std::uint32_t Rgb8(const ui::Rgb& c) {
  return std::uint32_t(c[0] * 255 + 0.5f) | std::uint32_t(c[1] * 255 + 0.5f) << 8 | std::uint32_t(c[2] * 255 + 0.5f) << 16;
}

TEST(View, DrawsTheStartupCloud) {
  ViewFrame f({400, 300});
  f.core().ShowStartupAttractor();
  ASSERT_TRUE(f.core().m_bReady);
  pumpEvents();
  const std::uint32_t bg = Rgb8(f.core().m_attractor->m_display.bgColor);
  Shot shot;
  ASSERT_TRUE(waitUntil([&] {
    f.repaint();
    shot = ScreenPixels(f.view->Canvas());
    return !shot.empty() && shot.pixel(0, 0) == bg && CountNot(shot, bg) > 1000;
  })) << "background " << std::hex << bg << " corner " << (shot.empty() ? 0 : shot.pixel(0, 0));
  KeepShot(shot, "startup");
}

struct Camera {
  const char* name;
  float fov, zoom, yaw, pitch, tx, ty;
};

// Points of the cloud that lie behind the eye for this camera (what the old printing mirrored).
int BehindTheEye(CAttractDoc& doc, const CAttractor& a, int w, int h) {
  const ui::CMatrix4 m = ui::PrintMatrix(a, w, h);
  int n = 0;
  for (int i = 100; i < ui::PointLimit(doc, a); ++i) {
    const Point4& p = doc.Points()[i];
    n += m.Transform({p[0], p[1], p[2], 1})[3] <= 0;
  }
  return n;
}

// The printed picture at the screen's size stands where the screen shows the points, for cameras
// that see the whole cloud, sit inside it (points behind the eye) or look at it from below; and
// printing writes nothing outside its rectangle.
TEST(ViewPrint, ShowsWhatTheScreenShowsAndStaysInsideTheRectangle) {
  ViewFrame f({400, 300});
  f.core().NewCase('I');
  ASSERT_TRUE(f.core().m_bReady);
  ASSERT_EQ(f.current().Dim(), 3);
  const Camera cameras[] = {
      {"whole", 60, 2.5f, 20, 30, 0, 0},
      {"inside", 60, 0.25f, 10, 80, 0, 0},
      {"inside, panned", 90, 0.3f, 200, 150, 0.3f, -0.2f},
      {"from below", 45, 2.0f, -35, 250, 0, 0.1f},
  };
  int sawBehind = 0;
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.name);
    CAttractor& a = f.current();
    a.m_fov = c.fov, a.m_zoom = c.zoom, a.m_yaw = c.yaw, a.m_pitch = c.pitch, a.m_tx = c.tx, a.m_ty = c.ty;
    const Shot screen = f.settledShot();
    ASSERT_FALSE(screen.empty());
    KeepShot(screen, std::string("print-screen-") + c.name);
    const int W = screen.width + 1, H = screen.height + 1;  // the view draws one more column and row
    sawBehind += BehindTheEye(f.core(), a, W, H) > 100;

    const paint::Color sentinel = paint::rgb(255, 0, 255);
    paint::Bitmap page(W + 40, H + 40);
    page.fill(sentinel);
    {
      paint::DC dc(page);
      f.view->RenderForPrinter(f.core().m_attractor, dc, {20, 20, 20 + W, 20 + H});
    }
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (x < 20 || y < 20 || x >= 20 + W || y >= 20 + H) {
          ASSERT_EQ(page.pixel(x, y), sentinel) << x << "," << y;
        }

    const std::uint32_t bg = Rgb8(ui::SceneColoursFor(f.core(), a).background);
    // GL's extra row is at the top (clipped), the printed one at the bottom: screen row y is
    // printed row y + 1
    int litScreen = 0, litPrint = 0, differ = 0;
    for (int y = 0; y + 1 < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const bool s = screen.pixel(x, y) != bg, p = page.pixel(20 + x, 20 + y + 1) != bg;
        litScreen += s, litPrint += p, differ += s != p;
      }
    EXPECT_GT(litScreen, 200);
    EXPECT_LE(differ, std::max(10, litScreen / 100)) << "screen " << litScreen << " print " << litPrint;
  }
  EXPECT_GE(sawBehind, 2) << "the cameras must put points behind the eye";
}

// Damaged points (non-finite, at the eye, just in front of it) and a count above the buffer's
// capacity: nothing is written outside the rectangle and nothing past the buffer is read.
TEST(ViewPrint, SkipsDamagedPointsAndNeverReadsPastTheBuffer) {
  ViewFrame f({200, 150});
  f.core().ShowStartupAttractor();
  CAttractor& a = f.current();
  a.m_pitch = a.m_yaw = a.m_tx = a.m_ty = 0;
  a.m_zoom = 0.5f;
  auto* points = const_cast<Point4*>(f.core().Points());
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  points[150] = {nan, 0, 0, 0};
  points[151] = {inf, -inf, 0, 0};
  points[152] = {1e30f, 1e30f, 0, 0};
  points[153] = {0, 0, 0.5f, 0};            // at the eye: w = 0
  points[154] = {0.3f, 0.2f, 0.5f - 1e-7f, 0};  // in front of the eye, nearer than the near plane
  points[155] = {0.01f, 0.01f, 0.49f, 0};  // just behind the near plane: X, Y far outside
  const int capacity = f.core().m_nCapacity;
  a.m_nPoints = capacity * 4;  // raised without a recomputation
  EXPECT_EQ(ui::PointLimit(f.core(), a), capacity);

  const paint::Color sentinel = paint::rgb(255, 0, 255);
  paint::Bitmap page(400, 300);
  page.fill(sentinel);
  {
    paint::DC dc(page);
    f.view->RenderForPrinter(f.core().m_attractor, dc, {100, 100, 301, 251});
  }
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const bool inside = x >= 100 && x < 301 && y >= 100 && y < 251;
      if (!inside) {
        ASSERT_EQ(page.pixel(x, y), sentinel) << x << "," << y;
      }
    }
  // the screen draws the same capped count
  f.hint(kHintRedraw);
  const Shot shot = f.settledShot();
  EXPECT_FALSE(shot.empty());
}

// A window of 400 x 300 client pixels printed on a portrait page fills the page's width in the
// proportion 401 : 301, in the top left corner, and nothing is drawn below it.
TEST(ViewPrint, PageKeepsTheWindowsProportionsInTheTopLeftCorner) {
  ViewFrame f({400, 300});
  f.core().ShowStartupAttractor();
  f.current().m_display.bgColor = {0, 0, 1};
  const int pw = 2480, ph = 3508;
  paint::Bitmap page(pw, ph);
  page.fill(paint::kWhite);
  {
    paint::DC dc(page);
    f.view->PrintPage(dc, {0, 0, pw, ph});
  }
  const int bottom = int(301 * (double(pw) / 401));
  const paint::Color blue = paint::rgb(0, 0, 255);
  EXPECT_EQ(page.pixel(0, 0), blue);
  EXPECT_EQ(page.pixel(pw - 1, bottom - 1), blue);
  EXPECT_EQ(page.pixel(pw - 1, 0), blue);
  for (int y = bottom; y < ph; y += 7)
    for (int x = 0; x < pw; x += 7) ASSERT_EQ(page.pixel(x, y), paint::kWhite) << x << "," << y;
  int lit = 0;
  for (int y = 0; y < bottom; ++y)
    for (int x = 0; x < pw; ++x) lit += page.pixel(x, y) != blue;
  EXPECT_GT(lit, 10000);
}

}  // namespace
}  // namespace attract::testing
