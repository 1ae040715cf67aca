#pragma once
// Adler-32, the checksum a zlib stream ends with, for the large PNG writer's blocks of rows.
#include <cstddef>
#include <cstdint>

namespace imageio::detail {

// zlib's adler32() of the bytes, 32 at a time in 256-bit lanes where the processor has them: at
// zlib's scalar speed the checksum of a 3840 x 2160 16-bit picture takes about 15 ms.
std::uint32_t adler32Of(const std::uint8_t* bytes, std::size_t n);

}  // namespace imageio::detail
