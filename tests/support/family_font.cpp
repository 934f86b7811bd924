/*
 * Turns family settings into a complete text font: it builds the name and OS/2 tables here, takes
 * the common glyphs and the post table from the text font helpers, and hands everything to
 * TextFont. Switches in the parts leave single tables out.
 */
#include "support/family_font.h"

#include <utility>
#include <vector>

#include "support/text_font.h"

namespace korvel::test {
namespace {

Bytes NameTable(const FamilyFontParts& parts) {
  std::vector<std::pair<uint16_t, std::string>> names;
  if (!parts.family.empty()) names.push_back({1, parts.family});
  names.push_back({2, "Regular"});
  if (!parts.typographicFamily.empty()) names.push_back({16, parts.typographicFamily});
  // String offsets count from the start of storage, so records and strings can grow side by side.
  // Family and style alone give 4 records, which puts storage at 6 + 48 = 54.
  BigEndian records, storage;
  uint16_t count = 0;
  for (const auto& [id, text] : names) {
    // Macintosh first, with a wrong text: the Windows record wins.
    const std::string mac = "Mac " + text;
    records.U16(1).U16(0).U16(0).U16(id).U16(static_cast<uint32_t>(mac.size())).U16(static_cast<uint32_t>(storage.size()));
    for (char c : mac) storage.U8(static_cast<uint8_t>(c));
    records.U16(3).U16(1).U16(0x409).U16(id).U16(static_cast<uint32_t>(2 * text.size()))
        .U16(static_cast<uint32_t>(storage.size()));
    // Each char becomes one UTF-16 unit, hence the doubled length; this suits single-byte
    // characters only.
    for (char c : text) storage.U16(static_cast<uint8_t>(c));
    count += 2;
  }
  BigEndian table;
  table.U16(0).U16(count).U16(6 + 12u * count).Append(records).Append(storage);
  return table;
}

Bytes Os2Table(const FamilyFontParts& parts) {
  BigEndian t;
  t.U16(4).S16(500).U16(parts.weight).U16(parts.width).U16(0);
  // Ten different values, so a reader that is off by one field gets a different number.
  for (int k = 0; k < 10; ++k) t.S16(100 + k);
  t.S16(parts.familyClass);
  t.U8(2).U8(parts.panoseSerif).Zeros(8);
  t.U32(1).U32(0).U32(0).U32(0).Tag("TEST").U16(parts.fsSelection).U16(32).U16(0xFFFF);
  t.S16(800).S16(-200).S16(90).U16(900).U16(250);
  t.U32(1).U32(0);
  t.S16(460).S16(700).U16(0).U16(32).U16(3);
  return t;
}

}  // namespace

Bytes FamilyFont(const FamilyFontParts& parts) {
  TextFontParts text;
  text.unitsPerEm = parts.unitsPerEm;
  text.glyphs = CommonTextGlyphs();
  // S goes in before moreGlyphs, which keeps the glyph numbers of the added ones fixed.
  text.glyphs.push_back({0x0053, 520, {30, -10, 500, 710}});  // S
  text.post = PostTableBytes(parts.italicAngle, parts.fixedPitch);
  if (parts.os2) text.os2 = Os2Table(parts);
  text.glyphs.insert(text.glyphs.end(), parts.moreGlyphs.begin(), parts.moreGlyphs.end());
  if (parts.names) text.extraTables.push_back({"name", NameTable(parts)});
  text.extraTables.insert(text.extraTables.end(), parts.extraTables.begin(), parts.extraTables.end());
  return TextFont(text);
}

}  // namespace korvel::test
