// The finder's view in a real window under Xvfb: what the X server shows is read back and compared
// with the document's cloud.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <wx/glcanvas.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "attract/ui/gl_print.h"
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
  return std::uint32_t(c[0] * 255 + 0.5f) | std::uint32_t(c[1] * 255 + 0.5f) << 8 |
         std::uint32_t(c[2] * 255 + 0.5f) << 16;
}

TEST(View, DrawsTheStartupCloud) {
  ViewFrame f({400, 300});
  f.core().ShowStartupAttractor();
  ASSERT_TRUE(f.core().Ready());
  pumpEvents();
  const std::uint32_t bg = Rgb8(f.core().Attractor()->m_display.bgColor);
  Shot shot;
  ASSERT_TRUE(waitUntil([&] {
    f.repaint();
    shot = ScreenPixels(f.view->Canvas());
    return !shot.empty() && shot.pixel(0, 0) == bg && CountNot(shot, bg) > 1000;
  })) << "background "
      << std::hex << bg << " corner " << (shot.empty() ? 0 : shot.pixel(0, 0));
  KeepShot(shot, "startup");
}

// What the X server shows in the canvas, pixel for pixel at any scale: the canvas's logical rectangle
// times the window's scale.
Shot PhysicalPixels(wxWindow* win) {
  const double scale = win->GetContentScaleFactor();
  const wxPoint at = win->ClientToScreen(wxPoint(0, 0));
  const wxSize size = win->GetClientSize();
  const wxRect r(int(at.x * scale), int(at.y * scale), int(size.x * scale), int(size.y * scale));
  const wxImage image = wxglue::test::screenImage(r);
  if (!image.IsOk() || image.GetSize() != r.GetSize()) return {};
  return {r.width, r.height,
          std::string(reinterpret_cast<const char*>(image.GetData()), std::size_t(r.width) * r.height * 3)};
}

// At any scale (the test runs again with GDK_SCALE=2) the view fills its place: the cloud, normalised
// around the middle, is centred in the canvas's pixels; and it is drawn at the screen's pixels, not as
// a picture of a quarter as many pixels doubled, in which every aligned 2 x 2 block is one colour.
TEST(View, FillsItsPlaceAtTheScreensPixels) {
  ViewFrame f({240, 180}, wxPoint(20, 20));
  f.core().ShowStartupAttractor();
  ASSERT_TRUE(f.core().Ready());
  const std::uint32_t bg = Rgb8(f.core().Attractor()->m_display.bgColor);
  Shot shot;
  ASSERT_TRUE(waitUntil([&] {
    f.repaint();
    Shot again = PhysicalPixels(f.view->Canvas());
    const bool settled = !again.empty() && again.rgb == shot.rgb && CountNot(again, bg) > 1000;
    shot = std::move(again);
    return settled;
  }));
  KeepShot(shot, "scaled");
  int left = shot.width, right = -1, top = shot.height, bottom = -1;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.pixel(x, y) != bg) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  const double cx = (left + right + 1) / 2.0 / shot.width, cy = (top + bottom + 1) / 2.0 / shot.height;
  EXPECT_NEAR(cx, 0.5, 0.05) << left << ".." << right << " of " << shot.width;
  EXPECT_NEAR(cy, 0.5, 0.05) << top << ".." << bottom << " of " << shot.height;
  EXPECT_GT(right - left, shot.width / 2);
  int blocks = 0, mixed = 0;
  for (int y = 0; y + 1 < shot.height; y += 2)
    for (int x = 0; x + 1 < shot.width; x += 2) {
      const int drawn = (shot.pixel(x, y) != bg) + (shot.pixel(x + 1, y) != bg) + (shot.pixel(x, y + 1) != bg) +
                        (shot.pixel(x + 1, y + 1) != bg);
      blocks += drawn > 0;
      mixed += drawn > 0 && drawn < 4;
    }
  EXPECT_GT(mixed, blocks / 4) << mixed << " of " << blocks << " blocks";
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
  ASSERT_TRUE(f.core().Ready());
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
      f.view->RenderForPrinter(f.core().Attractor(), dc, {20, 20, 20 + W, 20 + H});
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
  points[153] = {0, 0, 0.5f, 0};                // at the eye: w = 0
  points[154] = {0.3f, 0.2f, 0.5f - 1e-7f, 0};  // in front of the eye, nearer than the near plane
  points[155] = {0.01f, 0.01f, 0.49f, 0};       // just behind the near plane: X, Y far outside
  const int capacity = f.core().Capacity();
  a.m_nPoints = capacity * 4;  // raised without a recomputation
  EXPECT_EQ(ui::PointLimit(f.core(), a), capacity);

  const paint::Color sentinel = paint::rgb(255, 0, 255);
  paint::Bitmap page(400, 300);
  page.fill(sentinel);
  {
    paint::DC dc(page);
    f.view->RenderForPrinter(f.core().Attractor(), dc, {100, 100, 301, 251});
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
// proportion 401 : 301, centred between equal white margins above and below.
TEST(ViewPrint, PageKeepsTheWindowsProportionsCentredOnThePage) {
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
  const paint::Color blue = paint::rgb(0, 0, 255);
  // the picture's rows: the blue background spans the whole width
  int top = -1, bottom = -1;
  for (int y = 0; y < ph; ++y)
    if (page.pixel(0, y) == blue && page.pixel(pw - 1, y) == blue) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  const double height = 301.0 * pw / 401;
  EXPECT_NEAR(bottom - top, height, 1.0);
  EXPECT_NEAR(top, (ph - height) / 2, 1.0);
  EXPECT_NEAR(ph - bottom, top, 1.0);
  for (int y = 0; y < ph; y += 7)
    for (int x = 0; x < pw; x += 7)
      if (y < top || y >= bottom) {
        ASSERT_EQ(page.pixel(x, y), paint::kWhite) << x << "," << y;
      }
  int lit = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < pw; ++x) lit += page.pixel(x, y) != blue;
  EXPECT_GT(lit, 10000);
}

