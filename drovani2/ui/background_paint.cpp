/*
 * Runs a single painting thread per object. request stores the newest job under the mutex, flags
 * the running one to cancel and starts the thread on first use. run waits for a job, takes it with
 * startPending and draws it with paintJob outside the lock. A completed picture overwrites m_done
 * and the finished callback announces it; takeFinished moves it out. The destructor sets quit and
 * cancel, then joins.
 */
#include "drovani2/ui/background_paint.h"

#include <exception>
#include <system_error>

namespace drovani2 {

std::atomic<int> BackgroundPaint::s_live{0};
std::function<void()> BackgroundPaint::s_beforePicture;

BackgroundPaint::BackgroundPaint(std::function<void()> finished) : m_finished(std::move(finished)) {}

BackgroundPaint::~BackgroundPaint() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_pending.reset();
    // Cancelling lets the join below end without waiting for the picture in flight to finish.
    m_cancel = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) {
    m_thread.join();
    // s_live only counts threads that were started and are now joined.
    --s_live;
  }
}

void BackgroundPaint::request(std::uint64_t serial, paint::Size size, Draw draw) {
  std::unique_lock lock(m_mutex);
  m_pending = Job{serial, size, std::move(draw)};
  if (m_running) m_cancel = true;
  if (!m_thread.joinable()) {
    try {
      m_thread = std::thread(&BackgroundPaint::run, this);
      ++s_live;
    } catch (const std::system_error&) {
      // no thread to be had: this picture is drawn here and now
      Job job = startPending();
      lock.unlock();
      paintJob(job);
      return;
    }
  }
  lock.unlock();
  m_wake.notify_all();
}

bool BackgroundPaint::takeFinished(std::uint64_t& serial, paint::Bitmap& picture) {
  std::lock_guard lock(m_mutex);
  if (!m_done) return false;
  serial = m_done->first;
  picture = std::move(m_done->second);
  m_done.reset();
  return true;
}

bool BackgroundPaint::idle() const {
  std::lock_guard lock(m_mutex);
  return !m_running && !m_pending;
}

void BackgroundPaint::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // The predicate also covers a request whose notify came before this wait began.
    m_wake.wait(lock, [this] { return m_quit || m_pending; });
    if (m_quit) return;
    Job job = startPending();
    lock.unlock();
    paintJob(job);
    lock.lock();
  }
}

BackgroundPaint::Job BackgroundPaint::startPending() {
  Job job = std::move(*m_pending);
  m_pending.reset();
  m_running = true;
  m_cancel = false;
  return job;
}

void BackgroundPaint::paintJob(Job& job) {
  bool complete = false;
  paint::Bitmap picture;
  try {
    if (s_beforePicture) s_beforePicture();
    picture = paint::Bitmap(job.size.cx, job.size.cy);
    picture.fill(paint::kWhite);
    complete = job.draw(picture, m_cancel);
  } catch (const std::exception&) {
    complete = false;  // no memory for the picture: the last one stays on the screen
  }
  job.draw = nullptr;  // what it holds goes with the job, on this thread
  {
    std::lock_guard lock(m_mutex);
    m_running = false;
    // A cancelled or failed picture leaves m_done as it was, so the previous completed picture can
    // still be taken.
    if (complete) m_done.emplace(job.serial, std::move(picture));
  }
  if (complete && m_finished) m_finished();
}

}  // namespace drovani2
