// Caps: input at most 256 bytes, read as one typed or stored number text (and, at 4 or 8 bytes, as a raw value).
// The number texts of the form layer (typed fields, both decimal separators) and of the XML layer
// (locale-free attribute numbers): whole numbers against a reference reading, and every formatted
// value must read back to itself.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "forms/numbers.h"
#include "support.h"
#include "xml/text.h"

namespace {

// Blanks, an optional sign, one or more decimal digits, blanks; any value in the 32-bit range.
std::optional<int> referenceInt(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > std::int64_t(INT32_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int(v);
}

void formsFloatRoundTrip(double v, char sep) {
  const std::string text = forms::formatFloat(v, sep);
  const auto back = forms::parseFloat(text, sep);
  FUZZ_CHECK(back && *back == v, "formatFloat gives \"" + text + "\", which does not read back");
}

void xmlFloatRoundTrip(float v) {
  const std::string text = figures::xml::FormatFloat(v);
  FUZZ_CHECK(figures::xml::ParseFloat(text) == v, "FormatFloat gives \"" + text + "\", which does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto got = forms::parseInt(text);
  const auto want = referenceInt(text);
  FUZZ_CHECK(got == want, "parseInt(\"" + text + "\") gives " + (got ? std::to_string(*got) : "nothing") +
                              ", expected " + (want ? std::to_string(*want) : "nothing"));
  for (char sep : {'.', ','}) {
    if (const auto v = forms::parseFloat(text, sep)) {
      FUZZ_CHECK(std::isfinite(*v), "parseFloat accepted a value that is not finite");
      formsFloatRoundTrip(*v, sep);
    }
  }

  namespace xml = figures::xml;
  (void)xml::ParseDouble(text);
  const float f = xml::ParseFloat(text);
  if (std::isfinite(f)) xmlFloatRoundTrip(f);
  const std::int32_t i = xml::ParseInt(text);
  FUZZ_CHECK(xml::ParseInt(xml::FormatInt(i)) == i, "FormatInt does not read back");
  float out[4] = {1, 2, 3, 4};
  const int n = xml::ParseFloats(text, out, 3);
  FUZZ_CHECK(n >= 0 && n <= 3 && out[3] == 4, "ParseFloats wrote past its count");
  for (int k = n; k < 3; ++k) FUZZ_CHECK(out[k] == float(k + 1), "ParseFloats changed an output it did not read");

  if (size == 8) {
    double v;
    std::memcpy(&v, data, 8);
    if (std::isfinite(v)) formsFloatRoundTrip(v, ',');
  } else if (size == 4) {
    float v;
    std::memcpy(&v, data, 4);
    if (std::isfinite(v)) xmlFloatRoundTrip(v);
  }
  return 0;
}
