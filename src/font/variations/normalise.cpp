/*
 * Converts user axis values to F2DOT14 in two steps: a straight scaling on each side of the
 * default, then the axis's avar map if it has one. NormaliseCoordinates pairs axes, user values
 * and segment maps by index, so userCoordinates must hold a value for each axis.
 */
#include "font/variations/normalise.h"

#include <algorithm>
#include <cmath>

namespace korvel {
namespace {

int16_t RoundToF2Dot14(double value) {
  return static_cast<int16_t>(std::clamp(std::lround(value * 16384.0), -16384L, 16384L));
}

}  // namespace

int16_t MapThroughSegments(int16_t value, const std::vector<AxisValueMap>& map) {
  if (map.empty()) return value;
  auto shifted = [&](const AxisValueMap& m) { return static_cast<int16_t>(value - m.fromCoordinate + m.toCoordinate); };
  // A map of one point has no segment to search, and k below starts at 1, so it is settled here.
  if (map.size() == 1 || value <= map.front().fromCoordinate) return shifted(map.front());
  size_t k = 1;
  while (k + 1 < map.size() && value > map[k].fromCoordinate) ++k;
  // With points in rising order, k is the first at or above the value, or else the last. On a
  // point, the shift gives exactly its toCoordinate.
  if (value >= map[k].fromCoordinate) return shifted(map[k]);
  const AxisValueMap& low = map[k - 1];
  const AxisValueMap& high = map[k];
  if (low.fromCoordinate == high.fromCoordinate) return low.toCoordinate;
  const double t = double(value - low.fromCoordinate) / double(high.fromCoordinate - low.fromCoordinate);
  // Between the points 8192 to 4096 and 16384 to 16384, the value 12288 has t = 0.5 and gives
  // 10240.
  return static_cast<int16_t>(std::lround(low.toCoordinate + t * (high.toCoordinate - low.toCoordinate)));
}

int16_t NormaliseAxisValue(const VariationAxis& axis, int32_t userValue,
                           const std::vector<AxisValueMap>* segmentMap) {
  const double minimum = std::min(axis.minValue, axis.defaultValue);
  const double maximum = std::max(axis.maxValue, axis.defaultValue);
  const double value = std::clamp<double>(userValue, minimum, maximum);
  const double origin = axis.defaultValue;
  double normalised = 0;
  // The 16.16 scale cancels out: on an axis of 100, 400, 900 the value 700 gives 300/500 = 0.6,
  // rounded to 9830. A side of no length leaves 0.
  if (value < origin && origin > minimum) normalised = (value - origin) / (origin - minimum);
  if (value > origin && maximum > origin) normalised = (value - origin) / (maximum - origin);
  int16_t result = RoundToF2Dot14(normalised);
  if (segmentMap) {
    // A shift beyond the map's end points can carry the result past 1, so it is clamped again.
    result = std::clamp<int16_t>(MapThroughSegments(result, *segmentMap), -16384, 16384);
  }
  return result;
}

std::vector<int16_t> NormaliseCoordinates(const FontVariations& variations,
                                          const std::vector<int32_t>& userCoordinates) {
  const std::vector<VariationAxis>& axes = variations.fvar.axes;
  const bool avar = variations.avarFound && variations.avar.segmentMaps.size() == axes.size();
  std::vector<int16_t> normalised(axes.size());
  for (size_t k = 0; k < axes.size(); ++k) {
    normalised[k] = NormaliseAxisValue(axes[k], userCoordinates[k], avar ? &variations.avar.segmentMaps[k] : nullptr);
  }
  return normalised;
}

}  // namespace korvel
