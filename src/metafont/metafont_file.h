// The parts of the METAFONT file around the characters: the preamble, the
// ligtable and the font parameters.
#pragma once

#include <string>
#include <vector>

#include "font/glyph_face.h"
#include "metafont/export_list.h"
#include "metafont/ligtable.h"
#include "metafont/writer_state.h"

namespace korvel {

extern const char* const kPreamble;

// The kerning of the exported characters, as the face gives its pairs:
// pairs as listed make one statement per left character in the order the
// pairs come, a glyph exported twice kerning as the code of its last entry;
// pairs by glyph make one statement per left code in increasing order with
// its right codes in increasing order, a code exported twice kerning as the
// glyph of its last entry.
Ligtable KernLigtable(const GlyphFace& face, const std::vector<ExportEntry>& entries);

// The statements, each ended with ";" and a line end. Returns the largest
// number they hold (its magnitude in ten-thousandths), as LargestNumberIn
// would read it from the text.
int64_t AppendLigtableStatements(std::string& out, const Ligtable& ligtable, const WriterState& state);


// What FitLigtable left out: that many kerns, each at most largest
// ten-thousandths of a point.
struct LigtableFit {
  size_t dropped = 0;
  int64_t largest = 0;
};

// METAFONT holds at most 15000 ligtable steps and 2500 different kern
// amounts: the smallest kerns are left out until the ligtable fits, all of
// one magnitude at a time. Ligatures stay; a ligtable whose ligatures alone
// do not fit is refused.
LigtableFit FitLigtable(Ligtable& ligtable, const WriterState& state);

// The six font parameter lines; the quad is the em.
void AppendFontParameters(std::string& out, uint16_t unitsPerEm, const WriterState& state);

}  // namespace korvel
