#pragma once
// A view's painting thread: pictures are drawn off the UI thread, one at a time; a newer request
// stops the picture in flight, so the UI hands over what to draw and goes on at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "paint/bitmap.h"
#include "paint/types.h"

namespace drovani2 {

class BackgroundPaint {
 public:
  // Draws into a white bitmap of the request's size; false when it stopped because cancel was set.
  // It runs on the painting thread: it must hold copies of what it needs, never the view.
  using Draw = std::function<bool(paint::Bitmap& target, const std::atomic<bool>& cancel)>;

  // finished is called on the painting thread after each completed picture; it must only post.
  explicit BackgroundPaint(std::function<void()> finished);
  ~BackgroundPaint();  // stops the picture in flight and ends the thread
  BackgroundPaint(const BackgroundPaint&) = delete;
  BackgroundPaint& operator=(const BackgroundPaint&) = delete;

  // Replaces a request not yet started and stops the one in flight.
  void request(std::uint64_t serial, paint::Size size, Draw draw);
  // The newest completed picture since the last call.
  bool takeFinished(std::uint64_t& serial, paint::Bitmap& picture);
  bool idle() const;
  // Painting threads of all views that have not ended yet.
  static int liveThreads() { return s_live.load(); }
  // Called on the painting thread before each picture (tests hold a picture back with it).
  static std::function<void()> s_beforePicture;

 private:
  struct Job {
    std::uint64_t serial = 0;
    paint::Size size{};
    Draw draw;
  };
  void run();
  Job startPending();       // takes the waiting job and marks it running (the mutex held)
  void paintJob(Job& job);  // draws, then hands the picture over (m_running set by the caller)

  std::function<void()> m_finished;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<Job> m_pending;
  bool m_running = false;
  bool m_quit = false;
  std::atomic<bool> m_cancel{false};
  std::optional<std::pair<std::uint64_t, paint::Bitmap>> m_done;
  std::thread m_thread;  // started with the first request
  static std::atomic<int> s_live;
};

}  // namespace drovani2
