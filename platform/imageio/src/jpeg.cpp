#include "imageio/jpeg.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "atomic_file.h"

namespace imageio {
namespace {

// libjpeg's default error handler ends the process; this one returns to encode() with the message.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr cinfo) {
  auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, mgr->message);
  std::longjmp(mgr->jump, 1);
}

void onMessage(j_common_ptr) {}

// Returns an empty string on success, libjpeg's message otherwise. No object with a destructor
// lives between setjmp and the library calls.
std::string encode(std::FILE* out, const paint::Bitmap& bitmap, int quality, std::uint8_t* row) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  err.base.output_message = onMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return err.message;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = JDIMENSION(bitmap.width());
  cinfo.image_height = JDIMENSION(bitmap.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const int w = bitmap.width();
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
    std::uint8_t* d = row;
    for (int x = 0; x < w; ++x) {
      paint::Color c = rgb ? rgb[x] : bitmap.pixel(x, y);
      *d++ = paint::red(c);
      *d++ = paint::green(c);
      *d++ = paint::blue(c);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return {};
}

}  // namespace

void writeJpeg(const std::filesystem::path& path, const paint::Bitmap& bitmap, int quality) {
  if (quality < 1 || quality > 100) throw std::invalid_argument("JPEG quality must be 1 to 100");
  if (bitmap.empty()) throw Error("Cannot write an empty picture to '" + path.string() + "'");
  if (bitmap.width() > JPEG_MAX_DIMENSION || bitmap.height() > JPEG_MAX_DIMENSION)
    throw Error("Cannot write '" + path.string() + "': the picture is too large for a JPEG file");
  std::vector<std::uint8_t> row(std::size_t(bitmap.width()) * 3);
  detail::AtomicFile file(path);
  std::string err = encode(file.file(), bitmap, quality, row.data());
  if (!err.empty()) {
    if (std::ferror(file.file())) file.fail(errno ? errno : EIO);
    file.fail(err);
  }
  file.commit();
}

}  // namespace imageio
