#pragma once
// Temporary folders and whole files for tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace figures::test {

// A fresh folder under the system's temporary directory, removed with its contents at the end (even
// when a test made it read-only).
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "figures-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
// Writes bytes as the whole file; returns the path.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes);
std::filesystem::path writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace figures::test
