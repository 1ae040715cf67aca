/*
 * Converts numbers to and from attribute text regardless of the process locale. Formatting uses
 * std::to_chars, or vsnprintf with the calling thread switched to the "C" locale. The parsers call
 * the *_l functions with one shared "C" locale object. The exact parsers first check the trimmed
 * text against a plain decimal grammar, then hand it to the lenient readers, so an accepted text
 * gets the same value either way.
 */
#include "xml/text.h"

#include <locale.h>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace figures::xml {
namespace {

// Created once, on the first call, and then shared by every caller.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c;
}

// Switches the calling thread to the "C" locale for the lifetime of the object.
class ScopedCLocale {
 public:
  // uselocale changes only the calling thread's locale, so other threads are unaffected; the
  // destructor puts back whatever was current before.
  ScopedCLocale() : old_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(old_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t old_;
};

}  // namespace

std::string FormatFloat(float value) {
  char buf[64];
  // 64 bytes is more than any float's text needs, so to_chars cannot run out of room and res.ptr
  // marks the end of the digits.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string FormatInt(long long value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string FormatC(const char* format, ...) {
  char buf[4096];
  ScopedCLocale c;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the full text would have, so a result of 5000 keeps only the 4095
  // bytes before the terminator.
  return std::string(buf, n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1);
}

double ParseDouble(std::string_view text) {
  std::string s(text);  // strtod needs a terminated string
  return strtod_l(s.c_str(), nullptr, CLocale());
}

float ParseFloat(std::string_view text) {
  // atof gives a double; the field is single precision (IEEE: out of range becomes infinity).
  return static_cast<float>(ParseDouble(text));
}

std::int32_t ParseInt(std::string_view text) {
  std::string s(text);
  long long v = strtoll_l(s.c_str(), nullptr, 10, CLocale());
  // strtoll saturates at the long long range, then this clamps to 32 bits: "3000000000" gives
  // INT32_MAX.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

int ParseFloats(std::string_view text, float* out, int count) {
  std::string s(text);
  const char* p = s.c_str();
  int done = 0;
  while (done < count) {
    char* end = nullptr;
    // strtof_l skips leading white space itself; with "1 2 x" and count 3, two values are set and
    // out[2] is left as it was.
    float v = strtof_l(p, &end, CLocale());
    if (end == p) break;  // no conversion: sscanf stops here
    out[done++] = v;
    p = end;
  }
  return done;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// [sign] digits [. digits] [e [sign] digits], or [sign] . digits [...]: the plain decimal form.
bool IsDecimal(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Integer and fraction digits count together, so "5." and ".5" pass while "." and "+" alone
  // fail.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == t.size();
}

}  // namespace

std::optional<std::int32_t> ParseIntExact(std::string_view text, std::int64_t lo, std::int64_t hi) {
  const std::string_view t = Trim(text);
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  // With at most 18 digits, strtoll cannot overflow.
  if (i == t.size() || t.size() - i > 18) return std::nullopt;  // no digits, or far out of range
  for (std::size_t k = i; k < t.size(); ++k)
    if (!IsDigit(t[k])) return std::nullopt;
  const long long v = strtoll_l(std::string(t).c_str(), nullptr, 10, CLocale());
  // The bounds are checked on the 64-bit value, so an out-of-range text is refused rather than
  // wrapped by the cast.
  if (v < lo || v > hi) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<float> ParseFloatExact(std::string_view text, double lo, double hi) {
  const std::string_view t = Trim(text);
  if (!IsDecimal(t)) return std::nullopt;
  const float v = ParseFloat(t);
  // A decimal such as "1e39" passes the grammar but becomes infinity as a float, so it is refused
  // here.
  if (!std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return v;
}

bool ParseFloatsExact(std::string_view text, float* out, int count, double lo, double hi) {
  std::string_view t = Trim(text);
  // Values are collected here first, so out is written only when all count numbers succeed.
  float values[16];
  if (count > 16) return false;
  for (int k = 0; k < count; ++k) {
    std::size_t end = 0;
    while (end < t.size() && !IsSpace(t[end])) ++end;
    const std::optional<float> v = ParseFloatExact(t.substr(0, end), lo, hi);
    if (!v) return false;
    values[k] = *v;
    // Trimming after each number lets any run of white space separate values; any text left after
    // the last one fails.
    t = Trim(t.substr(end));
  }
  if (!t.empty()) return false;
  for (int k = 0; k < count; ++k) out[k] = values[k];
  return true;
}

}  // namespace figures::xml
