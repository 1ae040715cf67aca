/*
 * Validates and decodes UTF-8 one sequence at a time. sequenceAt measures the well-formed sequence
 * at a position, and codePointAt decodes a sequence it has accepted. repaired and decode walk the
 * text through scan, skipping one byte for each byte that starts no sequence; excerpt walks the
 * text the same way but stops at a character limit. Their replacements therefore fall exactly on
 * the bytes that make isValid fail.
 */
#include "utf8/utf8.h"

namespace utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Calls ok(i, n) for each well-formed sequence and bad(i) for each byte that starts none.
template <class Ok, class Bad>
void scan(std::string_view text, Ok ok, Bad bad) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceAt(text, i);
    if (n == 0) {
      bad(i);
      ++i;
    } else {
      ok(i, n);
      i += n;
    }
  }
}

}  // namespace

std::size_t sequenceAt(std::string_view text, std::size_t i) {
  // Bytes past the end read as 0, which fails every continuation check, so a cut sequence gives 0
  // without reading out of range.
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned c = byte(i);
  // the length of the sequence c starts and the range its second byte must lie in, which leaves out
  // the overlong forms, the surrogates and the code points past U+10FFFF
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (i >= text.size()) return 0;
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only code points
  // past U+10FFFF, so these fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    // For 0xED the second byte must stay at or below 0x9F: ED 9F BF (U+D7FF) passes, while ED A0
    // 80, a surrogate, fails.
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned b = byte(i + k);
    // Only the second byte has the narrowed range; the later bytes need only be continuation
    // bytes.
    if (k == 1 ? b < lo || b > hi : b < 0x80 || b > 0xBF) return 0;
  }
  return n;
}

char32_t codePointAt(std::string_view text, std::size_t i, std::size_t n) {
  const auto byte = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(text[i + k])); };
  if (n == 1) return byte(0);
  // The lead byte keeps 7 − n payload bits. For n = 3, 0x7F >> 3 is 0x0F, so E2 82 AC gives 0x2 <<
  // 12 | 0x02 << 6 | 0x2C = 0x20AC.
  char32_t cp = byte(0) & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (byte(k) & 0x3F);
  return cp;
}

bool isValid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string repaired(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  scan(
      text, [&](std::size_t i, std::size_t n) { out.append(text.substr(i, n)); },
      [&](std::size_t) { out.append(kReplacement); });
  return out;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  scan(
      text, [&](std::size_t i, std::size_t n) { out.push_back(codePointAt(text, i, n)); },
      [&](std::size_t) { out.push_back(U'\uFFFD'); });
  return out;
}

std::string excerpt(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < maxChars; ++chars) {
    const std::size_t n = sequenceAt(text, i);
    const char32_t c = n ? codePointAt(text, i, n) : U'\uFFFD';
    // C0 and C1 controls and DEL are replaced too, so a quoted text cannot put a line break or an
    // escape into a message.
    if (n == 0 || c < 0x20 || (c >= 0x7F && c < 0xA0)) out.append(kReplacement);
    else out.append(text.substr(i, n));
    // A bad byte advances by one and counts as one character: with a limit of 3, FF FE 31 32 gives
    // two replacements and "1".
    i += n ? n : 1;
  }
  // The ellipsis is added only when text remains after the limit, not when the limit falls exactly
  // at the end.
  if (i < text.size()) out.append("…");
  return out;
}

}  // namespace utf8
