// Axis values in the font's user units to the normalised coordinates the
// variation data is keyed by.
#pragma once

#include <cstdint>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

// The normalised value of a user value (16.16) on an axis: the default is
// 0, the minimum -1 and the maximum +1, straight lines between, the value
// clamped to the axis first; then the axis's avar segment map when the
// font has one. The result is F2DOT14, rounded to the nearest.
int16_t NormaliseAxisValue(const VariationAxis& axis, int32_t userValue,
                           const std::vector<AxisValueMap>* segmentMap);

// A value mapped through an avar segment map (F2DOT14 in and out): along
// straight lines between the map's points, shifted by the nearest point's
// change outside them.
int16_t MapThroughSegments(int16_t value, const std::vector<AxisValueMap>& map);

// Every axis of the font normalised, avar applied when the font has one
// whose axis count matches fvar's.
std::vector<int16_t> NormaliseCoordinates(const FontVariations& variations,
                                          const std::vector<int32_t>& userCoordinates);

}  // namespace korvel
