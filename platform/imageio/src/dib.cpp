/*
 * Converts between packed DIBs and paint bitmaps. A packed DIB is an information header, optional
 * colour masks, a colour table, then pixel rows. parseHeader reads and checks the header;
 * decodeDib then locates masks, table and pixel data and checks that each fits in the span. It
 * unpacks rows into an indexed bitmap (1, 4 or 8 bits, RLE4, RLE8) or an Rgb32 one (16, 24 or 32
 * bits, bit fields). encodeDib writes the reverse: a 40-byte header, uncompressed, rows bottom-up.
 * Malformed input throws Error through bad().
 */
#include "imageio/dib.h"

#include <algorithm>
#include <bit>
#include <string>

namespace imageio {
namespace {

using paint::Bitmap;
using paint::Color;
using paint::PixelFormat;

// Values of the header's compression field; kJpeg and kPng are recognised only to be refused.
enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitfields = 6,
};

[[noreturn]] void bad(const std::string& what) { throw Error("Damaged or unsupported bitmap: " + what); }

std::string num(std::uint64_t v) { return std::to_string(v); }

// One colour channel given by a bit mask: where it sits and how to widen it to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // largest value of the field (0 for an absent channel)

  // Mask 0x7C00 gives shift 10 and max 0x1F, and a zero mask leaves an absent channel. field &
  // (field + 1) is zero only for one low run of ones, so a mask with a gap such as 0x5 gives 5 & 6
  // = 4 and is refused.
  static Channel of(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    std::uint32_t field = mask >> c.shift;
    if ((field & (field + 1)) != 0) bad("a colour mask is not one run of bits");
    c.max = field;
    return c;
  }
  std::uint8_t value(std::uint32_t pixel) const {
    if (max == 0) return 0;
    std::uint64_t v = (pixel & mask) >> shift;
    // Scales the field to 0..255 with rounding: for max 31, field 31 gives 255 and field 16 gives
    // (4080 + 15) / 31 = 132.
    return std::uint8_t((v * 255 + max / 2) / max);
  }
};

struct Header {
  std::uint32_t size = 0;
  std::int64_t width = 0, height = 0;  // height as stored (negative: top-down)
  int bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t sizeImage = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  // Set for the 12-byte core header, which has 16-bit dimensions, no compression field and 3-byte
  // colour table entries.
  bool core = false;
};

// Reads a 12-byte core header or the 40-byte layout that the larger sizes extend. It then refuses
// planes other than 1, empty or oversized pictures, unsupported depths, and compressions that do
// not fit the depth.
Header parseHeader(std::span<const std::uint8_t> dib) {
  Header h;
  if (dib.size() < 4) bad("the information header is missing");
  h.size = loadU32(dib.data());
  const std::uint8_t* p = dib.data();
  if (h.size != 12 && h.size != 40 && h.size != 52 && h.size != 56 && h.size != 108 && h.size != 124)
    bad("unknown information header size " + num(h.size));
  if (dib.size() < h.size) bad("the information header is truncated");
  int planes;
  if (h.size == 12) {
    h.core = true;
    h.width = loadU16(p + 4);
    // Core dimensions are unsigned 16-bit, so a core picture is never top-down.
    h.height = loadU16(p + 6);
    planes = loadU16(p + 8);
    h.bitCount = loadU16(p + 10);
  } else {
    // Sign-extended through int32 into int64, so negating the most negative height later cannot
    // overflow.
    h.width = std::int32_t(loadU32(p + 4));
    h.height = std::int32_t(loadU32(p + 8));
    planes = loadU16(p + 12);
    h.bitCount = loadU16(p + 14);
    h.compression = loadU32(p + 16);
    h.sizeImage = loadU32(p + 20);
    h.clrUsed = loadU32(p + 32);
    // Headers of 52 bytes and more hold the red, green and blue masks right after the 40-byte
    // part.
    if (h.size >= 52)
      for (int i = 0; i < 3; ++i) h.masks[i] = loadU32(p + 40 + 4 * i);
  }
  if (planes != 1) bad("the plane count is " + num(planes) + ", not 1");
  if (h.width <= 0 || h.height == 0) bad("the picture is empty or has a negative width");
  std::int64_t absHeight = h.height < 0 ? -h.height : h.height;
  if (h.width > kMaxDimension || absHeight > kMaxDimension)
    bad("the picture is " + num(std::uint64_t(h.width)) + " x " + num(std::uint64_t(absHeight)) +
        " pixels, larger than " + num(kMaxDimension) + " x " + num(kMaxDimension));
  switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24: break;
    case 16:
    case 32:
      if (h.core) bad("a core header cannot hold " + num(h.bitCount) + " bits per pixel");
      break;
    default: bad(num(h.bitCount) + " bits per pixel are not supported");
  }
  switch (h.compression) {
    case kRgb: break;
    case kRle8:
      if (h.bitCount != 8) bad("RLE8 compression needs 8 bits per pixel");
      break;
    case kRle4:
      if (h.bitCount != 4) bad("RLE4 compression needs 4 bits per pixel");
      break;
    case kBitfields:
    case kAlphaBitfields:
      if (h.bitCount != 16 && h.bitCount != 32) bad("bit-field compression needs 16 or 32 bits per pixel");
      break;
    case kJpeg:
    case kPng: bad("embedded JPEG or PNG data is not supported");
    default: bad("unknown compression " + num(h.compression));
  }
  // RLE data is decoded from the bottom row up only.
  if ((h.compression == kRle8 || h.compression == kRle4) && h.height < 0)
    bad("a compressed picture cannot be stored top-down");
  return h;
}

