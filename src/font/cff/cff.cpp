/*
 * Reads the structure of a CFF table into the font's cff record and answers later lookups from the
 * font's own bytes. ReadCff walks the leading INDEXes in file order, because each begins where the
 * one before ends, then follows the offsets in the Top DICT to the charstrings and subroutines. A
 * CffIndex holds positions, not data, so elements are fetched afterwards through CffIndexElement
 * together with the table's bytes. CffGlyphOfStringId needs a font that ReadCff has filled.
 * Malformed data does not come back as a result: Damaged ends the read.
 */
#include "font/cff/cff.h"

#include <algorithm>
#include <string>

#include "font/sfnt/table_directory.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {
namespace {

// A DICT operand. Reals are only passed over: no operand the converter uses
// is a real.
struct DictOperand {
  int64_t value = 0;
  bool real = false;
};

// Operators, escaped ones as 1200 + the second byte.
constexpr int kCharset = 15;
constexpr int kCharStrings = 17;
constexpr int kPrivate = 18;
constexpr int kSubrs = 19;
constexpr int kRos = 1230;
constexpr int kFdArray = 1236;
constexpr int kFdSelect = 1237;

// Reads in the CFF table, and in a glyph's charstring.
ReadPlace CffPlace(int64_t glyph = -1) { return {{'C', 'F', 'F', ' '}, glyph}; }

[[noreturn]] void Damaged(int64_t glyph = -1) { RaiseReadFault(CffPlace(glyph)); }

// A real's nibbles up to and including the end nibble 0xf.
void SkipReal(FontReader& dict) {
  for (;;) {
    uint8_t b = dict.U8();
    if ((b >> 4) == 0xf || (b & 0xf) == 0xf) return;
  }
}

// Calls visit(op, operands, count) for each operator of the DICT bytes.
template <typename Visit>
void ParseDict(std::span<const uint8_t> bytes, Visit visit) {
  FontReader dict(bytes, 0, CffPlace());
  DictOperand operands[kMaxDictOperands];
  int count = 0;
  auto push = [&](int64_t v, bool real) {
    if (count == kMaxDictOperands) Damaged();
    operands[count++] = {v, real};
  };
  while (dict.Remaining() > 0) {
    uint8_t b0 = dict.U8();
    if (b0 <= 21) {
      int op = b0 == 12 ? 1200 + dict.U8() : b0;
      visit(op, operands, count);
      count = 0;
    } else if (b0 >= 32 && b0 <= 246) {
      push(b0 - 139, false);
    } else if (b0 >= 247 && b0 <= 250) {
      // The second byte extends the one-byte range: 247 0 is 108 and 250 255 is 3 * 256 + 255 +
      // 108 = 1131; the next branch mirrors this down to -1131.
      push((b0 - 247) * 256 + dict.U8() + 108, false);
    } else if (b0 >= 251 && b0 <= 254) {
      push(-(b0 - 251) * 256 - dict.U8() - 108, false);
    } else if (b0 == 28) {
      push(dict.S16(), false);
    } else if (b0 == 29) {
      push(static_cast<int32_t>(dict.U32()), false);
    } else if (b0 == 30) {
      SkipReal(dict);
      // A real keeps its place among the operands, so that those after it are counted right;
      // TableOperand refuses it where a position is wanted.
      push(0, true);
    } else {
      Damaged();  // reserved
    }
  }
}

// design: [cff-checks] (docs/design.md)
// An operand that is a position or a size inside the table.
uint32_t TableOperand(const DictOperand* operands, int count, int i, uint32_t tableLength) {
  if (i >= count || operands[i].real || operands[i].value < 0 || operands[i].value > tableLength) {
    Damaged();
  }
  return static_cast<uint32_t>(operands[i].value);
}

uint32_t ReadOffset(FontReader& table, uint8_t offSize) { return LoadUN(table.Take(offSize), offSize); }

// Serves the Top DICT and also the Font DICTs of FDArray, from which only the Private size and
// offset are used.
struct TopDict {
  uint32_t charStrings = 0;
  bool hasCharStrings = false;
  uint32_t privateSize = 0, privateOffset = 0;
  bool cidKeyed = false;
  uint32_t fdArray = 0, fdSelect = 0;
  uint32_t charset = 0;
};

TopDict ParseTopDict(std::span<const uint8_t> bytes, uint32_t tableLength) {
  TopDict top;
  ParseDict(bytes, [&](int op, const DictOperand* v, int n) {
    switch (op) {
      case kCharStrings:
        top.charStrings = TableOperand(v, n, 0, tableLength);
        top.hasCharStrings = true;
        break;
      case kPrivate:
        top.privateSize = TableOperand(v, n, 0, tableLength);
        top.privateOffset = TableOperand(v, n, 1, tableLength);
        break;
      case kCharset: top.charset = TableOperand(v, n, 0, tableLength); break;
      case kRos: top.cidKeyed = true; break;
      case kFdArray: top.fdArray = TableOperand(v, n, 0, tableLength); break;
      case kFdSelect: top.fdSelect = TableOperand(v, n, 0, tableLength); break;
      default: break;
    }
  });
  return top;
}

// The local subroutines of the Private DICT of size bytes at offset (none
// when the DICT has no Subrs).
CffIndex ReadPrivateSubrs(FontReader& table, std::span<const uint8_t> bytes, uint32_t size,
                          uint32_t offset) {
  // The sum is taken in 64 bits, since two 32-bit values could wrap and pass the test.
  if (uint64_t{offset} + size > bytes.size()) Damaged();
  uint32_t subrs = 0;
  bool hasSubrs = false;
  ParseDict(bytes.subspan(offset, size), [&](int op, const DictOperand* v, int n) {
    if (op != kSubrs) return;
    uint32_t relative = TableOperand(v, n, 0, static_cast<uint32_t>(bytes.size()));
    if (uint64_t{offset} + relative > bytes.size()) Damaged();
    // Subrs counts from the start of the Private DICT, not of the table: offset 1000 with operand
    // 50 means position 1050.
    subrs = offset + relative;
    hasSubrs = true;
  });
  return hasSubrs ? ReadCffIndex(table, subrs) : CffIndex{};
}

// Format 0: one Font DICT number per glyph. Format 3: ranges of glyphs in
// rising order and a sentinel; glyphs outside every range keep 0.
std::vector<uint8_t> ReadFdSelect(FontReader& table, uint32_t at, uint32_t numGlyphs) {
  std::vector<uint8_t> fds(numGlyphs, 0);
  table.Seek(at);
  uint8_t format = table.U8();
  if (format == 0) {
    const uint8_t* raw = table.Take(numGlyphs);
    std::copy(raw, raw + numGlyphs, fds.begin());
  } else if (format == 3) {
    uint16_t ranges = table.U16();
    uint32_t first = table.U16();
    for (uint16_t r = 0; r < ranges; ++r) {
      uint8_t fd = table.U8();
      uint32_t next = table.U16();
      if (next < first) Damaged();
      // A range ends before next: first 0 and next 5 cover glyphs 0 to 4. The second bound keeps a
      // range that runs past the last glyph from writing outside fds.
      for (uint32_t g = first; g < next && g < numGlyphs; ++g) fds[g] = fd;
      first = next;
    }
  } else {
    Damaged();
  }
  return fds;
}

}  // namespace

