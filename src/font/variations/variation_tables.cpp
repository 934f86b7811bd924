/*
 * Reads the headers and records of the font's variation tables into font.variations and settles
 * which tables can be used. ReadFvar has to run first, since the other readers compare their
 * number of axes with fvar's. A table that does not match is reported as UNUSABLE and not marked
 * as found, which is what later code goes by; for GDEF the mark is a store position other than 0.
 * Item stores and the glyphs' own deltas are not unpacked here: their offsets are kept, so that a
 * delta can be read when it is asked for.
 */
#include "font/variations/variation_tables.h"

#include <string>

#include "font/tables/name.h"
#include "font/variations/item_variation_store.h"

namespace korvel {
namespace {

// Moves the reader on by four bytes, so the fields after the tag can be read straight on.
std::array<char, 4> ReadTag(FontReader& reader) {
  std::array<char, 4> tag{};
  for (char& c : tag) c = static_cast<char>(reader.U8());
  return tag;
}

// Only a count of 1 takes the singular, so 0 gives "0 instances".
std::string Counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The table's place in the file; added to an offset within the table, it gives the file position
// ItemVariationStore takes.
uint64_t FileOffset(const FontReader& table) { return table.Start(); }

// design: [variation-axes] (docs/design.md)
// A store for another number of axes than fvar's is not used.
bool StoreUsable(const LoadedFont& font, uint64_t offset, const ReadPlace& place) {
  // The coordinates are zeros because only their number matters: the constructor compares it with
  // the store's axis count and works out no delta.
  return ItemVariationStore(font.bytes, offset, std::vector<int16_t>(font.variations.fvar.axes.size()), place).Usable();
}

}  // namespace

// Fills the axes and the named instances. An instance's coordinates stand in axis order, which
// lets ResolveInstance take them over as they are. fvarFound is set only after the last record has
// been read.
void ReadFvar(FontReader table, LoadedFont& font, Console& console) {
  FontVariations& v = font.variations;
  FvarTable& fvar = v.fvar;
  FontReader header = table.Block(0, 16);
  fvar.majorVersion = header.U16();
  fvar.minorVersion = header.U16();
  fvar.axesArrayOffset = header.U16();
  fvar.reserved = header.U16();
  fvar.axisCount = header.U16();
  fvar.axisSize = header.U16();
  fvar.instanceCount = header.U16();
  fvar.instanceSize = header.U16();
  // design: [fvar-records] (docs/design.md)
  const uint32_t axisSize = std::max<uint32_t>(fvar.axisSize, 20);
  // The fields read from an axis record take 20 bytes: 4 for the tag, 12 for the three values, 2
  // each for the flags and the name ID. A larger axisSize only widens the step between records.
  FontReader axes = table.Block(fvar.axesArrayOffset, size_t{fvar.axisCount} * axisSize);
  fvar.axes.resize(fvar.axisCount);
  for (uint32_t k = 0; k < fvar.axisCount; ++k) {
    // Each record is found from its index, so extra bytes at the end of the one before are passed
    // over.
    axes.Seek(uint64_t{k} * axisSize);
    VariationAxis& axis = fvar.axes[k];
    axis.axisTag = ReadTag(axes);
    axis.minValue = static_cast<int32_t>(axes.U32());
    axis.defaultValue = static_cast<int32_t>(axes.U32());
    axis.maxValue = static_cast<int32_t>(axes.U32());
    axis.flags = axes.U16();
    axis.axisNameID = axes.U16();
  }
  const uint32_t coordinates = 4 * uint32_t{fvar.axisCount};
  // An instance record has a name ID, flags, a coordinate per axis and perhaps a PostScript name
  // ID. With 2 axes that makes 12 bytes, or 14 with the last ID; the record size alone tells
  // whether it is there.
  const uint32_t instanceSize = std::max<uint32_t>(fvar.instanceSize, 4 + coordinates);
  const bool postScriptNames = fvar.instanceSize >= 6 + coordinates;
  // The instances follow the axis records directly; the header has no offset of their own for
  // them.
  FontReader instances = table.Block(uint64_t{fvar.axesArrayOffset} + uint64_t{fvar.axisCount} * axisSize,
                                     size_t{fvar.instanceCount} * instanceSize);
  NameStrings names(font);
  fvar.instances.resize(fvar.instanceCount);
  for (uint32_t k = 0; k < fvar.instanceCount; ++k) {
    instances.Seek(uint64_t{k} * instanceSize);
    NamedInstance& instance = fvar.instances[k];
    instance.subfamilyNameID = instances.U16();
    instance.flags = instances.U16();
    instance.coordinates.resize(fvar.axisCount);
    for (int32_t& c : instance.coordinates) c = static_cast<int32_t>(instances.U32());
    if (postScriptNames) instance.postScriptNameID = instances.U16();
    instance.subfamilyName = names.Find(instance.subfamilyNameID);
    // 0xFFFF stands for no PostScript name, so nothing is looked up.
    if (instance.postScriptNameID != 0xFFFF) instance.postScriptName = names.Find(instance.postScriptNameID);
  }
  v.fvarFound = true;
  console.Write(" (" + Counted(fvar.axisCount, "axis", "axes") + ", " +
                Counted(fvar.instanceCount, "instance", "instances") + ") ");
}

void ReadAvar(FontReader table, LoadedFont& font, Console& console) {
  AvarTable& avar = font.variations.avar;
  FontReader header = table.Block(0, 8);
  avar.majorVersion = header.U16();
  avar.minorVersion = header.U16();
  avar.reserved = header.U16();
  avar.axisCount = header.U16();
  // The maps are appended below, so without this a second read would add to those of the first.
  avar.segmentMaps.clear();
  table.Seek(8);
  for (uint32_t k = 0; k < avar.axisCount; ++k) {
    const uint16_t positionMapCount = table.U16();
    FontReader maps = table.Block(table.Position(), size_t{positionMapCount} * 4);
    std::vector<AxisValueMap> map(positionMapCount);
    for (AxisValueMap& m : map) {
      m.fromCoordinate = maps.S16();
      m.toCoordinate = maps.S16();
    }
    avar.segmentMaps.push_back(std::move(map));
  }
  // design: [variation-axes] (docs/design.md)
  font.variations.avarFound = avar.majorVersion == 1 && avar.axisCount == font.variations.fvar.axisCount;
  // What was read stays in avar, but NormaliseCoordinates passes it over while avarFound is false.
  if (!font.variations.avarFound) console.Write(" (UNUSABLE) ");
}

// Takes the header and the shared tuples; the glyphs' own data stays in the file. The lowest bit
// of the flags makes the glyph offsets 4 bytes wide instead of 2, which decides the size of the
// offset array asked for at the end.
void ReadGvar(FontReader table, LoadedFont& font, Console& console) {
  GvarTable& gvar = font.variations.gvar;
  FontReader header = table.Block(0, 20);
  gvar.majorVersion = header.U16();
  gvar.minorVersion = header.U16();
  gvar.axisCount = header.U16();
  gvar.sharedTupleCount = header.U16();
  gvar.sharedTuplesOffset = header.U32();
  gvar.glyphCount = header.U16();
  gvar.flags = header.U16();
  gvar.glyphVariationDataArrayOffset = header.U32();
  gvar.offset = FileOffset(table);
  // design: [variation-axes] (docs/design.md)
  if (gvar.axisCount != font.variations.fvar.axisCount) {
    // Leaves before gvarFound is set: tuples made for another number of axes cannot be matched
    // with the instance's coordinates.
    console.Write(" (UNUSABLE) ");
    return;
  }
  // A tuple has one F2DOT14 value per axis, and all lie in one flat list: 3 tuples on 2 axes make
  // 6 values, 12 bytes.
  const size_t tuples = size_t{gvar.sharedTupleCount} * gvar.axisCount;
  FontReader shared = table.Block(gvar.sharedTuplesOffset, tuples * 2);
  gvar.sharedTuples.resize(tuples);
  for (int16_t& c : gvar.sharedTuples) c = shared.S16();
  // The offsets of every glyph counted (glyphCount + 1 of them) must be in the file.
  table.Block(20, (size_t{gvar.glyphCount} + 1) * ((gvar.flags & 1) ? 4 : 2));
  font.variations.gvarFound = true;
  console.Write(" (" + std::to_string(gvar.glyphCount) + " glyphs) ");
}

void ReadHvar(FontReader table, LoadedFont& font, Console& console) {
  HvarTable& hvar = font.variations.hvar;
  FontReader header = table.Block(0, 20);
  hvar.majorVersion = header.U16();
  hvar.minorVersion = header.U16();
  hvar.itemVariationStoreOffset = header.U32();
  // 0 means there is no map; InstanceMetrics then takes the glyph number as the inner index, with
  // outer 0.
  hvar.advanceWidthMappingOffset = header.U32();
  hvar.lsbMappingOffset = header.U32();
  hvar.rsbMappingOffset = header.U32();
  hvar.offset = FileOffset(table);
  font.variations.hvarFound = StoreUsable(font, hvar.offset + hvar.itemVariationStoreOffset, table.Place());
  if (!font.variations.hvarFound) console.Write(" (UNUSABLE) ");
}

void ReadMvar(FontReader table, LoadedFont& font, Console& console) {
  MvarTable& mvar = font.variations.mvar;
  FontReader header = table.Block(0, 12);
  mvar.majorVersion = header.U16();
  mvar.minorVersion = header.U16();
  mvar.reserved = header.U16();
  mvar.valueRecordSize = header.U16();
  mvar.valueRecordCount = header.U16();
  // This offset has 16 bits, where HVAR's has 32; 0 means there is no store, and the table is then
  // reported as UNUSABLE.
  mvar.itemVariationStoreOffset = header.U16();
  mvar.offset = FileOffset(table);
  // The fields read take 8 bytes, 4 for the tag and 2 for each index; a larger size in the header
  // is used as the step between records.
  const uint32_t recordSize = std::max<uint32_t>(mvar.valueRecordSize, 8);
  FontReader records = table.Block(12, size_t{mvar.valueRecordCount} * recordSize);
  mvar.valueRecords.resize(mvar.valueRecordCount);
  for (uint32_t k = 0; k < mvar.valueRecordCount; ++k) {
    records.Seek(uint64_t{k} * recordSize);
    MvarValueRecord& r = mvar.valueRecords[k];
    r.valueTag = ReadTag(records);
    r.deltaSetOuterIndex = records.U16();
    r.deltaSetInnerIndex = records.U16();
  }
  // The records stay even when the store cannot be used, but InstanceMetrics opens the store only
  // with mvarFound, and its MetricDelta gives 0 otherwise.
  font.variations.mvarFound = mvar.itemVariationStoreOffset != 0 &&
                              StoreUsable(font, mvar.offset + mvar.itemVariationStoreOffset, table.Place());
  if (!font.variations.mvarFound) console.Write(" (UNUSABLE) ");
}

void ReadGdefVariations(FontReader table, LoadedFont& font, Console& console) {
  FontReader header = table.Block(0, 4);
  const uint16_t majorVersion = header.U16(), minorVersion = header.U16();
  // 0 means no store; it is set first so that each early return below leaves it that way.
  font.variations.gdefVariationStore = 0;
  // The store's offset, at byte 14, belongs to the header from version 1.3 on; in an older table
  // other data may lie there.
  if (majorVersion != 1 || minorVersion < 3) return;
  const uint32_t offset = table.Block(14, 4).U32();
  if (offset == 0) return;
  if (!StoreUsable(font, FileOffset(table) + offset, table.Place())) {
    console.Write(" (UNUSABLE) ");
    return;
  }
  // Kept as a position in the file, not as the offset within GDEF.
  font.variations.gdefVariationStore = FileOffset(table) + offset;
}

}  // namespace korvel
