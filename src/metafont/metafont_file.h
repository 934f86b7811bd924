// The parts of the METAFONT file around the characters: the preamble, the
// ligtable and the font parameters.
#pragma once

#include <string>
#include <vector>

#include "font/loaded_font.h"
#include "metafont/export_list.h"
#include "metafont/text_font.h"
#include "metafont/writer_state.h"

namespace korvel {

extern const char* const kPreamble;

// The ligtable of the pairs of every version-0 subtable, one statement per
// left character; nothing when no version-0 subtable was loaded.
void AppendLigtable(std::string& out, const LoadedFont& font, const std::vector<ExportEntry>& entries,
                    const WriterState& state);

// The ligtable of a text font: for each left code in increasing order, its
// ligature steps, then its kerns (without -NOKERN), a pair with a ligature
// getting no kern.
void AppendTextLigtable(std::string& out, const LoadedFont& font, const std::vector<ExportEntry>& entries,
                        const std::vector<LigatureStep>& ligatures, bool kerning, const WriterState& state);

// The six font parameter lines.
void AppendFontParameters(std::string& out, const LoadedFont& font, const WriterState& state);

}  // namespace korvel
