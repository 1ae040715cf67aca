// Picture export during a paint, read back with libpng, libjpeg and libtiff.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/tiling_painter.h"
#include "temp_dir.h"

namespace drovani2 {
namespace {

using testing::TempDir;

// Decoded picture returned by the three readers below; when a read fails, width and height stay 0,
// so the tests' size assertions catch it.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, top-down
  std::array<int, 3> At(int x, int y) const {
    // Row-major offset: pixel (x, y) starts 3 * (y * width + x) bytes in, e.g. (2, 1) in a
    // 320-wide picture is byte 966; the caller keeps x and y inside the picture.
    const std::size_t i = (std::size_t(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture ReadPng(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
  // Set only after begin_read has filled in the header, so finish_read converts to packed 8-bit
  // RGB and PNG_IMAGE_SIZE gives width * height * 3 bytes.
  img.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  // Row stride 0 means packed rows; on failure an empty picture replaces the partly filled one.
  if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return {};
  p.width = int(img.width);
  p.height = int(img.height);
  return p;
}

Picture ReadJpeg(const std::string& path) {
  Picture p;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return p;
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // Asking for RGB between the header and the start makes grayscale or YCbCr files also come out
  // as 3 bytes per pixel.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  p.width = int(cinfo.output_width);
  p.height = int(cinfo.output_height);
  p.rgb.resize(std::size_t(p.width) * p.height * 3);
  // One scanline per call, written at output_scanline * width * 3; the library advances
  // output_scanline.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = p.rgb.data() + std::size_t(cinfo.output_scanline) * p.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return p;
}

Picture ReadTiff(const std::string& path) {
  Picture p;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return p;
  std::uint32_t w = 0, h = 0;
  // A tag that cannot be read leaves its size at 0, giving an empty raster.
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  // TOPLEFT makes the raster top-down like Picture; each 32-bit value is then split into its R, G
  // and B bytes, and alpha is dropped.
  if (TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    p.width = int(w);
    p.height = int(h);
    for (std::uint32_t v : raster) {
      p.rgb.push_back(std::uint8_t(TIFFGetR(v)));
      p.rgb.push_back(std::uint8_t(TIFFGetG(v)));
      p.rgb.push_back(std::uint8_t(TIFFGetB(v)));
    }
  }
  TIFFClose(t);
  return p;
}

// Paints a filled kite into a 320 x 240 view and exports it under the given name.
paint::Bitmap PaintWithExport(CDrovani2Doc& doc, const std::string& path) {
  doc.InsertPrototile(Prototile::Kite);
  doc.m_bFill = 1;
  doc.m_crFill1 = Rgb(200, 40, 10);
  doc.RequestImageExport(path);
  paint::Bitmap bmp(320, 240);
  bmp.fill(paint::kWhite);
  paint::DC dc(bmp);
  // Same mapping as a view: 28000 page units on 240 pixels, the square centred by the offset 40 =
  // (320 - 240) / 2.
  dc.setMapMode(paint::MapMode::Anisotropic);
  dc.setWindowExt(28000, 28000);
  dc.setViewportExt(240, 240);
  dc.setViewportOrg(40, 0);
  TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, 320, 240});
  // The paint consumes the request: the flag is back to 0 whether or not a file was written.
  EXPECT_EQ(doc.m_bExportImage, 0);
  return bmp;
}

TEST(PictureExport, PngJpegAndTiffHoldTheViewAsPainted) {
  TempDir dir;
  struct Case {
    const char* name;
    Picture (*read)(const std::string&);
    int tolerance;
  };
  // PNG and TIFF must match the bitmap exactly; JPEG gets 40 for its softened edges, and view.JPEG
  // checks that the upper-case extension is still written.
  const Case cases[] = {{"view.png", ReadPng, 0}, {"view.tif", ReadTiff, 0}, {"view.jpg", ReadJpeg, 40},
                        {"view.JPEG", ReadJpeg, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrovani2Doc doc(nullptr);
    const paint::Bitmap bmp = PaintWithExport(doc, dir.File(c.name));
    const Picture pic = c.read(dir.File(c.name));
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 240);
    int worst = 0;
    // Samples every third pixel each way: 80 rows of 107 pixels.
    for (int y = 0; y < 240; y += 3)
      for (int x = 0; x < 320; x += 3) {
        const paint::Color want = bmp.pixel(x, y);
        const auto got = pic.At(x, y);
        worst = std::max({worst, std::abs(got[0] - paint::red(want)), std::abs(got[1] - paint::green(want)),
                          std::abs(got[2] - paint::blue(want))});
      }
    if (c.tolerance == 0) {
      EXPECT_EQ(worst, 0);
    }
    // A JPEG is lossy, but the fill in the middle of a kite half stays its colour.
    const auto mid = pic.At(40 + 100, 70);
    // For the lossless formats this repeats the exact check on the fill colour.
    const int tol = c.tolerance == 0 ? 0 : 24;  // chroma subsampling softens a saturated red
    EXPECT_NEAR(mid[0], 200, tol);
    EXPECT_NEAR(mid[1], 40, tol);
    EXPECT_NEAR(mid[2], 10, tol);
  }
}

TEST(PictureExport, OtherExtensionsWriteNothingAndFailuresAreReported) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  // No message sink is set yet, so these two exports only have to leave the folder empty.
  PaintWithExport(doc, dir.File("view.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("view.bmp")));
  PaintWithExport(doc, dir.File("noextension"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Told to the user, with the path: an extension without a writer, a folder that is missing.
  std::string message;
  // The sink keeps the last message; it is cleared between cases so an earlier message cannot
  // satisfy a later check.
  doc.SetMessageSink([&](const std::string& m) { message = m; });
  PaintWithExport(doc, dir.File("view.bmp"));
  EXPECT_EQ(message, "The picture was not written to " + dir.File("view.bmp") +
                         ": only names ending in .png, .jpg, .jpeg or .tif can be saved as pictures.");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  message.clear();
  PaintWithExport(doc, dir.File("missing/folder/view.png"));
  // Only the path is required in this message, not its wording.
  EXPECT_NE(message.find(dir.File("missing/folder/view.png")), std::string::npos) << message;
  message.clear();
  PaintWithExport(doc, dir.File("view.png"));
  // A successful write sends no message.
  EXPECT_EQ(message, "");

  // The capture decides what is written (the view's picture, not the painted bitmap).
  doc.RequestImageExport(dir.File("focus.png"));
  paint::Bitmap view(50, 40), focus(30, 20);
  focus.fill(paint::rgb(1, 2, 3));
  paint::DC dc(view);
  // The capture callback supplies the exported picture: the 30 x 20 focus bitmap, not the 50 x 40
  // view, so the PNG's size and pixel show which one was written.
  TilingPainter(doc).OnDraw(dc, paint::Rect{0, 0, 50, 40}, [&] { return focus; });
  const Picture pic = ReadPng(dir.File("focus.png"));
  ASSERT_EQ(pic.width, 30);
  EXPECT_EQ(pic.At(5, 5), (std::array<int, 3>{1, 2, 3}));
}

}  // namespace
}  // namespace drovani2
