#pragma once
// Seed pictures for the image readers: the image layer's own writer for what it writes (24 and 32-bit
// colour, 1/4/8-bit indexed), and packed DIBs built field by field for the forms it cannot write
// (core and larger headers, bit fields, 16 bits, RLE, top-down rows).
#include <string>
#include <utility>
#include <vector>

#include "imageio/bmp.h"
#include "imageio/dib.h"
#include "paint/bitmap.h"
#include "support.h"

namespace fuzz::seeds {

inline paint::Bitmap pattern(int w, int h, paint::PixelFormat format) {
  paint::Bitmap b(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, paint::rgb(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256));
  return b;
}

// The forms the writer makes: a name, the pattern's pixel format and the bit count written (0: the
// format's own).
struct WriterForm {
  const char* name;
  paint::PixelFormat format;
  int bits;
};
inline constexpr WriterForm kWriterForms[] = {
    {"rgb24", paint::PixelFormat::Rgb32, 24},    {"rgb32", paint::PixelFormat::Rgb32, 32},
    {"mono", paint::PixelFormat::Indexed1, 0},   {"index4", paint::PixelFormat::Indexed4, 0},
    {"index8", paint::PixelFormat::Indexed8, 0},
};

inline void put16(Bytes& o, unsigned v) { o.push_back(std::uint8_t(v)), o.push_back(std::uint8_t(v >> 8)); }
inline void put32(Bytes& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(std::uint8_t(v >> (8 * i)));
}

// A DIB header of `headerSize` bytes (12, 40, 108 or 124) with the usual fields.
inline Bytes header(std::uint32_t headerSize, int w, int h, int bits, std::uint32_t compression,
                    std::uint32_t imageSize, std::uint32_t colours) {
  Bytes o;
  put32(o, headerSize);
  if (headerSize == 12) {
    put16(o, unsigned(w)), put16(o, unsigned(h)), put16(o, 1), put16(o, unsigned(bits));
    return o;
  }
  put32(o, std::uint32_t(w)), put32(o, std::uint32_t(h)), put16(o, 1), put16(o, unsigned(bits));
  put32(o, compression), put32(o, imageSize), put32(o, 2835), put32(o, 2835), put32(o, colours), put32(o, 0);
  o.resize(headerSize, 0);
  return o;
}

// Packed DIBs the writer cannot make.
inline std::vector<std::pair<std::string, Bytes>> handMadeDibs() {
  std::vector<std::pair<std::string, Bytes>> out;
  // core header, 24 bits, 3 x 2
  {
    Bytes d = header(12, 3, 2, 24, 0, 0, 0);
    for (int r = 0; r < 2; ++r) {
      for (int i = 0; i < 9; ++i) d.push_back(std::uint8_t(r * 50 + i * 20));
      d.insert(d.end(), 3, 0);
    }
    out.emplace_back("core-24", d);
  }
  // core header, 8 bits with a 3-byte colour table
  {
    Bytes d = header(12, 4, 2, 8, 0, 0, 0);
    for (int i = 0; i < 256; ++i) d.insert(d.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    d.insert(d.end(), {0, 1, 2, 3, 250, 251, 252, 253});
    out.emplace_back("core-8", d);
  }
  // 16 bits 5-5-5 and 5-6-5 bit fields, 108 and 124-byte headers, 32-bit bit fields, top-down rows
  for (auto [name, hs, bits, comp, h] :
       std::initializer_list<std::tuple<const char*, int, int, int, int>>{{"rgb-16", 40, 16, 0, 3},
                                                                          {"bitfields-565", 40, 16, 3, 3},
                                                                          {"v4-32", 108, 32, 0, 3},
                                                                          {"v5-bitfields-32", 124, 32, 3, 3},
                                                                          {"topdown-24", 40, 24, 0, -3}}) {
    const int w = 5, rows = h < 0 ? -h : h;
    const int stride = ((w * bits + 31) / 32) * 4;
    Bytes d = header(std::uint32_t(hs), w, h, bits, std::uint32_t(comp), std::uint32_t(stride * rows), 0);
    if (comp == 3 && hs == 40) {
      put32(d, 0xF800), put32(d, 0x07E0), put32(d, 0x001F);
    } else if (comp == 3) {  // masks inside the larger header
      const std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
      for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b) d[std::size_t(40 + 4 * k + b)] = std::uint8_t(masks[k] >> (8 * b));
    }
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < stride; ++i) d.push_back(std::uint8_t(r * 31 + i * 7));
    out.emplace_back(name, d);
  }
  // RLE8: runs, an absolute run, end of line, a delta, end of picture
  {
    Bytes rle = {4, 7, 0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 0, 2, 9, 0, 1};
    Bytes d = header(40, 8, 3, 8, 1, std::uint32_t(rle.size()), 16);
    for (int i = 0; i < 16; ++i) put32(d, std::uint32_t(i * 0x101010));
    d.insert(d.end(), rle.begin(), rle.end());
    out.emplace_back("rle8", d);
  }
  // RLE4
  {
    Bytes rle = {6, 0x12, 0, 4, 0x34, 0x56, 0, 0, 3, 0xAB, 0, 1};
    Bytes d = header(40, 8, 2, 4, 2, std::uint32_t(rle.size()), 16);
    for (int i = 0; i < 16; ++i) put32(d, std::uint32_t(i * 0x0F0F0F));
    d.insert(d.end(), rle.begin(), rle.end());
    out.emplace_back("rle4", d);
  }
  return out;
}

// The BMP file of a packed DIB whose rows follow its header, masks and colour table.
inline Bytes bmpOf(const Bytes& dib, std::uint32_t offBits) {
  Bytes f = {'B', 'M'};
  put32(f, std::uint32_t(14 + dib.size())), put32(f, 0), put32(f, offBits);
  f.insert(f.end(), dib.begin(), dib.end());
  return f;
}

// Every seed picture as a BMP file: the writer's, then the hand-made ones.
inline std::vector<std::pair<std::string, Bytes>> bmpFiles() {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const WriterForm& f : kWriterForms)
    out.emplace_back(std::string(f.name) + ".bmp", imageio::encodeBmp(pattern(7, 5, f.format), f.bits));
  out.emplace_back("one-pixel.bmp", imageio::encodeBmp(pattern(1, 1, paint::PixelFormat::Rgb32), 24));
  for (auto& [name, dib] : handMadeDibs()) {
    const std::uint32_t hs = imageio::loadU32(dib.data());
    std::uint32_t table = 0;
    if (name == "core-8") table = 256 * 3;
    if (name == "rle8" || name == "rle4") table = 16 * 4;
    const std::uint32_t masks = name == "bitfields-565" ? 12 : 0;
    out.emplace_back(name + ".bmp", bmpOf(dib, 14 + hs + masks + table));
  }
  return out;
}

}  // namespace fuzz::seeds
