// The fonts the table fuzz targets put their input into: a sound font of a
// glyph for every character of the T1 export list, with the input as one of
// its tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/font_builder.h"

namespace korvel::fuzz {

enum class TableKind { kGpos, kGsub, kCff, kCmap12 };

// The Unicode values of encodings/t1.ttc, each once, ascending; the font
// gives glyph k + 1 to the k-th.
const std::vector<uint16_t>& T1Unicodes();
std::string T1ListText();

// The font with the input as its GPOS or GSUB table, as its CFF table (an
// OpenType font whose maxp agrees with the input's charstring count when
// the input has one), or as the format-12 subtable of its only character
// map (3,10).
test::Bytes FontWithTable(TableKind kind, const test::Bytes& table);

// The table of that kind of a font file (for the seeds), or nothing.
test::Bytes TableOf(TableKind kind, const test::Bytes& font);

}  // namespace korvel::fuzz
