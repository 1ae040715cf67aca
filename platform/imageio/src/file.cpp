#include "imageio/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/atomic_save.h"

namespace imageio {

void saveFile(const std::filesystem::path& path, const std::function<void(const ByteSink&)>& write) {
  // The image layer reports every failure as its own Error; this is where the archive's become one.
  try {
    archive::AtomicFile file(path);
    write([&](std::span<const std::uint8_t> bytes) {
      if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.file()) == bytes.size()) return;
      const int code = errno ? errno : EIO;
      const std::string target = file.target().string();
      throw Error("Cannot write '" + target + "': " + std::strerror(code), target, code);
    });
    file.commit();
  } catch (const archive::Error& e) {
    throw Error(e.what(), path.string(), e.code());
  }
}

void saveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  saveFile(path, [&](const ByteSink& sink) { sink(bytes); });
}

}  // namespace imageio
