/*
 * Converts between paint::Bitmap and wxImage's packed three-byte RGB buffer, in both directions;
 * drawBitmap routes a bitmap through wxImage onto a device context.
 */
#include "wxglue/image.h"

namespace wxglue {

void toWxImage(const paint::Bitmap& bitmap, wxImage& into) {
  const int w = bitmap.width(), h = bitmap.height();
  // Reuses the image when its size already matches, so repeated paints skip reallocating.
  if (!into.IsOk() || into.GetWidth() != w || into.GetHeight() != h) into.Create(w, h, false);
  // The loop below writes only RGB, so any alpha channel is dropped.
  if (into.HasAlpha()) into.ClearAlpha();
  unsigned char* d = into.GetData();
  for (int y = 0; y < h; ++y) {
    // Indexed bitmaps have no RGB rows, so their colours come from pixel(x, y) instead.
    const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
    for (int x = 0; x < w; ++x) {
      paint::Color c = rgb ? rgb[x] : bitmap.pixel(x, y);
      *d++ = paint::red(c);
      *d++ = paint::green(c);
      *d++ = paint::blue(c);
    }
  }
}

wxImage toWxImage(const paint::Bitmap& bitmap) {
  wxImage image;
  if (!bitmap.empty()) toWxImage(bitmap, image);
  return image;
}

paint::Bitmap fromWxImage(const wxImage& image) {
  // An invalid image gives an empty bitmap rather than reading its data.
  if (!image.IsOk()) return {};
  paint::Bitmap out(image.GetWidth(), image.GetHeight());
  const unsigned char* s = image.GetData();
  for (auto& p : out.rgbPixels()) {
    p = paint::rgb(s[0], s[1], s[2]);
    s += 3;
  }
  return out;
}

paint::Bitmap fromWxBitmap(const wxBitmap& bitmap) {
  return bitmap.IsOk() ? fromWxImage(bitmap.ConvertToImage()) : paint::Bitmap();
}

void drawBitmap(wxDC& dc, const paint::Bitmap& bitmap, int x, int y) {
  if (bitmap.empty()) return;
  dc.DrawBitmap(wxBitmap(toWxImage(bitmap)), x, y, false);
}

}  // namespace wxglue
