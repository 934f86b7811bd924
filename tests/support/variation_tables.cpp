/*
 * Serializes the tables of variable fonts from plain specifications, and assembles a complete font
 * around them. Parts whose size decides an offset are written to buffers of their own first; the
 * header is then written with the offsets known, and the buffers are appended in the same order.
 * Point and delta packing feed the glyph variation data, which in turn goes into gvar, while an
 * item variation store is built once and handed to the HVAR, MVAR or GDEF builder.
 */
#include "support/variation_tables.h"

#include <cmath>

#include "font/loaded_font.h"
#include "support/cmap_kern_tables.h"
#include "support/glyph_tables.h"

namespace korvel::test {
namespace {

uint32_t Fixed1616(double value) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536))); }

// No count is written, so values must hold exactly one coordinate for each axis of the font.
void Tuple(BigEndian& out, const std::vector<double>& values) {
  for (double v : values) out.S16(F2Dot14(v));
}

}  // namespace

// 1.0 becomes 16384 and -0.5 becomes -8192; values must lie from -2 to just under 2 to fit.
int16_t F2Dot14(double value) { return static_cast<int16_t>(std::lround(value * 16384)); }

Bytes FvarTableBytes(const std::vector<AxisSpec>& axes, const std::vector<InstanceSpec>& instances) {
  // All instance records share one size, so the first instance decides for all whether the
  // PostScript name ID is written.
  const bool postScriptNames = !instances.empty() && instances[0].postScriptNameID >= 0;
  // With two axes a record takes 4 + 8 = 12 bytes, or 14 with the PostScript name ID.
  const uint16_t instanceSize = static_cast<uint16_t>(4 + 4 * axes.size() + (postScriptNames ? 2 : 0));
  BigEndian t;
  t.U16(1).U16(0).U16(16).U16(2).U16(static_cast<uint16_t>(axes.size())).U16(20);
  t.U16(static_cast<uint16_t>(instances.size())).U16(instanceSize);
  for (const AxisSpec& a : axes) {
    t.Tag(a.tag).U32(Fixed1616(a.minValue)).U32(Fixed1616(a.defaultValue)).U32(Fixed1616(a.maxValue)).U16(0).U16(256);
  }
  for (const InstanceSpec& i : instances) {
    t.U16(i.subfamilyNameID).U16(0);
    for (double c : i.coordinates) t.U32(Fixed1616(c));
    if (postScriptNames) t.U16(static_cast<uint16_t>(i.postScriptNameID));
  }
  return t;
}

