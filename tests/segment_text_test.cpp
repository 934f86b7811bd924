// The line of a segment of whole values against the line the extended steps
// give each of its coordinates: the same characters, the sign of a zero
// included, for numbers told at once and numbers near halfway points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "metafont/coordinate_scale.h"
#include "metafont/number_text.h"
#include "metafont/segment_text.h"
#include "metafont/text_font.h"
#include "system/limits.h"

namespace korvel {
namespace {

using Segment = std::array<int16_t, 8>;

std::string PointText(const WriterState& state, Derivation derivation, const Segment& s, int p, int q,
                      double shift) {
  const double x = ExactlyScaled({derivation, false, double(s[2 * p]), double(s[2 * q])}, state, 0);
  const double y = ExactlyScaled({derivation, true, double(s[2 * p + 1]), double(s[2 * q + 1])}, state, shift);
  return RealText(x) + "," + RealText(y);
}

bool Same(const Segment& s, int p, int q) { return s[2 * p] == s[2 * q] && s[2 * p + 1] == s[2 * q + 1]; }

// The line as the writer defines it: a line's controls at its thirds, a
// quadratic's as a cubic's, any other segment as read.
std::string ExactLine(const WriterState& state, const Segment& s, double shift) {
  std::string controls;
  if (Same(s, 2, 3) && (Same(s, 0, 1) || Same(s, 1, 3))) {
    controls = PointText(state, Derivation::kFirstThird, s, 0, 3, shift) + "," +
               PointText(state, Derivation::kSecondThird, s, 0, 3, shift);
  } else if (Same(s, 2, 3)) {
    controls = PointText(state, Derivation::kQuadraticControl, s, 0, 1, shift) + "," +
               PointText(state, Derivation::kQuadraticControl, s, 3, 1, shift);
  } else {
    controls = PointText(state, Derivation::kAsRead, s, 1, 1, shift) + "," +
               PointText(state, Derivation::kAsRead, s, 2, 2, shift);
  }
  return "(" + PointText(state, Derivation::kAsRead, s, 0, 0, shift) + ")c(" + controls + ")\n";
}

// Whether this target writes segments at once.
bool WritesSegments() {
  WriterState state;
  state.scaleFactor = 1;
  const SegmentText segments(state);
  char text[6 * kMaxRealText + 16];
  const int16_t values[8] = {};
  return segments.Write(text, values, segments.ShiftOf(0)) != nullptr;
}

// Random segments of every kind, their points drawn by `value`, each
// checked against the exact line.
template <typename Draw>
void CheckLines(const WriterState& state, double shift, std::mt19937_64& random, Draw value, int count) {
  const SegmentText segments(state);
  const SegmentText::Shift prepared = segments.ShiftOf(shift);
  for (int k = 0; k < count; ++k) {
    Segment s;
    for (int16_t& v : s) v = value(random);
    switch (k % 4) {
      case 0:  // a line A, A, B, B
        s[2] = s[0], s[3] = s[1], s[4] = s[6], s[5] = s[7];
        break;
      case 1:  // a line A, B, B, B
        s[4] = s[2] = s[6], s[5] = s[3] = s[7];
        break;
      case 2:  // a quadratic
        s[4] = s[6], s[5] = s[7];
        break;
    }
    char text[6 * kMaxRealText + 16];
    char* end = segments.Write(text, s.data(), prepared);
    ASSERT_NE(end, nullptr);
    const std::string line(text, end), exact = ExactLine(state, s, shift);
    ASSERT_EQ(line, exact) << "scale " << state.scaleFactor << " shift " << shift;
  }
}

// Text font scales, where whole values over a power of two of the em fall
// exactly on halfway points between two ten-thousandths, and so do depths;
// zeros, shifted by a zero or not, and values too large for one digit.
TEST(SegmentTextTest, TextFontScalesGiveTheExactLine) {
  if (!WritesSegments()) GTEST_SKIP() << "segments are written point by point on this target";
  std::mt19937_64 random(20261225);
  std::uniform_int_distribution<int> pick(0, 19);
  for (uint16_t unitsPerEm : {1000, 2048, 1024, 2000, 4096, 256, 1234}) {
    for (double designSize : {10.0, 7.0, 12.0}) {
      WriterState state;
      state.scaleFactor = TextScaleFactor(unitsPerEm, designSize);
      // Values of up to 6 u#, shifted by up to 3 u#.
      const int largest = static_cast<int>(std::min(32000.0, 600 * state.scaleFactor));
      std::uniform_int_distribution<int> coordinate(-largest, largest), depth(-largest / 4, largest / 4);
      const auto value = [&](std::mt19937_64& r) -> int16_t {
        switch (pick(r)) {
          case 0:
          case 1:
            return 0;
          case 2:
            return pick(r) < 10 ? 32767 : -32766;
          default:
            return static_cast<int16_t>(coordinate(r));
        }
      };
      for (int round = 0; round < 6; ++round) {
        const double shift =
            round == 0   ? 0.0
            : round == 1 ? -0.0
                         : (ExtendedReal(2.0 * depth(random)) / ExtendedReal(100.0) / ExtendedReal(state.scaleFactor))
                               .ToDouble();
        CheckLines(state, shift, random, value, 2000);
      }
    }
  }
}

TEST(SegmentTextTest, ZerosKeepTheirSign) {
  if (!WritesSegments()) GTEST_SKIP() << "segments are written point by point on this target";
  const Segment zeros{}, line{0, 0, 0, 0, 6, -3, 6, -3}, thirds{2, -4, 2, -4, -4, 8, -4, 8};
  for (double scaleFactor : {1.5, -1.5}) {
    WriterState state;
    state.scaleFactor = scaleFactor;
    const SegmentText segments(state);
    for (double shift : {0.0, -0.0}) {
      for (const Segment& s : {zeros, line, thirds}) {
        char text[6 * kMaxRealText + 16];
        char* end = segments.Write(text, s.data(), segments.ShiftOf(shift));
        ASSERT_NE(end, nullptr) << scaleFactor << " " << shift;
        EXPECT_EQ(std::string(text, end), ExactLine(state, s, shift));
      }
    }
  }
}

// Scales of tallest glyphs, with values whose coordinates lie within a few
// units of a halfway point; scales no quick line can take.
TEST(SegmentTextTest, ValuesNearHalfwayPointsAndUnusualScales) {
  if (!WritesSegments()) GTEST_SKIP() << "segments are written point by point on this target";
  std::mt19937_64 random(20261226);
  std::uniform_int_distribution<int> height(1, 8000), fraction(0, 65535), halfway(-30000, 30000), ulps(-3, 3);
  for (int round = 0; round < 100; ++round) {
    WriterState state;
    state.scaleFactor = (height(random) / 100.0 + fraction(random) / 65536.0) / 10.0;
    // The whole value nearest (n + 1/2) / 10^4 u#, moved a few units.
    const auto value = [&](std::mt19937_64& r) -> int16_t {
      const double v = (halfway(r) + 0.5) / 10000 * 100 * state.scaleFactor;
      return static_cast<int16_t>(std::clamp(std::round(v) + ulps(r), -32766.0, 32767.0));
    };
    const double shift = (halfway(random) + 0.5) / 10000;
    CheckLines(state, round % 2 == 0 ? shift : 0.0, random, value, 400);
  }
  for (double scaleFactor : {1e-200, 1e200, 5e-324, -2.0, 0.3}) {
    WriterState state;
    state.scaleFactor = scaleFactor;
    std::uniform_int_distribution<int> any(-32766, 32767);
    const auto value = [&](std::mt19937_64& r) { return static_cast<int16_t>(any(r) / (scaleFactor == -2 ? 32 : 1)); };
    CheckLines(state, 0.25, random, value, 400);
  }
}

}  // namespace
}  // namespace korvel
