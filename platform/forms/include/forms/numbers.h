#pragma once
// Reading and writing numbers as the user types them. The locale's decimal separator is the one
// people expect; the other of "." and "," is accepted as well, so that texts written on a machine
// with the other convention (such as the defaults "2,1" and "-3,7") still read the same everywhere.
#include <optional>
#include <string>
#include <string_view>

namespace forms {

// The decimal separator ('.' or ',') of the named numeric locale ("" is the user's, from the
// environment); '.' when the system does not know the name.
char decimalSeparatorOf(const char* localeName);
// The user's decimal separator, whatever LC_NUMERIC the process itself runs with.
char localeDecimalSeparator();

// A whole number in 32-bit range: optional blanks, an optional sign, decimal digits, optional blanks.
std::optional<int> parseInt(std::string_view text);

// A finite floating-point number (digits, one decimal separator, optional exponent), read with the
// given separator or the alternative one. Infinity, NaN, hex and thousands separators are refused.
std::optional<double> parseFloat(std::string_view text, char decimalSeparator);
inline std::optional<double> parseFloat(std::string_view text) { return parseFloat(text, localeDecimalSeparator()); }

// Shortest text that reads back to the same value, with the given decimal separator.
std::string formatFloat(double value, char decimalSeparator);
inline std::string formatFloat(double value) { return formatFloat(value, localeDecimalSeparator()); }

}  // namespace forms
