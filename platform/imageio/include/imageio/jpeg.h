#pragma once
// Baseline JPEG writer over libjpeg. Written atomically; every failure throws Error.
#include <filesystem>

#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

constexpr int kDefaultJpegQuality = 75;  // libjpeg's own default

// quality 1 (smallest) to 100 (best); anything else throws std::invalid_argument.
void writeJpeg(const std::filesystem::path& path, const paint::Bitmap& bitmap, int quality = kDefaultJpegQuality);

}  // namespace imageio
