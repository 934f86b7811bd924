/*
 * Builds a CFF table byte by byte, wraps it in a small font file and can run the readers on the
 * result. The DICTs hold offsets to data that comes after them, so the table is made in two
 * passes: a Layout with zero offsets gives the sizes, then the same DICT functions run again with
 * the real offsets. This works only while a DICT's length is independent of its values. CharString
 * produces the glyph programs and subroutines that go in as plain bytes.
 */
#include "support/cff_tables.h"

#include <cmath>

#include "font/cff/cff.h"
#include "font/tables/metrics.h"
#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"
#include "support/load_tables.h"

namespace korvel::test {
namespace {

// A DICT integer in five bytes, so that a DICT's size does not depend on
// the offsets it holds.
void DictInt(Bytes& dict, int32_t v) {
  Bytes five = BigEndian().U8(29).U32(static_cast<uint32_t>(v));
  dict.insert(dict.end(), five.begin(), five.end());
}
// Operators from 1200 up stand for escaped ones: 1230 is written as 12, 30, while 17 is written as
// the single byte 17.
void DictOp(Bytes& dict, int op) {
  if (op >= 1200) dict.push_back(12);
  dict.push_back(static_cast<uint8_t>(op % 1200));
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Offsets count from the start of the CFF table and stay zero during the sizing pass. privates and
// privateSizes run in parallel, and both need an entry 0 before TopDict is called for a name-keyed
// font.
struct Layout {
  uint32_t charStrings = 0, charset = 0, fdSelect = 0, fdArray = 0;
  std::vector<uint32_t> privates;     // offsets
  std::vector<uint32_t> privateSizes;
};

// Without subroutines the DICT is empty and has size 0. With them it is a five-byte integer and a
// one-byte operator; the 6 counts from the start of this DICT, not of the table.
Bytes PrivateDict(bool hasSubrs) {
  Bytes dict;
  if (hasSubrs) {
    DictInt(dict, 6);  // the subroutines follow the DICT's six bytes
    DictOp(dict, 19);
  }
  return dict;
}

Bytes TopDict(const CffContents& contents, const Layout& at) {
  Bytes dict;
  if (contents.cidKeyed) {
    // ROS has to be the first operator of a CID-keyed Top DICT, as readers use it to tell the two
    // kinds of font apart.
    DictInt(dict, 391);
    DictInt(dict, 392);
    DictInt(dict, 0);
    DictOp(dict, 1230);  // ROS
  }
  DictInt(dict, static_cast<int32_t>(at.charStrings));
  DictOp(dict, 17);
  if (contents.cidKeyed) {
    DictInt(dict, static_cast<int32_t>(at.fdArray));
    DictOp(dict, 1236);
    DictInt(dict, static_cast<int32_t>(at.fdSelect));
    DictOp(dict, 1237);
  } else {
    // The Private operator takes the size first and the offset second.
    DictInt(dict, static_cast<int32_t>(at.privateSizes[0]));
    DictInt(dict, static_cast<int32_t>(at.privates[0]));
    DictOp(dict, 18);
    if (!contents.charset.empty()) {
      DictInt(dict, static_cast<int32_t>(at.charset));
      DictOp(dict, 15);
    }
  }
  return dict;
}

Bytes FdSelectBytes(const CffContents& contents) {
  BigEndian out;
  out.U8(static_cast<uint32_t>(contents.fdSelectFormat));
  if (contents.fdSelectFormat == 0) {
    for (uint8_t fd : contents.fdSelect) out.U8(fd);
    return out;
  }
  // Runs of equal values become one range, written as first glyph and Font DICT. For fdSelect 0,
  // 0, 1, 1, 1 the ranges are (0, 0) and (2, 1), and the glyph count 5 closes the last one.
  std::vector<std::pair<uint16_t, uint8_t>> ranges;
  for (size_t g = 0; g < contents.fdSelect.size(); ++g) {
    if (ranges.empty() || ranges.back().second != contents.fdSelect[g]) {
      ranges.push_back({static_cast<uint16_t>(g), contents.fdSelect[g]});
    }
  }
  out.U16(static_cast<uint32_t>(ranges.size()));
  for (const auto& [first, fd] : ranges) out.U16(first).U8(fd);
  out.U16(static_cast<uint32_t>(contents.fdSelect.size()));
  return out;
}

// One Font DICT per Private DICT, each 11 bytes long whatever its offset, so CffTableBytes can
// measure the result before the Private DICTs are placed.
Bytes FontDicts(const Layout& at) {
  std::vector<Bytes> dicts;
  for (size_t k = 0; k < at.privates.size(); ++k) {
    Bytes dict;
    DictInt(dict, static_cast<int32_t>(at.privateSizes[k]));
    DictInt(dict, static_cast<int32_t>(at.privates[k]));
    DictOp(dict, 18);
    dicts.push_back(dict);
  }
  return CffIndexBytes(dicts);
}

}  // namespace

// Takes values that fit in 16 signed bits; S16 drops higher bits. 500 leaves 392 after subtracting
// 108 and is written as 248, 136; -500 is written as 252, 136.
CharString& CharString::N(int32_t v) {
  if (v >= -107 && v <= 107) {
    bytes_.push_back(static_cast<uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    v -= 108;
    bytes_.push_back(static_cast<uint8_t>(247 + v / 256));
    bytes_.push_back(static_cast<uint8_t>(v % 256));
  } else if (v >= -1131 && v <= -108) {
    v = -v - 108;
    bytes_.push_back(static_cast<uint8_t>(251 + v / 256));
    bytes_.push_back(static_cast<uint8_t>(v % 256));
  } else {
    Raw(BigEndian().U8(28).S16(v));
  }
  return *this;
}

// The value is scaled by 65536 and rounded, so 0.5 becomes 32768 and the bytes 255, 0, 0, 128, 0.
CharString& CharString::Fixed(double v) {
  return Raw(BigEndian().U8(255).U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536)))));
}

