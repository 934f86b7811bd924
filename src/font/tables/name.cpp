#include "font/tables/name.h"

#include "font/sfnt/font_reader.h"
#include "font/sfnt/table_directory.h"
#include "system/limits.h"

namespace korvel {
namespace {

constexpr uint16_t kUnicodePlatform = 0, kMacintosh = 1, kWindows = 3;

// Which records are preferred; 0 for records that are not text we read.
uint32_t RankOf(uint16_t platformID, uint16_t encodingID, uint16_t languageID) {
  if (platformID == kWindows && (encodingID == 1 || encodingID == 10)) return languageID == 0x0409 ? 1 : 2;
  if (platformID == kMacintosh && encodingID == 0) return languageID == 0 ? 3 : 4;
  if (platformID == kUnicodePlatform) return 5;
  return 0;
}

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
  for (uint32_t k = 0; k + 1 < length && characters < kMaxTextLength; k += 2, ++characters) {
    uint32_t c = reader.U16();
    if (c >= 0xD800 && c < 0xDC00 && k + 3 < length) {
      const uint32_t low = reader.U16();
      k += 2;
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
    if (!isNew && known->second.rank <= rank) continue;
    known->second = {rank, platformID, static_cast<uint32_t>(record.offset + storageOffset + offset), length};
  }
}

const std::string& NameStrings::Find(uint16_t nameID) {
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
