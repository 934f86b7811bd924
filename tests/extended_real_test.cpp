// The 64-bit-significand arithmetic of the writer's scale, made with
// integers: its roundings at the edges, and every result checked bit for bit
// against the x87 format where the machine has it.
#include "metafont/extended_real.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

namespace korvel {
namespace {

constexpr uint64_t kTop = uint64_t{1} << 63;

ExtendedReal Parts(uint64_t significand, int exponent, bool negative = false) {
  return ExtendedReal::FromParts(negative, significand, exponent);
}

void ExpectParts(const ExtendedReal& v, bool negative, uint64_t significand, int exponent) {
  EXPECT_TRUE(v.IsFinite());
  EXPECT_EQ(v.Negative(), negative);
  EXPECT_EQ(v.Significand(), significand);
  EXPECT_EQ(v.Exponent(), exponent);
}

uint64_t Bits(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

TEST(ExtendedRealTest, SumsRoundToNearestAndTiesToEven) {
  const ExtendedReal one(1.0);
  const struct {
    ExtendedReal sum;
    uint64_t significand;
    int exponent;
  } cases[] = {
      {Parts(kTop, 0) + ExtendedReal(0.5), kTop, 0},              // a tie, to the even side below
      {Parts(kTop + 1, 0) + ExtendedReal(0.5), kTop + 2, 0},      // a tie, to the even side above
      {Parts(kTop, 0) + ExtendedReal(0.5000001), kTop + 1, 0},    // past the tie
      {one - Parts(1, -65), kTop, -63},                           // 1 - 2^-65: a tie, 1 is even
      {one - Parts(3, -66), UINT64_MAX, -64},                     // nearer 1 - 2^-64
      {one - Parts(1, -70), kTop, -63},                           // the sticky bits stay below the tie
      {one - Parts(1, -64), UINT64_MAX, -64},                     // exact
      {Parts(UINT64_MAX, 0) + one, kTop, 1},                      // a carry into a new top bit
      {Parts(kTop + 1, 0) + Parts(UINT64_MAX, -65), kTop + 1, 0}, // just below a tie: the sticky bit decides
      {Parts(kTop, 0) - Parts(1, -200), kTop, 0},                 // far below, back to the larger
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ExpectParts(cases[i].sum, false, cases[i].significand, cases[i].exponent);
  }
}

TEST(ExtendedRealTest, QuotientsAndProducts) {
  ExpectParts(ExtendedReal(1.0) / ExtendedReal(3.0), false, 0xAAAAAAAAAAAAAAABu, -65);
  ExpectParts(ExtendedReal(2.0) / ExtendedReal(-3.0), true, 0xAAAAAAAAAAAAAAABu, -64);
  ExpectParts(ExtendedReal(167.0) / ExtendedReal(100.0), false, 0xD5C28F5C28F5C28Fu, -63);  // 1.67
  ExpectParts(ExtendedReal(1.0) / Parts(UINT64_MAX, -64), false, kTop + 1, -63);
  ExpectParts(ExtendedReal(int64_t{3}) * ExtendedReal(int64_t{-7}), true, 21 * (kTop >> 4), -59);
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1: the low half decides the rounding.
  ExpectParts(Parts(UINT64_MAX, 0) * Parts(UINT64_MAX, 0), false, UINT64_MAX - 1, 64);
}

// The reason for the format: a value rounded to 64 bits and then to a
// double can differ from the value rounded to a double at once.
TEST(ExtendedRealTest, ToDoubleRoundsTheExtendedValueOnce) {
  const double small = 0x1.0008p-53;  // 2^-53 + 2^-66
  EXPECT_EQ(1.0 + small, 1.0 + 0x1p-52);
  EXPECT_EQ((ExtendedReal(1.0) + ExtendedReal(small)).ToDouble(), 1.0);  // 1 + 2^-53 is a tie
  const struct {
    ExtendedReal value;
    double expected;
  } cases[] = {
      {Parts(UINT64_MAX, 0), 0x1p64},
      {Parts(kTop | 0x400, 0), 0x1p63},                  // a tie at 53 bits, down to even
      {Parts(kTop | 0xC00, 0), 0x1p63 + 0x1000},         // a tie, up to even
      {Parts(3, -1076), 0x1p-1074},                      // gradual underflow
      {Parts(1, -1075), 0.0},                            // half the smallest double: to even 0
      {Parts(kTop, -1022 - 64), 0x1p-1023},              // a subnormal double
      {Parts(UINT64_MAX, 1024 - 64), INFINITY},          // rounds past the largest double
      {Parts(0x1FFFFFFFFFFFFFull << 11, 1024 - 64), DBL_MAX},
      {-Parts(3, -1076), -0x1p-1074},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Bits(cases[i].value.ToDouble()), Bits(cases[i].expected));
  }
}

TEST(ExtendedRealTest, EveryDoubleAndIntegerConvertsExactly) {
  ExpectParts(ExtendedReal(INT64_MIN), true, kTop, 0);
  ExpectParts(ExtendedReal(int64_t{1}), false, kTop, -63);
  ExpectParts(ExtendedReal(0x1p-1074), false, kTop, -1074 - 63);
  ExpectParts(ExtendedReal(-DBL_MAX), true, 0x1FFFFFFFFFFFFFull << 11, 1024 - 64);
  std::mt19937_64 random(7);
  for (int n = 0; n < 100000; ++n) {
    uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isnan(v)) continue;
    ASSERT_EQ(Bits(ExtendedReal(v).ToDouble()), bits);
  }
}

TEST(ExtendedRealTest, TheEdgesOfTheRange) {
  const ExtendedReal smallestNormal = Parts(kTop, -16445);
  ExpectParts(smallestNormal / ExtendedReal(2.0), false, kTop >> 1, -16445);  // subnormal
  ExpectParts(Parts(3, -16446), false, 2, -16445);                             // 1.5 steps: to even
  ExpectParts(Parts(1, -16446), false, 0, 0);                                  // half a step: to 0
  ExpectParts(Parts(1, -16445) * ExtendedReal(0.5), false, 0, 0);
  ExpectParts(smallestNormal - Parts(1, -16445), false, kTop - 1, -16445);      // exact below the normals
  const ExtendedReal largest = Parts(UINT64_MAX, 16320);
  EXPECT_TRUE(largest.IsFinite());
  EXPECT_TRUE((largest * ExtendedReal(2.0)).IsInfinite());
  EXPECT_TRUE((largest + Parts(1, 16319)).IsInfinite());  // a tie, up to even past the largest
  EXPECT_EQ(largest + Parts(1, 16318), largest);          // below the tie
  EXPECT_TRUE(Parts(1, 16384).IsInfinite());
}

TEST(ExtendedRealTest, ZerosInfinitiesAndNaNs) {
  const ExtendedReal zero, one(1.0), infinity(INFINITY);
  EXPECT_TRUE((-zero + -zero).Negative());
  EXPECT_FALSE((-zero + zero).Negative());
  EXPECT_FALSE((one - one).Negative());  // an exact cancellation is +0
  EXPECT_TRUE((-zero * one).Negative());
  EXPECT_TRUE((-one / infinity).Negative());
  EXPECT_EQ((-one / infinity).Significand(), 0u);
  EXPECT_TRUE((one / zero).IsInfinite());
  EXPECT_TRUE((-one / zero).Negative());
  EXPECT_TRUE((infinity + one).IsInfinite());
  // Invalid operations give the default NaN, which is negative.
  for (const ExtendedReal& nan : {zero / zero, infinity / infinity, infinity - infinity, infinity * zero}) {
    EXPECT_TRUE(nan.IsNaN());
    EXPECT_TRUE(nan.Negative());
  }
  const ExtendedReal nan(std::nan(""));
  EXPECT_FALSE((one - nan).Negative());  // a NaN operand passes through with its sign
  EXPECT_TRUE(std::isnan((nan + one).ToDouble()));
  EXPECT_TRUE(std::signbit((zero / zero).ToDouble()));
  EXPECT_EQ(infinity.ToDouble(), INFINITY);
}

// Where long double is the x87 format, every operation must give the bits
// the processor gives: operands of every magnitude, subnormals and
// near-cancellations included, and each result converted to a double.
constexpr bool kLongDoubleIsX87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

long double Hardware(const ExtendedReal& v) {
  if (v.IsNaN()) return v.Negative() ? -NAN : NAN;
  const long double magnitude =
      v.IsInfinite() ? static_cast<long double>(INFINITY) : std::ldexp(static_cast<long double>(v.Significand()), v.Exponent());
  return v.Negative() ? -magnitude : magnitude;
}

bool SameBits(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, 10) == 0;
}

