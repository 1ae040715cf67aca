#pragma once
// The finder's document without any toolkit: the current attractor and its point cloud, the
// Saved, Favorites and History collections, the view switches, the search and compute loop and
// the XML files. The GUI's document, view, frame and panels call it and implement IAttractHost.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attract/attractor.h"
#include "attract/attractor_list.h"
#include "attract/host.h"
#include "attract/point_buffer.h"
#include "attract/random.h"
#include "attract/read_notes.h"

namespace attract {

// View hints: one bit per event.
enum Hint : int {
  kHintRedraw = 1,
  kHintSavedReloaded = 2,
  kHintSavedAdded = 4,
  kHintFavoritesReloaded = 8,
  kHintFavoritesAdded = 16,
  kHintHistoryReloaded = 32,
  kHintHistoryAdded = 64,
  kHintHistoryMoved = 128,
};

// Request flags of Generate.
enum GenerateFlags : int {
  kGenRandomize = 1,                                // new random coefficients of the current case before every attempt
  kGenSequenceNext = 2,                             // step the sequence forward before every attempt
  kGenSequencePrev = 4,                             // step it back
  kGenNoSearch = 8,                                 // no chaos tests: compute once and accept
  kGenToHistory = 32,                               // on success put the attractor at the head of History
  kGenNew = kGenRandomize | kGenToHistory,          // 33
  kGenNext = kGenSequenceNext | kGenToHistory,      // 34
  kGenPrevious = kGenSequencePrev | kGenToHistory,  // 36
  kGenShow = kGenNoSearch | kGenToHistory,          // 40
};

// Code of the attractor shown at start-up.
inline constexpr const char* kStartupCode = "EWM?MPMMWMMMM";

class CAttractDoc {
 public:
  // Reads the configuration file at `configPath` (none when empty) and writes it back when the
  // document is destroyed. Without a generator, one seeded with the time in seconds is used.
  // The host must outlive the document.
  CAttractDoc(IAttractHost& host, std::filesystem::path configPath, std::unique_ptr<RandomSource> random = nullptr);
  ~CAttractDoc();
  CAttractDoc(const CAttractDoc&) = delete;
  CAttractDoc& operator=(const CAttractDoc&) = delete;

  void SetHost(IAttractHost& host) { m_host = &host; }
  RandomSource& Random() { return *m_random; }

  // ---- computation ----
  bool Compute(CAttractorRef a, bool force, bool test, bool* pContinue);
  void Generate(CAttractorRef a, int flags, char caseLetter);
  void SetAttractor(const CAttractorRef& a, const Point4& min, const Point4& max);
  // Gives the attractor `points` points and `display` and computes it with the tests off. When the
  // memory is refused, the attractor keeps its count and display record and the cloud shown stays.
  bool Recount(const CAttractorRef& a, int points, const CDisplaySettings& display, bool force);
  // Where a refused allocation becomes a message: the status bar's first pane, with the count of the
  // cloud it was for, if any.
  void ReportOutOfMemory(std::optional<long long> points = std::nullopt) const;
  // Start-up's last step: the built-in attractor without a search, at the head of History.
  void ShowStartupAttractor();

  // How often a computation polls the cancel check and refreshes its progress text: at point 0
  // and every `stride` points after it, whenever `interval` has passed since the last poll (of
  // this or an earlier computation). Tests use (1, 0) to poll at every point.
  void SetPollPolicy(int stride, std::chrono::nanoseconds interval) {
    m_pollStride = stride < 1 ? 1 : stride;
    m_pollInterval = interval;
  }

  // ---- commands (the GUI's handlers call these) ----
  void NewCase(char letter);
  void Next();
  void Previous();
  void NextInSequence();
  void PreviousInSequence();
  void IncrementPosition();
  void DecrementPosition();
  void AddToSaved();
  void AddToFavorites();
  void OnNewDocument();  // Clear Saved after the framework's save question
  void ClearFavorites();
  void ClearHistory();
  void SetPointsCount(int points);  // 10 000, 100 000, 1 000 000 points
  void AddPoints();
  void RemovePoints();
  void Reset();
  void ToggleBox();
  void ToggleCross();
  void ToggleBlackWhite();
  void ToggleDefaultColors();
  void ToggleAdaptive();

  // ---- files ----
  bool OnOpenDocument(const std::filesystem::path& path);
  bool OnSaveDocument(const std::filesystem::path& path);
  // Join with a file the GUI's dialog chose.
  void OnSavedJoin(const std::filesystem::path& path);
  void ReadCfg(const std::filesystem::path& path);
  void WriteCfg(const std::filesystem::path& path);

  bool IsModified() const { return m_bModified; }
  void SetModifiedFlag(bool modified);

