/*
 * Shared fuzz support: a check failure prints where and why, then aborts. scratchFile and the path
 * readers use one folder that scratchDir builds on first use. The folder is removed at normal exit
 * only when this process made it. readFile reads a file back whole.
 */
#include "support.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fuzz {

// Flushes before std::abort, which ends the process without running destructors.
void fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {

struct Scratch {
  std::filesystem::path dir;
  // False when FUZZ_SCRATCH_DIR named the folder, so the destructor leaves it in place.
  bool owned = true;
  Scratch() {
    std::error_code ec;
    // scripts/fuzz names a folder it removes itself: libFuzzer ends a run that found a fault without
    // running destructors.
    if (const char* given = std::getenv("FUZZ_SCRATCH_DIR"); given && *given) {
      dir = given;
      std::filesystem::create_directories(dir);
      owned = false;
      return;
    }
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "figures-fuzz-XXXXXX").string();
    // mkdtemp fills in the six X's in place, which is why pattern is a writable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder in " + base.string());
    dir = pattern;
  }
  ~Scratch() {
    if (!owned) return;
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor at exit.
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

const std::filesystem::path& scratchDir() {
  static Scratch s;
  return s.dir;
}

std::filesystem::path scratchFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path p = scratchDir() / std::string(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing first makes a failed final flush show in good().
  out.close();
  FUZZ_CHECK(out.good(), "cannot write the scratch file " + p.string());
  return p;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A path that cannot be opened gives empty Bytes, with no error.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
