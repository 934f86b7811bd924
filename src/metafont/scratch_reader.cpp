#include "metafont/scratch_reader.h"

#include <charconv>
#include <cstring>

#include "system/fatal_error.h"

namespace korvel {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// from_chars takes no "+".
std::string_view WithoutPlus(std::string_view token) {
  return !token.empty() && token[0] == '+' ? token.substr(1) : token;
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
  if (left == kChunkSize) return false;  // a token as long as the buffer: no number
  std::memmove(buffer_.get(), buffer_.get() + begin_, left);
  begin_ = 0;
  end_ = left;
  size_t got = file_.Read(buffer_.get() + end_, kChunkSize - end_);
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
bool ScratchReader::ReadShortInteger(double& value) {
  const char* data = buffer_.get();
  const size_t end = end_;
  size_t i = begin_;
  while (i < end && IsSeparator(data[i])) ++i;
  bool negative = false;
  if (i < end && (data[i] == '+' || data[i] == '-')) negative = data[i++] == '-';
  const size_t first = i;
  int64_t magnitude = 0;
  while (i < end && i - first < 16 && IsDigit(data[i])) magnitude = magnitude * 10 + (data[i++] - '0');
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

void ScratchReader::SkipReals(size_t count) {
  for (size_t k = 0; k < count; ++k) {
    double unused = 0;  // the conversion of the common case is left out
    if (!ReadShortInteger(unused)) ReadAnyReal();
  }
}

void ScratchReader::ReadReals(double* values, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    if (!ReadShortInteger(values[k])) values[k] = ReadAnyReal();
  }
}

}  // namespace korvel