// The published jitter tables, typed in again here.
const double kJ4[4][2] = {{-0.208147, 0.353730}, {0.203849, -0.353780}, {-0.292626, -0.149945}, {0.296924, 0.149994}};
const double kJ8[8][2] = {{-0.334818, 0.435331}, {0.286438, -0.393495},  {0.459462, 0.141540}, {-0.414498, -0.192829},
                          {-0.183790, 0.082102}, {-0.079263, -0.317383}, {0.102254, 0.299133}, {0.164216, -0.054399}};

// One jittered pass drawn the slow way (one call per point, the camera built here), read back
// from the back buffer: RGBA rows from the bottom.
std::vector<std::uint8_t> ImmediatePass(const CAttractDoc& doc, const CAttractor& a, double dx, double dy, int W, int H,
                                        int cw, int ch) {
  glViewport(0, 0, W, H);
  glEnable(GL_DEPTH_TEST);
  const auto& d = a.m_display;
  glClearColor(d.bgColor[0], d.bgColor[1], d.bgColor[2], 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double t = 0.00001 * std::tan(a.m_fov / 2 * M_PI / 180), aspect = double(W) / H;
  glFrustum(-t * aspect, t * aspect, -t, t, 0.00001, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(dx + a.m_tx, dy + a.m_ty, -a.m_zoom);
  glRotated(a.m_pitch, 1, 0, 0);
  glRotated(a.m_yaw, 0, 1, 0);
  glBegin(GL_POINTS);
  for (int i = 100; i < std::min(a.m_nPoints, doc.Capacity()); ++i) {
    const Point4& p = doc.Points()[i];
    glColor3f((p[0] + 1) * 0.5f * d.fgColor[0], (p[1] + 1) * 0.5f * d.fgColor[1], (p[2] + 1) * 0.5f * d.fgColor[2]);
    glVertex3f(p[0], p[1], p[2]);
  }
  glEnd();
  glFinish();
  std::vector<std::uint8_t> out(std::size_t(cw) * ch * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// The antialiased picture on the screen is the mean of the 4 or 8 jittered passes, each drawn and
// read back here independently, within one level per channel.
TEST(ViewAntialiasing, ShowsTheMeanOfTheJitteredPasses) {
  ViewFrame f({300, 200});
  f.core().NewCase('I');
  ASSERT_TRUE(f.core().Ready());
  CAttractor& a = f.current();
  a.m_yaw = 25, a.m_pitch = 35;
  a.m_display.bgColor = {0.1f, 0.1f, 0.2f};
  a.m_display.fgColor = {1.0f, 0.9f, 0.8f};
  const Shot plain = f.settledShot();
  const int cw = plain.width, ch = plain.height, W = cw + 1, H = ch + 1;
  for (int quality : {0, 1}) {
    SCOPED_TRACE(quality);
    f.core().SetAntialias(quality);
    const int n = quality == 0 ? 4 : 8;
    std::vector<double> sum(std::size_t(cw) * ch * 4, 0.0);
    {
      wxGLContext own(static_cast<wxGLCanvas*>(f.view->Canvas()));
      ASSERT_TRUE(own.SetCurrent(*static_cast<wxGLCanvas*>(f.view->Canvas())));
      for (int k = 0; k < n; ++k) {
        const double* j = quality == 0 ? kJ4[k] : kJ8[k];
        const auto pass = ImmediatePass(f.core(), a, a.m_zoom * j[0] / W, a.m_zoom * j[1] / H, W, H, cw, ch);
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += pass[i];
      }
    }
    f.view->RenderAntialiased();
    pumpEvents();
    Shot shot;
    int worst = 0, blended = 0;
    ASSERT_TRUE(waitUntil([&] {
      shot = ScreenPixels(f.view->Canvas());
      if (shot.empty()) return false;
      worst = blended = 0;
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
          for (int c = 0; c < 3; ++c) {
            const double mean = sum[(std::size_t(ch - 1 - y) * cw + x) * 4 + c] / n;
            worst = std::max(worst, std::abs(int(shot.at(x, y)[c]) - int(std::lround(mean))));
            blended += c == 0 && shot.at(x, y)[0] != plain.at(x, y)[0];
          }
      return worst <= 1;
    })) << "worst channel difference "
        << worst;
    KeepShot(shot, "antialiased-" + std::to_string(n));
    EXPECT_GT(blended, 500) << "the passes must differ from the plain picture";
  }
  // any repaint draws the plain picture again
  f.hint(kHintRedraw);
  EXPECT_TRUE(waitUntil([&] { return ScreenPixels(f.view->Canvas()).rgb == plain.rgb; }));
}

}  // namespace
}  // namespace attract::testing
