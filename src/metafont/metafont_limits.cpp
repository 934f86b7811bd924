#include "metafont/metafont_limits.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "metafont/number_text.h"
#include "system/limits.h"

namespace korvel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits with at most one point, as ten-thousandths, read a
// character at a time. Every real the writer puts in its file has four
// decimals, every integer none.
class TenThousandthsReader {
 public:
  void Add(char c) {
    if (c == '.') {
      decimals_ = 0;
    } else if (decimals_ < 0) {
      whole_ = std::min<int64_t>(whole_ * 10 + (c - '0'), int64_t{1} << 40);
    } else if (decimals_ < 4) {
      fraction_ = fraction_ * 10 + (c - '0');
      ++decimals_;
    }
  }
  int64_t Value() const {
    int64_t fraction = fraction_;
    for (int decimals = decimals_; decimals < 4; ++decimals) fraction *= 10;
    return whole_ * 10000 + fraction;
  }

 private:
  int64_t whole_ = 0;
  int64_t fraction_ = 0;
  int decimals_ = -1;  // -1 before the point
};

int64_t TenThousandthsOf(std::string_view number) {
  TenThousandthsReader reader;
  for (char c : number) reader.Add(c);
  return reader.Value();
}

// METAFONT's operations on its numbers, rounded to the nearest 2^-16.
int64_t MakeScaled(int64_t p, int64_t q) { return (2 * p * kScaledUnit + q) / (2 * q); }
int64_t TakeScaled(int64_t q, int64_t f) { return (q * f + kScaledUnit / 2) / kScaledUnit; }

// The pixels per point of mode_setup for a resolution of ppi units of
// 2^-16 dpi: pt := pixels_per_inch / 72.27.
int64_t PixelsPerPoint(int64_t ppi) {
  static const int64_t pointsPerInch = ScaledOfWritten(WrittenTenThousandths(kPointsPerInch));
  return MakeScaled(ppi, pointsPerInch);
}

int64_t SignedTenThousandthsOf(const std::string& text) {
  return text[0] == '-' ? -TenThousandthsOf(text.substr(1)) : TenThousandthsOf(text);
}

}  // namespace

int64_t WrittenTenThousandths(const ExtendedReal& v) { return SignedTenThousandthsOf(RealText(v)); }

int64_t WrittenTenThousandths(double v) { return SignedTenThousandthsOf(RealText(v)); }

int64_t LargestNumberIn(std::string_view text) {
  // Each number is read as it is passed over: the text is a whole ligtable.
  int64_t largest = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    TenThousandthsReader number;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i) number.Add(text[i]);
    largest = std::max(largest, number.Value());
  }
  return largest;
}

int64_t ScaledOfWritten(int64_t tenThousandths) {
  // METAFONT rounds the decimals digit by digit from the last, in units of
  // 2^-17, then halves.
  int64_t digits = tenThousandths % 10000;
  int64_t a = 0;
  for (int k = 0; k < 4; ++k, digits /= 10) a = (a + (digits % 10) * 2 * kScaledUnit) / 10;
  return tenThousandths / 10000 * kScaledUnit + (a + 1) / 2;
}

int HighestResolution(int64_t lengthTenThousandths, int ceiling) {
  const int64_t length = ScaledOfWritten(lengthTenThousandths);
  auto fits = [&](int dpi) {
    return TakeScaled(length, PixelsPerPoint(dpi * kScaledUnit + kMagnificationSlack)) < kMetafontPixelLimit;
  };
  if (fits(ceiling)) return ceiling;
  int low = 0;  // fits (a length below 4096 pt fits at 1 dpi), or 0
  int high = ceiling;  // does not fit
  while (high - low > 1) {
    int middle = low + (high - low) / 2;
    (fits(middle) ? low : high) = middle;
  }
  return low;
}

}  // namespace korvel
