// The finder's view in a real window under Xvfb: what the X server shows is read back and compared
// with the document's cloud.
#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace attract::testing
