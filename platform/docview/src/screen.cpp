#include "docview/screen.h"

#include <wx/rawbmp.h>

namespace docview {

void blit(wxDC& dc, const paint::Bitmap& bmp, wxBitmap& cache, int x, int y) {
  if (bmp.empty()) return;
  const int w = bmp.width(), h = bmp.height();
  if (!cache.IsOk() || cache.GetWidth() != w || cache.GetHeight() != h || cache.GetDepth() != 24)
    cache = wxBitmap(w, h, 24);
  {
    wxNativePixelData data(cache);
    if (!data) return;
    wxNativePixelData::Iterator p(data);
    for (int row = 0; row < h; ++row) {
      wxNativePixelData::Iterator start = p;
      if (bmp.isIndexed()) {
        for (int col = 0; col < w; ++col, ++p) {
          const paint::Color c = bmp.pixel(col, row);
          p.Red() = paint::red(c);
          p.Green() = paint::green(c);
          p.Blue() = paint::blue(c);
        }
      } else {
        const std::uint32_t* src = bmp.rgbRow(row);
        for (int col = 0; col < w; ++col, ++p) {
          p.Red() = paint::red(src[col]);
          p.Green() = paint::green(src[col]);
          p.Blue() = paint::blue(src[col]);
        }
      }
      p = start;
      p.OffsetY(data, 1);
    }
  }
  dc.DrawBitmap(cache, x, y, false);
}

}  // namespace docview
