// The glue under a real X server (Xvfb): a frame showing a paint bitmap, its pixels read back from the
// screen; modal dialogs answered through the hook; the start-up locale.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "wxglue/bitmap_window.h"
#include "wxglue/image.h"
#include "wxglue/test_env.h"

namespace {

using wxglue::test::pumpEvents;
using wxglue::test::waitUntil;

// What the X server shows in the window's client area, captured by ImageMagick's import from the
// root window: independent of wx's own drawing path.
paint::Bitmap screenPixels(wxWindow* win) {
  const wxPoint at = win->ClientToScreen(wxPoint(0, 0));
  const wxSize size = win->GetClientSize();
  char name[] = "/tmp/wxglue-shot-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  const std::string cmd = "import -window root -crop " + std::to_string(size.x) + "x" + std::to_string(size.y) + "+" +
                          std::to_string(at.x) + "+" + std::to_string(at.y) + " -depth 8 rgb:" + name;
  paint::Bitmap out;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(name, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    if (raw.size() == std::size_t(size.x) * size.y * 3) {
      out = paint::Bitmap(size.x, size.y);
      const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
      for (auto& px : out.rgbPixels()) {
        px = paint::rgb(p[0], p[1], p[2]);
        p += 3;
      }
    }
  }
  std::remove(name);
  return out;
}

paint::Bitmap testPicture(int w, int h) {
  paint::Bitmap b(w, h);
  std::mt19937 rng(4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.rgbRow(y)[x] = (x + y) % 5 == 0 ? rng() & 0xFFFFFF : paint::rgb(std::uint8_t(x), std::uint8_t(y), 200);
  return b;
}

// Counts the pixels of the region where the screen differs from want.
int differences(const paint::Bitmap& screen, const paint::Bitmap& want, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += screen.pixel(x, y) != want.pixel(x, y);
  return n;
}

struct Shown {
  wxFrame* frame;
  wxglue::BitmapWindow* view;
};

// Other test binaries share the display: the frame sits in the bottom-right corner, away from where
// frames land by default, and is raised (there is no window manager) before every read-back.
Shown showFrame(wxSize client) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "smoke", wxPoint(1280 - 320, 1024 - 240));
  auto* view = new wxglue::BitmapWindow(frame);
  frame->SetClientSize(client);
  frame->Show();
  return {frame, view};
}

TEST(BitmapWindow, ScreenShowsTheBitmapExactly) {
  const paint::Bitmap picture = testPicture(240, 160);
  auto [frame, view] = showFrame(wxSize(300, 200));
  view->SetBackgroundColour(wxColour(10, 20, 30));
  view->setBitmap(picture);
  ASSERT_TRUE(waitUntil([&] { return view->IsShownOnScreen() && view->paintCount() > 0; }));
  paint::Bitmap screen;
  // The compositor-free X server may show the frame a moment after the paint event.
  bool same = waitUntil([&] {
    frame->Raise();
    screen = screenPixels(view);
    return !screen.empty() && differences(screen, picture, 240, 160) == 0;
  });
  ASSERT_FALSE(screen.empty());
  EXPECT_TRUE(same) << differences(screen, picture, 240, 160) << " pixels differ";
  // Outside the picture: the background colour.
  EXPECT_EQ(screen.pixel(260, 10), paint::rgb(10, 20, 30));
  EXPECT_EQ(screen.pixel(10, 180), paint::rgb(10, 20, 30));
  frame->Destroy();
  pumpEvents();
}

TEST(BitmapWindow, RendererFillsTheClientAreaAtEverySize) {
  auto [frame, view] = showFrame(wxSize(120, 90));
  int renders = 0;
  view->setRenderer([&](paint::Bitmap& target) {
    ++renders;
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x)
        target.rgbRow(y)[x] = paint::rgb(std::uint8_t(x * 2), std::uint8_t(y * 2), std::uint8_t(target.width()));
  });
  for (wxSize size : {wxSize(120, 90), wxSize(200, 130)}) {
    frame->SetClientSize(size);
    paint::Bitmap screen;
    bool same = waitUntil([&] {
      if (view->bitmap().width() != size.x || view->bitmap().height() != size.y) return false;
      frame->Raise();
      screen = screenPixels(view);
      return differences(screen, view->bitmap(), size.x, size.y) == 0;
    });
    EXPECT_TRUE(same) << "at " << size.x << " x " << size.y;
    EXPECT_EQ(screen.pixel(size.x - 1, 0), paint::rgb(std::uint8_t((size.x - 1) * 2), 0, std::uint8_t(size.x)));
  }
  EXPECT_GE(renders, 2);
  frame->Destroy();
  pumpEvents();
}

TEST(ImageConversion, RoundTripsAndResolvesPalettes) {
  paint::Bitmap b = testPicture(17, 9);
  EXPECT_EQ(wxglue::fromWxImage(wxglue::toWxImage(b)), b);
  paint::Bitmap idx(3, 1, paint::PixelFormat::Indexed4);
  idx.setPalette({paint::rgb(1, 2, 3), paint::rgb(4, 5, 6)});
  idx.indexRow(0)[2] = 1;
  wxImage img = wxglue::toWxImage(idx);
  EXPECT_FALSE(img.HasAlpha());
  EXPECT_EQ(img.GetRed(2, 0), 4);
  EXPECT_EQ(img.GetBlue(0, 0), 3);
}

TEST(Dialogs, MessageBoxesAreAnsweredByTheTest) {
  wxglue::test::dialogs().push(wxID_YES);
  EXPECT_EQ(wxMessageBox("Uložit změny?", "Kalmetra", wxYES_NO), wxYES);
  EXPECT_EQ(wxglue::test::dialogs().seen().back(), "Kalmetra");
  // Nobody expected this one: the test fails and the dialog is cancelled.
  EXPECT_NONFATAL_FAILURE(wxMessageBox("surprise", "Unexpected", wxOK | wxCANCEL), "unexpected modal dialog");
}

TEST(StartUp, Utf8LiteralsSurviveAndNumbersStayWithAPoint) {
  wxString s("Vzorek vygenerovaný programem Kalmetra");
  EXPECT_EQ(s.length(), 38u);
  EXPECT_EQ(s.utf8_string(), "Vzorek vygenerovaný programem Kalmetra");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 2.5);
  EXPECT_STREQ(buf, "2.5");
}

}  // namespace
