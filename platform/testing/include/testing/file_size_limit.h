#pragma once
// A full disk for tests: while a FileSizeLimit lives, no file of this process grows past a size.
#include <cstdint>

#include <sys/resource.h>

namespace figures::test {

// Caps the size of every file the process writes, so that a write past `bytes` fails with EFBIG as a
// write to a full disk fails with ENOSPC. SIGXFSZ, which would end the process, is ignored meanwhile.
// The destructor puts the old limit and the signal's old handler back. Throws std::system_error when
// the limit cannot be set.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = nullptr;
};

}  // namespace figures::test
