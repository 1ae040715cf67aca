/*
 * Stores pixels either as masked 0x00BBGGRR words in rgb_ (Rgb32) or as one palette index byte per
 * pixel in index_ plus palette_ (indexed). The constructor allocates only the vector of the chosen
 * format. Reads resolve indexes through the palette and fall back to black for indexes past its
 * end. Writes to indexed bitmaps go through nearestIndex, so setPixel and fill quantise every
 * colour to the table. Sizes are checked before allocating, so a product that would wrap throws
 * instead of giving a small buffer.
 */
#include "paint/bitmap.h"

#include <limits>
#include <stdexcept>

namespace paint {

namespace {

std::size_t pixelCount(int width, int height) {
  // Multiplies in size_t and divides back: a wrapped product fails n / height == width. A height
  // of 0 skips the check and gives 0 pixels.
  if (width < 0 || height < 0) throw std::length_error("paint::Bitmap: negative size");
  const std::size_t n = std::size_t(width) * std::size_t(height);
  if (height != 0 && n / std::size_t(height) != std::size_t(width))
    throw std::length_error("paint::Bitmap: size overflows");
  return n;
}

// The largest result is 3 * 255 * 255 = 195075, which fits easily in an int.
int squaredDistance(Color a, Color b) {
  const int dr = int(red(a)) - int(red(b));
  const int dg = int(green(a)) - int(green(b));
  const int db = int(blue(a)) - int(blue(b));
  return dr * dr + dg * dg + db * db;
}

std::vector<Color> greyRamp(int entries) {
  std::vector<Color> p(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    // Spreads 0..255 evenly over the entries; for 16 entries, i = 5 gives 5 * 255 / 15 = 85. The
    // entries > 1 guard avoids dividing by zero.
    const auto v = std::uint8_t(entries > 1 ? i * 255 / (entries - 1) : 0);
    p[std::size_t(i)] = rgb(v, v, v);
  }
  return p;
}

}  // namespace

Bitmap::Bitmap(int width, int height, PixelFormat format) : width_(width), height_(height), format_(format) {
  const std::size_t n = pixelCount(width, height);
  if (format == PixelFormat::Rgb32) {
    rgb_.assign(n, 0u);
  } else {
    index_.assign(n, 0u);
    // greyRamp(2) is {black, white}, so every Indexed1 bitmap from this constructor already passes
    // isMono.
    palette_ = greyRamp(1 << bitsPerPixel());
  }
}

Bitmap Bitmap::mono(int width, int height) {
  Bitmap b(width, height, PixelFormat::Indexed1);
  b.palette_ = {kBlack, kWhite};
  return b;
}

int Bitmap::bitsPerPixel() const {
  switch (format_) {
    case PixelFormat::Rgb32: return 32;
    case PixelFormat::Indexed1: return 1;
    case PixelFormat::Indexed4: return 4;
    case PixelFormat::Indexed8: return 8;
  }
  return 32;
}

void Bitmap::setPalette(std::vector<Color> palette) {
  if (!isIndexed()) return;
  // 1 << bitsPerPixel caps the table at 2, 16 or 256 entries.
  const std::size_t most = std::size_t(1) << bitsPerPixel();
  if (palette.size() > most) palette.resize(most);
  // Keeps the table non-empty.
  if (palette.empty()) palette.push_back(kBlack);
  palette_ = std::move(palette);
}

Color Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
  const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
  // The top byte is masked, so a stored pixel can never read back as kInvalidColor.
  if (format_ == PixelFormat::Rgb32) return rgb_[i] & 0x00FFFFFFu;
  const std::uint8_t k = index_[i];
  return k < palette_.size() ? palette_[k] : kBlack;
}

std::uint8_t Bitmap::nearestIndex(Color c) const {
  int best = 0, bestD = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const int d = squaredDistance(palette_[i], c);
    if (d < bestD) {
      bestD = d;
      best = int(i);
      // Strict < keeps the first of equal distances; an exact match ends the search early.
      if (d == 0) break;
    }
  }
  return std::uint8_t(best);
}

void Bitmap::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
  if (format_ == PixelFormat::Rgb32) rgb_[i] = c & 0x00FFFFFFu;
  else index_[i] = nearestIndex(c);
}

void Bitmap::fill(Color c) {
  if (format_ == PixelFormat::Rgb32) std::fill(rgb_.begin(), rgb_.end(), c & 0x00FFFFFFu);
  else std::fill(index_.begin(), index_.end(), nearestIndex(c));
}

Bitmap Bitmap::toRgb32() const {
  if (format_ == PixelFormat::Rgb32) return *this;
  Bitmap out(width_, height_);
  for (std::size_t i = 0; i < index_.size(); ++i) {
    const std::uint8_t k = index_[i];
    out.rgb_[i] = k < palette_.size() ? palette_[k] : kBlack;
  }
  return out;
}

bool Bitmap::isMono() const {
  return format_ == PixelFormat::Indexed1 && palette_.size() == 2 && palette_[0] == kBlack && palette_[1] == kWhite;
}

}  // namespace paint
