#pragma once
// The letter-coded attractor: case table, code string, coefficients, display record, camera,
// thumbnail, and the reference-counted handle the document and its lists share it through.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attract/random.h"

namespace figures::xml {
class Element;
class Node;
}  // namespace figures::xml

namespace attract {

class ReadNotes;
struct MonomialTable;
const MonomialTable* MonomialsFor(int dim, int order);

// One point of a trajectory: x, y, z, w. The buffer and the thumbnail hold floats; a trajectory is
// iterated in double (a float orbit falls into short cycles).
using Point4 = std::array<float, 4>;
using Point4d = std::array<double, 4>;
inline Point4 ToFloat(const Point4d& p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])};
}

// A row of the case table, decoded from the letter.
struct CaseInfo {
  int kind;   // 0 polynomial map, 1 polynomial ODE (Euler step 0.1), 2..7 special families
  int dim;    // D, 2..4
  int order;  // O, 2..5 (2 for the special families)
  int count;  // M, number of coefficients
};
std::optional<CaseInfo> DecodeCase(char letter);
inline bool IsCaseLetter(char letter) { return letter >= 'E' && letter <= '^'; }

// Coefficient value of a code letter: (letter - 'M') * 0.1, rounded to single precision.
float CoefficientOf(char letter);

class CDisplaySettings {
 public:
  CDisplaySettings() { SetDefaults(); }
  void SetDefaults();

  // The selector's coordinate of a point: 0..3 pick x..w; anything else (4 "none", or a value
  // read from a damaged file) gives `none`.
  static float Select(const Point4& p, int selector, float none) {
    return selector >= 0 && selector < 4 ? p[static_cast<std::size_t>(selector)] : none;
  }

  // Values that are not values of their field keep the field as it was, noted in `notes` if given.
  void ReadXml(const figures::xml::Element& element, ReadNotes* notes = nullptr);
  void WriteXml(figures::xml::Element& element) const;

  float x0, y0, z0, w0;          // start point of every trajectory
  int coordX, coordY, coordZ;    // coordinate drawn along screen x, screen y and depth (4 none)
  int colorR, colorG, colorB;    // coordinate driving each channel (4 constant full)
  std::array<float, 3> fgColor;  // multiplies the channel values
  std::array<float, 3> bgColor;
};

// Global defaults of new attractors: display records per dimension and the number of points.
extern CDisplaySettings g_defaults2D, g_defaults3D, g_defaults4D;
inline constexpr int kDefaultPointsCount = 50000;
extern int g_pointsCount;
CDisplaySettings& DefaultsFor(int dim);  // 3 and 4 pick their own, anything else 2D
// Back to the values before start-up (tests; the program itself never needs it).
void ResetGlobalDefaults();
// Start-up's change to the defaults: four-dimensional colours come from w.
void PrepareStartupDefaults();

class CAttractorRef;

class CAttractor {
 public:
  static constexpr int kThumbSize = 32;
  static constexpr int kThumbBytes = kThumbSize * kThumbSize * 3;

  // The only ways to make an attractor (the constructor is private): random coefficients for a
  // case, a code, or a file's element. Each returns it already in a handle, because the document,
  // its lists and the panels' items share one attractor through its reference count; a case or
  // code that cannot be decoded gives one with IsValid() false.
  static CAttractorRef FromCase(char letter, RandomSource& random);
  static CAttractorRef FromCode(std::string_view code);
  // From an "attractor" element; throws figures::xml::Error for a node that is not an element.
  // Values it cannot take, and a missing or unusable code, go into `notes` if given.
  static CAttractorRef FromXml(const figures::xml::Node& node, ReadNotes* notes = nullptr);

  CAttractor(const CAttractor&) = delete;
  CAttractor& operator=(const CAttractor&) = delete;

