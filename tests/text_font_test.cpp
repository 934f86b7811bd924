// Text fonts (-TEXT): the em as the design size, the baseline at y = 0, the
// font's own parameters, TeX's ligatures, missing and default-ignorable
// characters, on fonts built for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "driver/run.h"
#include "metafont/text_font.h"
#include "support/layout_tables.h"
#include "support/run_program.h"
#include "support/text_font.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::Bytes;
using test::CommonGlyph;
using test::TextFontParts;

constexpr int32_t kItalic11 = -11 * 65536;  // post.italicAngle of -11 degrees
constexpr int32_t kItalic8998 = -5896929;    // -89.98 degrees
constexpr int32_t kItalic8999 = -5897585;    // -89.99 degrees

TextFontParts CommonParts() {
  TextFontParts parts;
  parts.glyphs = test::CommonTextGlyphs();
  parts.post = test::PostTableBytes(kItalic11);
  parts.os2 = test::Os2TableBytes(2, 470);
  return parts;
}

LoadedFont Load(const Bytes& file) {
  LoadedFont font;
  font.fileName = "text.ttf";
  font.bytes = file;
  BufferConsole console;
  ReadFontTables(font, console);
  ReadTextFontTables(font);
  return font;
}

TEST(TextFontParametersTest, EachParameterFromItsSource) {
  const double slant11 = std::tan(11 * std::numbers::pi / 180);
  struct Case {
    const char* what;
    void (*change)(TextFontParts&);
    TextFontParameters expected;
  } cases[] = {
      {"post, OS/2 version 2", [](TextFontParts&) {}, {slant11, 250, 125, 250 / 3.0, 470, 1000, 250 / 3.0}},
      {"no post: upright", [](TextFontParts& s) { s.post.reset(); },
       {0, 250, 125, 250 / 3.0, 470, 1000, 250 / 3.0}},
      {"OS/2 version 1: the top of x", [](TextFontParts& s) { s.os2 = test::Os2TableBytes(1, 470); },
       {slant11, 250, 125, 250 / 3.0, 460, 1000, 250 / 3.0}},
      {"sxHeight 0: the top of x", [](TextFontParts& s) { s.os2 = test::Os2TableBytes(4, 0); },
       {slant11, 250, 125, 250 / 3.0, 460, 1000, 250 / 3.0}},
      {"no OS/2 and no x", [](TextFontParts& s) { s.os2.reset(); s.glyphs[CommonGlyph('x') - 1].unicode = 0; },
       {slant11, 250, 125, 250 / 3.0, 0, 1000, 250 / 3.0}},
      {"no space: a third of the em", [](TextFontParts& s) { s.glyphs[CommonGlyph(' ') - 1].unicode = 0; },
       {slant11, 1000 / 3.0, 1000 / 6.0, 1000 / 9.0, 470, 1000, 1000 / 9.0}},
      {"another em", [](TextFontParts& s) { s.unitsPerEm = 2048; },
       {slant11, 250, 125, 250 / 3.0, 470, 2048, 250 / 3.0}},
      // METAFONT holds no number of 4096: tan 89.98 degrees is 2865, tan 89.99 degrees 5730.
      {"italic angle of 89.98 degrees", [](TextFontParts& s) { s.post = test::PostTableBytes(kItalic8998); },
       {std::tan(kItalic8998 / -65536.0 * std::numbers::pi / 180), 250, 125, 250 / 3.0, 470, 1000, 250 / 3.0}},
      {"italic angle of 89.99 degrees: no slant", [](TextFontParts& s) { s.post = test::PostTableBytes(kItalic8999); },
       {0, 250, 125, 250 / 3.0, 470, 1000, 250 / 3.0}},
  };
  for (const Case& c : cases) {
    TextFontParts parts = CommonParts();
    c.change(parts);
    LoadedFont font = Load(test::TextFont(parts));
    TextFontParameters p = TextFontParametersOf(GlyphFace(font), false);
    EXPECT_NEAR(p.slant, c.expected.slant, 1e-12) << c.what;
    EXPECT_DOUBLE_EQ(p.space, c.expected.space) << c.what;
    EXPECT_DOUBLE_EQ(p.stretch, c.expected.stretch) << c.what;
    EXPECT_DOUBLE_EQ(p.shrink, c.expected.shrink) << c.what;
    EXPECT_DOUBLE_EQ(p.xHeight, c.expected.xHeight) << c.what;
    EXPECT_DOUBLE_EQ(p.quad, c.expected.quad) << c.what;
    EXPECT_DOUBLE_EQ(p.extraSpace, c.expected.extraSpace) << c.what;
  }
}