// The span looks into font.bytes and holds only while those stay in place. ReadCff must have set
// the offset and the length first.
std::span<const uint8_t> CffTableBytes(const LoadedFont& font) {
  std::span<const uint8_t> file(font.bytes);
  if (font.cff.tableOffset >= file.size()) return {};
  return file.subspan(font.cff.tableOffset, font.cff.tableLength);
}

CffIndex ReadCffIndex(FontReader& table, uint32_t at) {
  CffIndex index;
  table.Seek(at);
  index.count = table.U16();
  if (index.count == 0) {
    // An empty INDEX is its two-byte count alone, without offSize or offsets.
    index.end = at + 2;
    return index;
  }
  index.offSize = table.U8();
  if (index.offSize < 1 || index.offSize > 4) Damaged();
  index.offsetArray = at + 3;
  uint64_t offsetsSize = uint64_t{index.count + 1u} * index.offSize;
  table.Seek(index.offsetArray + offsetsSize - index.offSize);
  uint32_t last = ReadOffset(table, index.offSize);
  // Offsets count from 1, so the base is the byte before the data. With at 10, count 3 and offSize
  // 1, the offsets fill 13 to 16, dataBase is 16, and a last offset of 11 puts end at 27.
  index.dataBase = static_cast<uint32_t>(index.offsetArray + offsetsSize - 1);
  uint64_t end = uint64_t{index.dataBase} + last;
  if (last < 1 || end > table.Size()) Damaged();
  index.end = static_cast<uint32_t>(end);
  return index;
}

