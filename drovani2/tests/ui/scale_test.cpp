// The real program on a screen at twice the pixels (GDK_SCALE=2): the tiling is drawn at the
// screen's pixels, not at half of them and doubled, and the mouse points at those pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/docview.h>

#include "drovani2/ui/drovani2_app.h"
#include "drovani2/ui/drovani2_document.h"
#include "drovani2/ui/drovani2_view.h"
#include "drovani2/ui/main_frame.h"
#include "testing/files.h"
#include "wxglue/image.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

using namespace drovani2;
using wxglue::test::waitUntil;

namespace {

const auto kLong = std::chrono::seconds(30);

CDrovani2View* view() { return dynamic_cast<CDrovani2View*>(theApp().docManager()->GetCurrentView()); }

bool pictureCurrent() {
  return waitUntil(
      [] {
        view()->canvas()->Update();
        return view()->pictureCurrent();
      },
      kLong);
}

// Pixels of a column run one pixel wide somewhere in b: lines drawn at the screen's pixels have
// them, a picture doubled has every run two pixels wide.
int singlePixelRuns(const paint::Bitmap& b) {
  int runs = 0;
  for (int y = 0; y < b.height(); ++y) {
    const std::uint32_t* row = b.rgbRow(y);
    for (int x = 1; x + 1 < b.width(); ++x)
      if (row[x] != row[x - 1] && row[x] != row[x + 1] && row[x - 1] == row[x + 1]) ++runs;
  }
  return runs;
}

TEST(AtTwiceThePixels, TheTilingIsDrawnAtTheScreensPixelsAndTheMouseAimsAtThem) {
  ASSERT_TRUE(waitUntil([] { return view() && view()->canvas()->IsShownOnScreen(); }, kLong));
  ASSERT_EQ(view()->canvas()->GetContentScaleFactor(), 2.0);
  wxWindow* frame = theApp().mainFrame();
  frame->SetSize(20, 20, 560, 440);  // on the screen of 640 x 512 window units
  docview::PaintCanvas* canvas = view()->canvas();
  ASSERT_TRUE(waitUntil([&] { return canvas->GetClientSize().x > 300 && canvas->GetClientSize().x < 560; }, kLong));
  ASSERT_TRUE(wxglue::test::pressKeys(canvas, "space"));  // fitted to the window's new size
  ASSERT_TRUE(pictureCurrent());
  const paint::Bitmap& picture = canvas->backBuffer();
  EXPECT_EQ(picture.width(), 2 * canvas->GetClientSize().x);
  EXPECT_EQ(picture.height(), 2 * canvas->GetClientSize().y);
  EXPECT_GT(singlePixelRuns(picture), 100);
  // the screen shows the picture's pixels one to one
  const wxPoint at = canvas->GetScreenPosition() * 2;
  const paint::Bitmap screen =
      wxglue::fromWxImage(wxglue::test::screenImage(wxRect(at, wxSize(picture.width(), picture.height()))));
  ASSERT_EQ(screen.width(), picture.width());
  ASSERT_EQ(screen.height(), picture.height());
  long differ = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) differ += screen.rgbRow(y)[x] != picture.rgbRow(y)[x];
  EXPECT_EQ(differ, 0);
  // a click in Zoom In mode zooms in on the page point under the pointer's pixel: the fitted page
  // (as high as the window, narrower than it) then scrolls to have that point's height in the middle
  ASSERT_TRUE(wxglue::test::pressKeys(canvas, "i"));
  const paint::Point pixel{picture.width() / 2, picture.height() * 45 / 100};
  const paint::Point aimed = view()->DeviceToPage(pixel);
  const float before = view()->scale();
  ASSERT_TRUE(wxglue::test::clickAt(wxPoint(at.x + pixel.x, at.y + pixel.y)));
  ASSERT_TRUE(waitUntil([&] { return view()->scale() > before; }, kLong));
  const double unitsPerPixel = 1.0 / view()->scale();
  EXPECT_NEAR(view()->GetPageCentrePoint().y, aimed.y, 3 * unitsPerPixel);
}

}  // namespace

int main(int argc, char** argv) {
  const figures::test::TempDir tmp("drovani2-scale");
  setenv("XDG_CONFIG_HOME", (tmp.path() / "config").c_str(), 1);
  setenv("GDK_SCALE", "2", 1);  // read by GTK when it opens the display
  CDrovani2Document::s_firstPatchDraw = 0;
  return wxglue::test::runAllTests(argc, argv, [] { return new CDrovani2App; });
}