Bytes NameTableBytes(const std::vector<std::pair<uint16_t, std::string>>& names) {
  BigEndian t, strings;
  // The strings start after the 6-byte header and the 12-byte records; the offset in each record
  // counts from there.
  t.U16(0).U16(static_cast<uint16_t>(names.size())).U16(static_cast<uint16_t>(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    t.U16(3).U16(1).U16(0x0409).U16(id).U16(static_cast<uint16_t>(2 * text.size()))
        .U16(static_cast<uint16_t>(strings.size()));
    // Each char becomes one 16-bit unit, so text should be ASCII. The cast to unsigned keeps a
    // negative char from spreading its sign into the high byte.
    for (char c : text) strings.U16(static_cast<uint8_t>(c));
  }
  return t.Append(strings);
}

Bytes AvarTableBytes(const std::vector<std::vector<std::pair<double, double>>>& maps) {
  BigEndian t;
  t.U16(1).U16(0).U16(0).U16(static_cast<uint16_t>(maps.size()));
  // An axis without a map still writes its count of 0, as maps are matched to axes by position.
  for (const auto& map : maps) {
    t.U16(static_cast<uint16_t>(map.size()));
    for (const auto& [from, to] : map) t.S16(F2Dot14(from)).S16(F2Dot14(to));
  }
  return t;
}

// Points must be in increasing order, since differences are stored: {3, 5, 9} gives the count 3,
// the run byte 0x82 and the words 3, 2, 4. An empty list is the single byte 0, which in a font
// stands for all points.
Bytes PackedPoints(const std::vector<uint16_t>& points) {
  BigEndian t;
  if (points.size() < 128) {
    t.U8(static_cast<uint32_t>(points.size()));
  } else {
    // From 128 points on the count takes two bytes, the first with its high bit set: 300 (0x012C)
    // is written as 0x81 0x2C.
    t.U8(0x80 | (points.size() >> 8)).U8(points.size() & 0xFF);
  }
  // Carried across runs: the first difference of a later run is taken from the last point of the
  // run before.
  uint16_t last = 0;
  for (size_t k = 0; k < points.size(); k += 128) {
    const size_t run = std::min<size_t>(128, points.size() - k);
    t.U8(0x80 | static_cast<uint32_t>(run - 1));  // words, whatever the gaps
    for (size_t j = k; j < k + run; ++j) {
      t.U16(static_cast<uint16_t>(points[j] - last));
      last = points[j];
    }
  }
  return t;
}

// Cuts the deltas into runs of at most 64, as a run byte has six bits for the length minus one,
// and picks the smallest form that fits the whole run. {0, 0, 0} is just 0x82, {5, -1} is 0x01
// 0x05 0xFF, and {300, 1} needs words after 0x41.
Bytes PackedDeltas(const std::vector<int16_t>& deltas) {
  BigEndian t;
  for (size_t k = 0; k < deltas.size(); k += 64) {
    const size_t run = std::min<size_t>(64, deltas.size() - k);
    bool zeros = true, bytes = true;
    for (size_t j = k; j < k + run; ++j) {
      zeros = zeros && deltas[j] == 0;
      bytes = bytes && deltas[j] >= -128 && deltas[j] <= 127;
    }
    if (zeros) {
      t.U8(0x80 | static_cast<uint32_t>(run - 1));
      continue;
    }
    t.U8((bytes ? 0 : 0x40) | static_cast<uint32_t>(run - 1));
    for (size_t j = k; j < k + run; ++j) {
      if (bytes) {
        t.U8(static_cast<uint8_t>(deltas[j]));
      } else {
        t.S16(deltas[j]);
      }
    }
  }
  return t;
}

Bytes GlyphVariationDataBytes(const GlyphVariationSpec& variations) {
  BigEndian headers, data;
  // Shared points come first in the data, ahead of the data of the first tuple.
  if (variations.sharedPoints) data.Append(PackedPoints(*variations.sharedPoints));
  for (const TupleSpec& tuple : variations.tuples) {
    // Built apart because the tuple's header states its size, private points included.
    BigEndian serialized;
    // The low bits hold the shared tuple's index; 0x8000 says instead that the peak follows in the
    // header.
    uint16_t index = tuple.sharedIndex >= 0 ? static_cast<uint16_t>(tuple.sharedIndex) : 0x8000;
    if (!tuple.start.empty()) index |= 0x4000;
    if (tuple.points || tuple.allPoints) {
      index |= 0x2000;
      // For allPoints an empty private list is written, which overrides any shared points; a tuple
      // with neither setting has no list of its own.
      serialized.Append(PackedPoints(tuple.allPoints ? std::vector<uint16_t>{} : *tuple.points));
    }
    serialized.Append(PackedDeltas(tuple.dx)).Append(PackedDeltas(tuple.dy));
    headers.U16(static_cast<uint16_t>(serialized.size())).U16(index);
    if (tuple.sharedIndex < 0) Tuple(headers, tuple.peak);
    // The order is fixed: peak if embedded, then start, then end. The end must be given whenever
    // the start is.
    if (!tuple.start.empty()) {
      Tuple(headers, tuple.start);
      Tuple(headers, tuple.end);
    }
    data.Append(serialized);
  }
  BigEndian t;
  t.U16((variations.sharedPoints ? 0x8000 : 0) | static_cast<uint16_t>(variations.tuples.size()));
  t.U16(static_cast<uint16_t>(4 + headers.size()));
  return t.Append(headers).Append(data);
}

Bytes GvarTableBytes(uint16_t axisCount, const std::vector<std::vector<double>>& sharedTuples,
                     const std::vector<Bytes>& glyphData, bool longOffsets) {
  BigEndian tuples, data, offsets;
  for (const auto& tuple : sharedTuples) Tuple(tuples, tuple);
  auto offset = [&](size_t at) {
    if (longOffsets) {
      offsets.U32(static_cast<uint32_t>(at));
    } else {
      // Short offsets are stored halved, so they can only express even positions.
      offsets.U16(static_cast<uint32_t>(at / 2));
    }
  };
  for (const Bytes& glyph : glyphData) {
    offset(data.size());
    // Padding to an even length keeps halved offsets exact: glyph data of 5 and 4 bytes starts at
    // 0 and 6 and ends at 10, stored as 0, 3, 5. Empty data repeats the offset, which marks a
    // glyph without variations.
    data.Append(glyph).Zeros(glyph.size() % 2);
  }
  // One offset more than there are glyphs, so that the last glyph has an end too.
  offset(data.size());
  // The shared tuples follow the 20-byte header and the offsets: with two glyphs and short
  // offsets, at 20 + 6 = 26.
  const uint32_t sharedAt = static_cast<uint32_t>(20 + offsets.size());
  BigEndian t;
  t.U16(1).U16(0).U16(axisCount).U16(static_cast<uint16_t>(sharedTuples.size())).U32(sharedAt);
  t.U16(static_cast<uint16_t>(glyphData.size())).U16(longOffsets ? 1 : 0)
      .U32(static_cast<uint32_t>(sharedAt + tuples.size()));
  return t.Append(offsets).Append(tuples).Append(data);
}

Bytes ItemVariationStoreBytes(uint16_t axisCount, const std::vector<std::vector<RegionAxis>>& regions,
                              const std::vector<VariationDataSpec>& data) {
  BigEndian list, subtables;
  list.U16(axisCount).U16(static_cast<uint16_t>(regions.size()));
  for (const auto& region : regions) {
    for (const RegionAxis& a : region) list.S16(F2Dot14(a.start)).S16(F2Dot14(a.peak)).S16(F2Dot14(a.end));
  }
  // Offsets count from the start of the store, and the region list comes right after the header:
  // with one data subtable, at 12.
  const uint32_t headerSize = static_cast<uint32_t>(8 + 4 * data.size());
  std::vector<uint32_t> at;
  for (const VariationDataSpec& d : data) {
    at.push_back(static_cast<uint32_t>(headerSize + list.size() + subtables.size()));
    // The region count is written twice, the first time as the number of word deltas, so every
    // delta takes 16 bits. Each row must have one delta per region index.
    subtables.U16(static_cast<uint16_t>(d.rows.size())).U16(static_cast<uint16_t>(d.regionIndexes.size()))
        .U16(static_cast<uint16_t>(d.regionIndexes.size()));
    for (uint16_t r : d.regionIndexes) subtables.U16(r);
    for (const auto& row : d.rows) {
      for (int16_t delta : row) subtables.S16(delta);
    }
  }
  BigEndian t;
  t.U16(1).U32(headerSize).U16(static_cast<uint16_t>(data.size()));
  for (uint32_t a : at) t.U32(a);
  return t.Append(list).Append(subtables);
}

// 0x3F declares four-byte entries with 16 bits for the inner index, so an entry is simply two
// words: (1, 2) is 00 01 00 02.
Bytes DeltaSetIndexMapBytes(const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
  BigEndian t;
  t.U8(0).U8(0x3F).U16(static_cast<uint16_t>(entries.size()));
  for (const auto& [outer, inner] : entries) t.U16(outer).U16(inner);
  return t;
}

Bytes HvarTableBytes(const Bytes& store, const Bytes& advanceMap) {
  BigEndian t;
  // The map follows the store; offset 0 says there is none, and the appended empty bytes then add
  // nothing.
  const uint32_t mapAt = advanceMap.empty() ? 0 : static_cast<uint32_t>(20 + store.size());
  t.U16(1).U16(0).U32(20).U32(mapAt).U32(0).U32(0);
  return t.Append(store).Append(advanceMap);
}

// Records are written as given, so the caller keeps them in tag order. The store follows the
// 12-byte header and the 8-byte records: at 28 for two.
Bytes MvarTableBytes(const std::vector<MvarRecordSpec>& records, const Bytes& store) {
  BigEndian t;
  t.U16(1).U16(0).U16(0).U16(8).U16(static_cast<uint16_t>(records.size()))
      .U16(static_cast<uint16_t>(12 + 8 * records.size()));
  for (const MvarRecordSpec& r : records) t.Tag(r.tag).U16(r.outer).U16(r.inner);
  return t.Append(store);
}

// Only the store is present; the other offsets are 0. Minor version 3 is what gives the header its
// store offset, making it 18 bytes long.
Bytes GdefTableBytes(const Bytes& store) {
  BigEndian t;
  t.U16(1).U16(3).U16(0).U16(0).U16(0).U16(0).U16(0).U32(18);
  return t.Append(store);
}

Bytes VariableFont(const VariableFontParts& parts) {
  GlyphTables tables = BuildGlyphTables(parts.glyphs, 0);
  const uint16_t count = static_cast<uint16_t>(parts.glyphs.size());
  std::vector<HorMetric> metrics(count, HorMetric{1000, 0});
  FontBuilder font;
  // Characters from A on map to glyphs from 1 on: with four glyphs the segment is 65 to 67. At
  // least two glyphs are needed, or the segment would end before it starts.
  font.Add("cmap", CmapTable({{3, 1,
                               CmapFormat4Subtable({{65, static_cast<uint16_t>(64 + count - 1), 65472, 0},
                                                    {65535, 65535, 1, 0}})}}))
      .Add("fvar", FvarTableBytes(parts.axes, parts.instances))
      .Add("glyf", tables.glyf)
      .Add("head", HeadTableBytes(0, 1000))
      .Add("hhea", HheaTableBytes(count))
      .Add("hmtx", HmtxTableBytes(metrics))
      .Add("loca", tables.loca)
      .Add("maxp", MaxpTableBytes(count))
      .Add("name", NameTableBytes(parts.names));
  // The tables that carry the variations themselves, such as gvar or HVAR, come in here; only fvar
  // is built from the parts above.
  for (const auto& [tag, bytes] : parts.tables) font.Add(tag, bytes);
  return font.Build();
}

}  // namespace korvel::test
