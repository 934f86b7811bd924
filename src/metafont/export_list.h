// The export list: which characters are converted, and under which code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font/glyph_face.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {

struct ExportEntry {
  uint8_t code = 0;      // in the METAFONT font
  uint32_t unicode = 0;  // looked up in the character map, at most U+10FFFF
  uint16_t glyph = 0;    // GlyphFace::GlyphOf: always below numGlyphs (0 for an unmapped code)
  // A character drawn from two glyphs ("223 $0053+$0053": SS), the second
  // after the first's advance; secondUnicode 0 for one glyph.
  uint32_t secondUnicode = 0;
  uint16_t secondGlyph = 0;
  bool IsPair() const { return secondUnicode != 0; }
  bool operator==(const ExportEntry&) const = default;
};

// Decimal, "$" hexadecimal or "%" binary, after leading tabs and an optional
// "+"; the text up to the first blank must be the whole number. Anything
// else, or a value above 4294967295, gives 0; otherwise the value modulo 65536.
uint16_t ParseNumberWord(std::string_view text);
// The same number whole, for a Unicode value: above U+10FFFF it gives 0.
uint32_t ParseUnicodeWord(std::string_view text);
// Hexadecimal digits up to the first blank, all of them counting; any other
// character, or a value above U+10FFFF, gives 0.
uint32_t ParseHexWord(std::string_view text);

constexpr uint32_t kLastUnicode = 0x10FFFF;

// The code and Unicode value of one entry line (glyph left 0). A value
// word of two numbers joined by "+" (each as a lone value would be read)
// names a character drawn from two glyphs, when the second is not 0.
ExportEntry ParseEntryLine(std::string_view line);

// The entries of one glyph each: the characters kerns and ligatures are
// formed between (a pair's glyph is not its own).
std::vector<ExportEntry> SingleGlyphEntries(const std::vector<ExportEntry>& entries);

// The code under which each glyph is exported, the last entry winning;
// -1 for a glyph that is not exported. Sized up to the highest exported
// glyph: CodeOf gives a glyph past it no code either.
std::vector<int> CodesOfGlyphs(const std::vector<ExportEntry>& entries);
int CodeOf(const std::vector<int>& codes, uint16_t glyph);

// Reads the list up to its first empty line or its end, echoing every
// comment ("REM: ") and entry ("CHAR: ") on the console; the file is closed.
std::vector<ExportEntry> ReadExportList(const GlyphFace& face, const std::string& name,
                                        Console& console);
// The same for a list already open; name is the one the console shows.
std::vector<ExportEntry> ReadExportList(const GlyphFace& face, const std::string& name, InputFile& file,
                                        Console& console);

}  // namespace korvel
