// The export list: entry line forms, line ends, comments and the end of the list.
#include <gtest/gtest.h>

#include "metafont/export_list.h"
#include "system/limits.h"
#include "support/run_program.h"

namespace korvel {
namespace {

// The code is what stands before the first space and the value is what follows it, so "65  65"
// leaves a value that starts with a space and reads as 0. With no space, the whole line is taken
// as the value: "65" gives code 0 and value 65. A backquote makes the next character the code,
// even a space or a semicolon. Tabs are skipped before a number but do not separate the two, so
// "65\t66" gives 0 and 0.
TEST(ExportListTest, EntryLineForms) {
  const struct {
    std::string line;
    // Codes wrap to eight bits, 300 - 256 = 44, while a word that is no number, such as "-1" or
    // "A", gives 0.
    int code;
    // A value above 0x10FFFF gives 0 and must not wrap: the low 32 bits of $1100000041 are 0x41,
    // which would pass for 65.
    int unicode;
  } cases[] = {
      {"`A 65", 65, 65},          {"`A $41", 65, 65},         {"65 $00C5", 65, 197},
      {"65 $10041", 65, 0x10041},      {"65 $4G", 65, 0},          {"65 $c5", 65, 197},
      {"$41 65", 65, 65},         {"%1000001 65", 65, 65},    {"-1 65", 0, 65},
      {"A 65", 0, 65},            {"300 65", 44, 65},         {"65  65", 65, 0},
      {"65 65 capital A", 65, 65}, {"65", 0, 65},             {"$41", 0, 65},
      {"`  32", 32, 0},           {"` 32", 32, 32},          {";", 0, 0},
      {"`", 0, 0},                {"`A", 65, 0},              {"`;x 66", 59, 66},
      {"+65 +66", 65, 66},        {"\t65 \t\t66", 65, 66},    {"65 70000", 65, 70000},
      {"65 4294967295", 65, 0}, {"65 4294967296", 65, 0}, {"65 $", 65, 0},
      {"65 %", 65, 0},            {"65 +", 65, 0},            {"65 %102", 65, 0},
      {"65 $$41", 65, 0},         {"65 $1D49C", 65, 0x1D49C}, {"65 $10FFFF", 65, 0x10FFFF},
      {"65 $110000", 65, 0},      {"65 $00000041", 65, 65},   {"65 1114111", 65, 0x10FFFF},
      {"65 1114112", 65, 0},      {"65 $1100000041", 65, 0},  {"65 $110000G", 65, 0},         {"65\t66", 0, 0},           {"65 6\t6", 65, 0},
  };
  for (const auto& c : cases) {
    ExportEntry entry = ParseEntryLine(c.line);
    EXPECT_EQ(entry.code, c.code) << c.line;
    EXPECT_EQ(entry.unicode, c.unicode) << c.line;
  }
}

// A plus joins two values only when it touches both; in "$0053 +$0054" the space ends the value,
// and the rest is ignored like a trailing name. A leading plus is a sign, so "+83+84" is the pair
// 83 and 84. One bad or zero half voids both values instead of leaving a single character.
TEST(ExportListTest, TwoValuesJoinedByAPlusMakeAPair) {
  const struct {
    std::string line;
    uint32_t unicode;
    uint32_t second;
  } cases[] = {
      {"223 $0053+$0053 SS", 0x53, 0x53}, {"223 83+$54", 83, 0x54}, {"223 +83+84", 83, 84},
      {"223 \t+83+84", 83, 84},           {"223 $0053+", 0, 0},     {"223 +$53", 83, 0},
      {"223 $53+$4G", 0, 0},              {"223 0+83", 0, 0},       {"223 $53+$110000", 0, 0},
      {"223 $0053 +$0054", 0x53, 0},      {"223 $1D49C+$41", 0x1D49C, 0x41},
  };
  for (const auto& c : cases) {
    ExportEntry entry = ParseEntryLine(c.line);
    EXPECT_EQ(entry.code, 223) << c.line;
    EXPECT_EQ(entry.unicode, c.unicode) << c.line;
    EXPECT_EQ(entry.secondUnicode, c.second) << c.line;
    // A second value of 0 means no pair, which is why 0 cannot be a half of one.
    EXPECT_EQ(entry.IsPair(), c.second != 0) << c.line;
  }
}

// ParseNumberWord stops at 65535, whereas ParseHexWord, which takes its digits without a dollar
// sign, goes up to 0x10FFFF. Both end the word at a space and give 0 for an empty word.
TEST(ExportListTest, NumberWords) {
  EXPECT_EQ(ParseNumberWord("$ffff"), 65535);
  EXPECT_EQ(ParseNumberWord("$10000"), 0);
  EXPECT_EQ(ParseNumberWord("%11 ignored"), 3);
  EXPECT_EQ(ParseNumberWord(""), 0);
  EXPECT_EQ(ParseHexWord("10FFFF"), 0x10FFFF);
  EXPECT_EQ(ParseHexWord("123456"), 0);  // above U+10FFFF
  EXPECT_EQ(ParseHexWord("G123"), 0);
  EXPECT_EQ(ParseHexWord("aBc rest"), 0xABC);
  EXPECT_EQ(ParseHexWord(""), 0);
}

class ReadExportListTest : public ::testing::Test {
 protected:
  // Rewrites the same list file on each call and replaces the entries, so a test must check them
  // before it calls Read again.
  std::string Read(const std::string& text) {
    dir.Write("list.ttc", text);
    BufferConsole console;
    entries = ReadExportList(GlyphFace(font), dir.Path("list.ttc"), console);
    return console.text();
  }
  // The output that precedes the echo of the list, also when the list is empty; the path appears
  // in capitals.
  std::string Loading() { return "\nLoading " + UpperCaseText(dir.Path("list.ttc")) + "...\n"; }
  static std::string UpperCaseText(std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return text;
  }

