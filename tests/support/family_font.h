// Fonts of a family for korvel-latex: a name table with the family's
// names, and the OS/2 and post fields that place a face in its family.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/font_builder.h"
#include "support/text_font.h"

namespace korvel::test {

struct FamilyFontParts {
  bool names = true;              // false: no name table
  std::string family = "Test Serif";  // name ID 1; empty: no record
  std::string typographicFamily;      // name ID 16; empty: no record
  bool os2 = true;                // false: no OS/2 table
  uint16_t weight = 400;
  uint16_t width = 5;
  uint16_t fsSelection = 0x40;    // regular
  int16_t familyClass = 0;        // sFamilyClass
  uint8_t panoseSerif = 0;        // PANOSE serif style (family kind 2)
  int32_t italicAngle = 0;        // 16.16
  uint32_t fixedPitch = 0;
  uint16_t unitsPerEm = 1000;
  std::vector<TextGlyph> moreGlyphs;  // after S, glyph 24 on
  std::vector<std::pair<std::string, Bytes>> extraTables;
};

// A text font of the common test glyphs and S, its names written for
// Windows (UTF-16) and, as a fallback a reader must not prefer, Macintosh.
Bytes FamilyFont(const FamilyFontParts& parts);

}  // namespace korvel::test
