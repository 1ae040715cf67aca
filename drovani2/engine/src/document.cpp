/*
 * Owns the current tiling as a shared, read-only Tiling that only Publish replaces, under m_mutex,
 * while patches are first built in the work list. Deflation runs on one worker thread that holds
 * its own reference to the current tiling, builds the next generation apart, publishes it and
 * posts OnDeflateDone back through the poster. The stop and acknowledge events let a command halt
 * that worker first. The generation counter, bumped by every stop and reset, makes a completion
 * from an older run do nothing.
 */
#include "drovani2/document.h"
#include "drovani2/error.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <new>
#include <system_error>

namespace drovani2 {

// Empty unless set; the worker calls it just before publishing, passing a function that also
// records whether a stop has been asked for.
std::function<void(const std::function<bool()>&)> CDrovani2Doc::s_beforePublish;

// Posted completions keep only a weak reference to the anchor, so one that runs after the document
// and its anchor are gone does nothing.
CDrovani2Doc::CDrovani2Doc(Poster poster)
    : m_poster(std::move(poster)), m_anchor(std::make_shared<Anchor>(Anchor{this})) {}

// The worker is stopped and joined here; destroying a std::thread that is still joinable would end
// the program.
CDrovani2Doc::~CDrovani2Doc() { OnCloseDocument(); }

// ---------------------------------------------------------------------------------------------
// New document

Prototile CDrovani2Doc::FirstPatchChoice(int draw) {
  static constexpr Prototile kOrder[] = {Prototile::Dart,  Prototile::Kite, Prototile::Ace,
                                         Prototile::Deuce, Prototile::Jack, Prototile::King,
                                         Prototile::Queen, Prototile::Star, Prototile::Sun};
  // draw is scaled from 0..32767 to 0..8 and truncated: 16384 gives 4.0001, so Jack; 4095 gives
  // 0.9998, so Dart. The clamp keeps any other draw inside the table.
  const int k = int(draw * (1.0 / 32767) * 8);
  return kOrder[std::clamp(k, 0, 8)];
}

bool CDrovani2Doc::OnNewDocument() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Random15 rng(FirstPatchSeed(local));
  return OnNewDocument(rng.Next());
}

bool CDrovani2Doc::OnNewDocument(int draw) {
  // Stopped before the mutex is taken: a worker past its last stop check takes the same mutex to
  // publish, and would never acknowledge.
  StopDeflation();
  std::lock_guard lock(m_mutex);
  m_hStopEvent.Reset();
  m_hAckEvent.Reset();
  static_cast<DocumentSettings&>(*this) = DocumentSettings{};
  m_strExportPath.clear();
  m_strExportExt.clear();
  m_bExportImage = m_bExportPostScript = 0;
  m_bWorkerBusy = 0;
  m_bDeflateEnabled = 1;
  Build(FirstPatchChoice(draw));
  Publish(std::move(m_work));
  m_work = TriangleList();
  m_nCurrent = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lists

const RunBounds& Tiling::Bounds() const {
  std::call_once(m_boundsBuilt, [this] { m_bounds.Build(m_triangles, 0); });
  return m_bounds;
}

std::size_t CDrovani2Doc::CurrentCount() const {
  std::lock_guard lock(m_mutex);
  return m_current->Triangles().size();
}

int CDrovani2Doc::CurrentIndex() const {
  std::lock_guard lock(m_mutex);
  return m_nCurrent;
}

PictureSource CDrovani2Doc::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return {m_current, *this};
}

// Callers hold m_mutex. The tiling being replaced is kept in m_replaced instead of being freed
// here, and the index alternates between 0 and 1.
void CDrovani2Doc::Publish(TriangleList list) {
  m_replaced = std::move(m_current);
  m_current = std::make_shared<const Tiling>(std::move(list));
  m_nCurrent = 1 - m_nCurrent;
}

void CDrovani2Doc::SwapArrays() {
  std::lock_guard lock(m_mutex);
  Publish(std::move(m_work));
  m_work = TriangleList();
  m_replaced.reset();  // a picture drawing it holds its own reference
}

// ---------------------------------------------------------------------------------------------
// Tiling commands

void CDrovani2Doc::InsertPrototile(Prototile which) {
  // The worker is stopped first so it cannot publish over the new patch; ResetDeflation then
  // enables Deflate and bumps the generation so an already posted completion is ignored.
  StopDeflation();
  Build(which);
  SwapArrays();
  ResetDeflation();
}

void CDrovani2Doc::ClearTiling() {
  StopDeflation();
  m_work.clear();
  SwapArrays();
  ResetDeflation();
  // Disabled after ResetDeflation, which enables it: an empty tiling has nothing to deflate.
  m_bDeflateEnabled = 0;
}

// ---------------------------------------------------------------------------------------------
// Deflation

