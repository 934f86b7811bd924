#include "metafont/records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "metafont/number_text.h"
#include "system/fatal_error.h"
#include "system/limits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void RecordWriter::FixedSegments(const std::array<int64_t, 8>* segments, size_t count, int fractionBits) {
  for (size_t k = 0; k < count; ++k) FixedSegment(segments[k], fractionBits);
}

double RecordReader::LargestContourValue(int64_t contours, double yShift) {
  double largest = 0;
  for (int64_t k = 0; k < contours; ++k) {
    const int64_t segments = ReadInteger();
    for (int64_t s = 0; s < segments; ++s) {
      double v[8];
      ReadReals(v, 8);
      for (int i = 0; i < 8; i += 2) {
        largest = std::max(std::max(largest, std::fabs(v[i])), std::fabs(v[i + 1] + yShift));
      }
    }
  }
  return largest;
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

// The escape units; every unit above them is a whole value.
constexpr int16_t kEscapeDouble = INT16_MIN;  // four units follow: the bits of the double
constexpr int16_t kEscapeFixed = INT16_MIN + 1;  // two units follow: a 32-bit numerator over 2^16
constexpr double kFixedScale = 1.0 / 65536;

// True when none of eight units is an escape: each a whole value of its own.
bool NoEscapes(const int16_t __attribute__((vector_size(16))) & units) {
  const auto escapes = units <= kEscapeFixed;
  uint64_t halves[2];
  __builtin_memcpy(halves, &escapes, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

uint64_t BitsOf(double value) { return std::bit_cast<uint64_t>(value); }

double FixedValue(int32_t numerator) { return static_cast<double>(numerator) * kFixedScale; }

}  // namespace

MemoryRecords::MemoryRecords() {
  // Address space, not memory: only the pages written are used, and the
  // records of a usual run never move.
  units_.reserve(kRecordUnitsReserved);
  StartMeasure();
}

void MemoryRecords::StartMeasure() {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  unitLargest_ = Units{};
  unitMin_ = Units{} + INT16_MAX;
  unitMax_ = Units{} + INT16_MIN;
  other_ = {UINT64_MAX, 0, 0, kInfinity, -kInfinity};
}

// The value in as few units as give back its double bit for bit (a negative
// zero, say, is not the unit 0).
void MemoryRecords::Append(double value) {
  if (value > kEscapeFixed && value <= INT16_MAX) {
    const int16_t whole = static_cast<int16_t>(value);
    if (BitsOf(whole) == BitsOf(value)) return units_.push_back(whole);
  }
  const double scaled = value * 65536;
  if (scaled >= INT32_MIN && scaled <= INT32_MAX) {
    const int32_t numerator = static_cast<int32_t>(scaled);
    if (BitsOf(FixedValue(numerator)) == BitsOf(value)) {
      const uint32_t bits = static_cast<uint32_t>(numerator);
      units_.insert(units_.end(), {kEscapeFixed, static_cast<int16_t>(bits >> 16), static_cast<int16_t>(bits)});
      return;
    }
  }
  const uint64_t bits = BitsOf(value);
  units_.insert(units_.end(), {kEscapeDouble, static_cast<int16_t>(bits >> 48), static_cast<int16_t>(bits >> 32),
                               static_cast<int16_t>(bits >> 16), static_cast<int16_t>(bits)});
}

void MemoryRecords::AppendSegmentValue(double value, bool y) {
  other_.begin = std::min<uint64_t>(other_.begin, units_.size());
  Append(value);
  if (y) {
    other_.yMin = std::min(other_.yMin, value);
    other_.yMax = std::max(other_.yMax, value);
  } else {
    other_.xLargest = std::max(other_.xLargest, std::fabs(value));
  }
}

void MemoryRecords::Integers(int, std::initializer_list<int64_t> values) {
  for (int64_t v : values) {
    if (v > kEscapeFixed && v <= INT16_MAX) {
      units_.push_back(static_cast<int16_t>(v));
    } else {
      Append(static_cast<double>(v));
    }
  }
}

void MemoryRecords::Segment(const std::array<ExactValue, 8>& values, int fractionBits) {
  const double scale = std::ldexp(1.0, -fractionBits);
  for (size_t i = 0; i < values.size(); ++i) AppendSegmentValue(NearestDouble(values[i], fractionBits, scale), i % 2);
}

// Nearly every segment is eight whole values above the escapes, a unit
// each: they are stored and measured at once. Offset by 2^15, a whole
// numerator of 16 bits has no bits but its 16 above the fraction: one test
// of all eight, and one of their units for the escapes.
bool MemoryRecords::StoreWholeUnits(const std::array<int64_t, 8>& numerators, int fractionBits) {
  if (fractionBits > 47) return false;
  const uint64_t offset = uint64_t{1} << (fractionBits + 15);
  uint64_t bits = 0;
  Units units;
  for (size_t i = 0; i < 8; ++i) {
    const auto n = static_cast<uint64_t>(numerators[i]);
    bits |= n + offset;
    units[i] = static_cast<int16_t>(n >> fractionBits);
  }
  if ((bits & ((uint64_t{1} << fractionBits) - 1)) != 0 || bits >> (fractionBits + 16) != 0 || !NoEscapes(units)) {
    return false;
  }
  other_.begin = std::min<uint64_t>(other_.begin, units_.size());
  const Units size = units < 0 ? -units : units;
  unitLargest_ = size > unitLargest_ ? size : unitLargest_;
  unitMin_ = units < unitMin_ ? units : unitMin_;
  unitMax_ = units > unitMax_ ? units : unitMax_;
  int16_t stored[8];
  __builtin_memcpy(stored, &units, sizeof units);
  units_.insert(units_.end(), stored, stored + 8);
  return true;
}

// The conversion to double rounds once, as NearestDouble's; the scaling is
// exact. A whole numerator's value is its whole part, exactly.
void MemoryRecords::StoreFixedValues(const std::array<int64_t, 8>& numerators, int fractionBits) {
  const double scale = 1.0 / static_cast<double>(uint64_t{1} << fractionBits);
  for (size_t i = 0; i < 8; ++i) AppendSegmentValue(static_cast<double>(numerators[i]) * scale, i % 2);
}

void MemoryRecords::FixedSegment(const std::array<int64_t, 8>& numerators, int fractionBits) {
  if (!StoreWholeUnits(numerators, fractionBits)) StoreFixedValues(numerators, fractionBits);
}

void MemoryRecords::FixedSegments(const std::array<int64_t, 8>* segments, size_t count, int fractionBits) {
  for (size_t k = 0; k < count; ++k) {
    if (fractionBits == 16) k = StoreWholeRun(segments, k, count);
    if (k < count) FixedSegment(segments[k], fractionBits);
  }
}

#if defined(__SSE2__)

// StoreWholeUnits over a run, 16 fraction bits: a numerator offset by
// 2^31 has no bits but the 16 of its unit, which its low 32 bits hold.
size_t MemoryRecords::StoreWholeRun(const std::array<int64_t, 8>* segments, size_t k, size_t count) {
  const __m128i offset = _mm_set1_epi64x(int64_t{1} << 31);
  const __m128i outside = _mm_set1_epi64x(static_cast<int64_t>(0xffffffff0000ffff));
  const __m128i lowestWhole = _mm_set1_epi16(kEscapeFixed + 1);
  __m128i largest = reinterpret_cast<__m128i>(unitLargest_), min = reinterpret_cast<__m128i>(unitMin_),
          max = reinterpret_cast<__m128i>(unitMax_);
  const size_t at = units_.size(), first = k;
  units_.resize(at + 8 * (count - k));
  int16_t* stored = units_.data() + at;
  for (; k < count; ++k, stored += 8) {
    const auto* n = reinterpret_cast<const __m128i*>(segments[k].data());
    const __m128i n01 = _mm_loadu_si128(n), n23 = _mm_loadu_si128(n + 1), n45 = _mm_loadu_si128(n + 2),
                  n67 = _mm_loadu_si128(n + 3);
    const __m128i bits = _mm_or_si128(_mm_or_si128(_mm_add_epi64(n01, offset), _mm_add_epi64(n23, offset)),
                                      _mm_or_si128(_mm_add_epi64(n45, offset), _mm_add_epi64(n67, offset)));
    const __m128i low0 = _mm_unpacklo_epi64(_mm_shuffle_epi32(n01, 0x88), _mm_shuffle_epi32(n23, 0x88));
    const __m128i low1 = _mm_unpacklo_epi64(_mm_shuffle_epi32(n45, 0x88), _mm_shuffle_epi32(n67, 0x88));
    const __m128i units = _mm_packs_epi32(_mm_srai_epi32(low0, 16), _mm_srai_epi32(low1, 16));
    const __m128i faults = _mm_or_si128(_mm_and_si128(bits, outside), _mm_cmplt_epi16(units, lowestWhole));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xffff) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stored), units);
    largest = _mm_max_epi16(largest, _mm_max_epi16(units, _mm_sub_epi16(_mm_setzero_si128(), units)));
    min = _mm_min_epi16(min, units);
    max = _mm_max_epi16(max, units);
  }
  units_.resize(at + 8 * (k - first));
  if (k > first) other_.begin = std::min<uint64_t>(other_.begin, at);
  unitLargest_ = reinterpret_cast<Units>(largest);
  unitMin_ = reinterpret_cast<Units>(min);
  unitMax_ = reinterpret_cast<Units>(max);
  return k;
}

