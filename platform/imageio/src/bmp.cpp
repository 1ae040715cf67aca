/*
 * Reads and writes BMP files around the DIB codec. Reading loads the whole file under a size cap
 * and checks the "BM" file header and its pixel offset. It then hands the bytes after the file
 * header to decodeDib, with that offset made relative to the DIB. Writing encodes a packed DIB and
 * puts a file header in front of it, whose size and offset fields come from the DIB's own header;
 * writeBmp stores the result through saveFile.
 */
#include "imageio/bmp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "archive/atomic_save.h"
#include "imageio/file.h"

namespace imageio {
namespace {

// Largest BMP file worth reading: the largest picture we accept at 32 bits, plus headers and table.
constexpr std::uint64_t kMaxBmpFileSize = std::uint64_t(kMaxDimension) * kMaxDimension * 4 + 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads in 64 KiB chunks and throws as soon as the total would pass kMaxBmpFileSize, so an
// oversized file is refused before it is held whole; every message names the path.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
  auto fail = [&](const std::string& reason) -> Error {
    return Error("Cannot read '" + path.string() + "': " + reason);
  };
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) throw fail(std::strerror(errno));
  std::error_code ec;
  // fopen can succeed on a folder on some systems, so this check gives a folder its own message
  // instead of a read failure.
  if (std::filesystem::is_directory(path, ec)) throw fail("it is a folder");
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    if (n == 0) break;
    if (bytes.size() + n > kMaxBmpFileSize) throw fail("the file is too large for a picture");
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // A read error ends the loop just as end of file does; ferror tells the two apart, and EIO is
  // reported when errno was left 0.
  if (std::ferror(f.get())) throw fail(std::strerror(errno ? errno : EIO));
  return bytes;
}

}  // namespace

std::optional<BmpFileHeader> parseBmpFileHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kBmpFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  // Only the file size field at offset 2 and the pixel data offset at offset 10 are kept.
  return BmpFileHeader{loadU32(bytes.data() + 2), loadU32(bytes.data() + 10)};
}

paint::Bitmap decodeBmp(std::span<const std::uint8_t> file) {
  auto header = parseBmpFileHeader(file);
  if (!header) {
    if (file.size() < kBmpFileHeaderSize) throw Error("Not a BMP file: it is too short");
    throw Error("Not a BMP file: it does not start with \"BM\"");
  }
  // offBits counts from the start of the file. An offset inside the file header or past the end is
  // refused here; one that lands inside the DIB headers or colour table is refused by decodeDib.
  if (header->offBits < kBmpFileHeaderSize || header->offBits > file.size())
    throw Error("Damaged or unsupported bitmap: the pixel data offset " + std::to_string(header->offBits) +
                " lies outside the file");
  return decodeDib(file.subspan(kBmpFileHeaderSize), header->offBits - kBmpFileHeaderSize);
}

paint::Bitmap readBmp(const std::filesystem::path& path) {
  archive::removeStaleTemporariesBeside(path);  // what killed saves left there
  auto bytes = readWholeFile(path);
  try {
    return decodeBmp(bytes);
  } catch (const Error& e) {
    // Decoding messages carry no path, so it is put in front here; the reading errors above
    // already name it.
    throw Error("Cannot read '" + path.string() + "': " + e.what());
  }
}

std::vector<std::uint8_t> bmpFromPackedDib(std::span<const std::uint8_t> dib) {
  if (dib.size() < 40 || loadU32(dib.data()) != 40)
    throw Error("Only bitmaps with a 40-byte information header can be written as BMP files");
  const std::uint8_t* p = dib.data();
  const std::int32_t width = std::int32_t(loadU32(p + 4));
  const std::int32_t height = std::int32_t(loadU32(p + 8));
  const int bits = loadU16(p + 14);
  const std::uint32_t compression = loadU32(p + 16);
  const std::uint32_t clrUsed = loadU32(p + 32);
  if (width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    throw Error("Cannot write a bitmap with an invalid size or depth");
  // A nonzero biClrUsed sets the table size. Otherwise indexed depths carry the full 2^bits
  // entries (4 bits: 16 x 4 = 64 bytes), and deeper pictures carry none.
  std::uint64_t tableSize = clrUsed ? std::uint64_t(clrUsed) * 4 : bits <= 8 ? (std::uint64_t(1) << bits) * 4 : 0;
  // Bit-field DIBs carry their three masks between the header and the table.
  const std::uint64_t masks = compression == 3 ? 12 : 0;
  std::uint64_t dataSize;
  if (compression == 1 || compression == 2) {
    // RLE data has no length derivable from the dimensions, so the header's biSizeImage is taken
    // as its length.
    dataSize = loadU32(p + 20);
  } else {
    std::uint64_t absHeight = height < 0 ? -std::int64_t(height) : height;
    // Rows are padded to 4 bytes. Width 3 at 24 bits with height -2 gives ((72 + 31) / 32) x 4 =
    // 12 bytes a row, 24 in all; a top-down height counts by its size.
    dataSize = ((std::uint64_t(bits) * std::uint64_t(width) + 31) / 32) * 4 * absHeight;
  }
  const std::uint64_t dibSize = 40 + masks + tableSize + dataSize;
  if (dibSize > dib.size())
    throw Error("Cannot write the bitmap: its block holds " + std::to_string(dib.size()) +
                " bytes, its header describes " + std::to_string(dibSize));
  if (kBmpFileHeaderSize + dibSize > 0xFFFFFFFFu) throw Error("The bitmap is too large for a BMP file");
  // Only dibSize bytes are copied, so anything after the pixel data in the block is dropped.
  std::vector<std::uint8_t> out(kBmpFileHeaderSize + dibSize);
  out[0] = 'B';
  out[1] = 'M';
  storeU32(out.data() + 2, std::uint32_t(out.size()));
  // The pixel data begins after the file header, the 40-byte header, any masks and the colour
  // table.
  storeU32(out.data() + 10, std::uint32_t(kBmpFileHeaderSize + 40 + masks + tableSize));
  std::memcpy(out.data() + kBmpFileHeaderSize, dib.data(), std::size_t(dibSize));
  // Uncompressed DIBs may carry 0 in biSizeImage, so the copy gets the computed size; RLE keeps
  // its own.
  if (compression != 1 && compression != 2) storeU32(out.data() + kBmpFileHeaderSize + 20, std::uint32_t(dataSize));
  return out;
}

std::vector<std::uint8_t> encodeBmp(const paint::Bitmap& bitmap, int bitCount) {
  return bmpFromPackedDib(encodeDib(bitmap, bitCount));
}

void writeBmp(const std::filesystem::path& path, const paint::Bitmap& bitmap, int bitCount) {
  saveFile(path, encodeBmp(bitmap, bitCount));
}

}  // namespace imageio