std::span<const uint8_t> CffIndexElement(std::span<const uint8_t> table, const CffIndex& index, uint32_t i,
                                         int64_t glyph) {
  if (i >= index.count) Damaged(glyph);
  FontReader reader(table, 0, CffPlace(glyph));
  reader.Seek(index.offsetArray + uint64_t{i} * index.offSize);
  uint32_t start = ReadOffset(reader, index.offSize);
  uint32_t end = ReadOffset(reader, index.offSize);
  // ReadCffIndex looked at the last offset alone, so the pair is checked here. Equal offsets give
  // an empty element.
  if (start < 1 || start > end || uint64_t{index.dataBase} + end > index.end) Damaged(glyph);
  return table.subspan(index.dataBase + start, end - start);
}

void ReadCff(FontReader view, LoadedFont& font, Console& console) {
  const uint32_t length = view.RecordedLength();
  CffFont& cff = font.cff;
  cff.tableOffset = static_cast<uint32_t>(view.Start());
  const uint64_t held = view.Remaining();
  cff.tableLength = static_cast<uint32_t>(std::min<uint64_t>(length, held));
  // A table cut by the end of the file fails as a read past its end.
  if (length > held) view.Fail();
  // Every read stays inside the table's recorded length as well.
  std::span<const uint8_t> bytes = CffTableBytes(font);
  FontReader table(bytes, 0, view.Place());

  // The header's own length byte says where the Name INDEX begins, so a longer header is skipped
  // whole.
  table.Seek(2);
  uint8_t hdrSize = table.U8();
  CffIndex names = ReadCffIndex(table, hdrSize);
  CffIndex topDicts = ReadCffIndex(table, names.end);
  CffIndex strings = ReadCffIndex(table, topDicts.end);
  cff.globalSubrs = ReadCffIndex(table, strings.end);
  TopDict top = ParseTopDict(CffIndexElement(bytes, topDicts, 0), cff.tableLength);

  if (top.hasCharStrings) cff.charStrings = ReadCffIndex(table, top.charStrings);
  if (cff.charStrings.count != font.maxp.numGlyphs) {
    throw Refusal("ERROR: CFF table and maxp disagree on the number of glyphs in font file " +
                  font.fileName + "!");
  }
  cff.charset = top.charset;
  cff.cidKeyed = top.cidKeyed;
  if (top.cidKeyed) {
    CffIndex fdArray = ReadCffIndex(table, top.fdArray);
    for (uint32_t k = 0; k < fdArray.count; ++k) {
      TopDict fd = ParseTopDict(CffIndexElement(bytes, fdArray, k), cff.tableLength);
      // Entry k belongs to Font DICT k, which is the number fdSelect gives for a glyph.
      cff.localSubrs.push_back(ReadPrivateSubrs(table, bytes, fd.privateSize, fd.privateOffset));
    }
    cff.fdSelect = ReadFdSelect(table, top.fdSelect, font.maxp.numGlyphs);
  } else {
    // A name-keyed font has one set of local subroutines, kept as entry 0.
    cff.localSubrs.push_back(ReadPrivateSubrs(table, bytes, top.privateSize, top.privateOffset));
  }
  font.cffOutlines = true;
  console.Write(" (" + std::to_string(cff.charStrings.count) + " glyphs) ");
}

int32_t CffGlyphOfStringId(const LoadedFont& font, uint16_t sid) {
  const CffFont& cff = font.cff;
  const uint32_t numGlyphs = cff.charStrings.count;
  // The charset of a CID-keyed font holds CIDs, not string ids.
  if (cff.cidKeyed) return -1;
  if (cff.charset == 0) return sid < numGlyphs ? sid : -1;  // ISOAdobe: glyph i has string i
  if (cff.charset <= 2) return -1;                           // the expert charsets
  FontReader table(CffTableBytes(font), 0, CffPlace());
  table.Seek(cff.charset);
  uint8_t format = table.U8();
  if (sid == 0) return 0;  // .notdef
  // Glyph 0 is not stored in the charset, so the list starts with glyph 1.
  uint32_t g = 1;
  if (format == 0) {
    for (; g < numGlyphs; ++g) {
      if (table.U16() == sid) return static_cast<int32_t>(g);
    }
  } else if (format == 1 || format == 2) {
    while (g < numGlyphs) {
      uint32_t first = table.U16();
      uint32_t left = format == 1 ? table.U8() : table.U16();
      // A range names first and the left glyphs after it: with g 5, first 34 and left 2, string id
      // 35 is glyph 6, and the next range starts at glyph 8.
      if (sid >= first && sid <= first + left) return static_cast<int32_t>(g + (sid - first));
      g += left + 1;
    }
  }
  return -1;
}

}  // namespace korvel
