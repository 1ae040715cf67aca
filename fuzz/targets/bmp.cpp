// Caps: input at most 262144 bytes; the picture is stretched into 64 x 64, encoded once and read back.
// BMP files through the image layer's reader: what decodes must draw, and what the writer makes of it
// must read back to the same pixels and colour table.
#include <cstdint>

#include "imageio/bmp.h"
#include "paint/dc.h"
#include "picture_check.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 262144) return 0;
  const std::span<const std::uint8_t> file(data, size);
  const auto decoded = fuzz::readPicture([&] { return imageio::decodeBmp(file); });
  if (!decoded) return 0;
  const paint::Bitmap& picture = *decoded;
  FUZZ_CHECK(imageio::parseBmpFileHeader(file).has_value(), "a BMP decoded without a file header");

  paint::Bitmap screen(64, 64);
  {
    paint::DC dc(screen);
    dc.stretchBlt(0, 0, 64, 64, picture, 0, 0, picture.width(), picture.height(), paint::Rop::SrcCopy);
  }

  const std::vector<std::uint8_t> saved = imageio::encodeBmp(picture);
  fuzz::checkReadsBack(picture, "the writer's BMP", [&] { return imageio::decodeBmp(saved); });
  return 0;
}
