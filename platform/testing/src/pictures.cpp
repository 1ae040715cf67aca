/*
 * Decodes PNG, JPEG and TIFF files with libpng, libjpeg and libtiff into 8-bit RGB, top row first,
 * and records how many colour components the file had. toBitmap turns such an image into a paint
 * bitmap. Each reader returns an empty image when the file cannot be opened or decoded, and
 * toBitmap turns that into a default bitmap. libjpeg and libpng report errors by longjmp, so each
 * decoder runs in a function of its own that fills an output owned by its caller. The caller
 * closes the file whether decoding succeeded or not. readPng16Rgb builds on the raw-rows reader
 * and accepts only 16-bit RGB.
 */
#include "testing/pictures.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// after <cstddef> and <cstdio>: libjpeg's header uses size_t and FILE
#include <jpeglib.h>

namespace figures::test {

RgbImage readPngRgb(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The component count is taken from the file's own format before format is overwritten to
  // request RGB: 3 for colour, 1 for grey.
  const int components = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  // PNG_IMAGE_SIZE reads the format just set, so the buffer holds width × height × 3 bytes.
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = int(image.width);
  out.height = int(image.height);
  out.components = components;
  return out;
}

namespace {

// libjpeg reports a damaged file by calling error_exit, which must not return
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Decodes into `out`, which lives outside this frame: what libjpeg's jump leaves behind here is only
// the decoder to destroy.
bool decodeJpeg(std::FILE* f, RgbImage& out) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.base);
  // The captureless lambda converts to a plain function pointer. The cast is valid because base is
  // JpegError's first member, so c->err points at the whole struct, jump buffer included.
  err.base.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  // setjmp returns nonzero only when error_exit jumps back here, and destroying the decoder is
  // then the only clean-up needed.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  out.components = cinfo.num_components;
  // Set after the header is read and before decompression starts, so grey JPEGs come out as three
  // channels and the three-byte row stride below holds.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = int(cinfo.output_width);
  out.height = int(cinfo.output_height);
  out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each scanline is read straight into its own place in out.rgb, one row per call.
    JSAMPROW row = out.rgb.data() + std::size_t(cinfo.output_scanline) * std::size_t(out.width) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

RgbImage readJpegRgb(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  RgbImage out;
  const bool ok = decodeJpeg(f, out);
  std::fclose(f);
  return ok ? out : RgbImage{};
}

RgbImage readTiffRgb(const std::filesystem::path& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return {};
  std::uint32_t w = 0, h = 0;
  std::uint16_t samples = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // The defaulted read gives libtiff's default of 1 sample when the tag is absent, so such a file
  // counts as having one component.
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  RgbImage out;
  // Converts any layout libtiff supports into packed RGBA words with the top row first. On failure
  // out stays empty, which callers take as an unreadable file.
  if (TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    out.width = int(w);
    out.height = int(h);
    out.components = samples >= 3 ? 3 : 1;
    out.rgb.reserve(raster.size() * 3);
    for (const std::uint32_t v : raster) {
      out.rgb.push_back(std::uint8_t(TIFFGetR(v)));
      out.rgb.push_back(std::uint8_t(TIFFGetG(v)));
      out.rgb.push_back(std::uint8_t(TIFFGetB(v)));
    }
  }
  TIFFClose(t);
  return out;
}

namespace {

// As decodeJpeg: `out` lives outside the frame libpng's jump returns to.
bool decodePngRows(std::FILE* f, PngRows& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A failed allocation and any later libpng error that jumps back to this setjmp end in the same
  // clean-up.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  // PNG_TRANSFORM_IDENTITY keeps samples as stored, so 16-bit files keep two big-endian bytes per
  // sample.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.depth = png_get_bit_depth(png, info);
  out.colour = png_get_color_type(png, info);
  png_bytepp rows = png_get_rows(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // Rows are copied out before the read struct that owns their memory is destroyed.
  for (int y = 0; y < out.height; ++y) out.rows.emplace_back(rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<PngRows> readPngRows(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  PngRows out;
  const bool ok = decodePngRows(f, out);
  std::fclose(f);
  if (!ok) return std::nullopt;
  return out;
}

Rgb16Image readPng16Rgb(const std::filesystem::path& path) {
  const std::optional<PngRows> png = readPngRows(path);
  // Only 16-bit RGB without alpha is accepted; any other layout, or an unreadable file, gives an
  // empty image.
  if (!png || png->depth != 16 || png->colour != PNG_COLOR_TYPE_RGB) return {};
  Rgb16Image out;
  out.width = png->width;
  out.height = png->height;
  // Each pair of bytes forms one big-endian sample, so bytes 0x12 and 0x34 give 0x1234. The
  // samples of all rows follow one another, three per pixel.
  for (const auto& row : png->rows)
    for (std::size_t i = 0; i + 1 < row.size(); i += 2)
      out.samples.push_back(static_cast<std::uint16_t>(row[i] << 8 | row[i + 1]));
  return out;
}

paint::Bitmap toBitmap(const RgbImage& image) {
  // A failed read becomes a default-constructed bitmap.
  if (image.empty()) return {};
  paint::Bitmap b(image.width, image.height);
  const std::uint8_t* p = image.rgb.data();
  // image.rgb is walked three bytes per pixel, in the order rgbPixels visits the bitmap's pixels.
  for (std::uint32_t& px : b.rgbPixels()) {
    px = paint::rgb(p[0], p[1], p[2]);
    p += 3;
  }
  return b;
}

// Each reader decodes to RGB first and then converts the result to a bitmap.
paint::Bitmap readPng(const std::filesystem::path& path) { return toBitmap(readPngRgb(path)); }
paint::Bitmap readJpeg(const std::filesystem::path& path) { return toBitmap(readJpegRgb(path)); }
paint::Bitmap readTiff(const std::filesystem::path& path) { return toBitmap(readTiffRgb(path)); }

}  // namespace figures::test
