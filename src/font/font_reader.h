// The one way font data is read: a cursor over the font bytes in memory whose
// every read is checked against the end of the file. A read that cannot
// deliver all its bytes is run-time error 100, at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "font/byte_order.h"
#include "system/fatal_error.h"

namespace korvel {

class FontReader {
 public:
  explicit FontReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Positions at an absolute byte offset. Any offset is accepted; the next
  // read decides whether there is data there.
  void Seek(uint64_t offset) { position_ = offset; }
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return bytes_.size(); }

  // Bytes left from the position to the end of the file (0 past the end).
  uint64_t Remaining() const {
    return position_ >= bytes_.size() ? 0 : bytes_.size() - position_;
  }

  // Returns the next count bytes and moves past them.
  const uint8_t* Take(uint64_t count) {
    if (count > Remaining()) RaiseFatal(kReadFault);
    const uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
  }

  // Passes over count bytes exactly as reading them would.
  void Skip(uint64_t count) { Take(count); }

  uint8_t U8() { return *Take(1); }
  int8_t S8() { return static_cast<int8_t>(*Take(1)); }
  uint16_t U16() {
    uint16_t value;
    std::memcpy(&value, Take(2), 2);
    SwapWord(&value);
    return value;
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    uint32_t value;
    std::memcpy(&value, Take(4), 4);
    SwapLong(&value);
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;
};

// Takes a fixed-size table from the file in one read, so that a table cut
// short by the end of the file fails before any field is used, and hands back
// a reader over just those bytes.
inline FontReader TakeBlock(FontReader& reader, uint64_t offset, size_t size) {
  reader.Seek(offset);
  return FontReader(std::span<const uint8_t>(reader.Take(size), size));
}

}  // namespace korvel
