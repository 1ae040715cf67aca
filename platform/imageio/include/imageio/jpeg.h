#pragma once
// Baseline JPEG encoder over libjpeg; the writer puts its bytes on disk through saveFile (file.h).
// Every failure throws Error.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "imageio/error.h"
#include "paint/bitmap.h"

namespace imageio {

constexpr int kDefaultJpegQuality = 75;  // libjpeg's own default

// quality 1 (smallest) to 100 (best); anything else throws Error.
std::vector<std::uint8_t> encodeJpeg(const paint::Bitmap& bitmap, int quality = kDefaultJpegQuality);
void writeJpeg(const std::filesystem::path& path, const paint::Bitmap& bitmap, int quality = kDefaultJpegQuality);

}  // namespace imageio
