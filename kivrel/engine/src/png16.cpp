/*
 * Writes a buffer of 16-bit RGB samples to an open file as a PNG through libpng. write_png16
 * creates the libpng structures, write_rows does the writing, and on_error copies libpng's message
 * into an ErrorSink before jumping back to write_rows's setjmp, which then returns false.
 */
#include "kivrel/png16.h"

#include <png.h>
#include <csetjmp>
#include <cstring>

namespace kivrel {

namespace {

// Holds the last libpng error message so that write_png16 can report it after the jump.
struct ErrorSink {
  char text[256] = "";
};

void on_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  std::snprintf(sink->text, sizeof sink->text, "%s", message ? message : "");
  png_longjmp(png, 1);
}

// Warnings are ignored.
void on_warning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng leaves through longjmp.
bool write_rows(png_structp png, png_infop info, std::FILE* file, const std::uint16_t* samples, int width, int height) {
  // Nonzero only when on_error jumps back here after a libpng failure.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores 16-bit samples big-endian, and a first byte of 1 means a little-endian host, whose
  // samples libpng must swap.
  const std::uint16_t probe = 1;
  unsigned char first_byte;
  std::memcpy(&first_byte, &probe, 1);
  if (first_byte == 1) png_set_swap(png);
  const std::size_t row_samples = static_cast<std::size_t>(width) * 3;
  // The buffer is bottom-up, so buffer row height-1 goes out first as the picture's top row.
  for (int y = height - 1; y >= 0; --y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(samples + static_cast<std::size_t>(y) * row_samples));
  png_write_end(png, info);
  return true;
}

}  // namespace

bool write_png16(std::FILE* file, const std::uint16_t* samples, int width, int height, std::string& error) {
  ErrorSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
  if (!png) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  const bool ok = write_rows(png, info, file, samples, width, height);
  // This runs on success and on failure alike, and the error text is copied only after it.
  png_destroy_write_struct(&png, &info);
  if (!ok) error = sink.text;
  return ok;
}

}  // namespace kivrel
