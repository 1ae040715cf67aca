#pragma once
// The ".dvx" document file: the display settings, the colours, the stripe width and the current
// triangle list, little-endian, no header and no version field.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "drovani2/document.h"

#include "drovani2/error.h"

namespace drovani2 {

constexpr std::size_t kDvxHeaderSize = 120;  // up to the triangle count
constexpr std::size_t kDvxRecordSize = 80;
constexpr std::uint32_t kDvxTriangleTag = 0x00000001;
constexpr std::uint32_t kDvxVertexTag = 0x00000002;

// Everything a file holds, checked: indices 0 and 1, set 1 to 3, a positive page, a sane stripe
// width, kinds 0 and 1, finite corners.
struct DvxContent {
  DocumentSettings settings;
  int current = 0;
  TriangleList triangles;
};

std::vector<std::uint8_t> EncodeDvx(const DocumentSettings& settings, int current, const TriangleList& triangles);
// Throws Error for anything outside the format, naming path (if any) as the file.
DvxContent DecodeDvx(const std::vector<std::uint8_t>& bytes, const std::string& path = {});

// The same straight between the list and the file, through a small buffer: the bytes of a large
// tiling never sit in memory as a whole. WriteDvx calls afterWrite (if any) once every record is
// written, before the file is synced and renamed over path. Both throw Error.
void WriteDvx(const std::string& path, const DocumentSettings& settings, int current, const TriangleList& triangles,
              const std::function<void()>& afterWrite = {});
DvxContent ReadDvx(const std::string& path);

// Writes a temporary file beside path and renames it over path; throws Error.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The bytes of a file up to the end of the records its count announces; throws Error.
std::vector<std::uint8_t> ReadDvxBytes(const std::string& path);

}  // namespace drovani2
