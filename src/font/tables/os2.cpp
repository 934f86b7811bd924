/*
 * Reads the OS/2 table through a zero-filled copy of fixed size, so that one sequence of reads
 * serves each version of the table. The bytes the table has are copied to the front of that
 * buffer, and the fields are then taken from it in file order. os2Found is cleared first and set
 * last, so it is true only after a complete read.
 */
#include "font/tables/os2.h"

#include <algorithm>
#include <vector>

namespace korvel {
namespace {

// Bytes of the fields up to usMaxContext (version 2 and later).
constexpr size_t kOs2Size = 96;

}  // namespace

void ReadOs2(FontReader reader, LoadedFont& font, Console&) {
  font.os2Found = false;
  // A longer table is cut to the 96 bytes used here. A 78-byte one ends after usWinDescent, so
  // ulCodePageRange1 and the fields after it come out as 0.
  size_t size = std::min<size_t>(reader.RecordedLength(), kOs2Size);
  FontReader table = reader.Block(0, size);
  // design: [optional-tables] (docs/design.md)
  // A version-0 or version-1 table is shorter: what it lacks reads as 0.
  std::vector<uint8_t> bytes(kOs2Size, 0);
  const uint8_t* raw = table.Take(size);
  std::copy(raw, raw + size, bytes.begin());
  FontReader block(bytes);
  Os2Table& t = font.os2;
  t.version = block.U16();
  t.xAvgCharWidth = block.S16();
  t.usWeightClass = block.U16();
  t.usWidthClass = block.U16();
  t.fsType = block.U16();
  for (int16_t* field : {&t.ySubscriptXSize, &t.ySubscriptYSize, &t.ySubscriptXOffset, &t.ySubscriptYOffset,
                         &t.ySuperscriptXSize, &t.ySuperscriptYSize, &t.ySuperscriptXOffset,
                         &t.ySuperscriptYOffset, &t.yStrikeoutSize, &t.yStrikeoutPosition, &t.sFamilyClass}) {
    *field = block.S16();
  }
  CopyRaw(block, t.panose);
  t.ulUnicodeRange1 = block.U32();
  t.ulUnicodeRange2 = block.U32();
  t.ulUnicodeRange3 = block.U32();
  t.ulUnicodeRange4 = block.U32();
  CopyRaw(block, t.achVendID);
  t.fsSelection = block.U16();
  t.usFirstCharIndex = block.U16();
  t.usLastCharIndex = block.U16();
  t.sTypoAscender = block.S16();
  t.sTypoDescender = block.S16();
  t.sTypoLineGap = block.S16();
  t.usWinAscent = block.U16();
  t.usWinDescent = block.U16();
  t.ulCodePageRange1 = block.U32();
  t.ulCodePageRange2 = block.U32();
  t.sxHeight = block.S16();
  t.sCapHeight = block.S16();
  t.usDefaultChar = block.U16();
  t.usBreakChar = block.U16();
  t.usMaxContext = block.U16();
  font.os2Found = true;
}

}  // namespace korvel
