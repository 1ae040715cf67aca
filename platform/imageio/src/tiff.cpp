#include "imageio/tiff.h"

#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "atomic_file.h"

namespace imageio {
namespace {

// libtiff reports through handlers; this one keeps the first message of this file only.
struct ErrorSink {
  std::string message;
};

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* sink = static_cast<ErrorSink*>(user);
  if (sink->message.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    sink->message = buf;
    if (sink->message.empty()) sink->message = module ? module : "libtiff error";
  }
  return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

}  // namespace

void writeTiff(const std::filesystem::path& path, const paint::Bitmap& bitmap) {
  if (bitmap.empty()) throw Error("Cannot write an empty picture to '" + path.string() + "'");
  detail::AtomicFile file(path);
  ErrorSink sink;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) file.fail("out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, nullptr);
  // libtiff closes the descriptor it is given; the temporary file keeps its own.
  int fd = ::dup(::fileno(file.file()));
  if (fd < 0) file.fail(std::strerror(errno));
  TIFF* tif = TIFFFdOpenExt(fd, path.c_str(), "w", options.get());
  if (!tif) {
    ::close(fd);
    file.fail(sink.message.empty() ? "libtiff cannot open it" : sink.message);
  }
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
  for (int y = 0; y < h && ok; ++y) {
    const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
    std::uint8_t* d = row.data();
    for (int x = 0; x < w; ++x) {
      paint::Color c = rgb ? rgb[x] : bitmap.pixel(x, y);
      *d++ = paint::red(c);
      *d++ = paint::green(c);
      *d++ = paint::blue(c);
    }
    ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) == 1;
  }
  if (ok) ok = TIFFFlush(tif) == 1;
  TIFFClose(tif);
  if (!ok || !sink.message.empty())
    file.fail(sink.message.empty() ? "libtiff could not write the picture" : sink.message);
  file.commit();
}

}  // namespace imageio
