// The one UTF-8 rule: the limits of each sequence length, the forms the standard leaves out, and what
// the replacement keeps.
#include <gtest/gtest.h>

#include <tuple>

#include "utf8/utf8.h"

namespace utf8 {
namespace {

const std::string r = "\xEF\xBF\xBD";

// Well-formed texts with their code points; texts that are not with their repaired form (each byte
// that starts no sequence becomes U+FFFD, the text after it is kept), which decodes as they do.
TEST(Utf8, ShortestFormsOutsideTheSurrogatesUpToU10FFFF) {
  const std::pair<std::string, std::u32string> good[] = {
      {"", U""},
      {"Síla čáry 12", U"Síla čáry 12"},
      {"\t\x7F", U"\t\x7F"},
      {std::string("\0", 1), std::u32string(1, U'\0')},
      {"\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", U"\u0800\uD7FF\uE000\uFFFF"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
  };
  for (const auto& [text, codePoints] : good) {
    EXPECT_TRUE(isValid(text)) << text;
    EXPECT_EQ(repaired(text), text);
    EXPECT_EQ(decode(text), codePoints) << text;
  }
  const std::pair<std::string, std::string> bad[] = {
      {"\xFF\xFE"
       "12",
       r + r + "12"},
      {"a\xC3", "a" + r},
      {"\xC3(", r + "("},
      {"\x80", r},
      {"5\xC0\xAF", "5" + r + r},
      {"\xC1\xBF", r + r},
      {"\xE0\x80\xAF", r + r + r},
      {"\xE0\x9F\xBF", r + r + r},
      {"5\xED\xA0\x80", "5" + r + r + r},
      {"\xED\xBF\xBFx", r + r + r + "x"},
      {"\xF0\x8F\xBF\xBF", r + r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF5\x80\x80\x80", r + r + r + r},
      {"\xE2\x82", r + r},
      {"\xF0\x9F\x98", r + r + r},
  };
  for (const auto& [text, shown] : bad) {
    EXPECT_FALSE(isValid(text)) << text;
    EXPECT_EQ(repaired(text), shown) << text;
    EXPECT_EQ(decode(text), decode(shown)) << text;
  }
}

// Messages quote outside text: cut after a number of characters (not bytes), with no byte that is
// not UTF-8 and no control character left.
TEST(Utf8, AnExcerptIsShortAndShowable) {
  const std::tuple<std::string, std::size_t, std::string> cases[] = {
      {"12a", 8, "12a"},
      {"", 8, ""},
      {"čáry", 4, "čáry"},
      {"čáryx", 4, "čáry…"},
      {"\xFF\xFE"
       "12",
       3, r + r + "1…"},
      {std::string("a\0\tb\r\x7F\xC2\x85", 8), 10, "a" + r + r + "b" + r + r + r},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80…"},
  };
  for (const auto& [text, chars, shown] : cases) EXPECT_EQ(excerpt(text, chars), shown) << text;
}

}  // namespace
}  // namespace utf8