TEST(ExtendedRealTest, EveryOperationGivesTheBitsOfTheX87Format) {
  if (!kLongDoubleIsX87) GTEST_SKIP() << "long double is not the x87 format here";
  std::mt19937_64 random(20261225);
  auto operand = [&]() -> ExtendedReal {
    switch (random() % 6) {
      case 0:
        return ExtendedReal(static_cast<int64_t>(random() >> (random() % 64)));
      case 1: {
        const uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return ExtendedReal(v);
      }
      case 2:  // the whole range, subnormals and overflow included
        return Parts(random() | kTop, static_cast<int>(random() % 33000) - 16500, random() & 1);
      case 3:  // few significant bits, as the scratch values have
        return Parts((random() | kTop) & ~uint64_t{0} << (random() % 64), static_cast<int>(random() % 200) - 100,
                     random() & 1);
      default:
        return Parts(random() | kTop, static_cast<int>(random() % 200) - 100, random() & 1);
    }
  };
  for (int n = 0; n < 1000000; ++n) {
    const ExtendedReal a = operand();
    // A quarter of the pairs nearly equal, for the cancellations.
    const ExtendedReal b = random() % 4 == 0 ? a * (ExtendedReal(1.0) + Parts(1, -static_cast<int>(random() % 70)))
                                             : operand();
    const long double ha = Hardware(a), hb = Hardware(b);
    ASSERT_TRUE(SameBits(Hardware(ExtendedReal(static_cast<double>(ha))), static_cast<double>(ha)));
    const ExtendedReal results[] = {a + b, a - b, a * b, a / b};
    const long double expected[] = {ha + hb, ha - hb, ha * hb, ha / hb};
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(SameBits(Hardware(results[k]), expected[k]))
          << "operation " << k << " of " << static_cast<double>(ha) << " and " << static_cast<double>(hb);
      const double d = results[k].ToDouble(), hd = static_cast<double>(expected[k]);
      ASSERT_TRUE(Bits(d) == Bits(hd) || (std::isnan(d) && std::isnan(hd))) << "operation " << k;
    }
  }
  // The constants the writer divides by.
  EXPECT_TRUE(SameBits(Hardware(ExtendedReal(167.0) / ExtendedReal(100.0)), 1.67L));
}

}  // namespace
}  // namespace korvel
