// The motif's conversions between bitmaps, packed DIBs and BMP file images: the clipboard's and
// the document's forms, and the motif read from a BMP file.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive/atomic_save.h"
#include "kalmetra/dib.h"
#include "kalmetra/motif_bitmap.h"

namespace kalmetra {

namespace {

// A motif file larger than this cannot hold a picture within the size caps.
constexpr std::uintmax_t kMaxMotifFile = std::uintmax_t(kMaxDibPixels) * 4 + (1u << 20);

// Bytes in one DIB row: bits × width rounded up to whole 32-bit words, done in 64 bits. For
// example, 24 bits × 5 pixels = 120 bits, which rounds up to 4 words, or 16 bytes.
std::uint32_t RowBytes(std::uint32_t bits, std::uint32_t width) {
  return std::uint32_t(((std::uint64_t(bits) * width + 31) / 32) * 4);
}

}  // namespace

// Packs the bitmap bottom-up behind an info header, with an optional colour table and pixel rows.
// Only BI_RGB is accepted; kBits565 instead writes 16-bit 5-6-5 pixels with three masks under
// BI_BITFIELDS. When a device context is given, the source is also drawn at x, y at its own size.
// An unsupported depth, an empty bitmap or a failed allocation gives an empty Dib.
Dib CMotifBitmap::BitmapToDib(const paint::Bitmap* bitmap, paint::DC* dc, int x, int y, std::uint32_t compression,
                              int bitCount) {
  if (!bitmap || bitmap->empty() || compression != BI_RGB) return {};
  const bool indexed = bitmap->isIndexed();
  const bool is565 = bitCount == kBits565;
  // A bitCount of 0 keeps an indexed bitmap's own depth and writes everything else as 32 bits.
  int bits = is565 ? 16 : bitCount ? bitCount : (indexed ? bitmap->bitsPerPixel() : 32);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  // Indices are written only from an indexed bitmap of that depth; anything else is true colour.
  if (bits <= 8 && !(indexed && bitmap->bitsPerPixel() == bits)) bits = indexed ? bitmap->bitsPerPixel() : 32;
  const std::uint32_t w = std::uint32_t(bitmap->width()), h = std::uint32_t(bitmap->height());
  const std::uint32_t stride = RowBytes(std::uint32_t(bits), w);
  const std::uint32_t colours = bits <= 8 ? (1u << bits) : 0;
  const std::uint64_t total =
      kDibInfoHeader + (is565 ? 12 : 0) + std::uint64_t(colours) * 4 + std::uint64_t(stride) * h;
  Dib dib;
  try {
    // A size too large to reserve throws here, and that becomes an empty result rather than an
    // exception for the caller.
    dib.reserve(std::size_t(total));
  } catch (const std::exception&) {
    return {};
  }
  PutLE32(dib, kDibInfoHeader);
  PutLE32(dib, w);
  PutLE32(dib, h);
  PutLE16(dib, 1);
  PutLE16(dib, std::uint16_t(bits));
  PutLE32(dib, is565 ? BI_BITFIELDS : BI_RGB);
  PutLE32(dib, stride * h);
  // The last four header fields, resolutions and colour counts, stay 0.
  for (int i = 0; i < 4; ++i) PutLE32(dib, 0);
  if (is565)
    for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) PutLE32(dib, mask);
  if (colours) {
    const auto& pal = bitmap->palette();
    for (std::uint32_t i = 0; i < colours; ++i) {
      // The table always has 1 << bits entries, and entries beyond the bitmap's palette are
      // written as 0.
      const paint::Color c = i < pal.size() ? pal[i] : 0;
      dib.push_back(paint::blue(c));
      dib.push_back(paint::green(c));
      dib.push_back(paint::red(c));
      dib.push_back(0);
    }
  }
  // An indexed bitmap written at 16 bits or more is first expanded, so the loop below can read
  // 32-bit rows.
  const paint::Bitmap rgb = indexed && bits > 8 ? bitmap->toRgb32() : paint::Bitmap();
  const paint::Bitmap& src = rgb.empty() ? *bitmap : rgb;
  std::vector<std::uint8_t> row(stride);
  for (std::uint32_t r = 0; r < h; ++r) {
    // Output row r comes from source row h - 1 - r, because DIB rows run bottom-up.
    const int sy = int(h - 1 - r);  // bottom-up
    std::fill(row.begin(), row.end(), 0);
    if (bits <= 8) {
      const std::uint8_t* in = src.indexRow(sy);
      for (std::uint32_t i = 0; i < w; ++i) {
        // Indices are packed from the byte's high bits down. For example, at 4 bits pixel 2 lands
        // in byte 1 shifted by 4, and pixel 3 in the same byte shifted by 0.
        const unsigned v = in[i] & ((1u << bits) - 1);
        const std::uint32_t bit = i * std::uint32_t(bits);
        row[bit / 8] |= std::uint8_t(v << (8 - bits - bit % 8));
      }
    } else {
      const std::uint32_t* in = src.rgbRow(sy);
      for (std::uint32_t i = 0; i < w; ++i) {
        const paint::Color c = in[i];
        if (bits == 16) {
          // 5-6-5 keeps 6 bits of green; otherwise 5-5-5 leaves the top bit 0. The value is stored
          // low byte first.
          const unsigned v = is565
                                 ? ((paint::red(c) >> 3) << 11) | ((paint::green(c) >> 2) << 5) | (paint::blue(c) >> 3)
                                 : ((paint::red(c) >> 3) << 10) | ((paint::green(c) >> 3) << 5) | (paint::blue(c) >> 3);
          row[2 * i] = std::uint8_t(v);
          row[2 * i + 1] = std::uint8_t(v >> 8);
        } else {
          // Pixels are stored blue, green, red; at 32 bits the fourth byte stays 0 from the row
          // fill.
          const std::size_t o = std::size_t(i) * (bits / 8);
          row[o] = paint::blue(c);
          row[o + 1] = paint::green(c);
          row[o + 2] = paint::red(c);
        }
      }
    }
    dib.insert(dib.end(), row.begin(), row.end());
  }
  if (dc)
    dc->stretchBlt(x, y, int(w), int(h), src.isIndexed() ? src.toRgb32() : src, 0, 0, int(w), int(h),
                   paint::Rop::SrcCopy);
  return dib;
}

