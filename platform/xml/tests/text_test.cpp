/*
 * Tests the number-to-text and text-to-number helpers while a comma-decimal locale is active, so
 * any helper that follows the C library's locale would show a comma or misread a value. Each test
 * first creates a CommaLocale, whose destructor sets the "C" locale back, so the comma locale does
 * not leak into later tests. The tests cover shortest round-trip float text, printf-style
 * formatting, lenient parsing in the manner of atof, atol and sscanf, and exact parsing that
 * returns nothing unless the whole text is one number within range.
 */
#include "xml/text.h"
#include "comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

using namespace figures::xml;

using figures::testing::CommaLocale;

// The process must really use a decimal comma, or these tests prove nothing.
TEST(XmlText, CommaLocaleIsActive) {
  CommaLocale comma;
  // False means the comma locale was neither installed nor buildable with localedef, and the other
  // tests then prove nothing.
  ASSERT_TRUE(comma.active);
  char buf[16];
  // snprintf uses the current locale's decimal point, so "2,5" shows the comma is really in
  // effect.
  std::snprintf(buf, sizeof buf, "%.1f", 2.5);
  EXPECT_STREQ(buf, "2,5");
}

TEST(XmlText, FloatsAreShortestRoundTripText) {
  CommaLocale comma;
  struct Case {
    float v;
    const char* text;
  };
  for (Case c : {Case{60.f, "60"},
                 {2.5f, "2.5"},
                 {0.05f, "0.05"},
                 {-1.2f, "-1.2"},
                 {0.f, "0"},
                 {1.3f, "1.3"},
                 {50000.f, "50000"}})
    EXPECT_EQ(FormatFloat(c.v), c.text);

  // The fixed seed gives the same 20000 bit patterns on every run, so a failure can be reproduced.
  std::mt19937 gen(7);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    std::uint32_t b = bits(gen);
    float v;
    std::memcpy(&v, &b, sizeof v);
    // Random bits also produce NaNs and infinities; only finite values are required to round-trip.
    if (!std::isfinite(v)) continue;
    std::string t = FormatFloat(v);
    ASSERT_EQ(t.find(','), std::string::npos) << t;
    // Exact equality: the short text must parse back to the very same float, e.g. 0.05f is written
    // as "0.05" yet still reads back bit for bit.
    ASSERT_EQ(ParseFloat(t), v) << t;
  }
}

TEST(XmlText, PrintfFormattingIgnoresTheLocale) {
  CommaLocale comma;
  EXPECT_EQ(FormatC("%f %f %f", 1.0, 0.5, 0.0), "1.000000 0.500000 0.000000");
  EXPECT_EQ(FormatC(" l = %.3f  f = %.3f", 0.6034, 1.2), " l = 0.603  f = 1.200");
  // Longer output is cut: 5000 characters come back as 4095.
  EXPECT_EQ(FormatC("%s", std::string(5000, 'x').c_str()).size(), 4095u);
}

TEST(XmlText, ParsingFollowsAtofAtolAndSscanf) {
  CommaLocale comma;
  EXPECT_DOUBLE_EQ(ParseDouble("  +1.5xyz"), 1.5);
  // Parsing stops at the comma, as atof does in the C locale, so "2,5" gives 2.
  EXPECT_DOUBLE_EQ(ParseDouble("2,5"), 2.0);  // a comma is not a decimal separator in files
  EXPECT_EQ(ParseDouble("abc"), 0.0);
  EXPECT_EQ(ParseDouble(""), 0.0);
  EXPECT_TRUE(std::isinf(ParseFloat("1e999")));
  // 1e300 fits a double but not a float, so the result is infinity rather than a failure.
  EXPECT_TRUE(std::isinf(ParseFloat("1e300")));  // beyond float range
  EXPECT_TRUE(std::isnan(ParseFloat("nan")));

  EXPECT_EQ(ParseInt("12abc"), 12);
  EXPECT_EQ(ParseInt(" -7"), -7);
  EXPECT_EQ(ParseInt("x"), 0);
  // Out-of-range integers clamp to the int32 limits instead of wrapping.
  EXPECT_EQ(ParseInt("99999999999999999999"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ParseInt("-99999999999"), std::numeric_limits<std::int32_t>::min());

  float rgb[3] = {9, 9, 9};
  EXPECT_EQ(ParseFloats("1.000000 0.500000 0.250000", rgb, 3), 3);
  EXPECT_FLOAT_EQ(rgb[1], 0.5f);
  float part[3] = {9, 9, 9};
  // As with sscanf, parsing stops at the first field that fails and returns how many were set; the
  // later entries keep their old 9.
  EXPECT_EQ(ParseFloats("0.1 zz 0.3", part, 3), 1);
  EXPECT_FLOAT_EQ(part[0], 0.1f);
  EXPECT_EQ(part[1], 9.f);
  EXPECT_EQ(part[2], 9.f);
}

// Values that must not be guessed at: one whole decimal number in range, or nothing.
TEST(XmlText, ExactParsingTakesWholeNumbersInRangeOnly) {
  CommaLocale comma;
  struct IntCase {
    const char* text;
    std::optional<std::int32_t> want;
  };
  for (const IntCase& c : {IntCase{"12", 12},
                           {" -7 ", -7},
                           {"+3", 3},
                           {"0x10", std::nullopt},
                           {"12abc", std::nullopt},
                           {"", std::nullopt},
                           {"-", std::nullopt},
                           {"1.5", std::nullopt},
                           {"2147483647", INT32_MAX},
                           {"2147483648", std::nullopt},
                           {"99999999999999999999", std::nullopt}})
    EXPECT_EQ(ParseIntExact(c.text), c.want) << c.text;
  // The bounds are inclusive: 4 within 0..4 passes, 5 does not.
  EXPECT_EQ(ParseIntExact("5", 0, 4), std::nullopt);
  EXPECT_EQ(ParseIntExact("4", 0, 4), 4);

  struct FloatCase {
    const char* text;
    std::optional<float> want;
  };
  for (const FloatCase& c : {FloatCase{"0.05", 0.05f},
                             {" 2.5 ", 2.5f},
                             {"-1e-7", -1e-7f},
                             {".5", 0.5f},
                             {"5.", 5.0f},
                             {"1E3", 1000.0f},
                             {"nan", std::nullopt},
                             {"inf", std::nullopt},
                             {"1e999", std::nullopt},
                             {"1e39", std::nullopt},
                             {"0x1p3", std::nullopt},
                             {"0.05abc", std::nullopt},
                             {"2,5", std::nullopt},
                             {"e5", std::nullopt},
                             {"1e", std::nullopt},
                             {"", std::nullopt}})
    EXPECT_EQ(ParseFloatExact(c.text), c.want) << c.text;
  EXPECT_EQ(ParseFloatExact("180.5", 0, 180), std::nullopt);

  float rgb[3] = {9, 9, 9};
  EXPECT_TRUE(ParseFloatsExact("1.000000 0.500000 0.250000", rgb, 3, 0, 1));
  EXPECT_FLOAT_EQ(rgb[2], 0.25f);
  // A wrong count, NaN, a non-number or a value outside 0..1 fails the whole list.
  for (const char* bad : {"0.1 0.2", "0.1 0.2 0.3 0.4", "nan 1 1", "0.1 zz 0.3", "2 0 0"}) {
    float out[3] = {9, 9, 9};
    EXPECT_FALSE(ParseFloatsExact(bad, out, 3, 0, 1)) << bad;
    // On failure no element is written, unlike ParseFloats, which fills the entries before the bad
    // field.
    EXPECT_EQ(out[0], 9.0f) << "nothing set for " << bad;
  }
}
