// The text of reals and integers in the scratch and METAFONT files.
#include <gtest/gtest.h>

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
  // Just below the tie 0.03125: a double would read it as the tie itself.
  long double belowTie = 0.03125L - std::ldexp(1.0L, -69);
  EXPECT_EQ(RealText(belowTie), "0.0312");
  EXPECT_EQ(RealText(static_cast<double>(belowTie)), "0.0313");
  EXPECT_EQ(RealText(-0.03125L), "-0.0313");
  EXPECT_EQ(RealText(10.0L / 3.0L), "3.3333");
  EXPECT_EQ(RealText(-0.0L), "-0.0000");
  EXPECT_EQ(RealText(std::ldexp(1.0L, 100)), "1267650600228229401496703205376.0000");
}

// A value exactly halfway between two four-decimal texts is an odd multiple
// of 1/32: there the C library rounds to even.
bool IsTie(long double v) {
  long double t = v * 32;
  return t == std::trunc(t) && std::fabs(std::fmod(t, 2.0L)) == 1;
}

// Away from exact ties the rounding agrees with the C library's exact
// decimal conversion, over the whole range of magnitudes, beyond 64-bit
// scaled values included.
TEST(NumberTextTest, RandomValuesAgreeWithTheExactDecimalExpansion) {
  std::mt19937_64 random(20000225);
  char expected[256];
  for (int n = 0; n < 200000; ++n) {
    const int exponent = static_cast<int>(random() % 100) - 30;
    long double extended = std::ldexp(static_cast<long double>(random()), exponent - 64);
    if (random() & 1) extended = -extended;
    const double value = static_cast<double>(extended);
    if (!IsTie(value)) {
      std::snprintf(expected, sizeof expected, "%.4f", value);
      ASSERT_EQ(RealText(value), expected) << value;
    }
    if (!IsTie(extended)) {
      std::snprintf(expected, sizeof expected, "%.4Lf", extended);
      ASSERT_EQ(RealText(extended), expected) << static_cast<double>(extended);
    }
  }
  EXPECT_EQ(RealText(std::ldexp(1.0L, -16440)), "0.0000");
  EXPECT_EQ(RealText(-std::ldexp(1.0L, -16400)), "-0.0000");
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
