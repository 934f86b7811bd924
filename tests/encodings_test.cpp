// The export lists shipped in encodings/: every line must read as the code
// and Unicode value of the layout it names.
#include <gtest/gtest.h>

#include <map>

#include "metafont/export_list.h"

namespace korvel {
namespace {

using Layout = std::map<int, uint16_t>;  // code -> Unicode value

Layout Identity(int first, int last) {
  Layout layout;
  for (int code = first; code <= last; ++code) layout[code] = static_cast<uint16_t>(code);
  return layout;
}

// TeX's text layout of the Computer Modern fonts; 32 (the Polish slash) has
// no character of its own.
Layout Ot1() {
  Layout layout = Identity(33, 122);
  const uint16_t low[32] = {0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A5,
                            0x03A6, 0x03A8, 0x03A9, 0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04,
                            0x0131, 0x0237, 0x0060, 0x00B4, 0x02C7, 0x02D8, 0x00AF, 0x02DA,
                            0x00B8, 0x00DF, 0x00E6, 0x0153, 0x00F8, 0x00C6, 0x0152, 0x00D8};
  for (int code = 0; code < 32; ++code) layout[code] = low[code];
  const std::pair<int, uint16_t> changed[] = {
      {34, 0x201D}, {39, 0x2019}, {60, 0x00A1}, {62, 0x00BF}, {92, 0x201C},  {94, 0x02C6}, {95, 0x02D9},
      {96, 0x2018}, {123, 0x2013}, {124, 0x2014}, {125, 0x02DD}, {126, 0x02DC}, {127, 0x00A8}};
  for (auto [code, unicode] : changed) layout[code] = unicode;
  return layout;
}

// The Cork layout; 24 (the per-mille zero) has no character of its own and
// is the empty U+200B; 223 (SS) is two S.
Layout T1() {
  Layout layout = Identity(33, 126);
  const uint16_t low[33] = {0x0060, 0x00B4, 0x02C6, 0x02DC, 0x00A8, 0x02DD, 0x02DA, 0x02C7, 0x02D8,
                            0x00AF, 0x02D9, 0x00B8, 0x02DB, 0x201A, 0x2039, 0x203A, 0x201C, 0x201D,
                            0x201E, 0x00AB, 0x00BB, 0x2013, 0x2014, 0x200C, 0,      0x0131, 0x0237,
                            0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04, 0x2423};
  for (int code = 0; code <= 32; ++code) layout[code] = low[code];
  layout[24] = 0x200B;
  layout[39] = 0x2019;
  layout[96] = 0x2018;
  layout[127] = 0x00AD;
  const uint16_t high[64] = {
      0x0102, 0x0104, 0x0106, 0x010C, 0x010E, 0x011A, 0x0118, 0x011E, 0x0139, 0x013D, 0x0141,
      0x0143, 0x0147, 0x014A, 0x0150, 0x0154, 0x0158, 0x015A, 0x0160, 0x015E, 0x0164, 0x0162,
      0x0170, 0x016E, 0x0178, 0x0179, 0x017D, 0x017B, 0x0132, 0x0130, 0x0111, 0x00A7, 0x0103,
      0x0105, 0x0107, 0x010D, 0x010F, 0x011B, 0x0119, 0x011F, 0x013A, 0x013E, 0x0142, 0x0144,
      0x0148, 0x014B, 0x0151, 0x0155, 0x0159, 0x015B, 0x0161, 0x015F, 0x0165, 0x0163, 0x0171,
      0x016F, 0x00FF, 0x017A, 0x017E, 0x017C, 0x0133, 0x00A1, 0x00BF, 0x00A3};
  for (int code = 128; code < 192; ++code) layout[code] = high[code - 128];
  for (int code = 192; code < 256; ++code) layout[code] = static_cast<uint16_t>(code);
  layout[215] = 0x0152;
  layout[247] = 0x0153;
  layout[223] = 0x0053;  // and another S
  layout[255] = 0x00DF;
  return layout;
}

Layout Latin1() {
  Layout layout = Identity(32, 126);
  for (int code = 160; code <= 255; ++code) layout[code] = static_cast<uint16_t>(code);
  return layout;
}

TEST(Encodings, EveryListReadsAsItsLayout) {
  const struct {
    const char* file;
    Layout layout;
  } lists[] = {
      {"ascii.ttc", Identity(32, 126)}, {"latin1.ttc", Latin1()}, {"ot1.ttc", Ot1()}, {"t1.ttc", T1()}};
  LoadedFont noFont;  // no character map: every entry gets glyph 0
  for (const auto& list : lists) {
    BufferConsole console;
    std::vector<ExportEntry> entries =
        ReadExportList(GlyphFace(noFont), std::string(KORVEL_SOURCE_DIR) + "/encodings/" + list.file, console);
    std::vector<ExportEntry> expected;
    for (auto [code, unicode] : list.layout) {
      expected.push_back({static_cast<uint8_t>(code), unicode, 0});
      if (list.file == std::string("t1.ttc") && code == 223) expected.back().secondUnicode = 0x0053;
    }
    EXPECT_EQ(entries, expected) << list.file;
    // Each list says what it is before its first entry: the line after
    // the empty line and the "Loading ..." line is a comment.
    const std::string& text = console.text();
    EXPECT_EQ(text.find("REM: "), text.find('\n', 1) + 1) << list.file;
  }
}

TEST(Encodings, Ts1HasTheTextSymbolsThatHaveUnicodeCharacters) {
  BufferConsole console;
  LoadedFont noFont;
  std::map<int, uint32_t> ts1;
  for (const ExportEntry& entry :
       ReadExportList(GlyphFace(noFont), std::string(KORVEL_SOURCE_DIR) + "/encodings/ts1.ttc", console)) {
    EXPECT_TRUE(ts1.emplace(entry.code, entry.unicode).second) << "code " << int{entry.code} << " twice";
  }
  const std::pair<int, uint32_t> symbols[] = {
      {24, 0x2190}, {36, 0x0024}, {61, 0x2212}, {135, 0x2030}, {136, 0x2022}, {169, 0x00A9},
      {171, 0x1F12F}, {176, 0x00B0}, {191, 0x20AC}, {214, 0x00D7}, {246, 0x00F7}, {23, 0x200C}};
  for (auto [code, unicode] : symbols) EXPECT_EQ(ts1[code], unicode) << code;
  // The old-style figures and the capital accents have no character.
  for (int code : {0, 12, 48, 57}) EXPECT_FALSE(ts1.contains(code)) << code;
  EXPECT_EQ(ts1.size(), 90u);
}

}  // namespace
}  // namespace korvel
