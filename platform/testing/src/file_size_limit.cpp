#include "testing/file_size_limit.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace figures::test {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::system_error(errno, std::generic_category(), "getrlimit");
  rlimit small = saved_;
  // a soft limit above the hard one is refused; the hard one is all a process may have then
  small.rlim_cur = std::min<rlim_t>(rlim_t(bytes), saved_.rlim_max);
  handler_ = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
    const int error = errno;
    std::signal(SIGXFSZ, handler_);
    throw std::system_error(error, std::generic_category(), "setrlimit");
  }
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, handler_);
}

}  // namespace figures::test