bool CDrovani2Doc::OnDeflate() {
  // A second Deflate (a queued accelerator, a second view) while a worker runs does nothing.
  if (!m_bDeflateEnabled || m_bWorkerBusy) return false;
  JoinWorker();  // a completed worker whose completion was dropped
  TilingPtr source;
  {
    std::lock_guard lock(m_mutex);
    // The previous tiling is dropped before the worker reserves the larger list, so its memory can
    // come back if nothing else holds it.
    m_replaced.reset();
    source = m_current;
  }
  m_bDeflateEnabled = 0;
  m_hStopEvent.Reset();
  m_hAckEvent.Reset();
  m_bWorkerBusy = 1;
  // The completion carries this number; a later stop or reset changes it, and OnDeflateDone then
  // ignores the completion.
  const std::uint64_t generation = ++m_nGeneration;
  try {
    m_worker = std::thread(&CDrovani2Doc::DeflateThreadProc, this, generation, std::move(source));
  } catch (const std::system_error&) {
    // No worker will ever acknowledge a stop: back to idle, or the next command would wait forever.
    m_bWorkerBusy = 0;
    m_bDeflateEnabled = 1;
    Message("The tiling cannot be deflated now: no worker thread could be started.");
    return false;
  }
  return true;
}

void CDrovani2Doc::DeflateThreadProc(std::uint64_t generation, TilingPtr from) {
  m_bWorkerBusy = 1;
  const TriangleList& source = from->Triangles();
  bool stopped = false;
  Outcome outcome = Outcome::Done;
  std::string failure;
  TriangleList work;
  try {
    // Exactly the children's count: Sun's ten kind 0 halves reserve 30, Star's ten kind 1 halves
    // 20.
    work.reserve(DeflatedCount(source));
    const Deflator deflator;
    for (const CTriangle& t : source) {
      // Checked before each triangle, so a stop is noticed within one Deflate call.
      if (m_hStopEvent.TryWait()) {
        stopped = true;
        break;
      }
      deflator.Deflate(t, work);
    }
    if (!stopped && m_hStopEvent.TryWait()) stopped = true;
  } catch (const std::exception& e) {  // the memory for the next generation refused
    TriangleList().swap(work);         // give the memory back; the current list stays valid
    outcome = Outcome::Failed;
    failure = FailureText(e, "deflate the tiling further");
  }
  from.reset();
  if (!stopped && s_beforePublish) s_beforePublish([&] { return stopped = stopped || m_hStopEvent.TryWait(); });
  // A stopped run publishes and posts nothing and leaves busy set; the StopDeflation waiting for
  // it clears it.
  if (!stopped) {
    if (outcome == Outcome::Done) {
      std::lock_guard lock(m_mutex);
      Publish(std::move(work));
    }
    m_bWorkerBusy = 0;
    if (m_poster) {
      std::weak_ptr<Anchor> anchor = m_anchor;
      m_poster([anchor, generation, outcome, failure] {
        if (auto a = anchor.lock()) a->doc->OnDeflateDone(generation, outcome, failure);
      });
    }
  }
  // Set on every path, stopped or not, and last, so a waiting StopDeflation can go on to join.
  m_hAckEvent.Set();
}

void CDrovani2Doc::OnDeflateDone(std::uint64_t generation, Outcome outcome, const std::string& failure) {
  if (generation != m_nGeneration.load()) return;  // the tiling was replaced meanwhile
  JoinWorker();
  m_bDeflateEnabled = 1;
  if (outcome == Outcome::Failed) Message(failure);
  UpdateAllViews();
}

void CDrovani2Doc::JoinWorker() {
  if (m_worker.joinable()) m_worker.join();
}

void CDrovani2Doc::StopDeflation() {
  m_hStopEvent.Set();
  // Only a busy worker is waited for; a finished one already cleared busy. The stop is then reset
  // so the next worker does not see it, and the generation bumped so a posted completion is
  // ignored.
  if (m_bWorkerBusy) m_hAckEvent.Wait();
  JoinWorker();
  m_bWorkerBusy = 0;  // no worker exists any more
  m_hStopEvent.Reset();
  ++m_nGeneration;
}

void CDrovani2Doc::ResetDeflation() {
  m_hStopEvent.Reset();
  m_hAckEvent.Reset();
  m_bWorkerBusy = 0;
  m_bDeflateEnabled = 1;
  ++m_nGeneration;
}

void CDrovani2Doc::OnCloseDocument() { StopDeflation(); }

// ---------------------------------------------------------------------------------------------
// Export requests

namespace {
// The dialog's extension: what follows the last dot of the file name, lower-cased.
std::string LowerExtension(const std::string& path) {
  // Only a dot after the last slash counts: "/a/Pic.PNG" gives "png", "/a.b/file" gives an empty
  // extension.
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  std::string ext;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}
}  // namespace

// Both kinds of request share the one stored path: the later request's path wins.
void CDrovani2Doc::RequestImageExport(const std::string& path) {
  m_strExportPath = path;
  m_strExportExt = LowerExtension(path);
  m_bExportImage = 1;
}

void CDrovani2Doc::RequestPostScriptExport(const std::string& path) {
  m_strExportPath = path;
  m_strExportExt = LowerExtension(path);
  m_bExportPostScript = 1;
}

}  // namespace drovani2
