// The text of drawn points against the text of the doubles the extended
// steps make: the same characters, the sign of a zero included.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "metafont/coordinate_text.h"
#include "metafont/text_font.h"

namespace korvel {
namespace {

constexpr Derivation kDerivations[] = {Derivation::kAsRead, Derivation::kQuadraticControl, Derivation::kFirstThird,
                                       Derivation::kSecondThird};

std::string QuickText(const CoordinateText& points, Derivation derivation, const double* p, const double* q,
                      const CoordinateText::Shift& shift) {
  char text[2 * kMaxRealText + 16];
  char* end = text;
  switch (derivation) {
    case Derivation::kAsRead:
      end = points.Write<Derivation::kAsRead>(text, p, q, shift);
      break;
    case Derivation::kQuadraticControl:
      end = points.Write<Derivation::kQuadraticControl>(text, p, q, shift);
      break;
    case Derivation::kFirstThird:
      end = points.Write<Derivation::kFirstThird>(text, p, q, shift);
      break;
    case Derivation::kSecondThird:
      end = points.Write<Derivation::kSecondThird>(text, p, q, shift);
      break;
  }
  return std::string(text, end);
}

std::string ExactText(const WriterState& state, Derivation derivation, const double* p, const double* q,
                      double shift) {
  const bool asRead = derivation == Derivation::kAsRead;
  const double x = ExactlyScaled({derivation, false, p[0], asRead ? 0 : q[0]}, state, 0);
  const double y = ExactlyScaled({derivation, true, p[1], asRead ? 0 : q[1]}, state, shift);
  return RealText(x) + "," + RealText(y);
}

// Counts the points whose text differs from the extended steps'; prints the
// first few. As in the scaling's test, each pair of values in a row is the
// x of one point and the y of the one before.
int Differences(const WriterState& state, const std::vector<double>& values, const std::vector<double>& shifts) {
  const CoordinateText points(state);
  int differences = 0;
  for (size_t k = 0; k + 2 < values.size(); ++k) {
    const double shift = shifts[k % shifts.size()];
    const double p[2] = {values[k], values[k + 1]}, q[2] = {values[k + 1], values[k + 2]};
    for (Derivation derivation : kDerivations) {
      const std::string quick = QuickText(points, derivation, p, q, CoordinateText::ShiftOf(shift));
      const std::string exact = ExactText(state, derivation, p, q, shift);
      if (quick == exact) continue;
      if (++differences <= 5) {
        ADD_FAILURE() << "p " << p[0] << " " << p[1] << " q " << q[0] << " " << q[1] << " derivation "
                      << static_cast<int>(derivation) << " shift " << shift << " scale " << state.scaleFactor
                      << ": " << quick << " instead of " << exact;
      }
    }
  }
  return differences;
}

// A text font's scale: whole scratch values over a power of two of the em
// fall exactly on halfway points between two ten-thousandths (every 64th
// value for an em of 2048), and so do the depths the y values are shifted
// by.
TEST(CoordinateTextTest, TextFontScalesGiveTheExtendedStepsText) {
  std::mt19937_64 random(20261227);
  std::uniform_int_distribution<int> coordinate(-4000, 4000), depth(-600, 600);
  for (uint16_t unitsPerEm : {1000, 2048, 1024, 2000, 4096, 256, 1234}) {
    for (double designSize : {10.0, 7.0, 12.0}) {
      WriterState state;
      state.scaleFactor = TextScaleFactor(unitsPerEm, designSize);
      std::vector<double> values, shifts{0.0, -0.0};
      for (int k = 0; k < 3000; ++k) values.push_back(2.0 * coordinate(random) + (k % 7 == 0 ? 1 : 0));
      for (int k = 0; k < 8; ++k) {
        shifts.push_back((ExtendedReal(2.0 * depth(random)) / ExtendedReal(100.0) / ExtendedReal(state.scaleFactor))
                             .ToDouble());
      }
      EXPECT_EQ(Differences(state, values, shifts), 0) << unitsPerEm << " " << designSize;
    }
  }
}

// Scales of tallest glyphs, values with charstring fractions, and values
// made to lie within a few units of the last place of a halfway point.
TEST(CoordinateTextTest, ValuesNearHalfwayPointsGiveTheExtendedStepsText) {
  std::mt19937_64 random(20261228);
  std::uniform_int_distribution<int> height(1, 8000), coordinate(-8000, 8000), fraction(0, 65535), ulps(-4, 4);
  for (int round = 0; round < 200; ++round) {
    WriterState state;
    state.scaleFactor = (height(random) / 100.0 + fraction(random) / 65536.0) / 10.0;
    std::vector<double> values, shifts{0.0, -0.0};
    for (int k = 0; k < 1000; ++k) {
      double v = coordinate(random);
      if (k % 3 == 1) v += fraction(random) / 32768.0;
      if (k % 3 == 2) {
        // (n + 1/2) / 10^4 u#, in scratch units, moved a few places.
        const double halfway = (coordinate(random) + 0.5) / 10000 * 100 * state.scaleFactor;
        v = std::nextafter(halfway, 0.0);
        for (int n = ulps(random); n != 0; n -= n > 0 ? 1 : -1) v = std::nextafter(v, n > 0 ? INFINITY : -INFINITY);
      }
      values.push_back(v);
    }
    for (int k = 0; k < 8; ++k) shifts.push_back((coordinate(random) + 0.5) / 10000);
    EXPECT_EQ(Differences(state, values, shifts), 0);
  }
}

TEST(CoordinateTextTest, ZerosAndExtremeValuesGiveTheExtendedStepsText) {
  const std::vector<double> values{0.0, -0.0, 0.0, 1.0, -0.0, 1e-310, 3.0, 1e300, -1e300, 5e-324, 7.0, -2.0, 0.0,
                                   1e120, 1e-120, 3e-200, 4096.0, -4096.0, 0.0, 2.0, 2e5, -3e9, 0.0, 0.0,
                                   -0.0, -0.0, -0.0, 5.0, 0.0, -0.0, 0.0};
  const std::vector<double> shifts{0.0, -0.0, 1.0, -1e300, 1e-310, 0.25, -0.02, 1e5};
  for (double scaleFactor : {1.0, 0.1, 3.0 / 7.0, 1.4, 1e-200, 1e200, 5e-324, -2.0}) {
    WriterState state;
    state.scaleFactor = scaleFactor;
    EXPECT_EQ(Differences(state, values, shifts), 0) << scaleFactor;
  }
}

}  // namespace
}  // namespace korvel
