// A builder for small CFF tables and the fonts around them: charstrings
// written operator by operator, INDEXes, DICTs, Private DICTs with local
// subroutines, and CID-keyed fonts with an FDArray and an FDSelect.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "font/loaded_font.h"
#include "support/font_builder.h"

namespace korvel::test {

// A Type 2 charstring: numbers in their shortest encoding (28 for the
// larger ones), fractions as 16.16 (255), operators and escaped operators.
class CharString {
 public:
  CharString& N(int32_t v);
  CharString& Fixed(double v);  // written as 16.16
  CharString& Op(uint8_t op) { bytes_.push_back(op); return *this; }
  CharString& Esc(uint8_t op) { bytes_.push_back(12); bytes_.push_back(op); return *this; }
  // Numbers followed by an operator.
  CharString& Do(std::initializer_list<int32_t> args, uint8_t op);
  CharString& Raw(const Bytes& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); return *this; }
  const Bytes& bytes() const { return bytes_; }
  operator const Bytes&() const { return bytes_; }

 private:
  Bytes bytes_;
};

// An INDEX of the elements, with the smallest offset size that holds them.
Bytes CffIndexBytes(const std::vector<Bytes>& elements);

struct CffContents {
  std::vector<Bytes> charStrings;
  std::vector<Bytes> globalSubrs;
  // One list of local subroutines per Private DICT: one for a name-keyed
  // font, one per Font DICT for a CID-keyed font.
  std::vector<std::vector<Bytes>> localSubrs = {{}};
  bool cidKeyed = false;
  std::vector<uint8_t> fdSelect;  // CID-keyed: the Font DICT of each glyph
  int fdSelectFormat = 3;         // 0 or 3
  // Name-keyed: the string ids of glyphs 1, 2, ... (format 0); empty: the
  // ISOAdobe charset.
  std::vector<uint16_t> charset;
};
Bytes CffTableBytes(const CffContents& contents);

// A font with a CFF table, cmap mapping U+0041 on to glyphs 1, 2, ... in
// order, head, hhea, hmtx (advance 600, lsb 0 for every glyph) and a
// version 0.5 maxp of the number of charstrings.
Bytes CffFontFile(const CffContents& contents);
// The same font with a CFF table given as bytes and the maxp glyph count
// given apart; advances, when given, are the glyphs' advance widths.
Bytes CffFontWithTable(const Bytes& cff, uint16_t numGlyphs, const std::vector<uint16_t>& advances = {});

// The directory, maxp, head and CFF readers run on a font file.
LoadedFont LoadCff(const Bytes& file);

}  // namespace korvel::test