TEST(TextFontParametersTest, OnlyTheSpanishMarksInAMonospacedFont) {
  TextFontParts parts = CommonParts();
  // Differing advances, but the post table says fixed pitch.
  parts.post = test::PostTableBytes(0, 1);
  LoadedFont font = Load(test::TextFont(parts));
  std::vector<ExportEntry> drawn;
  for (const test::TextGlyph& g : parts.glyphs) drawn.push_back({static_cast<uint8_t>(drawn.size() + 1), g.unicode, CommonGlyph(g.unicode)});
  ASSERT_TRUE(IsMonospaced(GlyphFace(font), drawn));
  TextFontParameters p = TextFontParametersOf(GlyphFace(font), true);
  EXPECT_EQ(p.stretch, 0);
  EXPECT_EQ(p.shrink, 0);
  EXPECT_EQ(p.extraSpace, p.space);
  EXPECT_EQ(p.slant, 0);
  std::vector<LigatureStep> steps = TexLigatureSteps(drawn, true);
  auto code = [](uint16_t unicode) { return static_cast<int>(CommonGlyph(unicode)); };
  EXPECT_EQ(steps, (std::vector<LigatureStep>{{code('!'), code(0x2018), code(0x00A1)},
                                              {code('?'), code(0x2018), code(0x00BF)}}));
  EXPECT_EQ(TexLigatureSteps(drawn, false).size(), 6u) << "-- --- `` '' !` ?`";

  // Without the flag: every character with ink has the same advance; the
  // space, which has none, may differ.
  parts.post = test::PostTableBytes(0, 0);
  for (test::TextGlyph& g : parts.glyphs) g.advance = g.unicode == ' ' ? 300 : 600;
  EXPECT_TRUE(IsMonospaced(GlyphFace(Load(test::TextFont(parts))), drawn));
  parts.glyphs[CommonGlyph('A') - 1].advance = 601;
  EXPECT_FALSE(IsMonospaced(GlyphFace(Load(test::TextFont(parts))), drawn));
}

// A whole -TEXT conversion by the program.
class TextConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("text.ttf", test::TextFont(parts)); }
  // Each line: code and Unicode value, as in the export lists.
  std::string Convert(const std::string& list, std::vector<std::string> options = {"-TEXT"}) {
    dir.Write("list.ttc", list);
    std::vector<std::string> words = {"korvel", "text.ttf", "-TTC", "list.ttc"};
    words.insert(words.end(), options.begin(), options.end());
    run = test::RunProgram(words, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    return dir.Exists("text.mf") ? dir.Read("text.mf") : "";
  }
  void Rebuild() { dir.Write("text.ttf", test::TextFont(parts)); }
  static std::string Tail(const std::string& mf, const std::string& from) {
    size_t at = mf.find(from);
    return at == std::string::npos ? "" : mf.substr(at);
  }

  TextFontParts parts = CommonParts();
  test::TempDir dir;
  test::ProgramResult run;
};

const char* const kCommonList =
    "32 $0020\n120 $0078\n65 $0041\n86 $0056\n45 $002D\n21 $2013\n22 $2014\n96 $2018\n39 $2019\n"
    "16 $201C\n17 $201D\n33 $0021\n63 $003F\n189 $00A1\n190 $00BF\n102 $0066\n105 $0069\n108 $006C\n"
    "23 $200C\n27 $FB00\n28 $FB01\n30 $FB03\n";

