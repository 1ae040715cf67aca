#pragma once
// Temporary folders (the shared ones) and test files as bytes.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/files.h"

namespace drovani2::testing {

using figures::test::TempDir;

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  figures::test::writeFile(path, bytes);
}

}  // namespace drovani2::testing
