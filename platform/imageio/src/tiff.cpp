/*
 * Encodes a paint::Bitmap as an LZW-compressed, 8-bit RGB TIFF held in memory, or writes it to a
 * file. encodeTiff opens libtiff on a MemoryFile through client callbacks, where memoryWrite and
 * memorySeek keep a position into a growing byte vector. Errors reach onError through the options
 * passed at open, and the first message is kept in an ErrorSink. encodeTiff throws that message
 * once writing ends, even when libtiff's calls reported success. Rows come from detail::rgbSamples
 * one scanline at a time.
 */
#include "imageio/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "imageio/file.h"
#include "rgb_rows.h"

namespace imageio {
namespace {

// libtiff reports through handlers; this one keeps the first message of this file only.
struct ErrorSink {
  // Stays empty until the first error; encodeTiff treats a non-empty message as failure.
  std::string message;
};

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* sink = static_cast<ErrorSink*>(user);
  // Later messages are ignored, so the reported one is the first cause.
  if (sink->message.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    sink->message = buf;
    // A format that expands to nothing falls back to the module name, or to a generic text when
    // there is none.
    if (sink->message.empty()) sink->message = module ? module : "libtiff error";
  }
  return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets unique_ptr free the options with libtiff's own function.
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The file libtiff writes, in memory: it writes the strips, then the directory, and goes back to
// the header for the directory's offset.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
};

// Reading is never supported: this file is only written.
tmsize_t memoryRead(thandle_t, void*, tmsize_t) { return 0; }

tmsize_t memoryWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  try {
    // Writes past the end grow the vector, while writes after a backward seek overwrite in place.
    // For example, 4 bytes at position 8 of a 10-byte file grow it to 12.
    if (f->bytes.size() < f->position + std::size_t(size)) f->bytes.resize(f->position + std::size_t(size));
  } catch (const std::bad_alloc&) {
    return 0;  // libtiff reports the short write
  }
  // memcpy runs only after the vector holds position + size bytes, so the copy stays inside it.
  std::memcpy(f->bytes.data() + f->position, data, std::size_t(size));
  f->position += std::size_t(size);
  return size;
}

toff_t memorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  // Any whence other than SEEK_CUR and SEEK_END counts as SEEK_SET, measured from 0. A seek beyond
  // the end only moves position; the next write fills the gap.
  const std::size_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes.size() : 0;
  f->position = base + std::size_t(offset);
  return toff_t(f->position);
}

int memoryClose(thandle_t) { return 0; }
toff_t memorySize(thandle_t handle) { return toff_t(static_cast<MemoryFile*>(handle)->bytes.size()); }
// Returning 0 refuses memory mapping.
int memoryMap(thandle_t, void**, toff_t*) { return 0; }
void memoryUnmap(thandle_t, void*, toff_t) {}

// where is appended to the message: empty for encodeTiff, the quoted path for writeTiff.
void checkNotEmpty(const paint::Bitmap& bitmap, const std::string& where) {
  if (bitmap.empty()) throw Error("Cannot write an empty picture" + where);
}

}  // namespace

std::vector<std::uint8_t> encodeTiff(const paint::Bitmap& bitmap) {
  checkNotEmpty(bitmap, "");
  const auto fail = [](const std::string& reason) { return Error("Cannot write the TIFF picture: " + reason); };
  ErrorSink sink;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) throw fail("out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, nullptr);
  MemoryFile file;
  // file must outlive tif, because libtiff holds its address as the client handle.
  TIFF* tif = TIFFClientOpenExt("picture", "w", &file, memoryRead, memoryWrite, memorySeek, memoryClose, memorySize,
                                memoryMap, memoryUnmap, options.get());
  if (!tif) throw fail(sink.message.empty() ? "libtiff cannot open it" : sink.message);
  const int w = bitmap.width(), h = bitmap.height();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  bool ok = true;
  // The loop stops at the first failed scanline, and no further rows are written.
  for (int y = 0; y < h && ok; ++y) {
    detail::rgbSamples(bitmap, y, row.data());
    ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) == 1;
  }
  // The flush is attempted only if every row was written.
  if (ok) ok = TIFFFlush(tif) == 1;
  TIFFClose(tif);
  // A recorded message counts as failure even when every call returned success.
  if (!ok || !sink.message.empty()) throw fail(sink.message.empty() ? "libtiff could not write it" : sink.message);
  return std::move(file.bytes);
}

void writeTiff(const std::filesystem::path& path, const paint::Bitmap& bitmap) {
  // The empty-picture check runs here first so that its message names the file.
  checkNotEmpty(bitmap, " to '" + path.string() + "'");
  saveFile(path, encodeTiff(bitmap));
}

}  // namespace imageio
