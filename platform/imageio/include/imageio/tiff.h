#pragma once
// TIFF writer over libtiff: 8-bit RGB, LZW-compressed strips. Written atomically; every failure
// (libtiff's own errors included) throws Error.
#include <filesystem>

#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

void writeTiff(const std::filesystem::path& path, const paint::Bitmap& bitmap);

}  // namespace imageio
