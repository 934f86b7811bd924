// The CFF table (version 1) of an OpenType font with PostScript outlines:
// header, Name, Top DICT, String and Global Subr INDEXes, the CharStrings,
// the Private DICTs with their Subrs and, for CID-keyed fonts, FDArray and
// FDSelect. Every read stays inside the CFF table; one that leaves it, or
// the file, is run-time error 100.
#pragma once

#include <cstdint>
#include <span>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Needs maxp (numGlyphs). Reads the table's view (bounded by its recorded
// length too), fills font.cff and writes " (N glyphs) ", N the number of
// charstrings, which must equal numGlyphs.
void ReadCff(FontReader table, LoadedFont& font, Console& console);

// The bytes of the CFF table as far as the file holds them.
std::span<const uint8_t> CffTableBytes(const LoadedFont& font);

// Reads the INDEX that starts at position at of the table.
CffIndex ReadCffIndex(FontReader& table, uint32_t at);
// Element i (from 0) of an INDEX: its bytes, checked against the table. A
// failure names the glyph whose charstring is read, when one is given.
std::span<const uint8_t> CffIndexElement(std::span<const uint8_t> table, const CffIndex& index, uint32_t i,
                                         int64_t glyph = -1);

// The glyph whose charset name is the string id sid, or -1. Only the
// charsets of name-keyed fonts have names.
int32_t CffGlyphOfStringId(const LoadedFont& font, uint16_t sid);

}  // namespace korvel
