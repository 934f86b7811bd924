// Big-endian fields of the font file. A field is copied from the file as it
// stands and then turned into host order in place.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace korvel {

static_assert(std::endian::native == std::endian::little,
              "font fields are converted by byte reversal on little-endian hosts");

// Reverses the two bytes of a 16-bit field at any address.
inline void SwapWord(void* field) {
  auto* b = static_cast<uint8_t*>(field);
  uint8_t t = b[0];
  b[0] = b[1];
  b[1] = t;
}

// Reverses the four bytes of a 32-bit field at any address.
inline void SwapLong(void* field) {
  auto* b = static_cast<uint8_t*>(field);
  uint8_t t0 = b[0], t1 = b[1];
  b[0] = b[3];
  b[1] = b[2];
  b[2] = t1;
  b[3] = t0;
}

}  // namespace korvel
