/*
 * Wraps the archive's atomic file so its failures reach callers as imageio Errors that name the
 * target path and keep the archive's error code. The constructor and commit() translate archive
 * errors, write() sends bytes to the temporary FILE, and the fail() overloads build the message
 * for failures callers find themselves.
 */
#include "atomic_file.h"

#include <cerrno>
#include <cstring>

#include "archive/atomic_save.h"
#include "imageio/error.h"

namespace imageio::detail {

AtomicFile::AtomicFile(const std::filesystem::path& target) {
  try {
    file_ = std::make_unique<archive::AtomicFile>(target);
  } catch (const archive::Error& e) {
    throw Error(e.what(), target.string(), e.code());
  }
}

AtomicFile::~AtomicFile() = default;

std::FILE* AtomicFile::file() { return file_->file(); }
const std::filesystem::path& AtomicFile::target() const { return file_->target(); }

void AtomicFile::write(std::span<const unsigned char> bytes) {
  // An empty span skips fwrite; anything short of a full write throws with the current errno.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file()) != bytes.size()) fail(errno);
}

void AtomicFile::commit() {
  try {
    file_->commit();
  } catch (const archive::Error& e) {
    throw Error(e.what(), target().string(), e.code());
  }
}

void AtomicFile::fail(const std::string& reason) const {
  throw Error("Cannot write '" + target().string() + "': " + reason, target().string());
}

void AtomicFile::fail(int code) const {
  throw Error("Cannot write '" + target().string() + "': " + std::strerror(code), target().string(), code);
}

}  // namespace imageio::detail
