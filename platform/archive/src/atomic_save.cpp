#include "archive/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace archive {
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
  if (target_.filename().empty()) fail(EISDIR);
  std::string base = target_.filename().string();
  base.insert(0, 1, '.');
  base.append(".tmp-XXXXXX");
  std::string pattern = (target_.parent_path() / base).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) fail(errno);
  temp_ = name.data();
  ::fchmod(fd, newFileMode(target_));
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    fail(err);
  }
}

AtomicFile::~AtomicFile() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::commit() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
  if (::fsync(::fileno(file_)) != 0) fail(errno);
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
  temp_.clear();
  auto dir = target_.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void AtomicFile::fail(int err) const {
  err = err ? err : EIO;
  throw Error(Error::Kind::Io, "Cannot write '" + target_.string() + "': " + std::strerror(err), err);
}

void atomicSave(const std::filesystem::path& path, const std::function<void(Writer&)>& write) {
  AtomicFile file(path);
  Writer writer(file.file(), path.string());
  write(writer);
  file.commit();
}

void atomicSave(const std::filesystem::path& path, std::string_view bytes) {
  atomicSave(path, [&](Writer& w) { w.writeRaw(bytes.data(), bytes.size()); });
}

}  // namespace archive