#else

size_t MemoryRecords::StoreWholeRun(const std::array<int64_t, 8>* segments, size_t k, size_t count) {
  while (k < count && StoreWholeUnits(segments[k], 16)) ++k;
  return k;
}

#endif

void MemoryRecords::EndRecord() {
  Extent record = other_;
  record.end = units_.size();
  record.begin = std::min(record.begin, record.end);
  for (int lane = 0; lane < 8; lane += 2) {
    record.xLargest = std::max(record.xLargest, static_cast<double>(unitLargest_[lane]));
    // No unit values leave the lanes' minimum above their maximum.
    if (unitMin_[lane + 1] <= unitMax_[lane + 1]) {
      record.yMin = std::min(record.yMin, static_cast<double>(unitMin_[lane + 1]));
      record.yMax = std::max(record.yMax, static_cast<double>(unitMax_[lane + 1]));
    }
  }
  extents_.push_back(record);
  StartMeasure();
}

// A repeated record body keeps its measure; a repeat of anything else
// leaves the values to be read.
void MemoryRecords::Repeat(uint64_t from, uint64_t to) {
  if (from > to || to > units_.size()) RaiseFatal(kBadNumber);
  const size_t at = units_.size();
  units_.resize(at + (to - from));  // the units copied are read after the resize
  std::copy_n(units_.begin() + static_cast<ptrdiff_t>(from), to - from, units_.begin() + static_cast<ptrdiff_t>(at));
  const auto record = std::lower_bound(extents_.begin(), extents_.end(), to,
                                       [](const Extent& e, uint64_t end) { return e.end < end; });
  const uint64_t recordStart = record == extents_.begin() ? 0 : std::prev(record)->end;
  const bool wholeRecord = record != extents_.end() && record->end == to && recordStart <= from &&
                           from <= record->begin && other_.begin == UINT64_MAX;
  if (!wholeRecord) {
    extentsKnown_ = false;
    return;
  }
  Extent copy = *record;
  copy.begin += at - from;
  copy.end = units_.size();
  extents_.push_back(copy);
}

