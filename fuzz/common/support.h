#pragma once
// What the fuzz targets share: a property check that stops the run like a sanitizer would, a
// scratch folder for readers that take a path, and the seed writers' sink.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Prints where and what, then aborts: libFuzzer keeps the input, the replay test fails.
[[noreturn]] void fail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(cond, what)                             \
  do {                                                     \
    if (!(cond)) ::fuzz::fail(__FILE__, __LINE__, (what)); \
  } while (0)

// A folder of this process's own (removed at exit), on a memory file system where there is one.
const std::filesystem::path& scratchDir();
// scratchDir()/name holding exactly the bytes.
std::filesystem::path scratchFile(std::string_view name, std::span<const std::uint8_t> bytes);
Bytes readFile(const std::filesystem::path& path);

// Takes bytes from the front of the input (for targets whose input is several things).
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::span<const std::uint8_t> rest() const { return {data_ + pos_, size_ - pos_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

// Collects named seed files; seed_main writes them into the corpus folder.
class SeedSink {
 public:
  void add(std::string name, Bytes bytes) { seeds_.push_back({std::move(name), std::move(bytes)}); }
  void add(std::string name, std::string_view text) { add(std::move(name), Bytes(text.begin(), text.end())); }
  struct Seed {
    std::string name;
    Bytes bytes;
  };
  const std::vector<Seed>& seeds() const { return seeds_; }

 private:
  std::vector<Seed> seeds_;
};

// Defined by each seeds/NAME.cpp.
void writeSeeds(SeedSink& sink);

}  // namespace fuzz
