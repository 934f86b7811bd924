#include "metafont/segment_text.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "metafont/number_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {
namespace {

// The error bounds need every double operation rounded once to a double.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

constexpr double kMarginPerError = 0x1p-44;
constexpr double kSmallest = 0x1p-400;
constexpr double kLargestValue = 0x1p15;

#if defined(__SSE2__)

// Whether (v * multiplier) >> shift is v / divisor for every v below limit.
constexpr bool DividesAll(uint64_t divisor, uint64_t limit, uint64_t multiplier, int shift) {
  for (uint64_t v = 0; v < limit; ++v) {
    if ((v * multiplier) >> shift != v / divisor) return false;
  }
  return true;
}
static_assert(DividesAll(10000, 100000, 3518437209, 45) && DividesAll(100, 10000, 5243, 19) &&
              DividesAll(10, 100, 6554, 16));

// The low 16 bits of the two 64-bit lanes of each of a, b and c, in order,
// in the first six 16-bit lanes.
__m128i SixWords(__m128i a, __m128i b, __m128i c) {
  const __m128i ab = _mm_unpacklo_epi64(_mm_shuffle_epi32(a, 0x88), _mm_shuffle_epi32(b, 0x88));
  return _mm_packs_epi32(ab, _mm_shuffle_epi32(c, 0x88));
}

// Numbers below 100, each as its two digit characters, the first in the low
// byte: v / 10 is (v * 6554) >> 16 for each of them.
__m128i DigitPairs(__m128i v) {
  const __m128i tens = _mm_mulhi_epu16(v, _mm_set1_epi16(6554));
  const __m128i ones = _mm_sub_epi16(v, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  return _mm_add_epi16(_mm_add_epi16(tens, _mm_slli_epi16(ones, 8)), _mm_set1_epi16(0x3030));
}

// The words of the six numbers k / 10^4 (each k below 10^5): "d.dddd" and
// the separator that follows the number in the line, two words in each of
// words[0..2]. k / 10^4 by the compiler's reciprocal for 32 bits, then
// f / 100 and v / 10 in 16-bit lanes.
void MakeWords(const __m128i* k, __m128i* words) {
  const __m128i reciprocal = _mm_set1_epi64x(3518437209), tenThousand = _mm_set1_epi64x(10000);
  __m128i whole[3], fraction[3];
  for (int i = 0; i < 3; ++i) {
    whole[i] = _mm_srli_epi64(_mm_mul_epu32(k[i], reciprocal), 45);
    fraction[i] = _mm_sub_epi64(k[i], _mm_mul_epu32(whole[i], tenThousand));
  }
  const __m128i digit = SixWords(whole[0], whole[1], whole[2]);
  const __m128i f = SixWords(fraction[0], fraction[1], fraction[2]);
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(f, _mm_set1_epi16(5243)), 3);
  const __m128i rest = _mm_sub_epi16(f, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
  // 16-bit pieces of each word: "d.", two digits, two digits, separator.
  const __m128i head = _mm_add_epi16(digit, _mm_set1_epi16('0' | '.' << 8));
  const __m128i high = DigitPairs(hundreds), low = DigitPairs(rest);
  const __m128i separators = _mm_setr_epi16(',', ')', ',', ',', ',', ')', 0, 0);
  const __m128i headsHigh = _mm_unpacklo_epi16(head, high), lowsSeparators = _mm_unpacklo_epi16(low, separators);
  words[0] = _mm_unpacklo_epi32(headsHigh, lowsSeparators);
  words[1] = _mm_unpackhi_epi32(headsHigh, lowsSeparators);
  words[2] = _mm_unpacklo_epi32(_mm_unpackhi_epi16(head, high), _mm_unpackhi_epi16(low, separators));
}

// The eight bytes of a number's word at text after a "-" when negative is
// 1; the word's seventh byte (its separator) ends it.
char* PutWord(char* text, __m128i word, unsigned negative) {
  *text = '-';
  text += negative;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(text), word);
  return text + 7;
}

// The line of six words, the signs of negatives (bit i for number i).
char* WriteLine(char* text, const __m128i* words, unsigned negatives) {
  *text++ = '(';
  text = PutWord(text, words[0], negatives & 1);
  text = PutWord(text, _mm_unpackhi_epi64(words[0], words[0]), negatives >> 1 & 1);
  std::memcpy(text, "c(", 2);
  text = PutWord(text + 2, words[1], negatives >> 2 & 1);
  text = PutWord(text, _mm_unpackhi_epi64(words[1], words[1]), negatives >> 3 & 1);
  text = PutWord(text, words[2], negatives >> 4 & 1);
  text = PutWord(text, _mm_unpackhi_epi64(words[2], words[2]), negatives >> 5 & 1);
  *text = '\n';
  return text + 1;
}

#endif

}  // namespace

