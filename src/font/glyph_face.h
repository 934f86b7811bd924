// The glyph face: what the METAFONT writer asks of a loaded font, whatever
// its outlines are (glyf or CFF) and wherever its kerning comes from (kern
// or GPOS). The face decides inside which table answers; the caller sees
// glyph indices, font units and the segments of an outline.
//
// A face is made over a LoadedFont after the load and only reads it. It
// keeps what it works out (a CFF glyph's charstring is run once, however
// often its box, ink or outline is asked for), so one face serves a whole
// conversion; it is not shared between threads.
//
// Growth points: instance coordinates of a variable font and the glyph
// substitutions of features belong behind this interface (they change
// what Draw, Box, Metric and KernPairs answer), never in front of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font/loaded_font.h"
#include "font/outline_sink.h"

namespace korvel {

// A glyph's box in whole font units.
struct GlyphBox {
  int64_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool operator==(const GlyphBox&) const = default;
};

// How the pairs of KernPairs are to be read.
enum class KernPairOrder {
  // As the font lists them, a pair possibly more than once: one statement
  // per left glyph in the order of its first pair, a glyph exported under
  // several codes kerning under the code of its last entry.
  kAsListed,
  // One summed amount per pair of glyphs, sorted by (left, right): every
  // code kerns as the glyph of its last entry.
  kByGlyph,
};

struct KernPairs {
  KernPairOrder order = KernPairOrder::kByGlyph;
  std::vector<GlyphPairKern> pairs;  // between glyphs of the set asked for, font units
  // The font lists pairs, even if none of them is between these glyphs:
  // the ligtable is then closed though it has no statement.
  bool closedWhenEmpty = false;
};

class GlyphFace {
 public:
  explicit GlyphFace(const LoadedFont& font);
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  // The font file's name as the command line gave it.
  const std::string& FileName() const;
  uint16_t UnitsPerEm() const;
  uint16_t NumGlyphs() const;

  // The glyph the character map gives a Unicode value, made safe to index
  // with: a value the map lacks, or a glyph index not below numGlyphs,
  // gives glyph 0.
  uint16_t GlyphOf(uint32_t unicode) const;
  // The glyph drawn for a Unicode value: GlyphOf's, replaced by the
  // substitutions of the features of -FEATURE (glyph 0 stays 0). The face
  // counts the glyphs each feature replaced.
  uint16_t DrawnGlyphOf(uint32_t unicode) const;
  // One line for each feature of -FEATURE, in the order given, counting the
  // glyphs DrawnGlyphOf replaced: "Feature smcp: 1 lookup, 26 glyphs
  // replaced." None without -FEATURE.
  std::vector<std::string> FeatureLines() const;

  // Advance width and left side bearing.
  HorMetric Metric(uint16_t glyph) const;
  // The box the glyph is placed by: a TrueType glyph's header, a CFF
  // glyph's exact outline (curve extremes included) rounded outward.
  GlyphBox Box(uint16_t glyph) const;
  // The contours Draw gives. A composite glyph the font could not assemble
  // draws none and answers its header's (negative) count.
  int32_t Contours(uint16_t glyph) const;
  // Whether the glyph draws at least one contour.
  bool Ink(uint16_t glyph) const { return Contours(glyph) > 0; }
  // Refuses, before anything is written, glyphs the face could not draw:
  // "ERROR: glyph G in font file X is too complex to convert!", and glyphs
  // that draw too much together: "ERROR: the exported glyphs of font file
  // X are too complex to convert!". A CFF glyph's charstring is run here.
  void CheckDrawable(const std::vector<uint16_t>& glyphs) const;
  // Sends the glyph's outline, in font coordinates, to the sink. A damaged
  // CFF outline is refused: "ERROR: damaged outline of glyph G in font
  // file X!".
  void Draw(uint16_t glyph, OutlineSink& sink) const;

  // The kerning between glyphs of `glyphs` (any order, repeats allowed):
  // the kern table's version-0 pairs, or for a font whose kern table gives
  // none, the kern feature of GPOS.
  KernPairs KernPairsOf(const std::vector<uint16_t>& glyphs) const;
  // The liga ligatures of GSUB (and those of the features of -FEATURE)
  // whose components and result are all among `glyphs`, in the order a
  // shaping engine tries them.
  std::vector<GlyphLigature> Ligatures(const std::vector<uint16_t>& glyphs) const;

  // What a text font takes from the font: the post italic angle (16.16
  // degrees counter-clockwise, 0 without post) and fixed-pitch flag; the
  // x-height (OS/2 sxHeight from version 2 when not 0, else the top of the
  // box of the glyph of "x", 0 without one); the advance of the glyph of
  // U+0020 (none when the font maps none). The glyphs of "x" and U+0020 are
  // the character map's, whatever the features replace them by.
  int32_t ItalicAngle() const;
  bool FixedPitch() const;
  int64_t XHeight() const;
  std::optional<uint16_t> SpaceAdvance() const;

 private:
  uint64_t CheckBudgets(const std::vector<uint16_t>& glyphs) const;
  void CheckExportSize(uint64_t drawn) const;

  struct Cache;
  const LoadedFont& font_;
  std::unique_ptr<Cache> cache_;
};

}  // namespace korvel
