#include "archive/atomic_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace archive {
namespace {

constexpr int kNameTries = 100;
constexpr std::size_t kSuffixLength = 6;
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".NAME.tmp-"; a long NAME is cut (at a character's start) so that the whole temporary name stays
// within the file system's 255 bytes.
std::string tempPrefix(const std::string& name) {
  constexpr std::size_t kLongest = 255 - std::char_traits<char>::length("..tmp--") - 10 - kSuffixLength;
  std::size_t cut = std::min(name.size(), kLongest);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  std::string out = ".";
  out.append(name, 0, cut);
  return out.append(".tmp-");
}

// ".NAME.tmp-PID-XXXXXX": the writer's pid tells a cleaner whose it is before it touches the file.
std::string tempName(const std::string& name) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string out = tempPrefix(name) + std::to_string(::getpid()) + "-";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixChars - 2);
  for (std::size_t i = 0; i < kSuffixLength; ++i) out += kSuffixChars[pick(random)];
  return out;
}

// The writer's pid in a temporary's name after its prefix, or 0 when the rest is not "PID-XXXXXX".
pid_t writerOf(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash > 10 || dash == std::string_view::npos || rest.size() != dash + 1 + kSuffixLength) return 0;
  long long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  return pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

// The writer's pid when entry is a temporary's name, ".NAME.tmp-PID-XXXXXX" for any NAME, else 0.
pid_t temporaryWriter(std::string_view entry) {
  const std::size_t tmp = entry.rfind(".tmp-");
  if (entry.size() < 2 || entry[0] != '.' || tmp == std::string_view::npos || tmp < 2) return 0;
  return writerOf(entry.substr(tmp + 5));
}

// Removes the temporaries killed saves left in the folder, whatever their target. One is removed
// only when the process its name gives is gone and no one holds its lock: the pid covers the moment
// between a named temporary's creation and its lock, the lock a writer whose pid means nothing here
// (another pid namespace, another machine) and a pid taken over by a new process. A temporary of a
// live writer is never touched.
void removeStaleTemporariesIn(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // an unreadable folder: nothing to find
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = temporaryWriter(e->d_name);
    if (pid == 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const int temp = ::openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (temp < 0) continue;
    struct stat st;
    if (::fstat(temp, &st) == 0 && S_ISREG(st.st_mode) && ::flock(temp, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(folder, e->d_name, 0);
    ::close(temp);
  }
  ::closedir(dir);
}

std::string fdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

AtomicFile::AtomicFile(const std::filesystem::path& target) : target_(target) {
  try {
    open();
  } catch (...) {
    release();
    throw;
  }
}

void AtomicFile::open() {
  // Replace what a symbolic link points at, not the link itself.
  std::error_code ec;
  if (std::filesystem::is_symlink(target_, ec)) {
    auto resolved = std::filesystem::canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  name_ = target_.filename().string();
  if (name_.empty()) fail(EISDIR);
  const std::filesystem::path parent = target_.parent_path();
  folder_ = ::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) fail(errno);
  struct stat old;
  const bool replacing = ::fstatat(folder_, name_.c_str(), &old, 0) == 0;

  removeStaleTemporariesIn(folder_);

  // Unnamed while it is written: a kill leaves nothing. Linking it in later goes through /proc.
  int fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0 && ::access(fdPath(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    fd = -1;
    errno = EOPNOTSUPP;
  }
  unnamed_ = fd >= 0;
  if (!unnamed_) {
    // EISDIR and EINVAL come from kernels and file systems that know no O_TMPFILE.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno);
    for (int tries = 1; fd < 0; ++tries) {
      std::string name = tempName(name_);
      fd = ::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) temp_ = std::move(name);
      else if (errno != EEXIST || tries == kNameTries) fail(errno);
    }
  }
  hold_ = fd;
  ::flock(hold_, LOCK_EX);  // where locks are not offered, the pid alone keeps cleaners away
  if (replacing) ::fchmod(hold_, old.st_mode & 07777);
  const int own = ::fcntl(hold_, F_DUPFD_CLOEXEC, 0);
  if (own < 0) fail(errno);
  file_ = ::fdopen(own, "wb");
  if (!file_) {
    const int err = errno;
    ::close(own);
    fail(err);
  }
}

void AtomicFile::release() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
  if (hold_ >= 0) ::close(hold_);
  hold_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

AtomicFile::~AtomicFile() { release(); }

// A new target gets the complete file under its own name at once; an existing one is replaced by
// a rename, so the file needs a name of its own for that moment.
void AtomicFile::linkTemporary() {
  const std::string self = fdPath(hold_);
  if (::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno != EEXIST) fail(errno);
  for (int tries = 1;; ++tries) {
    std::string name = tempName(name_);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = std::move(name);
      return;
    }
    if (errno != EEXIST || tries == kNameTries) fail(errno);
  }
}

void AtomicFile::commit() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail(errno);
  if (::fsync(::fileno(file_)) != 0) fail(errno);
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(errno);  // hold_ keeps the file and its lock
  if (unnamed_) linkTemporary();
  if (!temp_.empty()) {
    if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) fail(errno);
    temp_.clear();
  }
  ::close(hold_);
  hold_ = -1;
  const int dir = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void AtomicFile::fail(int err) const {
  err = err ? err : EIO;
  throw Error(Error::Kind::Io, "Cannot write '" + target_.string() + "': " + std::strerror(err), err);
}

void removeStaleTemporaries(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  removeStaleTemporariesIn(fd);
  ::close(fd);
}

void removeStaleTemporariesBeside(const std::filesystem::path& file) {
  removeStaleTemporaries(file.parent_path());
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return;
  const std::filesystem::path resolved = std::filesystem::canonical(file, ec);
  if (!ec && resolved.parent_path() != std::filesystem::absolute(file, ec).parent_path())
    removeStaleTemporaries(resolved.parent_path());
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
