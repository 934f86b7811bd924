// Reading the character bitmaps of a METAFONT generic font (GF) file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvel::roundtrip {

// A bitmap: one shipped character, or a rendered glyph. Pixel (m, n) is the unit square [m, m+1] x [n, n+1]
// in the character's own pixel coordinates (origin at the reference point,
// n upwards). An empty character has maxM < minM or maxN < minN.
struct PixelImage {
  int32_t code = 0;
  int32_t minM = 0, maxM = -1, minN = 0, maxN = -1;
  std::vector<uint8_t> black;  // row-major, row maxN first

  int Width() const { return maxM >= minM ? maxM - minM + 1 : 0; }
  int Height() const { return maxN >= minN ? maxN - minN + 1 : 0; }
  bool At(int m, int n) const;
  long InkCount() const;
};

struct GfFile {
  double designSize = 0;  // points
  double hppp = 0;        // pixels per point, horizontally
  double vppp = 0;        // and vertically
  std::map<int32_t, PixelImage> characters;  // by code modulo 256
};

// Throws std::runtime_error when the file cannot be read or is malformed.
GfFile ReadGfFile(const std::string& path);

}  // namespace korvel::roundtrip
