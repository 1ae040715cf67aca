#pragma once
// Puts the process into a locale with a decimal comma (cs_CZ.UTF-8) for one test, compiling that
// locale into a temporary folder with localedef when the machine has none installed.

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace figures::testing {

inline bool EnsureCommaLocale() {
  static const bool available = [] {
    if (std::setlocale(LC_ALL, "cs_CZ.UTF-8")) return true;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("figures-locale-" + std::to_string(getuid()));
    fs::create_directories(dir);
    if (!fs::exists(dir / "cs_CZ.UTF-8" / "LC_NUMERIC")) {
      // Build aside and rename into place, so test processes running at once do not collide.
      fs::path work = dir / ("build-" + std::to_string(getpid()));
      fs::create_directories(work);
      std::string cmd = "localedef -c -i cs_CZ -f UTF-8 '" + (work / "cs_CZ.UTF-8").string() + "' >/dev/null 2>&1";
      (void)std::system(cmd.c_str());
      std::error_code ec;
      fs::rename(work / "cs_CZ.UTF-8", dir / "cs_CZ.UTF-8", ec);
      fs::remove_all(work, ec);
      if (!fs::exists(dir / "cs_CZ.UTF-8" / "LC_NUMERIC")) return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr;
  }();
  return available && std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr;
}

class CommaLocale {
 public:
  CommaLocale() : active(EnsureCommaLocale()) {}
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  const bool active;
};

}  // namespace figures::testing