TEST_F(TextConversionTest, EmIsTheDesignSizeAndTheBaselineIsZero) {
  std::string mf = Convert(kCommonList);
  // Advance 500 of 1000 at 10 pt; the box 0..600 stands on the baseline.
  EXPECT_NE(mf.find("beginchar(65,5.0000u#,6.0000u#,-0.0000u#);\n neg (0.2000,0.0000)c("), std::string::npos);
  // V's point dips 12 units below y = 0.
  EXPECT_NE(mf.find("beginchar(86,6.4000u#,7.0000u#,0.1200u#);\n neg (0.0000,-0.1200)c("), std::string::npos);
  EXPECT_EQ(Tail(mf, "\nfont_size"),
            "\nfont_size 10.0000u#;\n"
            "font_slant 0.1944;\n"
            "font_normal_space 2.5000u#;\n"
            "font_normal_stretch 1.2500u#;\n"
            "font_normal_shrink 0.8333u#;\n"
            "font_x_height 4.7000u#;\n"
            "font_quad 10.0000u#;\n"
            "font_extra_space 0.8333u#;\n"
            "end;\n");

  // The same glyph gets the same size whatever else is exported, at any -SIZE.
  std::string alone = Convert("65 $0041\n");
  EXPECT_NE(alone.find("beginchar(65,5.0000u#,6.0000u#,-0.0000u#);"), std::string::npos);
  std::string twelve = Convert("65 $0041\n", {"-TEXT", "-SIZE", "12"});
  EXPECT_NE(twelve.find("beginchar(65,6.0000u#,7.2000u#,-0.0000u#);"), std::string::npos);
  EXPECT_NE(twelve.find("font_quad 12.0000u#;"), std::string::npos);

  // Nothing is scaled by a height: a list of blanks is converted.
  std::string blank = Convert("32 $0020\n");
  EXPECT_NE(blank.find("beginchar(32,2.5000u#,0.0000u#,-0.0000u#);\ncull currentpicture dropping (0,0);\nendchar;\n"), std::string::npos);
}

TEST_F(TextConversionTest, TexLigaturesComeBeforeKernsAndAPairWithALigatureHasNoKern) {
  parts.kerns = {{CommonGlyph('-'), CommonGlyph('-'), -30}, {CommonGlyph('A'), CommonGlyph('V'), -80}};
  Rebuild();
  const char* const ligatures =
      "ligtable 21: 45 =: 22;\n"
      "ligtable 33: 96 =: 189;\n"
      "ligtable 39: 39 =: 17;\n"
      "ligtable 45: 45 =: 21;\n"
      "ligtable 63: 96 =: 190;\n";
  std::string mf = Convert(kCommonList);
  EXPECT_NE(mf.find(std::string("endchar;\n\n") + ligatures + "ligtable 65: 86 kern -0.8000u#;\n" +
                    "ligtable 96: 96 =: 16;\n\nfont_size "),
            std::string::npos)
      << Tail(mf, "ligtable");
  mf = Convert(kCommonList, {"-TEXT", "-NOKERN"});
  EXPECT_NE(mf.find(std::string("endchar;\n\n") + ligatures + "ligtable 96: 96 =: 16;\n\nfont_size "),
            std::string::npos)
      << Tail(mf, "ligtable");

  // Without -TEXT: the kerns as before and no ligature.
  mf = Convert(kCommonList, {});
  EXPECT_EQ(mf.find("=:"), std::string::npos);
  EXPECT_NE(mf.find("ligtable 45: 45 kern "), std::string::npos);
}

TEST_F(TextConversionTest, ACharacterTheFontLacksGetsNoBlock) {
  const char* const list = "65 $0041\n233 $00E9\n66 $0042\n";
  std::string mf = Convert(list);
  EXPECT_NE(run.output.find("CHAR: 233 (\xC3\xA9)   UNICODE:   233   GLYPH:     0\n"), std::string::npos);
  EXPECT_NE(run.output.find(" [65]"), std::string::npos);
  EXPECT_EQ(run.output.find(" [233]"), std::string::npos);
  EXPECT_EQ(run.output.find(" [66]"), std::string::npos);
  EXPECT_NE(mf.find("beginchar(65,"), std::string::npos);
  EXPECT_EQ(mf.find("beginchar(233,"), std::string::npos);
  EXPECT_EQ(mf.find("beginchar(66,"), std::string::npos);
  // Without -TEXT the missing-glyph box is drawn for both.
  mf = Convert(list, {});
  EXPECT_NE(mf.find("beginchar(233,"), std::string::npos);
  EXPECT_NE(mf.find("beginchar(66,"), std::string::npos);
}

