/*
 * Temporary folders and whole-file byte transfers for tests: TempDir makes a uniquely named folder
 * under the system temporary directory and deletes it with everything inside when destroyed.
 * readFile and writeFile move bytes unchanged in binary mode, and the byte-vector overloads go
 * through the string ones.
 */
#include "testing/files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace figures::test {

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp fills in the six X's in place, so the pattern has to be a writable string that this
  // function owns.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added back first so that contents a test made read-only or unreadable
  // can still be removed; the error_code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  const std::string bytes = readFile(path);
  return {bytes.begin(), bytes.end()};
}

fs::path writeFile(const fs::path& path, const std::string& bytes) {
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // by the time the path is returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

fs::path writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace figures::test
