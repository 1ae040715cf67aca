/*
 * Decodes a case letter into kind, dimension, order and coefficient count, and keeps an
 * attractor's code (the case letter, then one letter per coefficient) in step with its
 * single-precision coefficients. A code is set from text, drawn at random, or stepped like an
 * odometer at a chosen position. Setting or drawing a code resets the display record from the
 * per-dimension globals; sequence steps leave it alone. The point-count global is read only when
 * an attractor is constructed.
 */
#include "attract/attractor.h"

namespace attract {

CDisplaySettings g_defaults2D, g_defaults3D, g_defaults4D;
int g_pointsCount = kDefaultPointsCount;

namespace {

// Counts dim times the monomials of degree at most order in dim variables, e.g. dim 2, order 2
// gives 2·6 = 12; any dim other than 2 or 3 is counted as 4.
int PolynomialCount(int dim, int order) {
  const int o = order;
  switch (dim) {
    case 2: return (o + 1) * (o + 2);
    case 3: return (o + 1) * (o + 2) * (o + 3) / 2;
    default: return (o + 1) * (o + 2) * (o + 3) * (o + 4) / 6;
  }
}

constexpr int kSpecialCounts[] = {10, 14, 14, 18, 6, 9};  // "Y" .. "^"

}  // namespace

std::optional<CaseInfo> DecodeCase(char letter) {
  if (!IsCaseLetter(letter)) return std::nullopt;
  // Letters from 'Y' on are the special families: kind runs from 2 ('Y') to 7 ('^'), all
  // four-dimensional with order 2 and a fixed count.
  if (letter >= 'Y') return CaseInfo{letter - 87, 4, 2, kSpecialCounts[letter - 'Y']};
  int kind = 0;
  // Letters past 'P' are kind 1 and reuse the layout of the letter eight below, e.g. 'Q' decodes
  // as 'I': dim 3, order 2, 30 coefficients.
  if (letter > 'P') {
    kind = 1;
    letter = static_cast<char>(letter - 8);
  }
  const int k = letter - 'A';
  // Four orders per dimension: 'E' gives dim 2, order 2 and 'H' gives dim 2, order 5.
  const int dim = k / 4 + 1;
  const int order = k % 4 + 2;
  return CaseInfo{kind, dim, order, PolynomialCount(dim, order)};
}

// 'M' maps to 0, 'A' to -1.2 and 'Z' to 1.3, the same values the sequence steps set on wrapping.
float CoefficientOf(char letter) {
  // Evaluated in double, stored in single precision.
  return static_cast<float>((static_cast<unsigned char>(letter) - 77) * 0.1);
}

void CDisplaySettings::SetDefaults() {
  x0 = y0 = z0 = w0 = 0.05f;
  coordX = 0, coordY = 1, coordZ = 2;
  colorR = 0, colorG = 1, colorB = 2;
  fgColor = {1.0f, 1.0f, 1.0f};
  bgColor = {1.0f, 1.0f, 1.0f};
}

// Any dimension other than 3 or 4 gets the 2D record; the reference is to the shared global, so
// editing it changes the defaults of every later code.
CDisplaySettings& DefaultsFor(int dim) {
  if (dim == 3) return g_defaults3D;
  if (dim == 4) return g_defaults4D;
  return g_defaults2D;
}

void ResetGlobalDefaults() {
  g_defaults2D.SetDefaults();
  g_defaults3D.SetDefaults();
  g_defaults4D.SetDefaults();
  g_pointsCount = kDefaultPointsCount;
}

void PrepareStartupDefaults() { g_defaults4D.colorR = g_defaults4D.colorG = g_defaults4D.colorB = 3; }

// ---- construction ----

CAttractor::CAttractor() : m_nPoints(g_pointsCount) {
  m_display.SetDefaults();
  ResetView();
}

CAttractorRef CAttractor::FromCase(char letter, RandomSource& random) {
  CAttractorRef ref(new CAttractor());
  ref->m_bValid = ref->Randomize(letter, random);
  return ref;
}

CAttractorRef CAttractor::FromCode(std::string_view code) {
  CAttractorRef ref(new CAttractor());
  ref->m_bValid = ref->SetCode(code);
  return ref;
}

void CAttractor::ResetView() {
  m_fov = 60.0f;
  m_zoom = 2.5f;
  m_yaw = m_pitch = m_tx = m_ty = 0.0f;
}

// ---- code ----

bool CAttractor::SetCase(char letter) {
  std::optional<CaseInfo> c = DecodeCase(letter);
  if (!c) return false;
  m_nKind = c->kind;
  m_nDim = c->dim;
  m_nOrder = c->order;
  // Index 0 holds the case letter, so the coefficients sit at 1..count.
  m_nLength = c->count + 1;
  return true;
}

bool CAttractor::SetCode(std::string_view code) {
  if (code.empty()) return false;
  std::optional<CaseInfo> c = DecodeCase(code[0]);
  // A wrong length changes nothing, not even the case fields.
  if (!c || code.size() != static_cast<std::size_t>(c->count) + 1) return false;
  // All characters must be printable ASCII, checked before anything changes.
  for (char ch : code)
    if (ch < 0x20 || ch > 0x7E) return false;
  SetCase(code[0]);
  m_code.assign(code);
  // Slot 0 stays 0, paired with the case letter.
  m_coef.assign(static_cast<std::size_t>(m_nLength), 0.0f);
  for (int k = 1; k < m_nLength; ++k) m_coef[static_cast<std::size_t>(k)] = CoefficientOf(m_code[k]);
  m_display = DefaultsFor(m_nDim);
  // A position past the new code's end falls back to the first coefficient.
  if (m_nSeqPos > m_nLength - 1) m_nSeqPos = 1;
  return true;
}

bool CAttractor::Randomize(char letter, RandomSource& random) {
  // Only a new case rebuilds the code, filled with the letter as a placeholder; the same case
  // keeps its length and position.
  if (m_code.empty() || m_code[0] != letter) {
    if (!SetCase(letter)) return false;
    m_code.assign(static_cast<std::size_t>(m_nLength), letter);
    m_coef.assign(static_cast<std::size_t>(m_nLength), 0.0f);
    if (m_nSeqPos > m_nLength - 1) m_nSeqPos = 1;
  }
  for (int k = 1; k < m_nLength; ++k) {
    // 25/32767 in single precision, applied in double: a draw of 32767 gives 89.99999998 ("Y").
    // (In single precision the product rounds to 90, a "Z", which must never be drawn.)
    const double scaled = random.Next() * static_cast<double>(0.00076296274f) + 65.0;
    // A draw of 0 gives 65, an 'A'.
    const char c = static_cast<char>(static_cast<int>(scaled));
    m_code[static_cast<std::size_t>(k)] = c;
    m_coef[static_cast<std::size_t>(k)] = CoefficientOf(c);
  }
  m_display = DefaultsFor(m_nDim);
  return true;
}

// ---- sequence ----

void CAttractor::SequenceNext() {
  if (m_code.empty()) return;
  auto& code = m_code;
  // The letter at the sequence position rises, and a wrap past 'Z' carries into the letter to its
  // left, e.g. at position 2 "EAZ" becomes "EBA".
  int p = m_nSeqPos;
  // The coefficient follows the letter by adding 0.1, not by recomputing it.
  auto up = [&](int q) {
    ++code[static_cast<std::size_t>(q)];
    m_coef[static_cast<std::size_t>(q)] = static_cast<float>(m_coef[static_cast<std::size_t>(q)] + 0.1);
  };
  up(p);
  while (code[static_cast<std::size_t>(p)] > 'Z') {
    code[static_cast<std::size_t>(p)] = 'A';
    m_coef[static_cast<std::size_t>(p)] = -1.2f;
    if (--p == 0) break;  // a carry out of the first coefficient is dropped
    up(p);
  }
}

void CAttractor::SequencePrevious() {
  if (m_code.empty()) return;
  auto& code = m_code;
  int p = m_nSeqPos;
  // A borrow below 'A' wraps to 'Z' and takes one from the letter to the left, never from the case
  // letter.
  auto down = [&](int q) {
    --code[static_cast<std::size_t>(q)];
    m_coef[static_cast<std::size_t>(q)] = static_cast<float>(m_coef[static_cast<std::size_t>(q)] - 0.1);
  };
  down(p);
  while (code[static_cast<std::size_t>(p)] < 'A') {
    code[static_cast<std::size_t>(p)] = 'Z';
    m_coef[static_cast<std::size_t>(p)] = 1.3f;
    if (--p == 0) break;
    down(p);
  }
}

void CAttractor::IncrementPosition() {
  if (m_nLength < 2) return;
  // Cycles over 1..length-1 and never lands on the case letter: with length 13, 12 wraps to 1.
  if (++m_nSeqPos >= m_nLength) m_nSeqPos = 1;
}

void CAttractor::DecrementPosition() {
  if (m_nLength < 2) return;
  if (--m_nSeqPos < 1) m_nSeqPos = m_nLength - 1;
}

// The clone's validity comes from its code alone; after sequence steps its coefficients can differ
// in the last bits from the source's, which were built by adding 0.1.
CAttractorRef CAttractor::Clone() const {
  CAttractorRef c = FromCode(m_code);  // coefficients recomputed from the letters
  c->m_display = m_display;
  c->m_nSeqPos = m_nSeqPos;
  c->m_fov = m_fov;
  c->m_zoom = m_zoom;
  c->m_yaw = m_yaw;
  c->m_pitch = m_pitch;
  c->m_tx = m_tx;
  c->m_ty = m_ty;
  c->m_nPoints = m_nPoints;
  c->m_thumb = m_thumb;
  return c;
}

}  // namespace attract