CharString& CharString::Do(std::initializer_list<int32_t> args, uint8_t op) {
  for (int32_t a : args) N(a);
  return Op(op);
}

Bytes CffIndexBytes(const std::vector<Bytes>& elements) {
  BigEndian out;
  out.U16(static_cast<uint32_t>(elements.size()));
  // An empty INDEX is its two count bytes alone, with no offset size or offsets.
  if (elements.empty()) return out;
  // Offsets start at 1, so the last one is the data size plus 1, and it decides the offset size:
  // 254 data bytes still fit one-byte offsets, 255 need two. Elements of 3 and 2 bytes give the
  // offsets 1, 4, 6.
  uint64_t last = 1;
  for (const Bytes& e : elements) last += e.size();
  int offSize = last < 0x100 ? 1 : last < 0x10000 ? 2 : last < 0x1000000 ? 3 : 4;
  out.U8(static_cast<uint32_t>(offSize));
  uint64_t offset = 1;
  auto put = [&](uint64_t v) {
    for (int k = offSize - 1; k >= 0; --k) out.U8(static_cast<uint32_t>(v >> (8 * k)));
  };
  put(offset);
  for (const Bytes& e : elements) put(offset += e.size());
  for (const Bytes& e : elements) out.Append(e);
  return out;
}

