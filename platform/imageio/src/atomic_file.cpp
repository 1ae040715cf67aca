#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "imageio/error.h"

namespace imageio::detail {
namespace {

mode_t newFileMode(const std::filesystem::path& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(const std::filesystem::path& target) : target_(target) {
  // Replace what a symbolic link points at, not the link itself.
  std::error_code ec;
  if (std::filesystem::is_symlink(target_, ec)) {
    auto resolved = std::filesystem::canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  if (target_.filename().empty()) fail("the path names no file");
  auto dir = target_.parent_path();
  std::string base = target_.filename().string();
  base.insert(0, 1, '.');
  base.append(".tmp-XXXXXX");
  std::string pattern = (dir / base).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) fail(std::strerror(errno));
  temp_ = name.data();
  ::fchmod(fd, newFileMode(target_));
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    fail(std::strerror(err));
  }
}

AtomicFile::~AtomicFile() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::write(std::span<const unsigned char> bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    fail(std::strerror(errno));
}

void AtomicFile::commit() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail(std::strerror(errno ? errno : EIO));
  if (::fsync(::fileno(file_)) != 0) fail(std::strerror(errno));
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(std::strerror(errno));
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(std::strerror(errno));
  temp_.clear();
  // Make the rename itself durable.
  auto dir = target_.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void AtomicFile::fail(const std::string& reason) const {
  throw Error("Cannot write '" + target_.string() + "': " + reason);
}

}  // namespace imageio::detail
