#pragma once
// TIFF encoder over libtiff: 8-bit RGB, LZW-compressed strips. The writer puts its bytes on disk
// through saveFile (file.h). Every failure (libtiff's own errors included) throws Error.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

std::vector<std::uint8_t> encodeTiff(const paint::Bitmap& bitmap);
void writeTiff(const std::filesystem::path& path, const paint::Bitmap& bitmap);

}  // namespace imageio
