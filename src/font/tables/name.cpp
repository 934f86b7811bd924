#include "font/tables/name.h"

#include <optional>

#include "font/sfnt/table_directory.h"

namespace korvel {
namespace {

struct NameRecord {
  uint16_t platformID = 0, encodingID = 0, languageID = 0, nameID = 0, length = 0, offset = 0;
};

// Lower is better: Windows English, other Windows, Unicode, Macintosh Roman.
std::optional<int> Preference(const NameRecord& r) {
  if (r.platformID == 3 && (r.encodingID == 1 || r.encodingID == 10 || r.encodingID == 0)) {
    return r.languageID == 0x409 ? 0 : 1;
  }
  if (r.platformID == 0) return 2;
  if (r.platformID == 1 && r.encodingID == 0) return 3;
  return std::nullopt;
}

// The record's text as ASCII: UTF-16 for Windows and Unicode records, one
// byte a character for Macintosh ones.
std::string AsciiText(const uint8_t* bytes, size_t length, bool wide) {
  std::string text;
  const size_t step = wide ? 2 : 1;
  for (size_t i = 0; i + step <= length; i += step) {
    const uint32_t c = wide ? (uint32_t{bytes[i]} << 8 | bytes[i + 1]) : bytes[i];
    if (c >= 0x20 && c < 0x7F) text.push_back(static_cast<char>(c));
  }
  return text;
}

}  // namespace

// design: [name-optional] (docs/design.md)
FontNames ReadFontNames(const LoadedFont& font) {
  FontNames names;
  const int index = FindTable(font.directory, "name");
  if (index < 0) return names;
  const TableRecord& table = font.directory.records[static_cast<size_t>(index - 1)];
  const uint64_t start = table.offset;
  const uint64_t end = std::min<uint64_t>(uint64_t{table.offset} + table.length, font.bytes.size());
  auto has = [&](uint64_t at, uint64_t size) { return at >= start && at <= end && size <= end - at; };
  auto u16 = [&](uint64_t at) { return static_cast<uint16_t>(font.bytes[at] << 8 | font.bytes[at + 1]); };
  if (!has(start, 6)) return names;
  const uint16_t count = u16(start + 2);
  const uint64_t storage = start + u16(start + 4);
  int best[3] = {99, 99, 99};
  for (uint16_t k = 0; k < count && has(start + 6 + 12 * uint64_t{k}, 12); ++k) {
    const uint64_t at = start + 6 + 12 * uint64_t{k};
    const NameRecord r{u16(at), u16(at + 2), u16(at + 4), u16(at + 6), u16(at + 8), u16(at + 10)};
    std::string* slot = r.nameID == 1 ? &names.family : r.nameID == 2 ? &names.subfamily
                      : r.nameID == 16 ? &names.typographicFamily : nullptr;
    const std::optional<int> preference = Preference(r);
    if (!slot || !preference || !has(storage + r.offset, r.length)) continue;
    int& bestSoFar = best[r.nameID == 1 ? 0 : r.nameID == 2 ? 1 : 2];
    if (*preference >= bestSoFar) continue;
    bestSoFar = *preference;
    *slot = AsciiText(font.bytes.data() + storage + r.offset, r.length, r.platformID != 1);
  }
  return names;
}

}  // namespace korvel