  bool IsValid() const { return m_bValid; }
  bool HasCode() const { return !m_code.empty(); }
  const std::string& Code() const { return m_code; }  // empty when there is none
  // The text of a "config" read from a file that is not a usable code (empty otherwise): such an
  // entry stays invalid in its list and is written back as it was read.
  const std::string& UnusableCode() const { return m_unusableCode; }
  char CaseLetter() const { return m_code.empty() ? '\0' : m_code[0]; }
  int Kind() const { return m_nKind; }
  int Dim() const { return m_nDim; }
  int Order() const { return m_nOrder; }
  int CoefficientCount() const { return m_nLength - 1; }                                      // M
  float Coefficient(int k) const { return m_coef[static_cast<std::size_t>(k)]; }              // k = 1..M
  const float* Coefficients() const { return m_coef.empty() ? nullptr : m_coef.data() + 1; }  // a1..aM

  bool SetCase(char letter);
  // Also false for a character outside printable ASCII: a code must be storable in the files, and
  // a byte of a multi-byte character is not a letter.
  bool SetCode(std::string_view code);
  bool Randomize(char letter, RandomSource& random);

  // Dynamics. Step produces point i from `in`; it allocates nothing. The float form is the double
  // one rounded (a trajectory is iterated with the double one, see Stepper).
  void Step(const Point4d& in, Point4d& out, int i) const;
  void Step(const Point4& in, Point4& out, int i) const;
  // Iterates `count` points from the start point (in double, stored as floats); the box covers
  // points 100..count-1 (both corners 0 when there are none).
  void Sample(Point4* points, int count, Point4& min, Point4& max) const;
  static void Normalize(Point4* points, int count, const Point4& min, const Point4& max);
  void MakeThumbnail();
  // 32 x 32 grey pixels, 3 bytes each, bottom-up rows (row 0 first in memory, shown at the bottom).
  const std::array<std::uint8_t, kThumbBytes>& Thumbnail() const { return m_thumb; }

  void SequenceNext();
  void SequencePrevious();
  void IncrementPosition();
  void DecrementPosition();
  int SequencePosition() const { return m_nSeqPos; }

  CAttractorRef Clone() const;
  void ResetView();

  // Appends an "attractor" element to `parent`.
  void WriteXml(figures::xml::Element& parent) const;

  // Quality of the last computation, the number of points, the camera and the display record:
  // the document, the view and the settings page change them directly.
  float m_l = 0;  // largest Lyapunov exponent, bits per iteration
  float m_f = 0;  // correlation dimension
  int m_nPoints;
  float m_fov, m_zoom, m_yaw, m_pitch, m_tx, m_ty;
  CDisplaySettings m_display;

 private:
  CAttractor();

  friend class CAttractorRef;
  friend class Stepper;
  int m_nRef = 0;
  bool m_bValid = false;
  std::string m_code;  // case letter + M coefficient letters
  std::string m_unusableCode;
  std::vector<float> m_coef;  // M + 1, element 0 unused
  int m_nLength = 0;          // M + 1
  int m_nDim = 0, m_nOrder = 0, m_nKind = 0;
  int m_nSeqPos = 1;
  std::array<std::uint8_t, kThumbBytes> m_thumb{};
};

// Intrusive handle: the last handle to go destroys the attractor. Single-threaded by design.
class CAttractorRef {
 public:
  CAttractorRef() = default;
  explicit CAttractorRef(CAttractor* p) : p_(p) {
    if (p_) ++p_->m_nRef;
  }
  CAttractorRef(const CAttractorRef& o) : CAttractorRef(o.p_) {}
  CAttractorRef(CAttractorRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  CAttractorRef& operator=(const CAttractorRef& o) {
    CAttractor* p = o.p_;
    if (p) ++p->m_nRef;  // take the new one first, so self-assignment is safe
    Release();
    p_ = p;
    return *this;
  }
  CAttractorRef& operator=(CAttractorRef&& o) noexcept {
    if (this != &o) {
      Release();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~CAttractorRef() { Release(); }

  void Release() {
    if (p_ && --p_->m_nRef == 0) delete p_;
    p_ = nullptr;
  }
  CAttractor* get() const { return p_; }
  CAttractor* operator->() const { return p_; }
  CAttractor& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  int UseCount() const { return p_ ? p_->m_nRef : 0; }

 private:
  CAttractor* p_ = nullptr;
};

}  // namespace attract
