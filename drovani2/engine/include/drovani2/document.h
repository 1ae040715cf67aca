#pragma once
// The document of drovani2: two triangle lists (one shown, one being built), the deflation worker
// that fills the second from the first, the display settings read by the drawing, the pending
// export requests and the ".dvx" file. Toolkit-free: the GUI injects how a completion reaches its
// event loop and how all views of the document are updated.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "drovani2/auto_reset_event.h"
#include "drovani2/random15.h"
#include "drovani2/run_bounds.h"
#include "drovani2/triangle.h"

namespace drovani2 {

using ColorRef = std::uint32_t;  // 0x00BBGGRR
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// The tiles and vertex patches a tiling can start from, in the order of the first-patch choice.
enum class Prototile { Dart, Kite, Ace, Deuce, Jack, King, Queen, Star, Sun };

// Everything of a document that the file stores besides the triangles, with a new document's values.
struct DocumentSettings {
  int m_nPageWidth = 28000;
  int m_nPageHeight = 28000;
  int m_nMouseMode = 2;  // 0 delete tiles, 1 add tiles, 2 zoom in, 3 zoom out
  int m_nSet = 2;        // Penrose set 1, 2 or 3
  int m_bMiddleLines = 0;
  int m_bPrintFlag = 0;
  int m_bFill = 0;
  int m_bRhombs = 0;
  int m_bRedConwayP3 = 0;
  int m_bGreenConwayP3 = 0;
  int m_bGreenConwayP2 = 0;
  int m_bRedConwayP2 = 0;
  int m_bBorderLines = 1;
  double m_dStripeWidth = 1.0;  // per cent
  ColorRef m_crBorder = Rgb(0, 0, 0);
  ColorRef m_crRedP2 = Rgb(255, 0, 0);
  ColorRef m_crGreenP2 = Rgb(0, 255, 0);
  ColorRef m_crReserved1 = Rgb(100, 100, 100);
  ColorRef m_crReserved2 = Rgb(100, 100, 100);
  ColorRef m_crReserved3 = 0;
  ColorRef m_crReserved4 = 0;
  ColorRef m_crFill1 = Rgb(200, 200, 200);
  ColorRef m_crFill2 = Rgb(100, 100, 100);
  ColorRef m_crRedP3 = Rgb(0, 0, 255);
  ColorRef m_crGreenP3 = Rgb(255, 255, 0);
  friend bool operator==(const DocumentSettings&, const DocumentSettings&) = default;
};

// A list of half tiles as it is drawn: never changed once made, so a picture drawn from it on
// another thread needs no lock. Its run boxes are built by the first paint that wants them.
class Tiling {
 public:
  Tiling() = default;
  explicit Tiling(TriangleList triangles) : m_triangles(std::move(triangles)) {}
  const TriangleList& Triangles() const { return m_triangles; }
  const RunBounds& Bounds() const;

 private:
  TriangleList m_triangles;
  mutable std::once_flag m_boundsBuilt;
  mutable RunBounds m_bounds;
};
using TilingPtr = std::shared_ptr<const Tiling>;

// What a picture is drawn from: the tiling and the display settings as they were when it was
// asked for. A later command replaces the document's, never these.
struct PictureSource {
  TilingPtr tiling;
  DocumentSettings settings;
};

class CDrovani2Doc : public DocumentSettings {
 public:
  // Hands a task to the user-interface thread (e.g. by queueing it on the event loop). Called from
  // the worker; it must return without waiting for the task to run.
  using Poster = std::function<void(std::function<void()>)>;

  explicit CDrovani2Doc(Poster poster);
  ~CDrovani2Doc();  // ends a running worker first
  CDrovani2Doc(const CDrovani2Doc&) = delete;
  CDrovani2Doc& operator=(const CDrovani2Doc&) = delete;

  // Called after a completed deflation and whenever all views must repaint.
  void SetUpdateAllViews(std::function<void()> update) { m_updateAllViews = std::move(update); }
  // Shows a message to the user (the GUI shows a message box).
  void SetMessageSink(std::function<void(const std::string&)> sink) { m_message = std::move(sink); }
  void UpdateAllViews() const {
    if (m_updateAllViews) m_updateAllViews();
  }

  // --- new document
  // Default values and one tile or patch chosen by the generator seeded from the local time.
  bool OnNewDocument();
  // The same with the generator's first value given (0..32767).
  bool OnNewDocument(int draw);
  static Prototile FirstPatchChoice(int draw);