SegmentText::SegmentText(const WriterState& state) : scale_(state) {
  const double s = state.scaleFactor;
  const bool quick = kDoublesRoundOnce && std::isfinite(s) && std::fabs(s) > 0x1p-300 && std::fabs(s) < 0x1p300;
  // NaN takes every segment past this path. The factors are CoordinateText's.
  const double readFactor = quick ? 100 / s : std::numeric_limits<double>::quiet_NaN();
  readFactor_ = Lanes{readFactor, readFactor};
  derivedFactor_ = readFactor_ / 3;
  valueMargin_ = kMarginPerError * std::fabs(readFactor) * kLargestValue;
}

SegmentText::Shift SegmentText::ShiftOf(double yShift) const {
  const Lanes tenThousandths = {-0.0, 10000 * yShift};
  const Lanes margin = {valueMargin_ + kSmallest,
                        valueMargin_ + kMarginPerError * std::fabs(tenThousandths[1]) + kSmallest};
  return {tenThousandths, margin, 0.5 - margin, reinterpret_cast<Lanes>(tenThousandths == 0),
          CoordinateScale::ShiftOf(yShift)};
}

#if defined(__SSE2__)

namespace {

// The lanes of z whose text follows from it (k, its whole number of
// ten-thousandths, by the rounder's bits): as CoordinateText's quick lanes,
// with the character's margin.
__m128d QuickLanes(__m128d z, const SegmentText::Shift& shift, __m128i& k) {
  const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
  const __m128d rounder = _mm_set1_pd(0x1.8p52);  // a sum with it rounds to a whole number
  const __m128d zSize = _mm_and_pd(z, magnitudeBits);
  const __m128d rounded = _mm_add_pd(zSize, rounder);
  const __m128d offset = _mm_and_pd(_mm_sub_pd(zSize, _mm_sub_pd(rounded, rounder)), magnitudeBits);
  k = _mm_sub_epi64(_mm_castpd_si128(rounded), _mm_castpd_si128(rounder));
  const __m128d inside = _mm_and_pd(_mm_cmplt_pd(offset, shift.halfLessMargin), _mm_cmpgt_pd(zSize, shift.margin));
  return _mm_and_pd(inside, _mm_cmplt_pd(zSize, _mm_set1_pd(99999)));
}

// The quick lanes and the zeros of the lanes shifted by a zero.
__m128d QuickOrZeroLanes(__m128d quick, __m128d z, const SegmentText::Shift& shift) {
  return _mm_or_pd(quick, _mm_and_pd(_mm_cmpeq_pd(z, _mm_setzero_pd()), shift.zero));
}

bool SamePoint(const int16_t* values, int p, int q) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, values + 2 * p, sizeof a);
  std::memcpy(&b, values + 2 * q, sizeof b);
  return a == b;
}

}  // namespace

