#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace kivrel {

// Writes width x height RGB pixels of 16-bit samples (host order, row 0 at the bottom) as a PNG with
// big-endian samples, top row first, and no chunks beyond IHDR, IDAT and IEND. A libpng failure comes
// back as false with its message; the caller still owns and closes the file.
bool write_png16(std::FILE* file, const std::uint16_t* samples, int width, int height, std::string& error);

}  // namespace kivrel
