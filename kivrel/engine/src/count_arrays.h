// Arrays straight from the system, zeroed by it, and the count arrays kept for the next render.
#pragma once
#include <sys/mman.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace kivrel::detail {

// A zeroed array of 16-bit values straight from the system (counts, or a picture's samples), backed
// only where it is written: its pages are faulted in by the threads that first write them.
class ZeroedArray {
 public:
  ZeroedArray() : size_(0), bytes_(0) {}
  // `populate`: backed at once, in one call, where the first writes would fault in every page.
  explicit ZeroedArray(std::size_t n, bool populate = false)
      : size_(n), bytes_(std::max<std::size_t>(n, 1) * sizeof(std::uint16_t)) {
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0),
                   -1, 0);
    if (p == MAP_FAILED) return;
    madvise(p, bytes_, MADV_HUGEPAGE);
    data_ = static_cast<std::uint16_t*>(p);
  }
  ZeroedArray(ZeroedArray&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(o.size_), bytes_(o.bytes_), used(o.used) {}
  ZeroedArray& operator=(ZeroedArray&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(bytes_, o.bytes_);
    used = o.used;
    return *this;
  }
  ~ZeroedArray() {
    if (data_) munmap(data_, bytes_);
  }
  std::uint16_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::uint16_t* data_ = nullptr;
  std::size_t size_, bytes_;

 public:
  bool used = false;  // a worker's counts: hit at least once; read only after the workers are joined
};

// Count arrays handed back zeroed by one counting render and kept, up to a bound, for the next one of
// the same size: the system's zeroing of fresh pages costs more than the counting into them.
class KeptCounts {
 public:
  static ZeroedArray take(std::size_t pixels) {
    KeptCounts& k = instance();
    std::lock_guard lock(k.mutex_);
    while (!k.kept_.empty()) {
      ZeroedArray a = std::move(k.kept_.back());
      k.kept_.pop_back();
      k.bytes_ -= a.bytes();
      if (a.size() == pixels) return a;
    }
    return ZeroedArray(pixels);
  }
  // `a` must be all zeros.
  static void give(ZeroedArray&& a) {
    KeptCounts& k = instance();
    std::lock_guard lock(k.mutex_);
    if (!a.data() || k.bytes_ + a.bytes() > kept_budget) return;
    a.used = false;
    k.bytes_ += a.bytes();
    k.kept_.push_back(std::move(a));
  }

 private:
  static constexpr std::size_t kept_budget = std::size_t{64} << 20;
  static KeptCounts& instance() {
    static KeptCounts k;
    return k;
  }
  std::mutex mutex_;
  std::vector<ZeroedArray> kept_;
  std::size_t bytes_ = 0;
};

}  // namespace kivrel::detail
