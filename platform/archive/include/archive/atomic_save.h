#pragma once
// Saving that never damages the file that was there: everything is written to a temporary file
// beside the target, flushed and synced, and only then renamed over the target.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "archive/archive.h"

namespace archive {

class AtomicFile {
 public:
  explicit AtomicFile(const std::filesystem::path& target);  // throws Error (Io)
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // without commit(): the temporary file is removed, the target untouched

  std::FILE* file() { return file_; }
  const std::filesystem::path& target() const { return target_; }
  // Flushes, syncs and closes the temporary file and renames it over the target. Throws Error (Io).
  void commit();

 private:
  [[noreturn]] void fail(int err) const;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
};

// Writes a file through write(writer) and puts it in place of path. Any exception thrown by write,
// or a failed write, flush, sync or rename, leaves the old file as it was and no temporary file;
// the exception propagates (write errors as Error with the errno text).
void atomicSave(const std::filesystem::path& path, const std::function<void(Writer&)>& write);
void atomicSave(const std::filesystem::path& path, std::string_view bytes);

}  // namespace archive
