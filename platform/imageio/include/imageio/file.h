#pragma once
// The one place where the image layer writes to disk: the encoders return the file's bytes, and this
// puts them in place of the target atomically (a temporary file beside it, renamed over it when
// everything was written).
#include <cstdint>
#include <filesystem>
#include <span>

#include "imageio/error.h"

namespace imageio {

// Throws Error naming the file, with the system's errno as code(), on any failure; an existing file
// is then left untouched and no temporary file stays behind.
void saveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace imageio