  // ---- state: read by the views, the panels and the settings pages ----
  // The point buffer: Capacity() points; Ready() while it holds the current attractor's cloud.
  const Point4* Points() const { return m_points.get(); }
  int Capacity() const { return m_nCapacity; }
  bool Ready() const { return m_bReady; }
  const CAttractorRef& Attractor() const { return m_attractor; }  // none until the first one is made current
  // The collections; the panels remove entries through the changeable ones (tests fill them).
  const CAttractorList& Saved() const { return m_saved; }
  const CAttractorList& Favorites() const { return m_favorites; }
  const CAttractorList& History() const { return m_history; }
  CAttractorList& Saved() { return m_saved; }
  CAttractorList& Favorites() { return m_favorites; }
  CAttractorList& History() { return m_history; }
  int HistoryPos() const { return m_nHistoryPos; }
  // History entries the configuration keeps (all when negative).
  int HistoryLimit() const { return m_nHistoryLimit; }
  void SetHistoryLimit(int limit) { m_nHistoryLimit = limit; }
  char Prefix() const { return m_cPrefix; }  // the case of New, Next and the searches
  void SetPrefix(char letter) { m_cPrefix = letter; }
  bool ViewBox() const { return m_bViewBox; }
  bool ViewCross() const { return m_bViewCross; }
  bool ViewBlackWhite() const { return m_bViewBlackWhite; }
  bool ViewDefaultColors() const { return m_bViewDefaultColors; }
  bool ViewAdaptive() const { return m_bViewAdaptive; }
  void SetViewBox(bool on) { m_bViewBox = on; }
  void SetViewCross(bool on) { m_bViewCross = on; }
  void SetViewBlackWhite(bool on) { m_bViewBlackWhite = on; }
  void SetViewDefaultColors(bool on) { m_bViewDefaultColors = on; }
  void SetViewAdaptive(bool on) { m_bViewAdaptive = on; }
  int Antialias() const { return m_nAntialias; }  // 0 "2x2", 1 "4x4"
  void SetAntialias(int quality) { m_nAntialias = quality; }
  const std::filesystem::path& ConfigFile() const { return m_szConfigPath; }

 private:
  void Status(int pane, const std::string& text) { m_host->SetStatusText(pane, text); }
  void Message(const std::string& text, const std::string& title, MessageIcon icon, bool owned) {
    m_host->ShowMessage(text, title, icon, owned);
  }
  void Hint(int hint) { m_host->UpdateAllViews(hint); }
  // `reason`: why the file could not be read.
  void KeepUnreadableConfig(const std::filesystem::path& path, const std::string& reason);
  void ReadSettings(const figures::xml::Element& settings, ReadNotes& notes);
  // Favorites and History as ReadCfg found them: what tells this instance's additions and removals
  // from another instance's when both write the file.
  struct LoadedEntry {
    CAttractorRef attractor;
    std::string text;
  };
  using LoadedList = std::vector<LoadedEntry>;
  // The first `limit` entries (all when negative).
  static LoadedList Snapshot(const CAttractorList& list, int limit = -1);
  static CAttractorList Merge(const CAttractorList& ours, const LoadedList& loaded, const CAttractorList& onDisk,
                              bool addedAtHead);
  void MergeWrittenMeanwhile(const std::filesystem::path& path);
  // A document file refused: the message's first line, in the program's words with the file named,
  // and why.
  struct Refusal {
    std::string head, reason;
  };
  // Reads a document file into `into`; what refuses it, or nothing.
  static std::optional<Refusal> ReadDocumentFile(const std::filesystem::path& path, CAttractorList& into);

  CAttractorList m_saved, m_favorites, m_history;
  CAttractorRef m_attractor;
  int m_nHistoryPos = 0;
  int m_nHistoryLimit = -1;
  bool m_bReady = false;
  char m_cPrefix = 'H';
  int m_nCapacity = 0;
  bool m_bViewBox = false, m_bViewCross = false, m_bViewBlackWhite = false, m_bViewDefaultColors = false,
       m_bViewAdaptive = true;
  int m_nAntialias = 0;
  std::filesystem::path m_szConfigPath;
  IAttractHost* m_host;
  std::unique_ptr<RandomSource> m_random;
  PointBuffer m_points;
  bool m_bModified = false;
  bool m_bMemoryRefused = false;       // the last Compute could not have the memory
  bool m_bConfigWriteBlocked = false;  // an unreadable configuration could not be kept aside
  LoadedList m_loadedFavorites, m_loadedHistory;
  using PollClock = std::chrono::steady_clock;
  int m_pollStride = 1024;
  std::chrono::nanoseconds m_pollInterval = std::chrono::milliseconds(4);
  PollClock::time_point m_lastPoll{};
  bool m_polledOnce = false;
};

// Texts of status panes 1 to 4: the case, the number of points, the exponent and dimension, the
// start point.
std::string CaseStatusText(char letter);
std::string PointsStatusText(int points);
std::string QualityStatusText(float l, float f);
std::string StartStatusText(const CDisplaySettings& d);

// Where the configuration file lives: $XDG_CONFIG_HOME (or ~/.config)/<program>/<program>.xml. When it
// is not there yet, a file an earlier version kept beside the program (or directly in the
// configuration folder) is copied there first.
std::filesystem::path DefaultConfigPath(const std::filesystem::path& programFile);

}  // namespace attract