TEST_F(TextConversionTest, DefaultIgnorableCharactersAreEmpty) {
  // U+200C is drawn by this font; U+FEFF and U+2060 are not in it at all.
  std::string mf = Convert("23 $200C\n24 $FEFF\n25 $2060\n65 $0041\n");
  for (int code : {23, 24, 25}) {
    EXPECT_NE(mf.find("beginchar(" + std::to_string(code) + ",0.0000u#,0.0000u#,-0.0000u#);\ncull currentpicture dropping (0,0);\nendchar;\n"),
              std::string::npos)
        << code;
  }
  // U+200B is ignorable, U+2010 (a hyphen) is not.
  EXPECT_TRUE(IsDefaultIgnorable(0x200B));
  EXPECT_TRUE(IsDefaultIgnorable(0x200F));
  EXPECT_TRUE(IsDefaultIgnorable(0x2064));
  EXPECT_FALSE(IsDefaultIgnorable(0x2010));
  EXPECT_FALSE(IsDefaultIgnorable(0x2065));
  EXPECT_FALSE(IsDefaultIgnorable(0x205F));
  EXPECT_FALSE(IsDefaultIgnorable(0x1200B));  // beyond U+FFFF, whatever its low 16 bits
  // Without -TEXT the font's drawing is kept.
  mf = Convert("23 $200C\n", {});
  EXPECT_NE(mf.find("beginchar(23,"), std::string::npos);
  EXPECT_EQ(mf.find("beginchar(23,0.0000u#"), std::string::npos);
}

TEST_F(TextConversionTest, InkPastTheAdvanceIsTheItalicCorrection) {
  // f reaches 130 units past its advance of 500; x stays inside its own.
  parts.glyphs[CommonGlyph('f') - 1].box = {40, 0, 630, 700};
  Rebuild();
  std::string mf = Convert("102 $0066\n120 $0078\n32 $0020\n23 $200C\n");
  EXPECT_NE(mf.find("beginchar(102,5.0000u#,7.0000u#,-0.0000u#);\ncharic:=1.3000u#;\n neg "), std::string::npos)
      << mf;
  EXPECT_EQ(mf.find("charic"), mf.rfind("charic")) << "only f has one";
  // Without -TEXT the file is as it always was.
  EXPECT_EQ(Convert("102 $0066\n120 $0078\n", {}).find("charic"), std::string::npos);
}

TEST_F(TextConversionTest, APairIsDrawnFromBothGlyphsWithTheirKern) {
  // Two A, the second 500 - 40 units on: the width is both advances and the
  // kern, the italic correction that of the second.
  parts.kerns = {{CommonGlyph('A'), CommonGlyph('A'), -40}};
  parts.glyphs[CommonGlyph('A') - 1].box = {20, 0, 560, 600};
  Rebuild();
  std::string mf = Convert("65 $0041\n223 $0041+$0041\n224 $0041+$00E9\n");
  const size_t pair = mf.find("beginchar(223,9.6000u#,6.0000u#,-0.0000u#);\ncharic:=0.6000u#;\n");
  ASSERT_NE(pair, std::string::npos) << mf;
  const std::string block = mf.substr(pair, mf.find("endchar;", pair) - pair);
  EXPECT_NE(block.find(" neg (0.2000,0.0000)"), std::string::npos) << block;
  EXPECT_NE(block.find(" neg (4.8000,0.0000)"), std::string::npos) << block;
  EXPECT_NE(run.output.find("CHAR: 223 (AA)   UNICODE:    65+65   GLYPH:     3+3\n"), std::string::npos);
  // A pair with a glyph the font lacks is left out; the pair is no part of
  // A's kerns (its glyph is not its own).
  EXPECT_EQ(mf.find("beginchar(224,"), std::string::npos);
  EXPECT_NE(mf.find("ligtable 65: 65 kern -0.4000u#;"), std::string::npos) << Tail(mf, "ligtable");
  EXPECT_EQ(mf.find(" 223 kern"), std::string::npos);
  // Without -TEXT the lacking pair is the missing-glyph box.
  mf = Convert("65 $0041\n223 $0041+$0041\n224 $0041+$00E9\n", {});
  EXPECT_NE(mf.find("beginchar(224,"), std::string::npos);
  EXPECT_NE(mf.find("ligtable 65: 65 kern "), std::string::npos);
  EXPECT_EQ(mf.find("ligtable 223"), std::string::npos);
}

