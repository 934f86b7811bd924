#include "metafont/scratch_reader.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "system/fatal_error.h"
#include "system/text.h"

namespace korvel {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// from_chars takes no "+".
std::string_view WithoutPlus(std::string_view token) {
  return !token.empty() && token[0] == '+' ? token.substr(1) : token;
}

// The digits that start the eight bytes at, when there are fewer than
// eight, and their value, from one load and no branch per digit: after the
// exclusive or a digit's byte holds 0 to 9 and the addition sets the top bit
// of every other byte (its carries reach only bytes after the first
// non-digit). The digits are then combined in pairs, fours and eights.
bool LeadingDigits(const char* at, size_t& count, int64_t& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t word = 0;
  std::memcpy(&word, at, 8);
  const uint64_t digits = word ^ 0x3030303030303030u;
  const uint64_t nonDigits = ((digits + 0x7676767676767676u) | digits) & 0x8080808080808080u;
  if (nonDigits == 0) return false;  // eight digits or more
  count = static_cast<size_t>(std::countr_zero(nonDigits) / 8);
  if (count == 0) {
    value = 0;
    return true;
  }
  uint64_t x = digits << (8 * (8 - count));  // zeros in front of the digits
  x = ((x * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFu;
  x = ((x * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFu;
  x = (x * (10000 * (uint64_t{1} << 32) + 1)) >> 32;
  value = static_cast<int64_t>(x);
  return true;
}

}  // namespace

bool ParseIntegerToken(std::string_view token, int64_t& value) {
  size_t i = token.empty() || (token[0] != '+' && token[0] != '-') ? 0 : 1;
  if (i == token.size() || SkipDigits(token, i) != token.size()) return false;
  std::string_view text = WithoutPlus(token);
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseRealToken(std::string_view token, double& value) {
  size_t i = token.empty() || (token[0] != '+' && token[0] != '-') ? 0 : 1;
  size_t digits = SkipDigits(token, i);
  if (digits == i) return false;
  i = digits;
  if (i < token.size() && token[i] == '.') {
    digits = SkipDigits(token, i + 1);
    if (digits == i + 1) return false;
    i = digits;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    digits = SkipDigits(token, i);
    if (digits == i) return false;
    i = digits;
  }
  if (i != token.size()) return false;
  std::string_view text = WithoutPlus(token);
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Moves what is left to the front of the buffer and reads more after it.
bool ScratchReader::Fill() {
  if (atEnd_) return false;
  size_t left = end_ - begin_;
  if (left == kScratchChunkSize) return false;  // a token as long as the buffer: no number
  std::memmove(buffer_.get(), buffer_.get() + begin_, left);
  begin_ = 0;
  end_ = left;
  size_t got = file_.Read(buffer_.get() + end_, kScratchChunkSize - end_);
  if (got == 0) atEnd_ = true;
  end_ += got;
  return got != 0;
}

// The scans run on local copies of the position and bounds: a char read may
// alias the members, so scanning them in place stores them at every step.
std::string_view ScratchReader::NextToken() {
  for (;;) {
    const char* data = buffer_.get();
    size_t begin = begin_;
    const size_t end = end_;
    while (begin < end && IsSeparator(data[begin])) ++begin;
    begin_ = begin;
    if (begin < end) break;
    if (!Fill()) RaiseFatal(kBadNumber);
  }
  size_t i = begin_;
  for (;;) {
    const char* data = buffer_.get();
    const size_t end = end_;
    while (i < end && !IsSeparator(data[i])) ++i;
    if (i < end || atEnd_) break;
    size_t offset = i - begin_;
    if (!Fill()) {
      if (!atEnd_) RaiseFatal(kBadNumber);
      i = begin_ + offset;
      break;
    }
    i = begin_ + offset;
  }
  std::string_view token(buffer_.get() + begin_, i - begin_);
  begin_ = i;
  return token;
}

int64_t ScratchReader::ReadInteger() {
  int64_t value = 0;
  if (!ParseIntegerToken(NextToken(), value)) RaiseFatal(kBadNumber);
  return value;
}

// The common token in one scan over the buffered text: separators, then a
// sign and up to 15 digits (an exact double) ended by a separator. Anything
// else, or a token that reaches the end of the buffered text, is left to the
// general path, which gives the same value ("-0" as minus zero included).
// It runs for nearly every token, so it is inlined into its callers; the
// word-at-a-time digit scan takes a tenth off a whole conversion.
[[gnu::always_inline]] inline bool ScratchReader::ReadShortInteger(double& value) {
  const char* data = buffer_.get();
  const size_t end = end_;
  size_t i = begin_;
  while (i < end && IsSeparator(data[i])) ++i;
  bool negative = false;
  if (i < end && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
  const size_t first = i;
  int64_t magnitude = 0;
  size_t count = 0;
  if (end - i >= 8 && LeadingDigits(data + i, count, magnitude)) {
    i += count;
  } else {
    while (i < end && i - first < 16 && IsDigit(data[i])) magnitude = magnitude * 10 + (data[i++] - '0');
  }
  if (i == first || i - first > 15 || i == end || !IsSeparator(data[i])) return false;
  begin_ = i;
  value = static_cast<double>(magnitude);
  if (negative) value = -value;
  return true;
}

double ScratchReader::ReadAnyReal() {
  double value = 0;
  if (!ParseRealToken(NextToken(), value)) RaiseFatal(kBadNumber);
  return value;
}

double ScratchReader::ReadReal() {
  double value = 0;
  return ReadShortInteger(value) ? value : ReadAnyReal();
}

void ScratchReader::ReadReals(double* values, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if (!ReadShortInteger(values[k])) values[k] = ReadAnyReal();
  }
}

}  // namespace korvel