  test::TempDir dir;
  LoadedFont font;  // maps nothing: every glyph is 0
  std::vector<ExportEntry> entries;
};

// The entries and the transcript must not depend on the line end; CR LF in particular counts once,
// or its second half would be an empty line and stop the list after the comment.
TEST_F(ReadExportListTest, EchoesCommentsAndEntriesWithEveryKindOfLineEnd) {
  // The blanks in parentheses stand for U+FFFF, a noncharacter, and U+0007, a control; their
  // numbers are still printed and their entries kept.
  const std::string expected = Loading() +
                               "REM: Latin capitals\n"
                               "CHAR:  65 (A)   UNICODE:    65   GLYPH:     0\n"
                               "CHAR:  66 ( )   UNICODE: 65535   GLYPH:     0\n"
                               "CHAR: 200 ( )   UNICODE:     7   GLYPH:     0\n";
  for (const char* end : {"\n", "\r", "\r\n"}) {
    std::string e = end;
    EXPECT_EQ(Read(";;Latin capitals" + e + "`A 65" + e + "66 $FFFF" + e + "200 7" + e), expected) << e.size();
    EXPECT_EQ(entries, (std::vector<ExportEntry>{{65, 65, 0}, {66, 65535, 0}, {200, 7, 0}}));
  }
}

// The character shown is the Unicode value's, in UTF-8, whatever the code;
// a blank for what shows nothing or would upset a terminal.
TEST_F(ReadExportListTest, EchoesTheCharacterOfTheUnicodeValueInUtf8) {
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"233 $E9", "\xC3\xA9"},             {"0 $60", "`"},
      {"1 $B4", "\xC2\xB4"},               {"65 $4E00", "\xE4\xB8\x80"},
      {"66 $1D49C", "\xF0\x9D\x92\x9C"}, {"67 $F041", "\xEF\x81\x81"},  // private use
      {"68 $0", " "},                    {"69 $1F", " "},
      {"70 $7F", " "},                   {"71 $9F", " "},     // controls
      {"72 $D800", " "},                 {"73 $DFFF", " "},   // surrogates
      {"74 $FDD0", " "},                 {"75 $FFFE", " "},   // noncharacters
      {"76 $10FFFF", " "},               {"77 $200C", " "},   // default-ignorable
      {"78 $202E", " "},                 {"79 $E0001", " "},
      {"80 $AD", " "},                   {"81 $2028", " "},   // line separator
  };
  for (const auto& c : cases) {
    const std::string echo = Read(std::string(c.line) + "\n");
    const std::string code = std::string(c.line).substr(0, std::string(c.line).find(' '));
    // The code is right-aligned in three columns, "0" becoming two spaces and a 0, so the codes in
    // the table may have at most three digits.
    const std::string padded = std::string(3 - code.size(), ' ') + code;
    EXPECT_NE(echo.find("CHAR: " + padded + " (" + c.shown + ")   UNICODE: "), std::string::npos) << c.line << echo;
  }
}

