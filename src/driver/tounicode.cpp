/*
 * Turns the characters of a font into the PostScript text of a ToUnicode CMap. UnicodeTextOf
 * decides what one entry stands for; ToUnicodeCMap collects those texts by code, formats the ones
 * that are not empty as lines of hexadecimal UTF-16 and wraps the lines in a fixed header and
 * trailer.
 */
#include "driver/tounicode.h"

#include <array>
#include <cstdio>
#include <map>

#include "metafont/text_font.h"

namespace korvel {
namespace {

// The letters of U+FB00 to U+FB06: ff fi fl ffi ffl, long s t, st.
const std::array<std::vector<uint32_t>, 7> kLigatureLetters = {{
    {'f', 'f'}, {'f', 'i'}, {'f', 'l'}, {'f', 'f', 'i'}, {'f', 'f', 'l'}, {0x017F, 't'}, {'s', 't'},
}};

void AppendUtf16Hex(std::string& out, uint32_t c) {
  char text[16];
  // Beyond U+FFFF UTF-16 needs a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten
  // bits give D83D and lower ten DE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    std::snprintf(text, sizeof text, "%04X%04X", 0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF));
  } else {
    std::snprintf(text, sizeof text, "%04X", c);
  }
  out += text;
}

}  // namespace

std::vector<uint32_t> UnicodeTextOf(const ExportEntry& entry) {
  if (IsDefaultIgnorable(entry.unicode) || entry.unicode == 0) return {};
  if (entry.unicode >= 0xFB00 && entry.unicode <= 0xFB06) return kLigatureLetters[entry.unicode - 0xFB00];
  if (entry.IsPair()) return {entry.unicode, entry.secondUnicode};
  return {entry.unicode};
}

std::string ToUnicodeCMap(const std::string& name, const std::vector<ExportEntry>& entries) {
  std::map<int, std::vector<uint32_t>> texts;
  // Assignment lets a later entry replace an earlier one of the same code, even by an empty text,
  // which then leaves the code out below.
  for (const ExportEntry& entry : entries) texts[entry.code] = UnicodeTextOf(entry);
  std::vector<std::string> lines;
  for (const auto& [code, text] : texts) {
    if (text.empty()) continue;
    char head[16];
    // Two digits match the one-byte code space <00> to <FF>, so codes must lie from 0 to 255.
    std::snprintf(head, sizeof head, "<%02X> <", code);
    std::string line = head;
    for (uint32_t c : text) AppendUtf16Hex(line, c);
    lines.push_back(line + ">\n");
  }
  std::string out =
      "%!PS-Adobe-3.0 Resource-CMap\n"
      "%%DocumentNeededResources: ProcSet (CIDInit)\n"
      "%%IncludeResource: ProcSet (CIDInit)\n"
      "%%BeginResource: CMap (" + name + ")\n"
      "%%Title: (" + name + " KORVEL " + name + " 0)\n"
      "%%EndComments\n"
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\n"
      "begincmap\n"
      "/CIDSystemInfo << /Registry (KORVEL) /Ordering (" + name + ") /Supplement 0 >> def\n"
      "/CMapName /" + name + " def\n"
      "/CMapType 2 def\n"
      "1 begincodespacerange\n"
      "<00> <FF>\n"
      "endcodespacerange\n";
  // A bfchar block may hold at most 100 lines; 250 lines give blocks of 100, 100 and 50.
  for (size_t first = 0; first < lines.size(); first += 100) {
    const size_t count = std::min<size_t>(100, lines.size() - first);
    out += std::to_string(count) + " beginbfchar\n";
    for (size_t k = first; k < first + count; ++k) out += lines[k];
    out += "endbfchar\n";
  }
  out +=
      "endcmap\n"
      "CMapName currentdict /CMap defineresource pop\n"
      "end\n"
      "end\n"
      "%%EndResource\n"
      "%%EOF\n";
  return out;
}

}  // namespace korvel
