#pragma once
// A file written under a temporary name beside its target and renamed over it on commit(), so that a
// failed write never leaves a half-written picture or damages the file that was there before.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace archive {
class AtomicFile;
}

namespace imageio::detail {

// The archive's atomic file, reporting its failures as imageio errors.

class AtomicFile {
 public:
  explicit AtomicFile(const std::filesystem::path& target);  // throws Error
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // without commit(): the temporary file is removed

  std::FILE* file();
  const std::filesystem::path& target() const;
  void write(std::span<const unsigned char> bytes);  // throws Error on a short write
  // Flushes, syncs and closes the temporary file and renames it over the target. Throws Error.
  void commit();
  // An Error naming the target: "Cannot write '<path>': <reason>".
  [[noreturn]] void fail(const std::string& reason) const;
  [[noreturn]] void fail(int code) const;  // the system's errno

 private:
  std::unique_ptr<archive::AtomicFile> file_;
};

}  // namespace imageio::detail
