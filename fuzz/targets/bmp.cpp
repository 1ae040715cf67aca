// Caps: input at most 262144 bytes; the picture is stretched into 64 x 64, encoded once and read back.
// BMP files through the image layer's reader: what decodes must draw, and what the writer makes of it
// must read back to the same pixels and colour table.
#include <cstdint>
#include <new>

#include "imageio/bmp.h"
#include "paint/dc.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  const std::span<const std::uint8_t> file(data, size);
  paint::Bitmap picture;
  try {
    picture = imageio::decodeBmp(file);
  } catch (const imageio::Error&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  FUZZ_CHECK(!picture.empty(), "a BMP decoded to an empty picture");
  FUZZ_CHECK(imageio::parseBmpFileHeader(file).has_value(), "a BMP decoded without a file header");
  const std::size_t pixels = std::size_t(picture.width()) * std::size_t(picture.height());
  FUZZ_CHECK((picture.isIndexed() ? picture.indexPixels().size() : picture.rgbPixels().size()) == pixels,
             "pixel buffer and size disagree");

  paint::Bitmap screen(64, 64);
  {
    paint::DC dc(screen);
    dc.stretchBlt(0, 0, 64, 64, picture, 0, 0, picture.width(), picture.height(), paint::Rop::SrcCopy);
  }

  const std::vector<std::uint8_t> saved = imageio::encodeBmp(picture);
  paint::Bitmap back;
  try {
    back = imageio::decodeBmp(saved);
  } catch (const imageio::Error& e) {
    FUZZ_CHECK(false, std::string("the writer's BMP is refused: ") + e.what());
  }
  FUZZ_CHECK(back == picture, "a BMP saved and read back differs");
  return 0;
}
