// What the view draws for the document's switches and states, read back from the screen; the
// point arrays are rebuilt only when the cloud or its display record change; two views share the
// rendering; the printout goes through a device context as wx's printing hands it over.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/print.h>

#include "attract/ui/gl_scene.h"
#include "view_support.h"

namespace attract::testing {
namespace {

using wxglue::test::pumpEvents;
using wxglue::test::waitUntil;

std::uint32_t Pack(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

int Count(const Shot& s, std::uint32_t colour) {
  int n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) n += s.pixel(x, y) == colour;
  return n;
}

// Pixels that are neither the background nor one of the allowed colours.
int Others(const Shot& s, std::initializer_list<std::uint32_t> allowed) {
  int n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      bool ok = false;
      for (std::uint32_t c : allowed) ok = ok || s.pixel(x, y) == c;
      n += !ok;
    }
  return n;
}

const std::uint32_t kWhite = Pack(255, 255, 255), kBlack = Pack(0, 0, 0), kGrey85 = Pack(217, 217, 217);

// Black and white: white background, black points, the box in grey 0.85; the cross in its
// colours; with the cloud not ready only the background and the box; with fewer than 101 points
// nothing but the box and the cross.
TEST(ViewScene, SwitchesAndStates) {
  ViewFrame f({300, 240});
  f.core().NewCase('I');
  ASSERT_TRUE(f.core().Ready());
  CAttractor& a = f.current();
  a.m_display.bgColor = {0.2f, 0.1f, 0.0f};
  a.m_display.fgColor = {1, 1, 1};
  a.m_yaw = 30, a.m_pitch = 20;
  f.core().SetViewBlackWhite(true);
  f.core().SetViewBox(true);
  f.hint(kHintRedraw);
  Shot s = f.settledShot();
  KeepShot(s, "black-white-box");
  EXPECT_GT(Count(s, kBlack), 1000);
  EXPECT_GT(Count(s, kGrey85), 200);
  EXPECT_GT(Count(s, kWhite), 20000);
  EXPECT_EQ(Others(s, {kWhite, kBlack, kGrey85}), 0);

  // the cross: red, green and blue lines from the origin
  f.core().SetViewBlackWhite(false);
  f.core().SetViewBox(false);
  f.core().SetViewCross(true);
  const std::uint32_t bg = Pack(51, 26, 0);
  a.m_nPoints = 100;  // fewer than 101 points: no cloud
  f.hint(kHintRedraw);
  s = f.settledShot();
  KeepShot(s, "cross-only");
  EXPECT_GT(Count(s, Pack(255, 0, 0)), 5);
  EXPECT_GT(Count(s, Pack(0, 255, 0)), 5);
  EXPECT_GT(Count(s, Pack(0, 0, 255)), 5);
  EXPECT_EQ(Others(s, {bg, Pack(255, 0, 0), Pack(0, 255, 0), Pack(0, 0, 255)}), 0);

  // not ready (a computation rejected by the chaos tests): background and, when on, the box in the
  // background's box colour
  a.m_nPoints = 50000;
  CAttractorRef fixedPoint = CAttractor::FromCode("EMMMMMMMMMMMM");
  fixedPoint->m_nPoints = f.core().Capacity();
  ASSERT_FALSE(f.core().Compute(fixedPoint, true, true, nullptr));
  ASSERT_FALSE(f.core().Ready());
  f.core().SetViewBox(true);
  f.hint(kHintRedraw);
  s = f.settledShot();
  const std::uint32_t box = Pack(89, 64, 38);  // each component + 0.15
  EXPECT_GT(Count(s, box), 200);
  EXPECT_EQ(Others(s, {bg, box}), 0);
  ASSERT_TRUE(f.core().Compute(f.core().Attractor(), true, false, nullptr));
}

// coordZ "none" draws a flat picture; colorB "none" gives full blue to every point; default
// colours take the dimension's default record.
TEST(ViewScene, SelectorsAndDefaultColours) {
  ViewFrame f({300, 240});
  f.core().NewCase('I');
  CAttractor& a = f.current();
  a.m_display.bgColor = {0, 0, 0};
  a.m_display.colorB = 4;
  f.hint(kHintRedraw);
  Shot s = f.settledShot();
  int points = 0, fullBlue = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.pixel(x, y) != 0) ++points, fullBlue += s.at(x, y)[2] == 255;
  EXPECT_GT(points, 1000);
  EXPECT_EQ(fullBlue, points);

  // default colours: the 3-D default record (white on white but for the cloud's own colours)
  g_defaults3D.bgColor = {0, 0.5f, 0};
  g_defaults3D.fgColor = {1, 0, 0};
  f.core().SetViewDefaultColors(true);
  f.hint(kHintRedraw);
  s = f.settledShot();
  const std::uint32_t green = Pack(0, 128, 0);
  EXPECT_GT(Count(s, green), 20000);
  int reds = 0, others = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.pixel(x, y) != green) (s.at(x, y)[1] == 0 && s.at(x, y)[2] == 0 ? reds : others)++;
  EXPECT_GT(reds, 1000);
  EXPECT_EQ(others, 0);

  // coordZ none: every point at depth 0 of the attractor's space; seen edge-on (yaw 90) the cloud
  // collapses into a line
  f.core().SetViewDefaultColors(false);
  a.m_display.coordX = 4;
  a.m_yaw = 0, a.m_pitch = 0;
  f.hint(kHintRedraw);
  s = f.settledShot();
  int minX = s.width, maxX = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.pixel(x, y) != 0) minX = std::min(minX, x), maxX = std::max(maxX, x);
  EXPECT_LE(maxX - minX, 1) << minX << ".." << maxX;
}

