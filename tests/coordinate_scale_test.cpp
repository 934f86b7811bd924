// The quick scaling of drawn coordinates against the extended steps that
// define it: the same double, bit for bit, sign of zero included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "metafont/coordinate_scale.h"

namespace korvel {
namespace {

constexpr Derivation kDerivations[] = {Derivation::kAsRead, Derivation::kQuadraticControl, Derivation::kFirstThird,
                                       Derivation::kSecondThird};

// Counts the coordinates where the quick path and the extended steps give
// different doubles; prints the first few. Each pair of values in a row is
// the x of one point and the y of the one before, so that the two lanes of
// a point differ and every pair is tried both ways.
int Differences(const WriterState& state, const std::vector<double>& values, const std::vector<double>& shifts) {
  const CoordinateScale scale(state);
  int differences = 0;
  for (size_t k = 0; k + 2 < values.size(); ++k) {
    const double shift = shifts[k % shifts.size()];
    const double p[2] = {values[k], values[k + 1]}, q[2] = {values[k + 1], values[k + 2]};
    for (Derivation derivation : kDerivations) {
      double quick[2];
      scale.ScaledPoint(derivation, p, q, CoordinateScale::ShiftOf(shift), quick);
      for (int lane = 0; lane < 2; ++lane) {
        const bool vertical = lane == 1;
        const Coordinate c{derivation, vertical, p[lane], derivation == Derivation::kAsRead ? 0 : q[lane]};
        const double exact = ExactlyScaled(c, state, vertical ? shift : 0);
        if (std::bit_cast<uint64_t>(quick[lane]) == std::bit_cast<uint64_t>(exact)) continue;
        if (++differences <= 5) {
          ADD_FAILURE() << "p " << c.p << " q " << c.q << " derivation " << static_cast<int>(derivation)
                        << " vertical " << vertical << " shift " << shift << " scale " << state.scaleFactor
                        << ": " << quick[lane] << " instead of " << exact;
        }
      }
    }
  }
  return differences;
}

// The writer's scales are its tallest glyph over the design size: scratch
// units over 1000 for 10 pt, whose quotients repeat their bits and fall
// near halfway points between doubles far more often than random ones.
TEST(CoordinateScaleTest, QuickPathGivesTheExtendedStepsDoubles) {
  std::mt19937_64 random(20261225);
  std::uniform_int_distribution<int> height(1, 8000), coordinate(-8000, 8000), fraction(0, 65535);
  for (int round = 0; round < 400; ++round) {
    WriterState state;
    const double maxHeight = round % 4 == 3 ? height(random) / 100.0 + fraction(random) / 65536.0 : height(random) / 100.0;
    state.scaleFactor = maxHeight / (round % 5 == 0 ? 7.0 : 10.0);
    std::vector<double> values, shifts{0.0, -0.0};
    for (int k = 0; k < 2000; ++k) {
      double v = coordinate(random);
      if (round % 2 == 1) v += fraction(random) / 32768.0;  // charstring values with 16 fraction bits, doubled
      values.push_back(v);
    }
    for (int k = 0; k < 8; ++k) shifts.push_back(-coordinate(random) / (100.0 * state.scaleFactor) / 7);
    EXPECT_EQ(Differences(state, values, shifts), 0);
  }
}

// Values with every bit of a double set and of sizes far apart, whose sums
// p + 2q and 2p + q are not exact in doubles, and values near the limits of
// the quick path's sizes.
TEST(CoordinateScaleTest, ValuesOfEveryPrecisionAndSizeGiveTheExtendedStepsDoubles) {
  std::mt19937_64 random(20261226);
  std::uniform_int_distribution<int> height(1, 8000), coordinate(-8000, 8000), exponent(-40, 40), edge(-8, 8);
  std::uniform_real_distribution<double> fraction(0, 1);
  for (int round = 0; round < 100; ++round) {
    WriterState state;
    state.scaleFactor = (height(random) / 100.0 + fraction(random)) / 10.0;
    std::vector<double> values, shifts{0.0, -0.0};
    for (int k = 0; k < 2000; ++k) {
      const int scale = round % 10 == 9 ? (k % 2 == 0 ? 400 : -400) + edge(random) : exponent(random);
      values.push_back(std::ldexp(coordinate(random) + fraction(random), scale));
    }
    for (int k = 0; k < 8; ++k) shifts.push_back(std::ldexp(coordinate(random) + fraction(random), exponent(random)));
    EXPECT_EQ(Differences(state, values, shifts), 0);
  }
}

TEST(CoordinateScaleTest, ZerosAndExtremeValuesGiveTheExtendedStepsDoubles) {
  const std::vector<double> values{0.0, -0.0, 0.0, 1.0, -0.0, 1e-310, 3.0, 1e300, -1e300, 5e-324, 7.0, -2.0, 0.0,
                                   1e120, 1e-120, 3e-200, 4096.0, -4096.0, 0.0};
  const std::vector<double> shifts{0.0, -0.0, 1.0, -1e300, 1e-310, 0.25};
  for (double scaleFactor : {1.0, 0.1, 3.0 / 7.0, 1e-200, 1e200, 5e-324}) {
    WriterState state;
    state.scaleFactor = scaleFactor;
    EXPECT_EQ(Differences(state, values, shifts), 0) << scaleFactor;
  }
}

}  // namespace
}  // namespace korvel
