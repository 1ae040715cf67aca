#pragma once
// A stand-in for the GUI's event loop: the worker posts completions here, the test thread runs them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace drovani2::testing {

class TaskQueue {
 public:
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(m_lock);
      m_tasks.push_back(std::move(task));
    }
    m_cv.notify_all();
  }
  // Runs what is queued now; returns how many tasks ran.
  int RunPending() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(m_lock);
      tasks.swap(m_tasks);
    }
    for (auto& t : tasks) t();
    return int(tasks.size());
  }
  // Waits (up to the timeout) for at least one task, then runs everything queued.
  bool WaitAndRun(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    {
      std::unique_lock lock(m_lock);
      if (!m_cv.wait_for(lock, timeout, [this] { return !m_tasks.empty(); })) return false;
    }
    RunPending();
    return true;
  }
  auto Poster() {
    return [this](std::function<void()> task) { Post(std::move(task)); };
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_tasks;
};

}  // namespace drovani2::testing
