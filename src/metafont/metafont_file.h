// The parts of the METAFONT file around the characters: the preamble, the
// ligtable and the font parameters.
#pragma once

#include <string>
#include <vector>

#include "font/loaded_font.h"
#include "metafont/export_list.h"
#include "metafont/writer_state.h"

namespace korvel {

extern const char* const kPreamble;

// The ligtable of the pairs of every version-0 subtable, one statement per
// left character; nothing when no version-0 subtable was loaded.
void AppendLigtable(std::string& out, const LoadedFont& font, const std::vector<ExportEntry>& entries,
                    const WriterState& state);

// The largest absolute kerning amount the ligtable will hold, in scratch
// units (twice the font units); 0 when it holds none.
double LargestKernLength(const LoadedFont& font, const std::vector<ExportEntry>& entries);

// The six font parameter lines.
void AppendFontParameters(std::string& out, const LoadedFont& font, const WriterState& state);

}  // namespace korvel
