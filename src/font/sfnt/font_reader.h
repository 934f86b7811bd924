// The one way font data is read: a cursor over the font bytes in memory whose
// every read is checked against the end of the file. A read that cannot
// deliver all its bytes is run-time error 100, at once, and its report names
// the table (and the glyph) the read was in.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "font/sfnt/byte_order.h"
#include "system/fatal_error.h"

namespace korvel {

// Where a reader reads: a table (its tag, all zero for the table directory
// and the collection header) and, in the glyph data, a glyph.
struct ReadPlace {
  std::array<char, 4> table{};
  int64_t glyph = -1;
};

// The report line of a read that failed there: "in table glyf, glyph 812";
// empty outside every table.
std::string PlaceLine(const ReadPlace& place);

// Run-time error 100 for a read at place.
[[noreturn]] void RaiseReadFault(const ReadPlace& place);

// A view of the font bytes from start on. Positions count from start;
// reads are bounded by the end of the bytes, wherever start lies (a start
// past the end leaves nothing to read). A view of a table also carries the
// length its directory record gives, for the readers a length bounds.
class FontReader {
 public:
  explicit FontReader(std::span<const uint8_t> bytes, uint64_t start = 0, ReadPlace place = {},
                      uint32_t recordedLength = 0)
      : bytes_(bytes), start_(start), position_(start), place_(place), recordedLength_(recordedLength) {}

  // Positions at an offset from the start. Any offset is accepted; the next
  // read decides whether there is data there.
  void Seek(uint64_t offset) { position_ = start_ + offset; }
  uint64_t Position() const { return position_ - start_; }
  // The bytes the view is of, where it starts in them, and how many there
  // are.
  std::span<const uint8_t> Bytes() const { return bytes_; }
  uint64_t Start() const { return start_; }
  uint64_t Size() const { return bytes_.size(); }
  const ReadPlace& Place() const { return place_; }
  // The table's length as its directory record gives it (0 outside a table).
  uint32_t RecordedLength() const { return recordedLength_; }

  // Bytes left from the position to the end of the file (0 past the end).
  uint64_t Remaining() const {
    return position_ >= bytes_.size() ? 0 : bytes_.size() - position_;
  }

  // Returns the next count bytes and moves past them.
  const uint8_t* Take(uint64_t count) {
    if (count > Remaining()) Fail();
    const uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
  }

  // Passes over count bytes exactly as reading them would.
  void Skip(uint64_t count) { Take(count); }

  uint8_t U8() { return *Take(1); }
  int8_t S8() { return static_cast<int8_t>(*Take(1)); }
  uint16_t U16() { return LoadU16(Take(2)); }
  int16_t S16() { return LoadS16(Take(2)); }
  uint32_t U32() { return LoadU32(Take(4)); }

  // A view of the same bytes from offset on, for the glyph given (a glyph's
  // own data in the glyph table).
  FontReader At(uint64_t offset, int64_t glyph) const {
    return FontReader(bytes_, start_ + offset, {place_.table, glyph}, recordedLength_);
  }

  // Takes a fixed-size block at offset in one read, so that a table cut
  // short by the end of the file fails before any field is used, and hands
  // back a reader over just those bytes.
  FontReader Block(uint64_t offset, size_t size) {
    Seek(offset);
    return FontReader(std::span<const uint8_t>(Take(size), size), 0, place_);
  }

  // Fails as a read past the end of the data at this place would.
  [[noreturn]] void Fail() const { RaiseReadFault(place_); }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t start_;
  uint64_t position_;
  ReadPlace place_;
  uint32_t recordedLength_;
};

// Copies the next N bytes into a field kept raw, as they stand in the file.
template <size_t N>
void CopyRaw(FontReader& block, std::array<uint8_t, N>& field) {
  const uint8_t* raw = block.Take(N);
  std::copy(raw, raw + N, field.begin());
}

}  // namespace korvel
