#include "docview/screen.h"

namespace docview {

void toImage(const paint::Bitmap& src, wxImage& out) {
  const paint::Bitmap* bmp = &src;
  paint::Bitmap rgb;
  if (src.isIndexed()) {
    rgb = src.toRgb32();
    bmp = &rgb;
  }
  const int w = bmp->width(), h = bmp->height();
  if (!out.IsOk() || out.GetWidth() != w || out.GetHeight() != h) out.Create(w, h, false);
  unsigned char* d = out.GetData();
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = bmp->rgbRow(y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = row[x];
      *d++ = std::uint8_t(c);
      *d++ = std::uint8_t(c >> 8);
      *d++ = std::uint8_t(c >> 16);
    }
  }
}

wxImage toImage(const paint::Bitmap& bmp) {
  wxImage img;
  if (!bmp.empty()) toImage(bmp, img);
  return img;
}

paint::Bitmap fromImage(const wxImage& img) {
  if (!img.IsOk()) return {};
  paint::Bitmap bmp(img.GetWidth(), img.GetHeight());
  const unsigned char* s = img.GetData();
  for (int y = 0; y < bmp.height(); ++y) {
    std::uint32_t* row = bmp.rgbRow(y);
    for (int x = 0; x < bmp.width(); ++x, s += 3) row[x] = paint::rgb(s[0], s[1], s[2]);
  }
  return bmp;
}

void blit(wxDC& dc, const paint::Bitmap& bmp, int x, int y) {
  if (bmp.empty()) return;
  dc.DrawBitmap(wxBitmap(toImage(bmp)), x, y);
}

}  // namespace docview
