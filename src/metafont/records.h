// Character records: the values of the scratch file, in the order the file
// holds them. The record writer puts them into a RecordWriter, as the
// scratch file's text (-EXP) or as binary values kept in memory; the
// writer's two passes take them back through a RecordReader, from the file
// or from memory, and see the same numbers either way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "system/files.h"

namespace korvel {

// A value of a record exactly: its sign, its whole part and its fraction
// over 2^fractionBits (below 2^fractionBits, at most 60 bits).
struct ExactValue {
  bool negative = false;
  uint64_t whole = 0;
  uint64_t fraction = 0;
};

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // One line of whole values after `indent` blanks: a code, the metrics, a
  // count.
  virtual void Integers(int indent, std::initializer_list<int64_t> values) = 0;
  // One segment line: x0 y0 x1 y1 x2 y2 x3 y3, each with its fraction over
  // 2^fractionBits.
  virtual void Segment(const std::array<ExactValue, 8>& values, int fractionBits) = 0;
  // The same from signed numerators over 2^fractionBits (at most 60).
  virtual void FixedSegment(const std::array<int64_t, 8>& numerators, int fractionBits);
  // count such segments in a row.
  virtual void FixedSegments(const std::array<int64_t, 8>* segments, size_t count, int fractionBits);
  // The empty line that ends a record.
  virtual void EndRecord() = 0;
  // Where the next value goes; the values written between two positions,
  // written again (the body of a glyph exported under several codes).
  virtual uint64_t Position() const = 0;
  virtual void Repeat(uint64_t from, uint64_t to) = 0;
};

class RecordReader {
 public:
  virtual ~RecordReader() = default;
  virtual int64_t ReadInteger() = 0;
  virtual double ReadReal() = 0;
  // count reals in a row, as count calls of ReadReal read them.
  virtual void ReadReals(double* values, size_t count) = 0;
  // Up to count segments (eight values each) in a row, as long as each of
  // their values is a whole number above -2^15 + 1 kept in 16 bits: reads
  // them into values and returns how many. 0 where the next segment is not
  // such, or where the reader does not tell.
  virtual size_t ReadWholeSegments(int16_t* /*values*/, size_t /*count*/) { return 0; }
  // Passes over `contours` contour records (a segment count and its
  // segments each) and returns the largest absolute value they hold, each
  // y shifted by yShift first; 0 for none. Called after a character
  // record's contour count, it takes the rest of the record.
  virtual double LargestContourValue(int64_t contours, double yShift);
  virtual void Close() {}
};

// The records as the scratch file's text, appended to a string.
class TextRecords : public RecordWriter {
 public:
  explicit TextRecords(std::string& out) : out_(out) {}
  void Integers(int indent, std::initializer_list<int64_t> values) override;
  void Segment(const std::array<ExactValue, 8>& values, int fractionBits) override;
  void EndRecord() override { out_.push_back('\n'); }
  uint64_t Position() const override { return flushed_ + out_.size(); }
  void Repeat(uint64_t from, uint64_t to) override;

 protected:
  // The text before `from` is no longer in out: it has been handed on.
  virtual void RepeatHandedOn(uint64_t from, uint64_t to);

  std::string& out_;
  uint64_t flushed_ = 0;  // characters handed on before out
};

// The scratch file: the text written to the file in blocks.
class ScratchFileRecords : public TextRecords {
 public:
  explicit ScratchFileRecords(const std::string& name);
  // Hands the text on once a block is full; call after each record.
  void FlushBlock();
  void Close();

 protected:
  void RepeatHandedOn(uint64_t from, uint64_t to) override;

 private:
  void Flush();

  std::string name_;
  std::string text_;
  OutputFile file_;
};

// The records in memory: each value as the double the scratch file's text
// reads back as (an integer exactly, a fraction rounded to the nearest),
// kept in 16-bit units. Nearly every value of a record is a whole number of
// half font units well inside 16 bits and takes one unit; any other value
// takes an escape unit and after it either its numerator over 2^16 (the
// fractions of varied outlines) or the bits of its double, so that every
// value reads back as exactly the double it was.
//
// The values of each record's segments are measured as they are stored, so
// that the measuring pass can take a record's contours at once.
class MemoryRecords : public RecordWriter {
 public:
  MemoryRecords();
  void Integers(int indent, std::initializer_list<int64_t> values) override;
  void Segment(const std::array<ExactValue, 8>& values, int fractionBits) override;
  void FixedSegment(const std::array<int64_t, 8>& numerators, int fractionBits) override;
  void FixedSegments(const std::array<int64_t, 8>* segments, size_t count, int fractionBits) override;
  void EndRecord() override;
  uint64_t Position() const override { return units_.size(); }
  void Repeat(uint64_t from, uint64_t to) override;

  // The segment values of a record, from the unit `begin` of the first (or
  // `end`) to the unit `end` where the record ends: the largest |x| and the
  // smallest and largest y (yMin > yMax for none).
  struct Extent {
    uint64_t begin;
    uint64_t end;
    double xLargest;
    double yMin;
    double yMax;
  };

  class Reader : public RecordReader {
   public:
    Reader(const std::vector<int16_t>& units, const std::vector<Extent>* extents)
        : units_(units), extents_(extents) {}
    int64_t ReadInteger() override { return static_cast<int64_t>(Next()); }
    double ReadReal() override { return Next(); }
    void ReadReals(double* values, size_t count) override;
    size_t ReadWholeSegments(int16_t* values, size_t count) override;
    double LargestContourValue(int64_t contours, double yShift) override;

   private:
    double Next();
    double Escaped();
    const std::vector<int16_t>& units_;
    const std::vector<Extent>* extents_;  // null: the values are read
    size_t next_ = 0;
  };
  // A reader from the first record on.
  Reader Read() const { return Reader(units_, extentsKnown_ ? &extents_ : nullptr); }

 private:
  using Units = int16_t __attribute__((vector_size(16)));
  void Append(double value);
  // A segment of eight whole units stored and measured, if it is one.
  bool StoreWholeUnits(const std::array<int64_t, 8>& numerators, int fractionBits);
  // From segment k on, the segments of whole units over 2^16 stored as
  // StoreWholeUnits stores them; returns the first that is not one.
  size_t StoreWholeRun(const std::array<int64_t, 8>* segments, size_t k, size_t count);
  // Any other segment of FixedSegment.
  void StoreFixedValues(const std::array<int64_t, 8>& numerators, int fractionBits);
  // A segment value stored by Append, and measured.
  void AppendSegmentValue(double value, bool y);
  void StartMeasure();
  std::vector<int16_t> units_;
  // The record being written: the largest |v|, smallest and largest v of
  // its segments stored eight units at once, lane by lane (x, y, x, ...),
  // and the measure of its other segment values.
  Units unitLargest_;
  Units unitMin_;
  Units unitMax_;
  Extent other_;
  std::vector<Extent> extents_;
  bool extentsKnown_ = true;  // false once a repeat took part of a record
};

}  // namespace korvel