// Decodes with SIZE_MAX as DecodeDib's second argument and reports the stored depth through
// bitCount when it is given. An indexed result comes back as true colour.
paint::Bitmap CMotifBitmap::DibToBitmap(std::span<const std::uint8_t> dib, int* bitCount) {
  DecodedDib decoded = DecodeDib(dib, SIZE_MAX);
  if (bitCount) *bitCount = decoded.bitCount;
  return decoded.bitmap.isIndexed() ? decoded.bitmap.toRgb32() : std::move(decoded.bitmap);
}

// Puts a 14-byte file header in front of the DIB. For uncompressed data the image-size field is
// recomputed from width, height and depth and written back into dib, which is why dib is not
// const. For RLE the stored size is used as it is.
bool CMotifBitmap::WriteBmp(Dib& dib, std::vector<std::uint8_t>& file) {
  if (dib.size() < kDibInfoHeader || ReadLE32(dib.data()) != kDibInfoHeader) return false;
  const std::uint32_t palette = DibPaletteSize(dib);
  const std::uint32_t compression = ReadLE32(dib.data() + 16);
  const std::uint32_t masks = compression == BI_BITFIELDS ? 12 : 0;
  std::uint64_t pixels;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    pixels = ReadLE32(dib.data() + 20);
  } else {
    const std::uint32_t width = ReadLE32(dib.data() + 4);
    // A negative height marks top-down rows, so only its magnitude counts toward the size.
    const std::int64_t height = std::llabs(std::int64_t(std::int32_t(ReadLE32(dib.data() + 8))));
    const std::uint32_t bits = ReadLE16(dib.data() + 14);
    pixels = std::uint64_t(RowBytes(bits, width)) * std::uint64_t(height);
    // The image-size field holds only 32 bits.
    if (pixels > UINT32_MAX) return false;
    SetLE32(dib.data() + 20, std::uint32_t(pixels));
  }
  const std::uint64_t body = kDibInfoHeader + masks + palette + pixels;
  // Never write past the block, whatever its header claims.
  if (body > dib.size() || body + 14 > UINT32_MAX) return false;
  file.push_back('B');
  file.push_back('M');
  PutLE32(file, std::uint32_t(14 + body));
  PutLE16(file, 0);
  PutLE16(file, 0);
  // The pixels start after the file header, the info header, any masks and the colour table.
  PutLE32(file, std::uint32_t(14 + kDibInfoHeader + masks + palette));
  // Only the computed body is copied, so any bytes after it in dib are dropped.
  file.insert(file.end(), dib.begin(), dib.begin() + std::ptrdiff_t(body));
  return true;
}

