#include "font/glyf/glyph_table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "font/glyf/composite_glyph.h"
#include "font/glyf/simple_glyph.h"
#include "font/sfnt/table_directory.h"
#include "system/limits.h"

namespace korvel {
namespace {

constexpr uint32_t kSmallestComponentSize = 6;  // flags, glyph index and two byte arguments

// The component records the composites have room for, where the offsets
// never fall (nothing where they do): each takes six bytes or more between
// its glyph's header and the next glyph (or the end of the file). Records
// that run on past the next glyph are not counted; they grow the storage as
// they are read.
std::optional<uint64_t> ComponentRoom(const FontReader& glyf, const LoadedFont& font, const GlyphLocations& loca) {
  const uint64_t end = glyf.Size() - std::min<uint64_t>(glyf.Start(), glyf.Size());
  const uint8_t* data = glyf.Bytes().data() + std::min<uint64_t>(glyf.Start(), glyf.Size());
  uint64_t room = 0;
  for (uint32_t i = 0, after = loca.Offset(0); i < font.maxp.numGlyphs; ++i) {
    const uint64_t offset = after;
    after = loca.Offset(i + 1);
    if (after < offset) return std::nullopt;
    const uint64_t next = std::min<uint64_t>(after, end);
    if (next < offset + kGlyphHeaderSize + kSmallestComponentSize) continue;
    // The header is in the file: the glyph's data ends before the file does.
    if (LoadS16(data + offset) < 0) room += (next - offset - kGlyphHeaderSize) / kSmallestComponentSize;
  }
  return room;
}

// Storage for the records the composites have room for, reserved once
// rather than grown record by record.
void ReserveComponents(LoadedFont& font, uint64_t room) {
  const size_t records = static_cast<size_t>(std::min<uint64_t>(room, kComponentRecordsReserved));
  font.components.reserve(records);
  font.componentNext.reserve(records);
}

// A simple glyph whose data the file holds, by far the most common, is
// passed over from its bytes; false for any other glyph, left to its reader.
bool QuickSimpleGlyph(const FontReader& glyf, FlagScanner& flags, uint32_t offset, GlyphOutline& glyph) {
  const uint64_t at = glyf.Start() + offset;
  if (at >= glyf.Size() || glyf.Size() - at < kGlyphHeaderSize) return false;
  const uint8_t* header = glyf.Bytes().data() + at;
  const int16_t numberOfContours = LoadS16(header);
  if (numberOfContours < 0) return false;
  const auto numPoints = flags.QuickPass(header + kGlyphHeaderSize, glyf.Size() - at - kGlyphHeaderSize,
                                         numberOfContours);
  if (!numPoints) return false;
  GlyphOutline simple;  // filled whole, then kept in one store
  simple.numberOfContours = simple.contours = numberOfContours;
  simple.numPoints = *numPoints;
  simple.ready = true;
  glyph = simple;
  return true;
}

void ReadGlyph(const FontReader& glyf, LoadedFont& font, FlagScanner& flags, ComponentRuns& runs,
               uint32_t offset, uint32_t i) {
  GlyphOutline& glyph = font.glyphs[i];
  FontReader reader = glyf.At(offset, i);
  // One check for the five fields; only the contour count is kept, the box
  // is read again for the glyphs that are drawn.
  glyph.numberOfContours = LoadS16(reader.Take(kGlyphHeaderSize));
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
  const GlyphLocations loca(font);
  // Glyph 0 stands for every missing character, in a font without glyphs
  // too: there it has no data and draws nothing.
  font.glyphs.assign(std::max<uint32_t>(numGlyphs, 1), GlyphOutline{});
  font.components.clear();
  font.componentScales.clear();
  font.componentNext.clear();
  font.componentNextDrawn.clear();
  FlagScanner flags(glyf.Bytes(), glyf.Start());
  ComponentRuns runs(glyf, font, loca);
  // design: [glyf-shared] (docs/design.md)
  // Glyphs that share their data are read once: reading it again would give
  // the same glyph, and a font pointing thousands of glyphs at one large
  // outline would otherwise cost a full read for each.
  // Where the offsets never fall, as in nearly every font, a glyph that is
  // not empty ends before the next one starts, so none shares its data and
  // the lookup is left out.
  const std::optional<uint64_t> room = ComponentRoom(glyf, font, loca);
  const bool ascending = room.has_value();
  if (ascending) ReserveComponents(font, *room);
  auto read = [&](uint32_t offset, uint32_t i) {
    if (!QuickSimpleGlyph(glyf, flags, offset, font.glyphs[i])) ReadGlyph(glyf, font, flags, runs, offset, i);
  };
  std::unordered_map<uint32_t, uint32_t> readAt;
  for (uint32_t i = 0, next = loca.Offset(0); i < numGlyphs; ++i) {
    const uint32_t offset = next;
    next = loca.Offset(i + 1);
    if (offset == next) {  // empty
      font.glyphs[i].ready = true;
      continue;
    }
    if (ascending) {
      read(offset, i);
      continue;
    }
    if (auto same = readAt.find(offset); same != readAt.end()) {
      font.glyphs[i] = font.glyphs[same->second];
      continue;
    }
    read(offset, i);
    readAt.emplace(offset, i);
  }
  AssembleComposites(font);
  console.Write(" (" + std::to_string(numGlyphs) + " glyphs) ");
}

GlyphData::GlyphData(const LoadedFont& font)
    : locations_(font), glyf_(TableView(font, RequireTable(font, "glyf"))), numGlyphs_(font.maxp.numGlyphs) {}

HeaderBox GlyphData::Box(uint32_t g) const {
  if (g >= numGlyphs_ || locations_.Empty(g)) return {};
  FontReader reader = Glyph(g);
  const uint8_t* header = reader.Take(kGlyphHeaderSize);
  return {LoadS16(header + 2), LoadS16(header + 4), LoadS16(header + 6), LoadS16(header + 8)};
}

}  // namespace korvel
