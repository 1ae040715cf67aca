#include "attract/attract_doc.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <optional>

#include "attract/stepper.h"
#include "polynomial_step.h"
#include "xml/text.h"

namespace attract {

using figures::xml::FormatC;

namespace {

// Wait cursor for the lifetime of the object, on every way out.
class BusyGuard {
 public:
  explicit BusyGuard(IAttractHost& host) : host_(host) { host_.SetBusy(true); }
  ~BusyGuard() { host_.SetBusy(false); }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  IAttractHost& host_;
};

}  // namespace

CAttractDoc::CAttractDoc(IAttractHost& host, std::filesystem::path configPath, std::unique_ptr<RandomSource> random)
    : m_szConfigPath(std::move(configPath)), m_host(&host), m_random(std::move(random)) {
  if (!m_random) m_random = std::make_unique<Rand15>(static_cast<std::uint32_t>(std::time(nullptr)));
  if (!m_szConfigPath.empty()) ReadCfg(m_szConfigPath);
}

CAttractDoc::~CAttractDoc() {
  if (!m_szConfigPath.empty()) WriteCfg(m_szConfigPath);  // reports its own failures
}

void CAttractDoc::SetModifiedFlag(bool modified) {
  m_bModified = modified;
  m_host->ModifiedChanged(modified);
}

// ---- computation ----

bool CAttractDoc::Compute(CAttractorRef ref, bool force, bool test, bool* pContinue) {
  CAttractor& a = *ref;
  const int n = a.m_nPoints;
  // The buffer can be reused only while it holds this attractor's finished cloud.
  if (!force && ref.get() == m_attractor.get() && m_bReady && m_nCapacity >= n) {
    Status(2, PointsStatusText(n));
    return true;
  }
  m_bMemoryRefused = false;
  if (m_nCapacity != n || !m_points.get()) {
    // Refused before the system would have to kill the program to give it the memory; the cloud
    // shown stays, with its buffer.
    const bool fits = n >= 0 && FitsInMemory(n, m_nCapacity);
    if (!fits || !m_points.Reserve(static_cast<std::size_t>(n))) {
      m_bMemoryRefused = true;
      ReportOutOfMemory(n);
      if (pContinue) *pContinue = false;
      return false;
    }
    m_nCapacity = n;
  }
  m_bReady = false;

  BusyGuard busy(*m_host);
  // The loop is compiled for each polynomial step: a call through a pointer twice a point would
  // cost as much as the polynomial itself.
  Point4 boxMin{}, boxMax{};
  const bool finished = WithStep(a, [&](auto step) {
    // the loop's state lives here, where no store into the buffer can be taken to change it
    Point4* pts = m_points.get();
    // coordinates the step can make other than 0; the others are 0 in every point and its shadow
    constexpr std::size_t live = decltype(step)::kLive;
    // The time coordinate of the special families moves by 1/N a step whatever the orbit does: it
    // says nothing about whether the orbit has stopped.
    const std::size_t moving = a.Kind() >= 2 ? 3 : 4;
    const CDisplaySettings& ds = a.m_display;
    // The trajectory and its shadow are iterated in double; only the buffer holds floats.
    Point4d p{ds.x0, ds.y0, ds.z0, ds.w0};
    Point4d s{static_cast<double>(ds.x0) + static_cast<double>(1e-6f), ds.y0, ds.z0, ds.w0};
    a.m_l = a.m_f = 0;
    float sumL = 0;
    Point4 mn{0, 0, 0, 0}, mx{0, 0, 0, 0};
    float r1 = 0, r2 = 0, n1 = 0, n2 = 0;
    const double dimSq = static_cast<double>(a.Dim()) * a.Dim();

    // The poll clock runs across calls: a search makes many short attempts, and polling at the
    // start of each one would cost more than the attempts themselves.
    int nextPoll = 0;
    std::string lastProgress;
    // the program's own generator is called directly, not through the interface
    Rand15* const fastRandom = dynamic_cast<Rand15*>(m_random.get());
    for (int i = 0; i < n; ++i) {
      if (i == nextPoll) {
        // Key-state queries and status repaints cost far more than a point: poll on a clock.
        nextPoll += m_pollStride;
        const PollClock::time_point now = PollClock::now();
        if (!m_polledOnce || now - m_lastPoll >= m_pollInterval) {
          m_polledOnce = true;
          m_lastPoll = now;
          std::string progress = i < 5000 ? std::string("Searching... press ESC to cancel")
                                          : FormatC("Computing %.0f%% press ESC to cancel",
                                                    static_cast<double>(i / 5000 * 5000) / n * 100.0);
          if (progress != lastProgress) {
            Status(0, progress);
            lastProgress = std::move(progress);
          }
          if (m_host->CancelRequested()) {
            if (i >= 1000) {
              a.m_nPoints = i;
              m_nCapacity = i;
              SetAttractor(ref, mn, mx);
            }
            Status(0, "Canceled by user");
            if (pContinue) *pContinue = false;
            return false;
          }
        }
      }

      Point4d y;
      step(p, y, i);
      const Point4 yf = ToFloat(y);
      if (test) {
        // Finite as stored: a double beyond the float range would become infinite in the buffer.
        if (!std::isfinite(yf[0]) || !std::isfinite(yf[1]) || !std::isfinite(yf[2]) || !std::isfinite(yf[3]))
          return false;
        double moved = 0;
        for (std::size_t k = 0; k < moving; ++k) moved += std::fabs(y[k] - p[k]);
        if (moved < 1e-6) return false;  // the orbit has stopped
      }

      // Shadow trajectory at a separation renormalised to 1/sqrt(1e9) after every step.
      Point4d s2;
      step(s, s2, i);
      double d[4], d2 = 0;
      for (std::size_t k = 0; k < live; ++k) {
        d[k] = s2[k] - y[k];
        d2 += d[k] * d[k];
      }
      d2 *= 1e9f;
      if (!std::isfinite(d2)) {
        // A diverging shadow would give an infinite or undefined exponent that no test catches.
        if (test) return false;
        s = y;
      } else if (d2 == 0) {
        s = y;
      } else {
        const double root = std::sqrt(d2);
        for (std::size_t k = 0; k < live; ++k) s[k] = y[k] + d[k] / root;
        sumL = static_cast<float>(sumL + std::log(d2));
        if (i >= 1) a.m_l = static_cast<float>(0.721347f * static_cast<double>(sumL) / i);
      }
      if (test && i >= 500 && i < 5000 && a.m_l < 0.005f) return false;

      pts[i] = yf;
      p = y;

      if (i == 100) {
        mn = mx = yf;
      } else if (i > 100) {
        for (std::size_t k = 0; k < live; ++k) {
          if (yf[k] > mx[k]) mx[k] = yf[k];
          else if (yf[k] < mn[k]) mn[k] = yf[k];
        }
      }

      if (i == 5000) {
        double diag = 0;
        for (std::size_t k = 0; k < 4; ++k) diag += static_cast<double>(mx[k] - mn[k]) * (mx[k] - mn[k]);
        const float diagSq = static_cast<float>(diag);
        const float h = static_cast<float>(dimSq * diagSq);
        r1 = static_cast<float>(0.001f * static_cast<double>(h));
        r2 = static_cast<float>(0.00001f * static_cast<double>(h));
        n1 = n2 = 1;
      } else if (i > 5000) {
        // called by its class's name: Rand15 is not final, and a virtual call a point is not free
        const int r = fastRandom ? fastRandom->Rand15::Next() : m_random->Next();
        int k = static_cast<int>(static_cast<double>(r) * i * static_cast<double>(3.0518509e-05f));
        k = std::clamp(k, 0, i);
        double dist = 0;
        for (std::size_t c = 0; c < live; ++c) {
          const double dc = static_cast<double>(yf[c]) - pts[k][c];
          dist += dc * dc;
        }
        if (dist < r1) n2 += 1;
        if (dist <= r2) {
          n1 += 1;
          a.m_f = static_cast<float>(0.434294f * std::log(static_cast<double>(n2) / (n1 - 0.5)));
        }
      }
    }
    boxMin = mn, boxMax = mx;
    return true;
  });
  if (!finished) return false;
  SetAttractor(ref, boxMin, boxMax);
  Status(0, "Done");
  return true;
}

std::string CaseStatusText(char letter) {
  const auto info = DecodeCase(letter);
  if (!info) return {};
  if (info->kind <= 1) return FormatC("Case %c (D:%i O:%i M:%i)", letter, info->dim, info->order, info->count);
  return FormatC("Case %c (D:%i M:%i)", letter, info->dim, info->count);
}

std::string PointsStatusText(int points) { return FormatC(" %i points", points); }

std::string QualityStatusText(float l, float f) {
  return FormatC(" l = %.3f  f = %.3f", static_cast<double>(l), static_cast<double>(f));
}

std::string StartStatusText(const CDisplaySettings& d) {
  return FormatC(" x0 = %.2f y0 = %.2f z0 = %.2f w0 = %.2f", static_cast<double>(d.x0), static_cast<double>(d.y0),
                 static_cast<double>(d.z0), static_cast<double>(d.w0));
}

void CAttractDoc::SetAttractor(const CAttractorRef& ref, const Point4& min, const Point4& max) {
  CAttractor& a = *ref;
  a.m_f = std::clamp(a.m_f, 0.0f, 2.0f);
  CAttractor::Normalize(m_points.get(), std::min(a.m_nPoints, m_nCapacity), min, max);
  Status(1, CaseStatusText(a.CaseLetter()));
  Status(2, PointsStatusText(a.m_nPoints));
  Status(3, QualityStatusText(a.m_l, a.m_f));
  Status(4, StartStatusText(a.m_display));
  m_host->ShowCode(a);
  a.MakeThumbnail();
  m_attractor = ref;
  m_bReady = true;
}

void CAttractDoc::Generate(CAttractorRef a, int flags, char caseLetter) {
  // Only a real case becomes the current one: a mistyped code must not break Next and New.
  if (caseLetter != 0 && IsCaseLetter(caseLetter)) m_cPrefix = caseLetter;
  const bool test = (flags & kGenNoSearch) == 0;
  bool cont = true;
  // one busy spell for the whole search: a key pressed between two attempts still cancels it
  std::optional<BusyGuard> busy;
  for (;;) {
    if (!a || !a->IsValid()) {
      Message("Wrong attractor configuration!", "Attractor", MessageIcon::Exclamation, true);
      break;
    }
    if (!busy) busy.emplace(*m_host);
    if (flags & kGenRandomize) a->Randomize(m_cPrefix, *m_random);
    if (flags & kGenSequenceNext) a->SequenceNext();
    if (flags & kGenSequencePrev) a->SequencePrevious();
    const bool ok = Compute(a, false, test, &cont);
    if (ok || (flags & kGenNoSearch)) {
      if (flags & kGenToHistory) {
        m_nHistoryPos = 0;
        m_history.AddHead(a);
        Hint(kHintHistoryAdded);
      }
      Hint(kHintRedraw);
      break;
    }
    if (!cont) break;
  }
}

void CAttractDoc::ShowStartupAttractor() { Generate(CAttractor::FromCode(kStartupCode), kGenShow, 0); }

// ---- commands ----

void CAttractDoc::NewCase(char letter) {
  if (!IsCaseLetter(letter)) return;
  m_cPrefix = letter;
  Generate(CAttractor::FromCase(letter, *m_random), kGenNew, 0);
}

void CAttractDoc::Next() {
  if (m_nHistoryPos > 0) {
    --m_nHistoryPos;
    Generate(m_history.GetAt(static_cast<std::size_t>(m_nHistoryPos)), kGenNoSearch, 0);
    Hint(kHintHistoryMoved);
  } else {
    Generate(CAttractor::FromCase(m_cPrefix, *m_random), kGenNew, 0);
  }
}

void CAttractDoc::Previous() {
  if (m_nHistoryPos + 1 < static_cast<int>(m_history.GetCount())) {
    ++m_nHistoryPos;
    Generate(m_history.GetAt(static_cast<std::size_t>(m_nHistoryPos)), kGenNoSearch, 0);
    Hint(kHintHistoryMoved);
  }
}

void CAttractDoc::NextInSequence() {
  if (m_attractor) Generate(m_attractor->Clone(), kGenNext, 0);
}

void CAttractDoc::PreviousInSequence() {
  if (m_attractor) Generate(m_attractor->Clone(), kGenPrevious, 0);
}

void CAttractDoc::IncrementPosition() {
  if (!m_attractor) return;
  m_attractor->IncrementPosition();
  m_host->ShowCode(*m_attractor);
  Status(0, FormatC("Position: %i", m_attractor->SequencePosition()));
}

void CAttractDoc::DecrementPosition() {
  if (!m_attractor) return;
  m_attractor->DecrementPosition();
  m_host->ShowCode(*m_attractor);
  Status(0, FormatC("Position: %i", m_attractor->SequencePosition()));
}

void CAttractDoc::AddToSaved() {
  if (!m_attractor) return;
  m_saved.AddTail(m_attractor->Clone());
  SetModifiedFlag(true);
  Hint(kHintSavedAdded);
}

void CAttractDoc::AddToFavorites() {
  if (!m_attractor) return;
  m_favorites.AddTail(m_attractor->Clone());
  Hint(kHintFavoritesAdded);
}

void CAttractDoc::OnNewDocument() {
  m_saved.RemoveAll();
  SetModifiedFlag(false);
  Hint(kHintSavedReloaded);
}

void CAttractDoc::ClearFavorites() {
  m_favorites.RemoveAll();
  Hint(kHintFavoritesReloaded);
}

void CAttractDoc::ClearHistory() {
  m_history.RemoveAll();
  if (m_attractor) m_history.AddHead(m_attractor);
  m_nHistoryPos = 0;
  Hint(kHintHistoryReloaded);
}

void CAttractDoc::SetPointsCount(int points) {
  if (!m_attractor) return;
  Recount(m_attractor, points, m_attractor->m_display, false);
  Hint(kHintRedraw);
}

bool CAttractDoc::Recount(const CAttractorRef& a, int points, const CDisplaySettings& display, bool force) {
  const int points0 = a->m_nPoints;
  const CDisplaySettings display0 = a->m_display;
  a->m_nPoints = points;
  a->m_display = display;
  const bool done = Compute(a, force, false, nullptr);
  if (m_bMemoryRefused) {
    a->m_nPoints = points0;
    a->m_display = display0;
  }
  return done;
}

void CAttractDoc::ReportOutOfMemory(std::optional<long long> points) const {
  m_host->SetStatusText(0, OutOfMemoryText(points));
}

namespace {
int SaturatedSum(int a, long long b) {
  long long v = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

void CAttractDoc::AddPoints() {
  if (!m_attractor) return;
  SetPointsCount(SaturatedSum(m_attractor->m_nPoints, static_cast<long long>(m_nCapacity * 0.2)));
}

void CAttractDoc::RemovePoints() {
  if (!m_attractor) return;
  SetPointsCount(std::max(10000, SaturatedSum(m_attractor->m_nPoints, static_cast<long long>(m_nCapacity * -0.2))));
}

void CAttractDoc::Reset() {
  if (!m_attractor) return;
  m_attractor->ResetView();
  Hint(kHintRedraw);
}

void CAttractDoc::ToggleBox() {
  m_bViewBox = !m_bViewBox;
  Hint(kHintRedraw);
}

void CAttractDoc::ToggleCross() {
  m_bViewCross = !m_bViewCross;
  Hint(kHintRedraw);
}

void CAttractDoc::ToggleBlackWhite() {
  m_bViewBlackWhite = !m_bViewBlackWhite;
  Hint(kHintRedraw);
}

void CAttractDoc::ToggleDefaultColors() {
  m_bViewDefaultColors = !m_bViewDefaultColors;
  Hint(kHintRedraw);
}

// Only matters while dragging: no redraw.
void CAttractDoc::ToggleAdaptive() { m_bViewAdaptive = !m_bViewAdaptive; }

}  // namespace attract
