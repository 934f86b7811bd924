// The text of a drawn point, "x,y", with the four decimals each of its
// coordinates in u# gets: the text of the double CoordinateScale makes,
// rounded half away from zero. That text depends only on which whole
// number of ten-thousandths the double is nearest to, so for nearly every
// coordinate it follows from the exact quotient itself, made in a few
// double operations: unless the quotient lies near a halfway point between
// two ten-thousandths, the double, within a tiny error of it, rounds the
// same way. Near one (and for zeros and unusual sizes) the double is made
// and written as before.
#pragma once

#include "metafont/coordinate_scale.h"
#include "metafont/number_text.h"

namespace korvel {

class CoordinateText {
 public:
  using LaneMask = CoordinateScale::LaneMask;

  // For the scale of one WriterState, which must outlive it.
  explicit CoordinateText(const WriterState& state);

  // The shift of a character's points, prepared once: none for x, the
  // depth for y.
  struct Shift {
    CoordinateScale::Shift scaled;
    Lanes tenThousandths;  // the shift times 10^4: -0 for x, which adds nothing, not even to a -0
    Lanes margin;          // its share of the margin, with a floor that keeps tiny values off the quick path
  };
  static Shift ShiftOf(double yShift);

  // Writes the text of the point of derivation kDerivation from the points
  // p and q (x, y; q unused as read) at text, "x,y", and returns the end.
  // text has room for 2 kMaxRealText + 1 characters.
  template <Derivation kDerivation>
  char* Write(char* text, const double* p, const double* q, const Shift& shift) const;

  const CoordinateScale& Scale() const { return scale_; }

 private:
  // The point where a lane is not quick: a zero read (+0 as records hold
  // it, p and q derived) and not shifted is written as the zero z is; any
  // other point by the doubles of CoordinateScale.
  template <Derivation kDerivation>
  [[gnu::noinline]] char* WriteOther(char* text, const double* p, const double* q, const Shift& shift, Lanes z,
                                     LaneMask k, LaneMask quick) const;

  CoordinateScale scale_;
  // 10^4 / (100 s) as read, 10^4 / (300 s) derived, rounded; NaN where the
  // quick path cannot be used.
  Lanes readFactor_{};
  Lanes derivedFactor_{};
  // The margins per unit of |p| as read, of |p| + |q| derived.
  Lanes readMargin_{};
  Lanes derivedMargin_{};
};

// Why the quick text holds. Let s be the scale, N the numerator (p as
// read; p + 2q or 2p + q derived, over 3), T = N / (100 s) + y the exact
// value (N / (300 s) + y derived), v the double CoordinateScale makes, z the
// value made here in ten-thousandths and M the margin. z takes at most six
// roundings of 2^-53 (two of the factor K, one each of N, the product, the
// shift's product Y and the sum), so |z - 10^4 T| < 2^-49 (|N K| + |Y|).
// The extended steps come within 4 2^-64 (|N| / (100 s) + |q - p| / (100 s)
// + |y|) of T (derived, N over 3) and v within 2^-53 |v| of their result.
// Together |10^4 v - z| < 2^-47 (|p| K + |Y|) as read and 2^-47 ((|p| + |q|)
// K + |Y|) derived; M is 2^-44 times that. When z lies more than M inside
// the values that round to one whole number k, so does 10^4 v, written as k
// with the sign of z; |z| above M (and above 2^-400, which keeps every
// product off the subnormals) makes that sign v's too, for k = 0. Zeros
// read, +0 (and +0 derived), and a zero shift give a zero v whose sign z
// has too: every step is exact, the numerator +0 like the derivation's,
// its product the scale's sign, and a y the sum with the shift's zero.
template <Derivation kDerivation>
[[gnu::always_inline]] inline char* CoordinateText::Write(char* text, const double* pRead, const double* qRead,
                                                          const Shift& shift) const {
  constexpr bool kAsRead = kDerivation == Derivation::kAsRead;
  constexpr LaneMask kMagnitudeBits = {INT64_MAX, INT64_MAX};
  constexpr Lanes kRounder = {0x1.8p52, 0x1.8p52};  // a sum with it rounds to a whole number
  constexpr Lanes kHalf = {0.5, 0.5}, kLargest = {99999, 99999};
  const auto size = [](Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & kMagnitudeBits); };
  Lanes p, q{};
  __builtin_memcpy(&p, pRead, sizeof p);
  if constexpr (!kAsRead) __builtin_memcpy(&q, qRead, sizeof q);
  Lanes numerator = p, magnitude = size(p);
  if constexpr (!kAsRead) {
    numerator = kDerivation == Derivation::kFirstThird ? 2.0 * p + q : p + 2.0 * q;
    magnitude += size(q);
  }
  const Lanes z = numerator * (kAsRead ? readFactor_ : derivedFactor_) + shift.tenThousandths;
  const Lanes m = magnitude * (kAsRead ? readMargin_ : derivedMargin_) + shift.margin;
  const Lanes zSize = size(z);
  const Lanes rounded = zSize + kRounder;
  const Lanes offset = size(zSize - (rounded - kRounder));
  const LaneMask quick = (offset < kHalf - m) & (zSize > m) & (zSize < kLargest);
  const LaneMask k = reinterpret_cast<LaneMask>(rounded) - reinterpret_cast<LaneMask>(kRounder);
  if ((quick[0] & quick[1]) == 0) [[unlikely]] return WriteOther<kDerivation>(text, pRead, qRead, shift, z, k, quick);
  return WriteTenThousandthsPair(text, std::bit_cast<uint64_t>(z[0]) >> 63, static_cast<uint32_t>(k[0]),
                                 std::bit_cast<uint64_t>(z[1]) >> 63, static_cast<uint32_t>(k[1]));
}

}  // namespace korvel
