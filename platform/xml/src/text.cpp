#include "figures/xml/text.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace figures::xml {
namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c;
}

// Switches the calling thread to the "C" locale for the lifetime of the object.
class ScopedCLocale {
 public:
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
    float v = strtof_l(p, &end, CLocale());
    if (end == p) break;  // no conversion: sscanf stops here
    out[done++] = v;
    p = end;
  }
  return done;
}

}  // namespace figures::xml