// The font's own ligatures from its GSUB, with f, i, l, ff, fi, ffi exported
// as 102, 105, 108, 27, 28, 30.
TEST_F(TextConversionTest, GsubLigaturesOfTwoAndThreeGlyphsAndTheChain) {
  const uint16_t f = CommonGlyph('f'), i = CommonGlyph('i'), l = CommonGlyph('l');
  const uint16_t ff = CommonGlyph(0xFB00), fi = CommonGlyph(0xFB01), ffi = CommonGlyph(0xFB03);
  const char* const fList = "102 $0066\n105 $0069\n108 $006C\n27 $FB00\n28 $FB01\n30 $FB03\n";
  const struct {
    const char* what;
    std::vector<test::LigatureData> ligatures;
    const char* list;
    const char* ligtable;
  } cases[] = {
      {"ffi through ff", {{{f, f, i}, ffi}, {{f, f}, ff}, {{f, i}, fi}}, fList,
       "ligtable 27: 105 =: 30;\nligtable 102: 102 =: 27, 105 =: 28;\n"},
      {"ffi without a prefix ligature is left out", {{{f, f, i}, ffi}, {{f, i}, fi}}, fList,
       "ligtable 102: 105 =: 28;\n"},
      {"ffi whose prefix is not exported is left out", {{{f, f, i}, ffi}, {{f, f}, ff}, {{f, i}, fi}},
       "102 $0066\n105 $0069\n28 $FB01\n30 $FB03\n", "ligtable 102: 105 =: 28;\n"},
      {"ffi after its prefix is never formed", {{{f, f}, ff}, {{f, f, i}, ffi}, {{f, i}, fi}}, fList,
       "ligtable 102: 102 =: 27, 105 =: 28;\n"},
      {"a pair's first ligature counts", {{{f, i}, fi}, {{f, i}, ffi}}, fList, "ligtable 102: 105 =: 28;\n"},
  };
  for (const auto& c : cases) {
    parts.extraTables = {{"GSUB", test::LayoutTable("liga", {{4, {test::LigatureSubstFormat1(c.ligatures)}}})}};
    Rebuild();
    std::string mf = Convert(c.list);
    EXPECT_NE(mf.find(std::string("endchar;\n\n") + c.ligtable + "\nfont_size "), std::string::npos)
        << c.what << "\n" << Tail(mf, "ligtable");
  }

  // Kerns come after the ligatures; the ligated pair f i loses its kern, and
  // -NOKERN keeps the ligatures.
  parts.extraTables = {{"GSUB", test::LayoutTable("liga", {{4, {test::LigatureSubstFormat1(cases[0].ligatures)}}})}};
  parts.kerns = {{f, i, -40}, {f, l, -20}, {ff, l, 30}};
  Rebuild();
  EXPECT_NE(Convert(fList).find("endchar;\n\n"
                                "ligtable 27: 105 =: 30, 108 kern 0.3000u#;\n"
                                "ligtable 102: 102 =: 27, 105 =: 28, 108 kern -0.2000u#;\n\nfont_size "),
            std::string::npos);
  EXPECT_NE(Convert(fList, {"-TEXT", "-NOKERN"})
                .find("endchar;\n\nligtable 27: 105 =: 30;\nligtable 102: 102 =: 27, 105 =: 28;\n\nfont_size "),
            std::string::npos);
  // Without -TEXT no ligature is written.
  EXPECT_EQ(Convert(fList, {}).find("=:"), std::string::npos);
}


// TeX's ligatures find their characters by the whole Unicode value: a
// character beyond U+FFFF whose low 16 bits are a hyphen is not a hyphen.
TEST(TexLigatureStepsTest, ValuesBeyondUFFFFAreNotTakenForTheirLow16Bits) {
  const std::vector<ExportEntry> drawn = {{45, 0x002D, 5}, {21, 0x2013, 6}, {99, 0x1002D, 7}, {98, 0x12013, 8}};
  EXPECT_EQ(TexLigatureSteps(drawn, false), (std::vector<LigatureStep>{{45, 45, 21}}));
}

}  // namespace
}  // namespace korvel
