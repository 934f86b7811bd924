// Placing a component's points in a composite: its 2x2 transform, then its
// offset.
#pragma once

#include <cstdint>

#include "font/loaded_font.h"

namespace korvel {

// A component's 2x2 transform in 2.14, as its flags give it.
struct Transform {
  bool identity = true;
  int32_t xScale = 0, scale01 = 0, scale10 = 0, yScale = 0;
};

// A component's transform and its offset, held in 16 bits.
struct ComponentPlacement {
  Transform t;
  uint16_t dx = 0, dy = 0;
};

// A 2.14 value times a coordinate, back in font units: rounded to the
// nearest, halves away from zero.
inline int64_t ScaleRound(int32_t scale, int32_t coordinate) {
  int64_t p = int64_t{scale} * coordinate;
  return p >= 0 ? (p + 8192) >> 14 : -((-p + 8192) >> 14);
}

inline OutlinePoint Place(const OutlinePoint& p, const ComponentPlacement& step) {
  int64_t x = p.x, y = p.y;
  if (!step.t.identity) {
    x = ScaleRound(step.t.xScale, p.x) + ScaleRound(step.t.scale10, p.y);
    y = ScaleRound(step.t.scale01, p.x) + ScaleRound(step.t.yScale, p.y);
  }
  return {p.flags, static_cast<int16_t>(static_cast<uint16_t>(x + step.dx)),
          static_cast<int16_t>(static_cast<uint16_t>(y + step.dy))};
}

}  // namespace korvel