double MemoryRecords::Reader::Escaped() {
  // A value with its payload: the escape unit was read.
  const int16_t escape = units_[next_ - 1];
  const size_t size = escape == kEscapeFixed ? 2 : 4;
  if (units_.size() - next_ < size) RaiseFatal(kBadNumber);
  uint64_t bits = 0;
  for (size_t k = 0; k < size; ++k) bits = bits << 16 | static_cast<uint16_t>(units_[next_ + k]);
  next_ += size;
  if (escape == kEscapeFixed) return FixedValue(static_cast<int32_t>(static_cast<uint32_t>(bits)));
  return std::bit_cast<double>(bits);
}

double MemoryRecords::Reader::Next() {
  // The records are written and read by the same program: a read past them
  // is a fault of its own, reported as a damaged scratch file would be.
  if (next_ == units_.size()) RaiseFatal(kBadNumber);
  const int16_t unit = units_[next_++];
  return unit > kEscapeFixed ? unit : Escaped();
}

void MemoryRecords::Reader::ReadReals(double* values, size_t count) {
  // Nearly always segments of eight whole values, read eight at a time: no
  // unit is an escape.
  size_t k = 0;
  for (; count - k >= 8; k += 8) {
    Units units{};
    bool whole = units_.size() - next_ >= 8;
    if (whole) {
      __builtin_memcpy(&units, units_.data() + next_, sizeof units);
      whole = NoEscapes(units);
    }
    if (!whole) {
      for (size_t i = 0; i < 8; ++i) values[k + i] = Next();
    } else {
      for (size_t i = 0; i < 8; ++i) values[k + i] = units[i];
      next_ += 8;
    }
  }
  for (; k < count; ++k) values[k] = Next();
}

size_t MemoryRecords::Reader::ReadWholeSegments(int16_t* values, size_t count) {
  const int16_t* next = units_.data() + next_;
  count = std::min(count, (units_.size() - next_) / 8);
  size_t read = 0;
  for (; read < count; ++read, next += 8) {
    Units units;
    __builtin_memcpy(&units, next, sizeof units);
    if (!NoEscapes(units)) break;
    __builtin_memcpy(values + 8 * read, &units, sizeof units);
  }
  next_ += 8 * read;
  return read;
}

// The measure of the record whose contours start at the next unit: a
// record holds the contours its count gives, as a face draws the contours
// it counts. The values are read where the measure is not known.
double MemoryRecords::Reader::LargestContourValue(int64_t contours, double yShift) {
  if (extents_ == nullptr || contours <= 0) return RecordReader::LargestContourValue(contours, yShift);
  const auto record = std::upper_bound(extents_->begin(), extents_->end(), next_,
                                       [](uint64_t at, const Extent& e) { return at < e.end; });
  if (record == extents_->end() || record->begin < next_) return RecordReader::LargestContourValue(contours, yShift);
  next_ = record->end;
  if (record->yMin > record->yMax) return record->xLargest;
  return std::max({record->xLargest, std::fabs(record->yMin + yShift), std::fabs(record->yMax + yShift)});
}

}  // namespace korvel
