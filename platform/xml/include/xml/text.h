#pragma once
// Number texts of the XML files, independent of the user's locale: what is written reads back to
// the same value, and reading follows the C library's atof/atol/sscanf rules in the "C" locale.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace figures::xml {

// Shortest decimal text that reads back to the same single-precision value ("60", "2.5", "0.05").
std::string FormatFloat(float value);

// Plain decimal text of an integer.
std::string FormatInt(long long value);

// printf-style formatting in the "C" locale (a point as the decimal separator whatever the
// process locale is). The result is cut at 4095 bytes.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// atof in the "C" locale: leading white space, then the longest number prefix; 0 when none.
double ParseDouble(std::string_view text);
float ParseFloat(std::string_view text);

// atol/atoi of a 32-bit platform: the longest integer prefix, saturated to the 32-bit range.
std::int32_t ParseInt(std::string_view text);

// sscanf(text, "%f %f %f", ...) for `count` values: converts from the left and stops at the first
// value that is not a number, leaving the remaining outputs untouched. Returns how many were set.
int ParseFloats(std::string_view text, float* out, int count);

// The same readings for values that must not be guessed at: the whole text (white space around it
// allowed) is one decimal number in [lo, hi], read as atol or atof reads it; nothing otherwise
// ("0x10", "12abc", "nan", "1e999" and numbers out of range are not values).
std::optional<std::int32_t> ParseIntExact(std::string_view text, std::int64_t lo = INT32_MIN,
                                          std::int64_t hi = INT32_MAX);
// Finite as a single-precision float.
std::optional<float> ParseFloatExact(std::string_view text, double lo = -std::numeric_limits<double>::infinity(),
                                     double hi = std::numeric_limits<double>::infinity());
// Exactly `count` such numbers separated by white space ("%f %f %f"); out is set only when all are.
bool ParseFloatsExact(std::string_view text, float* out, int count, double lo, double hi);

}  // namespace figures::xml