Bytes CffTableBytes(const CffContents& contents) {
  // A name-keyed font reads localSubrs[0], so that list must exist even when it has no
  // subroutines.
  const size_t privateCount = contents.cidKeyed ? contents.localSubrs.size() : 1;
  Layout at;
  at.privates.assign(privateCount, 0);
  for (size_t k = 0; k < privateCount; ++k) {
    // The size covers the DICT alone, not the subroutines stored behind it.
    at.privateSizes.push_back(static_cast<uint32_t>(PrivateDict(!contents.localSubrs[k].empty()).size()));
  }
  Bytes charsetBytes;
  if (!contents.charset.empty()) {
    BigEndian c;
    c.U8(0);
    for (uint16_t sid : contents.charset) c.U16(sid);
    charsetBytes = c;
  }
  // Everything but the Top DICT has a size of its own; the Top DICT's size
  // does not depend on the offsets it holds.
  Bytes head = Concat({BigEndian().U8(1).U8(0).U8(4).U8(4), CffIndexBytes({Bytes{'T', 'e', 's', 't'}})});
  Bytes rest = Concat({CffIndexBytes({}), CffIndexBytes(contents.globalSubrs)});
  // Measured with zero offsets. A name-keyed font with no charset and no global subroutines has a
  // 13-byte head, a 22-byte Top DICT INDEX and 4 bytes of rest, which puts the charstrings at 39.
  size_t topSize = CffIndexBytes({TopDict(contents, at)}).size();
  uint32_t pos = static_cast<uint32_t>(head.size() + topSize + rest.size());
  Bytes charStrings = CffIndexBytes(contents.charStrings);
  // From here pos must advance in the same order in which the parts are joined at the end, or the
  // stored offsets point at the wrong part.
  at.charStrings = pos;
  pos += static_cast<uint32_t>(charStrings.size());
  at.charset = pos;
  pos += static_cast<uint32_t>(charsetBytes.size());
  Bytes fdSelect = contents.cidKeyed ? FdSelectBytes(contents) : Bytes{};
  at.fdSelect = pos;
  pos += static_cast<uint32_t>(fdSelect.size());
  at.fdArray = pos;
  if (contents.cidKeyed) pos += static_cast<uint32_t>(FontDicts(at).size());
  std::vector<Bytes> privates;
  for (size_t k = 0; k < privateCount; ++k) {
    at.privates[k] = pos;
    Bytes p = PrivateDict(!contents.localSubrs[k].empty());
    // The local subroutines must directly follow their DICT to match the offset 6 stored in it.
    if (!contents.localSubrs[k].empty()) p = Concat({p, CffIndexBytes(contents.localSubrs[k])});
    pos += static_cast<uint32_t>(p.size());
    privates.push_back(p);
  }
  // Both DICT kinds are built again here, now that every offset in the layout is known.
  Bytes all = Concat({head, CffIndexBytes({TopDict(contents, at)}), rest, charStrings, charsetBytes, fdSelect});
  if (contents.cidKeyed) all = Concat({all, FontDicts(at)});
  for (const Bytes& p : privates) all = Concat({all, p});
  return all;
}

Bytes CffFontWithTable(const Bytes& cff, uint16_t numGlyphs, const std::vector<uint16_t>& advances) {
  // Glyph 1 sits at 65, so 5 glyphs end at 68. The delta 1 - 65 wraps to 65472, and 65 + 65472 is
  // 1 modulo 65536.
  uint16_t last = static_cast<uint16_t>(65 + (numGlyphs > 1 ? numGlyphs - 2 : 0));
  Bytes maxp = BigEndian().U32(0x00005000).U16(numGlyphs);
  // At least one metric is kept even for zero glyphs; advances beyond the metrics are ignored.
  std::vector<HorMetric> metrics(numGlyphs > 0 ? numGlyphs : 1, HorMetric{600, 0});
  for (size_t g = 0; g < advances.size() && g < metrics.size(); ++g) metrics[g].advanceWidth = advances[g];
  return FontBuilder()
      .Add("CFF ", cff)
      .Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable({{65, last, static_cast<uint16_t>(1 - 65), 0},
                                                           {65535, 65535, 1, 0}})}}))
      .Add("head", HeadTableBytes(0, 1000))
      .Add("hhea", HheaTableBytes(static_cast<uint16_t>(metrics.size())))
      .Add("hmtx", HmtxTableBytes(metrics))
      .Add("maxp", maxp)
      .Build();
}

Bytes CffFontFile(const CffContents& contents) {
  return CffFontWithTable(CffTableBytes(contents), static_cast<uint16_t>(contents.charStrings.size()));
}

LoadedFont LoadCff(const Bytes& file) { return LoadTables(file, "test.otf", {"maxp", "head", "CFF "}); }

}  // namespace korvel::test