  // --- the lists. Current() is valid while holding Lock(), and on the user-interface thread until
  // its next command (a finishing worker keeps the list it replaced until then).
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_mutex); }
  const TriangleList& Current() const { return m_current->Triangles(); }
  std::size_t CurrentCount() const;  // takes the lock
  bool IsEmpty() const { return CurrentCount() == 0; }
  int CurrentIndex() const;
  // The current tiling and the settings, to draw from on any thread.
  PictureSource Snapshot() const;
  // The work list becomes the current one (the file's index of the current list flips).
  void SwapArrays();
  // The run boxes of the current list. Call it holding Lock(), like Current().
  const RunBounds& CurrentRunBounds() const { return m_current->Bounds(); }

  // --- builders: each empties the work list and fills it
  void AddTriangle(double u1, double v1, double u2, double v2, double u3, double v3, int kind);
  void AddTile(CVertex a, CVertex b, CVertex c, int kind);
  void BuildKite();
  void BuildDart();
  void BuildSun();
  void BuildStar();
  void BuildAce();
  void BuildDeuce();
  void BuildJack();
  void BuildQueen();
  void BuildKing();
  void Build(Prototile which);
  TriangleList& WorkList() { return m_work; }

  // --- tiling commands: stop the worker, rebuild, exchange, back to idle
  void InsertPrototile(Prototile which);
  void ClearTiling();  // leaves Deflate unavailable until the next insert

  // --- deflation
  // Starts the worker; does nothing (returns false) while Deflate is unavailable or a worker runs.
  bool OnDeflate();
  void StopDeflation();   // returns when no worker runs any more
  void ResetDeflation();  // idle, Deflate available
  bool IsDeflateEnabled() const { return m_bDeflateEnabled.load() != 0; }
  bool IsWorkerBusy() const { return m_bWorkerBusy.load() != 0; }
  void OnCloseDocument();

  // --- export requests, performed by the next paint
  void RequestImageExport(const std::string& path);
  void RequestPostScriptExport(const std::string& path);
  std::string m_strExportPath;
  std::string m_strExportExt;  // lower-cased, without the dot
  int m_bExportImage = 0;
  int m_bExportPostScript = 0;

  // --- the ".dvx" file. Both throw Error with the message to show; a failed load leaves the
  // document exactly as it was, a failed save leaves the old file in place.
  void SaveDvx(const std::string& path) const;
  void LoadDvx(const std::string& path);
  // Replaces settings and the current list with what was read from a file.
  void ApplyLoaded(const DocumentSettings& settings, int current, TriangleList triangles);

  void Message(const std::string& text) const {
    if (m_message) m_message(text);
  }

  // Called on the deflation worker once its list is made, before it is published (tests hold a
  // deflation back with it). stopAsked() tells whether a stop was asked meanwhile; once it has said
  // so, the list is not published.
  static std::function<void(const std::function<bool()>& stopAsked)> s_beforePublish;

 private:
  enum class Outcome { Done, Failed };
  void DeflateThreadProc(std::uint64_t generation, TilingPtr source);
  void Publish(TriangleList list);  // the lock held
  void OnDeflateDone(std::uint64_t generation, Outcome outcome, const std::string& failure);
  void JoinWorker();

  // The list shown, replaced whole (under the lock) by an exchange; the one a worker's exchange
  // replaced stays until the next command. The builders fill m_work. The file stores which of
  // its two lists is current: m_nCurrent keeps that index.
  TilingPtr m_current = std::make_shared<const Tiling>();
  TilingPtr m_replaced;
  TriangleList m_work;
  int m_nCurrent = 0;
  mutable std::recursive_mutex m_mutex;
  AutoResetEvent m_hStopEvent;
  AutoResetEvent m_hAckEvent;
  std::atomic<int> m_bWorkerBusy{0};
  std::atomic<int> m_bDeflateEnabled{1};
  // Completions carry the generation they were started in; any stop or reset moves it on, so a
  // completion that arrives after Clear, an insert or a load is recognised as stale and dropped.
  std::atomic<std::uint64_t> m_nGeneration{0};
  std::thread m_worker;
  Poster m_poster;
  // Posted completions hold only a weak reference, so one that arrives after the document is gone
  // finds nothing to call.
  struct Anchor {
    CDrovani2Doc* doc;
  };
  std::shared_ptr<Anchor> m_anchor;
  std::function<void()> m_updateAllViews;
  std::function<void(const std::string&)> m_message;
};

}  // namespace drovani2
