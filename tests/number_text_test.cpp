// The text of reals and integers in the scratch and METAFONT files.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "metafont/number_text.h"

namespace korvel {
namespace {

TEST(NumberTextTest, DoublesRoundHalfAwayFromZeroOnTheExactValue) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0000"},          {-0.0, "-0.0000"},        {5.0, "5.0000"},
      {12.5, "12.5000"},        {-3.0, "-3.0000"},        {0.03125, "0.0313"},
      {-0.03125, "-0.0313"},    {1.03125, "1.0313"},      {0.65625, "0.6563"},
      {0.15625, "0.1563"},      {2.99999, "3.0000"},      {9.99996, "10.0000"},
      {-0.00004, "-0.0000"},    {0.00004, "0.0000"},      {-0.35714, "-0.3571"},
      {0.00005, "0.0001"},      // the double just above 0.00005
      {0.00015, "0.0001"},      // the double just below 0.00015
      {1e-300, "0.0000"},       {-5e-324, "-0.0000"},
      {1099511627776.0, "1099511627776.0000"},
      // The edges of the 64-bit rounding: below 2^48 and down to 2^-15.
      {281474976710655.9375, "281474976710655.9375"},
      {281474976710656.0625, "281474976710656.0625"},
      {140737488355328.03125, "140737488355328.0313"},
      {-140737488355328.03125, "-140737488355328.0313"},
      {0.00006103515625, "0.0001"},   // 2^-14
      {-0.00006103515625, "-0.0001"},
      {0.000030517578125, "0.0000"},  // 2^-15
      {0.0000152587890625, "0.0000"}, // 2^-16
      {1e30, "1000000000000000019884624838656.0000"},
      {1e40, "10000000000000000303786028427003666890752.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

TEST(NumberTextTest, ExtendedValuesAreRoundedOnTheirOwnBits) {
  // Just below the tie 0.03125 = 2^-5: a double would read it as the tie
  // itself.
  const ExtendedReal belowTie = ExtendedReal::FromParts(false, UINT64_MAX, -69);  // 2^-5 - 2^-69
  EXPECT_EQ(RealText(belowTie), "0.0312");
  EXPECT_EQ(RealText(belowTie.ToDouble()), "0.0313");
  EXPECT_EQ(RealText(-ExtendedReal(0.03125)), "-0.0313");
  EXPECT_EQ(RealText(ExtendedReal(10.0) / ExtendedReal(3.0)), "3.3333");
  EXPECT_EQ(RealText(-ExtendedReal()), "-0.0000");
  EXPECT_EQ(RealText(ExtendedReal::FromParts(false, 1, 100)), "1267650600228229401496703205376.0000");
  // Past 128 bits the digits are made in base 10^9: 2^128 and the largest
  // value of the format, (2^64 - 1) 2^16320, whose 4933 digits end so.
  EXPECT_EQ(RealText(ExtendedReal::FromParts(true, 1, 128)), "-340282366920938463463374607431768211456.0000");
  const std::string largest = RealText(ExtendedReal::FromParts(false, UINT64_MAX, 16320));
  EXPECT_EQ(largest.size(), 4933u + 5);
  EXPECT_EQ(largest.substr(0, 12), "118973149535");
  EXPECT_EQ(largest.substr(largest.size() - 15), "1989770240.0000");
  EXPECT_EQ(RealText(ExtendedReal(1.0) / ExtendedReal()), "inf");
  EXPECT_EQ(RealText(ExtendedReal() / ExtendedReal()), "-nan");  // the default NaN is negative
}

// A value exactly halfway between two four-decimal texts is an odd multiple
// of 1/32: there the C library rounds to even.
bool IsTie(long double v) {
  long double t = v * 32;
  return t == std::trunc(t) && std::fabs(std::fmod(t, 2.0L)) == 1;
}

// Away from exact ties the rounding agrees with the C library's exact
// decimal conversion, over the whole range of magnitudes, beyond 64-bit
// scaled values included. Extended values are checked where the C
// library's long double holds them (x86 and aarch64 alike).
TEST(NumberTextTest, RandomValuesAgreeWithTheExactDecimalExpansion) {
  constexpr bool kLongDoubleHoldsExtended = LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384;
  std::mt19937_64 random(20000225);
  char expected[5000];
  for (int n = 0; n < 200000; ++n) {
    // Mostly the magnitudes of the files, some of the whole range.
    const int exponent = n % 500 == 0 ? static_cast<int>(random() % 32700) - 16380 : static_cast<int>(random() % 100) - 30;
    const uint64_t significand = random() | uint64_t{1} << 63;
    const bool negative = random() & 1;
    const ExtendedReal extended = ExtendedReal::FromParts(negative, significand, exponent - 64);
    const double value = extended.ToDouble();
    if (!IsTie(value)) {
      std::snprintf(expected, sizeof expected, "%.4f", value);
      ASSERT_EQ(RealText(value), expected) << value;
    }
    if (!kLongDoubleHoldsExtended) continue;
    long double exact = std::ldexp(static_cast<long double>(significand), exponent - 64);
    if (negative) exact = -exact;
    if (!IsTie(exact)) {
      std::snprintf(expected, sizeof expected, "%.4Lf", exact);
      ASSERT_EQ(RealText(extended), expected) << value;
    }
  }
  if (!kLongDoubleHoldsExtended) GTEST_SKIP() << "long double cannot check the extended values";
}

TEST(NumberTextTest, TheSmallestExtendedValuesRoundToZero) {
  EXPECT_EQ(RealText(ExtendedReal::FromParts(false, 1, -16440)), "0.0000");
  EXPECT_EQ(RealText(ExtendedReal::FromParts(true, 1, -16400)), "-0.0000");
  EXPECT_EQ(RealText(ExtendedReal::FromParts(false, uint64_t{1} << 63, -16445 - 63)), "0.0000");
}

TEST(NumberTextTest, ExactBinaryFractionsHaveEveryDecimal) {
  const struct {
    bool negative;
    uint64_t whole, fraction;
    const char* text;
  } cases[] = {
      {false, 0, 0, "0"},
      {true, 0, 0, "-0"},
      {false, 12, 0, "12"},
      {true, 3, uint64_t{1} << 33, "-3.5"},
      {false, 0, 1, "0.0000000000582076609134674072265625"},  // 2^-34
      {false, UINT64_MAX, (uint64_t{1} << 34) - 1, "18446744073709551615.9999999999417923390865325927734375"},
  };
  for (const auto& c : cases) {
    std::string text;
    AppendExactBinary(text, c.negative, c.whole, c.fraction, 34);
    EXPECT_EQ(text, c.text);
  }
}

TEST(NumberTextTest, IntegersOfEveryLengthAgreeWithTheStandardText) {
  std::vector<int64_t> values = {INT64_MAX, INT64_MIN};
  // Every value of the short path, below 10000 in magnitude, and its edges.
  for (int64_t v = -10001; v <= 10001; ++v) values.push_back(v);
  std::mt19937_64 random(3);
  for (int n = 0; n < 20000; ++n) values.push_back(static_cast<int64_t>(random() >> (random() % 64)) - 5000);
  for (int64_t v : values) {
    std::string text;
    AppendInteger(text, v);
    ASSERT_EQ(text, std::to_string(v));
  }
}

TEST(NumberTextTest, IntegersHaveNoBlanksOrLeadingZeros) {
  std::string text;
  AppendInteger(text, 0);
  text += ' ';
  AppendInteger(text, -65);
  text += ' ';
  AppendInteger(text, 4294967296);
  EXPECT_EQ(text, "0 -65 4294967296");
}

}  // namespace
}  // namespace korvel