// Bytes per row, padded to a multiple of 4: width 10 at 1 bit gives 4, width 3 at 24 bits gives
// 12.
std::int64_t rowStride(std::int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

// RLE4/RLE8 into an indexed bitmap. Pixels that the data skips stay 0; runs past the right edge are
// clipped; the data must reach the end of the picture or say where it ends.
void decodeRle(std::span<const std::uint8_t> data, bool four, Bitmap& out) {
  const int w = out.width(), h = out.height();
  std::size_t i = 0;
  int x = 0, row = 0;  // row counts from the bottom
  // Writes one index at the cursor and advances it. Positions past the right edge or above the top
  // row are dropped, which clips both runs and deltas.
  auto put = [&](std::uint8_t index) {
    if (x < w && row < h) out.indexRow(h - 1 - row)[x] = index;
    ++x;
  };
  // data.size() - i is unsigned, so this test holds only while i <= data.size(); the literal case
  // clamps i to keep that true.
  auto need = [&](std::size_t n) {
    if (data.size() - i < n) bad("the compressed pixel data is truncated");
  };
  while (row < h) {
    if (data.size() - i < 2) bad("the compressed pixel data ends before the end of the picture");
    // An encoded run repeats one value count times; in RLE4 the value's two nibbles alternate,
    // high nibble first.
    std::uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count && x < w; ++k)
        put(four ? std::uint8_t((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of picture
        return;
      case 2:  // move right and up
        need(2);
        x += data[i];
        // A delta may move past the last row, which ends the loop with the remaining pixels left
        // 0.
        row += data[i + 1];
        i += 2;
        break;
      default: {  // a literal run of `value` pixels, padded to a 16-bit boundary
        // RLE4 packs two indices per byte, so a run of 5 takes 3 bytes and is then padded to 4.
        std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : value;
        need(bytes);
        for (int k = 0; k < value; ++k) {
          std::uint8_t b = data[i + (four ? k / 2 : k)];
          put(four ? std::uint8_t((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
        }
        // Skips the run and its pad byte; the clamp covers a pad byte missing at the very end of
        // the data.
        i += bytes + (bytes & 1);
        if (i > data.size()) i = data.size();
        break;
      }
    }
  }
}

}  // namespace

// bitsOffset, when given, is where the pixel data starts, counted from the DIB, as a BMP file
// header gives it. Without it, the data directly follows the colour table.
paint::Bitmap decodeDib(std::span<const std::uint8_t> dib, std::optional<std::size_t> bitsOffset) {
  const Header h = parseHeader(dib);
  const int width = int(h.width);
  const int height = int(h.height < 0 ? -h.height : h.height);
  const bool topDown = h.height < 0;

  // Colour masks follow a 40-byte header for bit-field pictures; larger headers hold them.
  std::size_t tableStart = h.size;
  std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
  if (h.compression == kBitfields || h.compression == kAlphaBitfields) {
    // With a 40-byte header the masks sit between header and table: three of them, or four with
    // alpha, whose fourth is skipped. Larger headers already hold them.
    if (h.size == 40) {
      std::size_t n = h.compression == kAlphaBitfields ? 16 : 12;
      if (dib.size() < tableStart + n) bad("the colour masks are missing");
      for (int k = 0; k < 3; ++k) masks[k] = loadU32(dib.data() + tableStart + 4 * k);
      tableStart += n;
    }
  } else if (h.bitCount == 16) {
    // Uncompressed 16-bit pixels are 5 bits each of red, green and blue.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (h.bitCount == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }

  // Colour table: 2^bits entries unless biClrUsed says fewer; true-colour pictures may carry an
  // optional table of biClrUsed entries, which is skipped.
  const std::size_t entrySize = h.core ? 3 : 4;
  std::uint64_t entries = 0;
  if (h.bitCount <= 8) {
    // At 4 bits at most 16 entries: a biClrUsed of 20 is refused, and 0 means all 16.
    std::uint64_t full = std::uint64_t(1) << h.bitCount;
    if (h.clrUsed > full)
      bad("the colour table has " + num(h.clrUsed) + " entries, more than " + num(full) + " for " + num(h.bitCount) +
          " bits per pixel");
    entries = h.clrUsed ? h.clrUsed : full;
  } else {
    // Deeper pictures need no table; any entries biClrUsed names are only stepped over, since the
    // pixel data comes after them.
    entries = h.clrUsed;
  }
  const std::uint64_t tableEnd = tableStart + entries * entrySize;
  if (tableEnd > dib.size()) bad("the colour table is truncated");
  const std::uint64_t bitsStart = bitsOffset ? *bitsOffset : tableEnd;
  // A given offset may leave a gap after the table but may not overlap it.
  if (bitsStart < tableEnd) bad("the pixel data starts inside the headers or the colour table");
  if (bitsStart > dib.size()) bad("the pixel data starts beyond the end of the data");
  auto bits = dib.subspan(std::size_t(bitsStart));

  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  if (rle) {
    if (h.sizeImage > bits.size())
      bad("the compressed pixel data needs " + num(h.sizeImage) + " bytes, only " + num(bits.size()) + " are present");
    // A nonzero biSizeImage limits how much data the RLE decoder may read.
    if (h.sizeImage) bits = bits.first(h.sizeImage);
    // A few bytes of RLE can describe a huge empty picture; refuse sizes out of all proportion to
    // the data so that a hostile file cannot make us allocate gigabytes.
    std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // For 8192 x 8192, that is 67,108,864 pixels, the data must hold at least 65,536 bytes;
    // pictures of up to 2^24 pixels are not checked.
    if (pixels > (std::uint64_t(1) << 24) && pixels / 1024 > bits.size())
      bad("the compressed pixel data is far too short for a picture of this size");
  } else {
    // Uncompressed data must hold every padded row in full before any row is read.
    std::uint64_t needed = std::uint64_t(rowStride(width, h.bitCount)) * std::uint64_t(height);
    if (needed > bits.size())
      bad("the pixel data needs " + num(needed) + " bytes, only " + num(bits.size()) + " are present");
  }

  if (h.bitCount <= 8) {
    PixelFormat format = h.bitCount == 1   ? PixelFormat::Indexed1
                         : h.bitCount == 4 ? PixelFormat::Indexed4
                                           : PixelFormat::Indexed8;
    Bitmap out(width, height, format);
    // The palette always has 2^bits entries, black beyond those the table gives, so every index in
    // the data resolves to a colour.
    std::vector<Color> palette(std::size_t(1) << h.bitCount, paint::kBlack);
    for (std::uint64_t k = 0; k < entries; ++k) {
      const std::uint8_t* e = dib.data() + tableStart + k * entrySize;
      // Table entries are stored blue, green, red, with a fourth byte in the 4-byte form.
      palette[k] = paint::rgb(e[2], e[1], e[0]);
    }
    out.setPalette(std::move(palette));
    if (rle) {
      decodeRle(bits, h.compression == kRle4, out);
      return out;
    }
    const std::size_t stride = std::size_t(rowStride(width, h.bitCount));
    const int perByte = 8 / h.bitCount;
    const int mask = (1 << h.bitCount) - 1;
    for (int r = 0; r < height; ++r) {
      const std::uint8_t* src = bits.data() + std::size_t(r) * stride;
      // Stored rows run bottom-up unless the height was negative.
      std::uint8_t* dst = out.indexRow(topDown ? r : height - 1 - r);
      if (h.bitCount == 8) {
        std::copy(src, src + width, dst);
        continue;
      }
      for (int x = 0; x < width; ++x) {
        // Pixels fill each byte from its high bits: at 4 bits x = 0 uses shift 4 and x = 1 shift
        // 0; at 1 bit x = 0 uses shift 7.
        int shift = 8 - h.bitCount * (x % perByte + 1);
        dst[x] = std::uint8_t((src[x / perByte] >> shift) & mask);
      }
    }
    return out;
  }

  Bitmap out(width, height, PixelFormat::Rgb32);
  const std::size_t stride = std::size_t(rowStride(width, h.bitCount));
  const Channel red = Channel::of(masks[0]), green = Channel::of(masks[1]), blue = Channel::of(masks[2]);
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* src = bits.data() + std::size_t(r) * stride;
    std::uint32_t* dst = out.rgbRow(topDown ? r : height - 1 - r);
    if (h.bitCount == 24) {
      for (int x = 0; x < width; ++x, src += 3) dst[x] = paint::rgb(src[2], src[1], src[0]);
    } else if (h.bitCount == 32 && h.compression == kRgb) {
      for (int x = 0; x < width; ++x, src += 4) dst[x] = paint::rgb(src[2], src[1], src[0]);
    } else {
      const int bytes = h.bitCount / 8;
      for (int x = 0; x < width; ++x, src += bytes) {
        // Bit-field pixels are read as 16- or 32-bit words, and each channel is cut out by its
        // mask and widened.
        std::uint32_t v = bytes == 2 ? loadU16(src) : loadU32(src);
        dst[x] = paint::rgb(red.value(v), green.value(v), blue.value(v));
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> encodeDib(const paint::Bitmap& bitmap, int bitCount) {
  if (bitmap.empty()) throw Error("Cannot store an empty picture as a bitmap");
  // bitCount 0 keeps the picture's own depth: its index width when indexed, 24 otherwise. Only 24,
  // 32 or that own depth pass, so an Indexed4 picture cannot be written at 8 bits.
  const int own = bitmap.isIndexed() ? bitmap.bitsPerPixel() : 24;
  const int bits = bitCount == 0 ? own : bitCount;
  if (bits != 24 && bits != 32 && bits != own)
    throw Error("Cannot store this picture with " + std::to_string(bits) + " bits per pixel");
  const Bitmap* src = &bitmap;
  Bitmap resolved;
  // Writing an indexed picture at 24 or 32 bits first resolves it through its palette.
  if (bits > 8 && bitmap.isIndexed()) {
    resolved = bitmap.toRgb32();
    src = &resolved;
  }
  const int w = src->width(), h = src->height();
  const std::size_t entries = bits <= 8 ? std::size_t(1) << bits : 0;
  const std::size_t stride = std::size_t(rowStride(w, bits));
  const std::size_t imageSize = stride * std::size_t(h);
  // Zero-filled, because the packing below ORs indices into bytes; row padding, unused table
  // entries and the fourth byte of 32-bit pixels also stay 0.
  std::vector<std::uint8_t> out(40 + entries * 4 + imageSize, 0);
  std::uint8_t* p = out.data();
  storeU32(p, 40);
  storeU32(p + 4, std::uint32_t(w));
  // The height is positive, so the rows below are written bottom-up; biClrUsed stays 0, which
  // means a full table of 2^bits entries.
  storeU32(p + 8, std::uint32_t(h));
  storeU16(p + 12, 1);
  storeU16(p + 14, std::uint16_t(bits));
  storeU32(p + 16, kRgb);
  storeU32(p + 20, std::uint32_t(imageSize));
  std::uint8_t* table = p + 40;
  const auto& palette = src->palette();
  // Table entries beyond the bitmap's own palette stay 0, which is black.
  for (std::size_t k = 0; k < entries && k < palette.size(); ++k) {
    table[4 * k] = paint::blue(palette[k]);
    table[4 * k + 1] = paint::green(palette[k]);
    table[4 * k + 2] = paint::red(palette[k]);
  }
  std::uint8_t* rows = table + entries * 4;
  for (int r = 0; r < h; ++r) {
    std::uint8_t* dst = rows + std::size_t(r) * stride;
    const int y = h - 1 - r;
    if (bits <= 8) {
      const std::uint8_t* idx = src->indexRow(y);
      const int perByte = 8 / bits;
      for (int x = 0; x < w; ++x) {
        int shift = 8 - bits * (x % perByte + 1);
        // Each index is masked to the depth, so a stray high bit cannot spill into the
        // neighbouring pixel's bits.
        dst[x / perByte] |= std::uint8_t((idx[x] & ((1 << bits) - 1)) << shift);
      }
    } else {
      const std::uint32_t* px = src->rgbRow(y);
      const int bytes = bits / 8;
      for (int x = 0; x < w; ++x, dst += bytes) {
        dst[0] = paint::blue(px[x]);
        dst[1] = paint::green(px[x]);
        dst[2] = paint::red(px[x]);
      }
    }
  }
  return out;
}

}  // namespace imageio