// The arrays are built once per cloud: turning the picture does not rebuild them, a hint or a
// changed display record does; a count above the buffer's capacity draws the capacity.
TEST(ViewScene, ArraysRebuiltOnlyWhenTheCloudOrItsRecordChange) {
  ViewFrame f({300, 240});
  f.core().NewCase('I');
  f.settledShot();
  const int built = f.view->ArrayBuilds();
  ASSERT_GE(built, 1);
  CAttractor& a = f.current();
  for (int i = 0; i < 5; ++i) {
    a.m_yaw += 10;
    f.repaint();
  }
  EXPECT_EQ(f.view->ArrayBuilds(), built);
  a.m_display.colorR = 2;  // the record changes without a hint (the settings page)
  f.repaint();
  EXPECT_EQ(f.view->ArrayBuilds(), built + 1);
  f.hint(kHintRedraw);
  f.repaint();
  EXPECT_EQ(f.view->ArrayBuilds(), built + 2);

  const Shot atCapacity = f.settledShot();
  a.m_nPoints = f.core().Capacity() * 3;  // raised without a recomputation
  f.hint(kHintRedraw);
  EXPECT_EQ(f.settledShot().rgb, atCapacity.rgb);
}

// Two views of one document in one window draw the same picture through the shared context.
TEST(ViewScene, TwoViewsShareTheRendering) {
  ViewFrame f({600, 240}, wxPoint(1280 - 620, 1024 - 280));
  auto* second = new ui::CAttractView;
  second->SetDocument(f.doc.get());
  second->CreateCanvas(f.frame);
  f.frame->GetSizer()->Clear();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(f.view->Canvas(), 1, wxEXPAND);
  row->Add(second->Canvas(), 1, wxEXPAND);
  f.frame->SetSizer(row);
  f.frame->Layout();
  f.core().NewCase('I');
  f.hint(kHintRedraw);
  ASSERT_TRUE(waitUntil([&] { return second->Canvas()->GetClientSize() == f.view->Canvas()->GetClientSize(); }));
  Shot one, two;
  EXPECT_TRUE(waitUntil([&] {
    f.repaint();
    second->Canvas()->Refresh(false);
    second->Canvas()->Update();
    pumpEvents();
    one = ScreenPixels(f.view->Canvas());
    two = ScreenPixels(second->Canvas());
    return !one.empty() && one.rgb == two.rgb && Count(one, kWhite) < one.width * one.height - 1000;
  })) << one.width
      << "x" << one.height << " " << two.width << "x" << two.height;
  KeepShot(one, "two-views-1");
  KeepShot(two, "two-views-2");
  delete second;
}

// wx's printing hands the printout a device context and a page size in pixels: the page shows the
// picture in the window's proportions, centred, white above and below.
TEST(ViewScene, PrintoutDrawsThePageIntoThePrintersDeviceContext) {
  ViewFrame f({400, 300});
  f.core().NewCase('I');
  f.current().m_display.bgColor = {0, 0, 1};
  std::unique_ptr<wxPrintout> printout(f.view->OnCreatePrintout());
  ASSERT_TRUE(printout);
  wxBitmap page(802, 1200, 24);
  wxMemoryDC dc(page);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  printout->SetDC(&dc);
  printout->SetPageSizePixels(802, 1200);
  printout->SetPPIPrinter(300, 300);
  EXPECT_TRUE(printout->HasPage(1));
  EXPECT_FALSE(printout->HasPage(2));
  ASSERT_TRUE(printout->OnPrintPage(1));
  dc.SelectObject(wxNullBitmap);
  const wxImage img = page.ConvertToImage();
  const auto blue = [&](int x, int y) {
    return img.GetRed(x, y) == 0 && img.GetGreen(x, y) == 0 && img.GetBlue(x, y) == 255;
  };
  const auto white = [&](int x, int y) {
    return img.GetRed(x, y) == 255 && img.GetGreen(x, y) == 255 && img.GetBlue(x, y) == 255;
  };
  // 301 rows at twice the window's scale, (1200 - 602) / 2 rows below the top
  EXPECT_TRUE(blue(0, 299));
  EXPECT_TRUE(blue(801, 900));
  EXPECT_TRUE(white(400, 298));
  EXPECT_TRUE(white(400, 901));
  EXPECT_TRUE(white(0, 0));
  EXPECT_TRUE(white(801, 1199));
  int cloud = 0;
  for (int y = 299; y < 901; ++y)
    for (int x = 0; x < 802; ++x) cloud += !blue(x, y);
  EXPECT_GT(cloud, 5000);
}

}  // namespace
}  // namespace attract::testing
