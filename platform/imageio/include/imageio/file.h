#pragma once
// The one place where the image layer writes to disk: the encoders return the file's bytes, and this
// puts them in place of the target atomically (a temporary file beside it, renamed over it when
// everything was written).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "imageio/error.h"

namespace imageio {

// Throws Error naming the file, with the system's errno as code(), on any failure; an existing file
// is then left untouched and no temporary file stays behind.
void saveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Where an encoder hands its bytes, in order, piece by piece.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;
// The same for an encoder that writes through a sink: the file is opened first, and any exception of
// write leaves the old file as it was.
void saveFile(const std::filesystem::path& path, const std::function<void(const ByteSink&)>& write);

}  // namespace imageio
