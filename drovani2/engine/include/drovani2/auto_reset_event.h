#pragma once
// An auto-reset event: Set wakes one waiter (or the next one to come) and the wait consumes the
// signal. Built on a condition variable; the atomic mirror keeps the worker's per-triangle poll cheap.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace drovani2 {

class AutoResetEvent {
 public:
  void Set() {
    {
      std::lock_guard lock(m_lock);
      m_signalled = true;
      m_flag.store(true, std::memory_order_release);
    }
    m_cv.notify_one();
  }
  void Reset() {
    std::lock_guard lock(m_lock);
    m_signalled = false;
    m_flag.store(false, std::memory_order_release);
  }
  // Waits without limit, then consumes the signal.
  void Wait() {
    std::unique_lock lock(m_lock);
    m_cv.wait(lock, [this] { return m_signalled; });
    Consume();
  }
  // Tests without waiting; a signal found is consumed.
  bool TryWait() {
    if (!m_flag.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(m_lock);
    if (!m_signalled) return false;
    Consume();
    return true;
  }

 private:
  void Consume() {
    m_signalled = false;
    m_flag.store(false, std::memory_order_release);
  }
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_signalled = false;
  std::atomic<bool> m_flag{false};
};

}  // namespace drovani2
