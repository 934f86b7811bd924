#include "font/glyf/glyph_table.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "font/glyf/composite_glyph.h"
#include "font/glyf/simple_glyph.h"
#include "system/limits.h"

namespace korvel {
namespace {

constexpr uint32_t kSmallestComponentSize = 6;  // flags, glyph index and two byte arguments

// The component records the composites have room for, where the offsets
// never fall: each takes six bytes or more between its glyph's header and
// the next glyph (or the end of the file). Records that run on past the
// next glyph are not counted; they grow the storage as they are read.
uint64_t ComponentRoom(const FontReader& glyf, const LoadedFont& font) {
  const uint64_t end = glyf.Size() - std::min<uint64_t>(glyf.Start(), glyf.Size());
  uint64_t room = 0;
  for (uint32_t i = 0; i < font.maxp.numGlyphs; ++i) {
    const uint64_t offset = font.glyphs[i].offset;
    const uint64_t next = std::min<uint64_t>(font.glyphs[i + 1].offset, end);
    if (next < offset + kGlyphHeaderSize + kSmallestComponentSize) continue;
    if (glyf.At(offset, i).S16() < 0) {
      room += (next - offset - kGlyphHeaderSize) / kSmallestComponentSize;
    }
  }
  return room;
}

// Storage for the records the composites have room for, reserved once
// rather than grown record by record.
void ReserveComponents(const FontReader& glyf, LoadedFont& font) {
  const size_t records = static_cast<size_t>(std::min<uint64_t>(ComponentRoom(glyf, font), kComponentRecordsReserved));
  font.components.reserve(records);
  font.componentNext.reserve(records);
}

void ReadGlyph(const FontReader& glyf, LoadedFont& font, FlagScanner& flags, ComponentRuns& runs, uint32_t i) {
  GlyphOutline& glyph = font.glyphs[i];
  glyph = GlyphOutline{glyph.offset};
  glyph.ready = font.glyphs[i + 1].offset == glyph.offset;
  if (glyph.ready) return;  // empty
  FontReader reader = glyf.At(glyph.offset, i);
  const uint8_t* header = reader.Take(kGlyphHeaderSize);  // one check for the five fields
  glyph.numberOfContours = LoadS16(header);
  glyph.xMin = LoadS16(header + 2);
  glyph.yMin = LoadS16(header + 4);
  glyph.xMax = LoadS16(header + 6);
  glyph.yMax = LoadS16(header + 8);
  if (glyph.numberOfContours >= 0) {
    glyph.numPoints = PassOverSimpleGlyph(reader, flags, glyph.numberOfContours);
    glyph.contours = glyph.numberOfContours;
    glyph.ready = true;
    return;
  }
  glyph.composite = true;
  ReadComposite(reader, font, runs, glyph);
}

}  // namespace

void ReadGlyphOutlines(FontReader glyf, LoadedFont& font, Console& console) {
  const uint32_t numGlyphs = font.maxp.numGlyphs;
  if (font.glyphs.size() < numGlyphs + 1) font.glyphs.resize(numGlyphs + 1);
  font.components.clear();
  font.componentNext.clear();
  font.componentNextDrawn.clear();
  FlagScanner flags(glyf.Bytes(), glyf.Start());
  ComponentRuns runs(glyf, font);
  // design: [glyf-shared] (docs/design.md)
  // Glyphs that share their data are read once: reading it again would give
  // the same glyph, and a font pointing thousands of glyphs at one large
  // outline would otherwise cost a full read for each.
  // Where the offsets never fall, as in nearly every font, a glyph that is
  // not empty ends before the next one starts, so none shares its data and
  // the lookup is left out.
  const bool ascending = std::is_sorted(font.glyphs.begin(), font.glyphs.begin() + numGlyphs + 1,
                                        [](const GlyphOutline& a, const GlyphOutline& b) { return a.offset < b.offset; });
  if (ascending) ReserveComponents(glyf, font);
  std::unordered_map<uint32_t, uint32_t> readAt;
  for (uint32_t i = 0; i < numGlyphs; ++i) {
    GlyphOutline& glyph = font.glyphs[i];
    const bool empty = font.glyphs[i + 1].offset == glyph.offset;
    if (ascending) {
      ReadGlyph(glyf, font, flags, runs, i);
      continue;
    }
    if (auto same = readAt.find(glyph.offset); !empty && same != readAt.end()) {
      glyph = font.glyphs[same->second];
      continue;
    }
    ReadGlyph(glyf, font, flags, runs, i);
    if (!empty) readAt.emplace(glyph.offset, i);
  }
  AssembleComposites(font);
  console.Write(" (" + std::to_string(numGlyphs) + " glyphs) ");
}

}  // namespace korvel
