#include "font/tables/kern.h"

#include <algorithm>
#include <string>

#include "font/sfnt/table_directory.h"

namespace korvel {
namespace {

// The pair list of a version-0 subtable whose header has been read.
void ReadPairs(FontReader& reader, KernSubtable& subtable, Console& console) {
  subtable.nPairs = reader.U16();
  subtable.searchRange = reader.U16();
  subtable.entrySelector = reader.U16();
  subtable.rangeShift = reader.U16();
  console.Write(" (" + std::to_string(subtable.nPairs) + " pairs) ");
  const uint8_t* at = reader.Take(uint64_t{subtable.nPairs} * 6);
  subtable.pairs.resize(subtable.nPairs);
  for (KernPair& pair : subtable.pairs) {
    pair.left = LoadU16(at);
    pair.right = LoadU16(at + 2);
    pair.value = LoadS16(at + 4);
    at += 6;
  }
}

}  // namespace

void NoKern(LoadedFont& font, Console& console) {
  font.kernSubtables.clear();
  console.Write(" (NOT FOUND) ");
}

void ReadKern(FontReader reader, LoadedFont& font, Console& console) {
  font.kernSubtables.clear();
  reader.Seek(0);
  font.kernHeader.version = reader.U16();
  font.kernHeader.subtableCount = reader.U16();
  // Every subtable takes at least 6 bytes, which bounds the reservation by
  // the file's size whatever the count claims.
  font.kernSubtables.reserve(std::min<uint64_t>(font.kernHeader.subtableCount, reader.Remaining() / 6));
  for (int i = 1; i <= font.kernHeader.subtableCount; ++i) {
    KernSubtable& subtable = font.kernSubtables.emplace_back();
    subtable.version = reader.U16();
    subtable.length = reader.U16();
    subtable.coverage = reader.U16();
    if (subtable.version != 0) {
      // design: [kern-subtables] (docs/design.md)
      // A length below the header's own 6 bytes is broken; it passes over
      // nothing, so the next subtable is read from here.
      reader.Skip(subtable.length > 6 ? subtable.length - 6u : 0u);
      continue;
    }
    ReadPairs(reader, subtable, console);
  }
}

}  // namespace korvel