TEST_F(ReadExportListTest, AnEmptyLineOrTheEndOfTheFileEndsTheList) {
  EXPECT_EQ(Read("\n65 65\n"), Loading());
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(Read(""), Loading());
  // The third line holds nothing but its CR LF, so 67 is never read.
  Read("65 65\r\n66 66\r\n\r\n67 67\r\n");
  EXPECT_EQ(entries.size(), 2u);
  Read("65 65\r\r66 66\n");  // CR CR: an empty line
  EXPECT_EQ(entries.size(), 1u);
  Read("65 65\n66 66");  // no final line end
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].unicode, 66);
}

// The cut drops the rest of the line instead of starting a new one, hence two entries. Without it
// the first value would be 712345, which is within the Unicode range and would be accepted.
TEST_F(ReadExportListTest, LongLinesAreCutTo255Characters) {
  // 255 characters end with the digit 7; the digits after it are cut off.
  std::string line = "65 " + std::string(251, '0') + "7" + "12345";
  Read(line + "\n66 66\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].unicode, 7);
  EXPECT_EQ(entries[1].unicode, 66);
  std::string comment = ";;" + std::string(300, 'x');
  // The echo is shorter than the 253 characters left after the semicolons: "REM: " and 250
  // characters make 255 again.
  EXPECT_EQ(Read(comment + "\n"), Loading() + "REM: " + std::string(250, 'x') + "\n");
  // A CR LF split between two read blocks (one line end, not an empty line
  // that would end the list), and a line over several blocks.
  const std::string splitEnd = ";;" + std::string(kExportListBufferSize - 3, 'z') + "\r\n";
  // The two semicolons and the z's before it fill kExportListBufferSize - 1 bytes, so the CR is
  // the last byte of the first block and the LF opens the next. This comment then runs over more
  // than three blocks, and the entry after it must still be found.
  const std::string longComment = ";;" + std::string(3 * kExportListBufferSize, 'y');
  EXPECT_EQ(Read(splitEnd + longComment + "\n66 66\n"),
            Loading() + "REM: " + std::string(250, 'z') + "\nREM: " + std::string(250, 'y') +
                "\nCHAR:  66 (B)   UNICODE:    66   GLYPH:     0\n");
}

// Codes repeat after 256 lines, and repeated codes stay separate entries in file order. The first
// line, "0 0", is an entry too and does not end the list.
TEST_F(ReadExportListTest, ManyEntries) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::to_string(i % 256) + " " + std::to_string(i) + "\n";
  Read(text);
  ASSERT_EQ(entries.size(), 2000u);
  // 1999 - 7 * 256 = 207 is the code of the last entry.
  EXPECT_EQ(entries[1999], (ExportEntry{1999 % 256, 1999, 0}));
}

}  // namespace
}  // namespace korvel
