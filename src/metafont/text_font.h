// What a text font (-TEXT) adds to the conversion: the em as the design
// size, the characters that are left out or written empty, the font's own
// spacing and x-height, and the ligatures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/glyph_face.h"
#include "metafont/export_list.h"
#include "metafont/ligtable.h"
#include "metafont/writer_state.h"

namespace korvel {

// U+200B to U+200F, U+2060 to U+2064 and U+FEFF: written as empty
// characters of zero width.
bool IsDefaultIgnorable(uint32_t unicode);

// The entries that get a character block: every one but those the font
// lacks (glyph 0); a default-ignorable character is kept even then.
std::vector<ExportEntry> WrittenEntries(const std::vector<ExportEntry>& entries);
// The written entries drawn from one glyph of the font each (the
// default-ignorable ones and the pairs left out): the characters ligatures
// and kerns are formed from.
std::vector<ExportEntry> DrawnEntries(const std::vector<ExportEntry>& entries);
// The written entries without the pairs that cannot be drawn.
std::vector<ExportEntry> DrawablePairsOnly(const GlyphFace& face, const std::vector<ExportEntry>& entries);

// Each entry's italic correction in font units: how far its ink reaches
// right of its advance, not below 0 (0 for an empty character).
std::vector<int64_t> ItalicCorrections(const GlyphFace& face, const std::vector<ExportEntry>& entries);

// The scale that makes the em the design size: a scratch value of 2 v
// becomes v × designSize / unitsPerEm.
double TextScaleFactor(uint16_t unitsPerEm, double designSize);

// post.isFixedPitch, or one advance width for every drawn character with ink.
bool IsMonospaced(const GlyphFace& face, const std::vector<ExportEntry>& drawn);

// The font parameters in font units (slant as a ratio).
struct TextFontParameters {
  double slant = 0;
  double space = 0;
  double stretch = 0;
  double shrink = 0;
  double xHeight = 0;
  double quad = 0;
  double extraSpace = 0;
};
TextFontParameters TextFontParametersOf(const GlyphFace& face, bool monospaced);

// font_size, then the seven parameters, each line ending with a line end.
void AppendTextFontParameters(std::string& out, const TextFontParameters& parameters, double designSize,
                              const WriterState& state);

// One `R =: C` step of the ligtable of left character `left`.
struct LigatureStep {
  int left = 0;
  int right = 0;
  int result = 0;
  bool operator==(const LigatureStep&) const = default;
};

// The font's ligatures between drawn glyphs.
std::vector<GlyphLigature> FontLigaturesOf(const GlyphFace& face, const std::vector<ExportEntry>& drawn);

// The font's ligatures as steps between codes (glyph to code: the last entry
// of the glyph): two-glyph ones directly, a three-glyph one through its
// two-glyph prefix when that is a ligature of the list that comes after it
// (one that comes before is formed first and leaves the three-glyph one
// unmatched); others left out.
std::vector<LigatureStep> FontLigatureSteps(const std::vector<GlyphLigature>& ligatures,
                                            const std::vector<ExportEntry>& drawn);
// TeX's ligatures of dashes, quotes, guillemets and the Spanish marks, by
// Unicode value (the last entry of a value); in a monospaced font only the
// Spanish marks.
std::vector<LigatureStep> TexLigatureSteps(const std::vector<ExportEntry>& drawn, bool monospaced);

// The font's own steps, then TeX's; a pair that already has a step keeps
// its first.
std::vector<LigatureStep> TextLigatureSteps(const std::vector<GlyphLigature>& ligatures,
                                            const std::vector<ExportEntry>& drawn, bool monospaced);

// The ligtable of a text font: for each left code in increasing order, its
// ligature steps, then its kerns, a pair with a ligature getting no kern.
Ligtable TextLigtable(const Ligtable& kerns, const std::vector<LigatureStep>& ligatures);

// What a text font's ligtable and parameters are formed from: its drawn
// characters, and whether they are monospaced.
struct TextCharacters {
  std::vector<ExportEntry> drawn;
  bool monospaced = false;
};
TextCharacters TextCharactersOf(const GlyphFace& face, const std::vector<ExportEntry>& entries);

// A text font's ligtable: the font's ligatures and TeX's, then the kerns of
// the drawn characters (none when kerning is off).
Ligtable TextFontLigtable(const GlyphFace& face, const TextCharacters& text, bool kerning);

}  // namespace korvel
