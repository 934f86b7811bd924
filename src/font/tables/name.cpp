/*
 * Reads the name table in two independent ways. ReadFontNames makes one pass and keeps an ASCII
 * text for name IDs 1, 2 and 16, testing bounds itself so that records outside the table are
 * passed over. NameStrings works in two steps: its constructor notes where the best-ranked record
 * of each name ID lies, and Find decodes that record to UTF-8 on the first request and keeps the
 * result. Each way has its own ranking, and the two differ in order and in the encodings they
 * accept.
 */
#include "font/tables/name.h"

#include <optional>

#include "font/sfnt/font_reader.h"
#include "font/sfnt/table_directory.h"
#include "system/limits.h"

namespace korvel {
namespace {

struct NameRecord {
  uint16_t platformID = 0, encodingID = 0, languageID = 0, nameID = 0, length = 0, offset = 0;
};

// Lower is better: Windows English, other Windows, Unicode, Macintosh Roman.
std::optional<int> Preference(const NameRecord& r) {
  // Encoding 0 counts here but not in RankOf, so a Windows record with it can supply a family name
  // yet never a NameStrings string.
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
  // An odd last byte of wide text is left out. Both halves of a surrogate pair are 0xD800 or more,
  // so the filter below drops them.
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
  // Summed in 64 bits, since offset plus length can pass 2^32, then cut to the file's size.
  const uint64_t end = std::min<uint64_t>(uint64_t{table.offset} + table.length, font.bytes.size());
  // Comparing size with end - at, rather than adding it to at, avoids overflow. u16 below tests
  // nothing and relies on an earlier has call.
  auto has = [&](uint64_t at, uint64_t size) { return at >= start && at <= end && size <= end - at; };
  auto u16 = [&](uint64_t at) { return static_cast<uint16_t>(font.bytes[at] << 8 | font.bytes[at + 1]); };
  if (!has(start, 6)) return names;
  const uint16_t count = u16(start + 2);
  const uint64_t storage = start + u16(start + 4);
  int best[3] = {99, 99, 99};
  // A count larger than the table can hold ends the loop at the first record that does not fit;
  // those before it still count.
  for (uint16_t k = 0; k < count && has(start + 6 + 12 * uint64_t{k}, 12); ++k) {
    const uint64_t at = start + 6 + 12 * uint64_t{k};
    const NameRecord r{u16(at), u16(at + 2), u16(at + 4), u16(at + 6), u16(at + 8), u16(at + 10)};
    std::string* slot = r.nameID == 1 ? &names.family : r.nameID == 2 ? &names.subfamily
                      : r.nameID == 16 ? &names.typographicFamily : nullptr;
    const std::optional<int> preference = Preference(r);
    // Tested before bestSoFar changes, so a preferred record whose text lies outside the table
    // leaves the place to a lesser one.
    if (!slot || !preference || !has(storage + r.offset, r.length)) continue;
    int& bestSoFar = best[r.nameID == 1 ? 0 : r.nameID == 2 ? 1 : 2];
    if (*preference >= bestSoFar) continue;
    bestSoFar = *preference;
    *slot = AsciiText(font.bytes.data() + storage + r.offset, r.length, r.platformID != 1);
  }
  return names;
}

namespace {

constexpr uint16_t kUnicodePlatform = 0, kMacintosh = 1, kWindows = 3;

// Which records are preferred; 0 for records that are not text we read.
uint32_t RankOf(uint16_t platformID, uint16_t encodingID, uint16_t languageID) {
  if (platformID == kWindows && (encodingID == 1 || encodingID == 10)) return languageID == 0x0409 ? 1 : 2;
  if (platformID == kMacintosh && encodingID == 0) return languageID == 0 ? 3 : 4;
  if (platformID == kUnicodePlatform) return 5;
  return 0;
}

// The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3 A9,
// U+FFFD becomes EF BF BD.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-16 (big-endian) text, an unpaired surrogate read as U+FFFD.
std::string DecodeUtf16(FontReader& reader, uint16_t length) {
  std::string text;
  size_t characters = 0;
  // The limit counts characters, not bytes, so a surrogate pair uses up one.
  for (uint32_t k = 0; k + 1 < length && characters < kMaxTextLength; k += 2, ++characters) {
    uint32_t c = reader.U16();
    if (c >= 0xD800 && c < 0xDC00 && k + 3 < length) {
      const uint32_t low = reader.U16();
      k += 2;
      // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(text, c);
  }
  return text;
}

// Macintosh Roman: ASCII as it is, the upper half as U+FFFD (no instance
// name of a real font uses it).
std::string DecodeRoman(FontReader& reader, uint16_t length) {
  std::string text;
  for (uint32_t k = 0; k < length && k < kMaxTextLength; ++k) {
    const uint8_t c = reader.U8();
    AppendUtf8(text, c < 0x80 ? c : 0xFFFD);
  }
  return text;
}

}  // namespace

// The font is kept by reference and must outlive this object, as Find reads its bytes.
NameStrings::NameStrings(const LoadedFont& font) : font_(font) {
  const int number = FindTable(font.directory, "name");
  if (number < 0) return;
  const TableRecord& record = font.directory.records[number - 1];
  FontReader table = TableView(font, record);
  FontReader header = table.Block(0, 6);
  header.U16();  // format
  const uint16_t count = header.U16();
  const uint16_t storageOffset = header.U16();
  FontReader records = table.Block(6, size_t{count} * 12);
  for (uint16_t k = 0; k < count; ++k) {
    const uint16_t platformID = records.U16(), encodingID = records.U16(), languageID = records.U16();
    const uint16_t nameID = records.U16(), length = records.U16(), offset = records.U16();
    const uint32_t rank = RankOf(platformID, encodingID, languageID);
    if (rank == 0) continue;
    auto [known, isNew] = best_.try_emplace(nameID);
    // A new entry starts with rank 0, which would beat every real rank, so isNew has to be asked
    // first. Among equal ranks the first record stays.
    if (!isNew && known->second.rank <= rank) continue;
    known->second = {rank, platformID, static_cast<uint32_t>(record.offset + storageOffset + offset), length};
  }
}

const std::string& NameStrings::Find(uint16_t nameID) {
  // The entry is made before the lookup, so an ID without a record is remembered as an empty
  // string. References handed out stay valid as the map grows.
  auto [text, isNew] = decoded_.try_emplace(nameID);
  if (!isNew) return text->second;
  auto found = best_.find(nameID);
  if (found == best_.end()) return text->second;
  const Record& r = found->second;
  FontReader reader(font_.bytes, r.offset, {{'n', 'a', 'm', 'e'}, -1});
  text->second = r.platformID == kMacintosh ? DecodeRoman(reader, r.length) : DecodeUtf16(reader, r.length);
  return text->second;
}

}  // namespace korvel
