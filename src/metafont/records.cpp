#include "metafont/records.h"

#include <algorithm>
#include <cmath>

#include "metafont/number_text.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {

void RecordWriter::FixedSegment(const std::array<int64_t, 8>& numerators, int fractionBits) {
  std::array<ExactValue, 8> values;
  for (size_t i = 0; i < values.size(); ++i) {
    const int64_t n = numerators[i];
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    values[i] = {n < 0, magnitude >> fractionBits, magnitude & ((uint64_t{1} << fractionBits) - 1)};
  }
  Segment(values, fractionBits);
}

void TextRecords::Integers(int indent, std::initializer_list<int64_t> values) {
  char text[8 + 22 * 8];
  char* end = text;
  for (int i = 0; i < indent; ++i) *end++ = ' ';
  bool first = true;
  for (int64_t v : values) {
    if (!first) *end++ = ' ';
    first = false;
    end = WriteInteger(end, v);
  }
  *end++ = '\n';
  out_.append(text, static_cast<size_t>(end - text));
}

void TextRecords::Segment(const std::array<ExactValue, 8>& values, int fractionBits) {
  char text[8 * 22 + 8] = "   ";
  char* end = text + 3;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) *end++ = ' ';
    const ExactValue& v = values[i];
    if (v.fraction == 0 && v.whole <= static_cast<uint64_t>(INT64_MAX)) {
      const int64_t whole = static_cast<int64_t>(v.whole);
      end = WriteInteger(end, v.negative ? -whole : whole);
      continue;
    }
    // A value with a fraction (a CFF outline's): written exactly.
    out_.append(text, static_cast<size_t>(end - text));
    end = text;
    AppendExactBinary(out_, v.negative, v.whole, v.fraction, fractionBits);
  }
  *end++ = '\n';
  out_.append(text, static_cast<size_t>(end - text));
}

void TextRecords::Repeat(uint64_t from, uint64_t to) {
  if (from < flushed_) return RepeatHandedOn(from, to);
  out_.append(std::string(out_, from - flushed_, to - from));
}

// Text in a string is never handed on; only a file's is.
void TextRecords::RepeatHandedOn(uint64_t, uint64_t) { RaiseFatal(kBadNumber); }

ScratchFileRecords::ScratchFileRecords(const std::string& name)
    : TextRecords(text_), name_(name), file_(name) {
  text_.reserve(2 * kFlushSize);  // a flush's worth and the record that passes it
}

void ScratchFileRecords::Flush() {
  file_.Write(text_);
  flushed_ += text_.size();
  text_.clear();
}

void ScratchFileRecords::FlushBlock() {
  if (text_.size() >= kFlushSize) Flush();
}

// The text was written out already: it is read back from the file.
void ScratchFileRecords::RepeatHandedOn(uint64_t from, uint64_t to) {
  Flush();
  file_.Flush();
  text_ = ReadFileRange(name_, from, static_cast<size_t>(to - from));
}

void ScratchFileRecords::Close() {
  file_.Write(text_);
  text_.clear();
  file_.Close();
}

void MemoryRecords::Integers(int, std::initializer_list<int64_t> values) {
  for (int64_t v : values) values_.push_back(static_cast<double>(v));
}

namespace {

// The nearest double of the value, as reading its exact decimal text gives
// it: the conversion to double rounds once, the scaling by a power of two
// is exact.
double NearestDouble(const ExactValue& v, int fractionBits, double scale) {
  double magnitude;
  if (v.whole < (uint64_t{1} << (62 - fractionBits))) {  // the common case: one 64-bit numerator
    magnitude = static_cast<double>(static_cast<int64_t>(v.whole << fractionBits | v.fraction));
  } else {
    const unsigned __int128 numerator = static_cast<unsigned __int128>(v.whole) << fractionBits | v.fraction;
    magnitude = static_cast<double>(numerator);
  }
  return (v.negative ? -magnitude : magnitude) * scale;
}

}  // namespace

MemoryRecords::MemoryRecords() {
  // Address space, not memory: only the pages written are used, and the
  // records of a usual run never move.
  values_.reserve(kRecordValuesReserved);
}

void MemoryRecords::Segment(const std::array<ExactValue, 8>& values, int fractionBits) {
  const double scale = std::ldexp(1.0, -fractionBits);
  for (const ExactValue& v : values) values_.push_back(NearestDouble(v, fractionBits, scale));
}

// The conversion to double rounds once, as NearestDouble's; the scaling is exact.
void MemoryRecords::FixedSegment(const std::array<int64_t, 8>& numerators, int fractionBits) {
  const double scale = 1.0 / static_cast<double>(uint64_t{1} << fractionBits);
  std::array<double, 8> values;
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(numerators[i]) * scale;
  values_.insert(values_.end(), values.begin(), values.end());
}

void MemoryRecords::Repeat(uint64_t from, uint64_t to) {
  values_.reserve(values_.size() + (to - from));  // so that the values copied stay where they are
  for (uint64_t i = from; i < to; ++i) values_.push_back(values_[i]);
}

double MemoryRecords::Reader::Next() {
  // The records are written and read by the same program: a read past them
  // is a fault of its own, reported as a damaged scratch file would be.
  if (next_ == values_.size()) RaiseFatal(kBadNumber);
  return values_[next_++];
}

void MemoryRecords::Reader::ReadReals(double* values, size_t count) {
  if (values_.size() - next_ < count) RaiseFatal(kBadNumber);
  std::copy_n(values_.begin() + static_cast<ptrdiff_t>(next_), count, values);
  next_ += count;
}

}  // namespace korvel
