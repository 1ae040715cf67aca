/*
 * Parses and formats the numbers typed into the forms. Ints are read whole, with an optional sign
 * and surrounding blanks, and floats are read with either a point or a comma as the decimal
 * separator. The locale's own separator is read once, from a locale object created for that query.
 */
#include "forms/numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace forms {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char decimalSeparatorOf(const char* localeName) {
  // Asked of a locale object of its own: the process keeps LC_NUMERIC at "C" for the files it writes.
  locale_t loc = newlocale(LC_NUMERIC_MASK, localeName, locale_t(0));
  if (!loc) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // Only a comma counts as different; any other radix, or none, yields a point.
  char sep = radix && radix[0] == ',' ? ',' : '.';
  freelocale(loc);
  return sep;
}

char localeDecimalSeparator() {
  // Computed once, on the first call; the empty name takes the locale from the environment.
  static const char sep = decimalSeparatorOf("");
  return sep;
}

std::optional<int> parseInt(std::string_view text) {
  std::string_view s = trimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Leading zeros carry no value: any number of them is fine, only the value must fit.
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  // More than 12 digits after the zeros cannot fit in an int; non-digits still make the text no
  // number, and the rest is out of range.
  if (s.size() > 12) {
    for (char c : s)
      if (!isDigit(c)) return std::nullopt;
    return std::nullopt;  // out of range
  }
  std::int64_t v = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  // Computed in 64 bits, so "-2147483648" is accepted and "2147483648" is rejected.
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int(v);
}

std::optional<double> parseFloat(std::string_view text, char /*decimalSeparator*/) {
  // Both separators are accepted whatever the locale says; a number holds at most one of them.
  std::string_view s = trimBlanks(text);
  std::string plain;
  plain.reserve(s.size());
  std::size_t i = 0;
  // A leading plus is dropped, since from_chars does not accept it.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') plain += '-';
    ++i;
  }
  int mantissaDigits = 0;
  while (i < s.size() && isDigit(s[i])) {
    plain += s[i++];
    ++mantissaDigits;
  }
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    plain += '.';
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      plain += s[i++];
      ++mantissaDigits;
    }
  }
  // At least one digit must come before or after the separator: ".5" and "5." parse, while "." and
  // "-" do not.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    int expDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
      plain += s[i++];
      ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Overflow such as "1e999" is rejected along with conversion errors.
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string formatFloat(double value, char decimalSeparator) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  // On a conversion error the result is empty.
  std::string out(buf, ec == std::errc() ? end : buf);
  for (char& c : out)
    if (c == '.') c = decimalSeparator;
  return out;
}

}  // namespace forms
