/*
 * The load's bounds check and the later view of the entries take their length from the same
 * formula, so they cannot disagree.
 */
#include "font/glyf/loca.h"

#include "font/sfnt/table_directory.h"

namespace korvel {
namespace {

bool ShortForm(const LoadedFont& font) { return font.head.indexToLocFormat == 0; }

// Three glyphs have four offsets: 8 bytes in short form, 16 in long.
size_t LocaSize(const LoadedFont& font) { return (size_t{font.maxp.numGlyphs} + 1) * (ShortForm(font) ? 2 : 4); }

}  // namespace

void ReadGlyphLocations(FontReader table, LoadedFont& font, Console&) {
  table.Block(0, LocaSize(font));
}

GlyphLocations::GlyphLocations(const LoadedFont& font)
    : shortForm_(ShortForm(font)), entries_(TableView(font, RequireTable(font, "loca")).Take(LocaSize(font))) {}

}  // namespace korvel