// Why the text holds. The numerators, factors and sums are CoordinateText's,
// made in the same order, so z is the same double; its argument (see
// coordinate_text.h) takes a margin of 2^-44 (|p| K + |Y|) as read and
// 2^-44 ((|p| + |q|) K / 3 + |Y|) derived, K the read factor, which the one
// margin of a character's lane covers: every value here is below 2^15 in
// size. A zero: z is 0 in a lane shifted by a zero only for a numerator of
// 0, K being of an ordinary size; whole values make every extended step
// exact then, a sum of opposite values +0 as in doubles, so the extended
// steps give the zero z is.
char* SegmentText::Write(char* text, const int16_t* values, const Shift& shift) const {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
  const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(units, units), 16);  // x0 y0 x1 y1
  const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(units, units), 16);
  const __m128d p0 = _mm_cvtepi32_pd(low), p1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0xee));
  const __m128d p2 = _mm_cvtepi32_pd(high), p3 = _mm_cvtepi32_pd(_mm_shuffle_epi32(high, 0xee));
  // The controls as WriteSegment (path_conversion.cpp) derives them.
  Kind kind = Kind::kCubic;
  __m128d first = p1, second = p2, factor = readFactor_;
  if (SamePoint(values, 2, 3)) {
    kind = SamePoint(values, 0, 1) || SamePoint(values, 1, 3) ? Kind::kLine : Kind::kQuadratic;
    const __m128d control = _mm_add_pd(p1, p1);
    first = kind == Kind::kLine ? _mm_add_pd(_mm_add_pd(p0, p0), p3) : _mm_add_pd(p0, control);
    second = kind == Kind::kLine ? _mm_add_pd(p0, _mm_add_pd(p3, p3)) : _mm_add_pd(p3, control);
    factor = derivedFactor_;
  }
  const __m128d y = shift.tenThousandths;
  const __m128d z[3] = {_mm_add_pd(_mm_mul_pd(p0, readFactor_), y), _mm_add_pd(_mm_mul_pd(first, factor), y),
                        _mm_add_pd(_mm_mul_pd(second, factor), y)};
  __m128i k[3], words[3];
  __m128d quick0 = QuickLanes(z[0], shift, k[0]), quick1 = QuickLanes(z[1], shift, k[1]);
  __m128d quick2 = QuickLanes(z[2], shift, k[2]);
  const auto negatives = static_cast<unsigned>(_mm_movemask_pd(z[0]) | _mm_movemask_pd(z[1]) << 2 |
                                               _mm_movemask_pd(z[2]) << 4);
  MakeWords(k, words);
  if (_mm_movemask_pd(_mm_and_pd(_mm_and_pd(quick0, quick1), quick2)) != 3) [[unlikely]] {
    // Zeros are rare enough to be looked for here.
    quick0 = QuickOrZeroLanes(quick0, z[0], shift);
    quick1 = QuickOrZeroLanes(quick1, z[1], shift);
    quick2 = QuickOrZeroLanes(quick2, z[2], shift);
    const auto quick = static_cast<unsigned>(_mm_movemask_pd(quick0) | _mm_movemask_pd(quick1) << 2 |
                                             _mm_movemask_pd(quick2) << 4);
    if (quick != 0x3f) {
      uint64_t stored[6];
      std::memcpy(stored, words, sizeof stored);
      return WriteMixed(text, values, kind, stored, negatives, quick, shift);
    }
  }
  return WriteLine(text, words, negatives);
}

#else

// Other targets write every segment point by point.
char* SegmentText::Write(char*, const int16_t*, const Shift&) const { return nullptr; }

#endif

char* SegmentText::WriteMixed(char* text, const int16_t* values, Kind kind, const uint64_t* words,
                              unsigned negatives, unsigned quick, const Shift& shift) const {
  struct Point {
    Derivation derivation;
    int p, q;
  };
  using enum Derivation;
  const Point points[3] = {{kAsRead, 0, 0},
                           kind == Kind::kLine        ? Point{kFirstThird, 0, 3}
                           : kind == Kind::kQuadratic ? Point{kQuadraticControl, 0, 1}
                                                      : Point{kAsRead, 1, 1},
                           kind == Kind::kLine        ? Point{kSecondThird, 0, 3}
                           : kind == Kind::kQuadratic ? Point{kQuadraticControl, 3, 1}
                                                      : Point{kAsRead, 2, 2}};
  // Each number's separator, padded to four characters, and its length.
  constexpr char kSeparators[6][4] = {",", ")c(", ",", ",", ",", ")\n"};
  constexpr uint8_t kSeparatorSizes[6] = {1, 3, 1, 1, 1, 2};
  double read[8], drawn[2];
  for (int i = 0; i < 8; ++i) read[i] = values[i];
  *text++ = '(';
  for (int i = 0; i < 6; ++i) {
    const Point& point = points[i / 2];
    if (i % 2 == 0 && (quick >> i & 3) != 3) {
      scale_.ScaledPoint(point.derivation, &read[2 * point.p], &read[2 * point.q], shift.scaled, drawn);
    }
    if (quick >> i & 1) {
      *text = '-';
      text += negatives >> i & 1;
      std::memcpy(text, &words[i], 6);
      text += 6;
    } else {
      text = WriteReal(text, drawn[i % 2]);
    }
    std::memcpy(text, kSeparators[i], 4);
    text += kSeparatorSizes[i];
  }
  return text;
}

}  // namespace korvel
