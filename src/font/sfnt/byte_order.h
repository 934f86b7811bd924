// Big-endian numbers of the font file, decoded from their bytes: the same
// on a host of any byte order, and from any address.
#pragma once

#include <cstdint>

namespace korvel {

constexpr uint16_t LoadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
constexpr int16_t LoadS16(const uint8_t* at) { return static_cast<int16_t>(LoadU16(at)); }
constexpr uint32_t LoadU32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// An unsigned number of size bytes (0 to 4), as the offsets of a CFF INDEX.
constexpr uint32_t LoadUN(const uint8_t* at, unsigned size) {
  uint32_t value = 0;
  for (unsigned k = 0; k < size; ++k) value = value << 8 | at[k];
  return value;
}

}  // namespace korvel