// Reads one BMP file image starting at pos and returns its DIB part without copying it. pos moves
// past bfSize bytes, so images stored one after another can be read in turn. Any inconsistency
// throws kDibDamaged.
std::span<const std::uint8_t> CMotifBitmap::BmpImage(std::span<const std::uint8_t> file, std::size_t& pos) {
  // The check is written as a subtraction so that pos near the top of size_t cannot wrap.
  if (pos > file.size() || file.size() - pos < 14) throw EngineError(kDibDamaged);
  const std::uint8_t* h = file.data() + pos;
  if (h[0] != 'B' || h[1] != 'M') throw EngineError(kDibDamaged);
  const std::uint32_t size = ReadLE32(h + 2);
  const std::uint32_t offBits = ReadLE32(h + 10);
  // offBits must leave at least 12 header bytes behind the file header and lie within the declared
  // size.
  if (offBits < 14 + 12 || offBits > size) throw EngineError(kDibDamaged);
  if (size > file.size() - pos) throw EngineError(kDibDamaged);
  const std::span<const std::uint8_t> dib(h + 14, size - 14);
  // The rows must start behind the header and colour table that the header itself declares.
  const std::uint32_t headerSize = ReadLE32(dib.data());
  // headerSize is checked first, so offBits - 14 - headerSize cannot wrap below zero.
  if (headerSize > offBits - 14 || DibPaletteSize(dib) > offBits - 14 - headerSize) throw EngineError(kDibDamaged);
  pos += size;
  return dib;
}

Dib CMotifBitmap::ReadBmp(std::span<const std::uint8_t> file, std::size_t& pos) {
  const std::span<const std::uint8_t> dib = BmpImage(file, pos);
  return Dib(dib.begin(), dib.end());
}

// Appends the motif as a BMP file image at its recorded depth. Nothing is written when there is no
// motif or the conversion fails.
void CMotifBitmap::Store(std::vector<std::uint8_t>& out) const {
  if (!HasMotif()) return;
  Dib dib = BitmapToDib(&m_hMotif, nullptr, 0, 0, BI_RGB, m_nMotifBits);
  if (!dib.empty()) WriteBmp(dib, out);
}

// Replaces the motif and its depth with the decoded DIB, without a bound on where the rows start.
void CMotifBitmap::LoadFromDib(std::span<const std::uint8_t> dib) {
  DecodedDib decoded = DecodeDib(dib, SIZE_MAX);
  SetMotif(std::move(decoded.bitmap), decoded.bitCount);
}

void CMotifBitmap::LoadFromFile(const std::string& path) {
  archive::removeStaleTemporariesBeside(path);  // what killed saves left there
  // Only a regular file: opening a pipe would wait for a writer, a folder has no length.
  std::error_code ec;
  // Passing the error_code keeps this call from throwing, and a missing file reports the same
  // error as one that cannot be opened.
  if (!std::filesystem::is_regular_file(path, ec)) throw EngineError("Soubor nelze otevřít.", path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EngineError("Soubor nelze otevřít.", path);
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0) throw EngineError("Soubor nelze přečíst.", path);
  // The length is capped before the buffer is allocated.
  if (std::uintmax_t(length) > kMaxMotifFile) throw EngineError(kDibTooLarge, path);
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) throw EngineError("Soubor nelze přečíst.", path);
  // The file must hold the 14-byte file header plus at least 12 header bytes.
  if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') throw EngineError("Soubor není obrázek BMP.", path);
  // Other writers often leave bfSize wrong; the bytes present and bfOffBits are what count.
  const std::uint32_t offBits = ReadLE32(bytes.data() + 10);
  // Only offBits is checked against the bytes actually read; bfSize is not used.
  if (offBits < 14 + 12 || offBits > bytes.size()) throw EngineError(kDibDamaged, path);
  DecodedDib decoded;
  const std::span<const std::uint8_t> dib(bytes.data() + 14, bytes.size() - 14);
  try {
    // The rows' offset within the DIB is passed as the decoder's second argument.
    decoded = DecodeDib(dib, offBits - 14);
  } catch (const EngineError& e) {
    // Decoding errors are thrown again with the path attached.
    throw EngineError(e.what(), path);
  }
  // The motif changes only after a successful decode, so any earlier throw leaves the current
  // motif in place.
  SetMotif(std::move(decoded.bitmap), decoded.bitCount);
}

}  // namespace kalmetra
