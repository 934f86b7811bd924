// The METAFONT file around the characters: ligtable, font parameters, and
// ExportFont on hand-made fonts.
#include <gtest/gtest.h>

#include "support/by_name.h"
#include "support/glyph_tables.h"
#include "metafont/export_font.h"
#include "metafont/metafont_file.h"
#include "support/run_program.h"
#include "system/fatal_error.h"
#include "system/text.h"

namespace korvel {
namespace {

// Checks the text written around the characters, first piece by piece and then as a whole file.
// The ligtable and parameter tests fill in a LoadedFont by hand and call the Append functions with
// the fixed scale made here, under which 140 font units are 1u#. ExportFontTest instead runs
// ExportFont on a list file and reads back the records, the METAFONT file and the console, with a
// scale that follows from the glyph boxes.
WriterState Scale28() {
  WriterState state;
  state.maxHeight = 28;
  state.scaleFactor = static_cast<double>(28.0L / 10.0L);
  return state;
}

// nPairs is set from the vector, so the two agree unless a test changes the pairs afterwards.
KernSubtable Subtable(std::vector<KernPair> pairs, uint16_t version = 0) {
  KernSubtable subtable;
  subtable.version = version;
  subtable.nPairs = static_cast<uint16_t>(pairs.size());
  subtable.pairs = std::move(pairs);
  return subtable;
}

// Glyph g exported under code 'A' + g - 1 for g = 1..26.
std::vector<ExportEntry> Letters() {
  std::vector<ExportEntry> entries;
  for (int g = 1; g <= 26; ++g) entries.push_back({static_cast<uint8_t>('A' + g - 1), 0, static_cast<uint16_t>(g)});
  return entries;
}

std::string Ligtable(const LoadedFont& font, const std::vector<ExportEntry>& entries = Letters()) {
  std::string out;
  AppendLigtable(out, GlyphFace(font), entries, Scale28());
  return out;
}

// The inverse of Letters(): G('V') is glyph 22, exported there under code 86, the letter's own.
uint16_t G(char letter) { return static_cast<uint16_t>(letter - 'A' + 1); }

// Each amount is doubled and divided by 280, so -100 gives -200/280 = -0.7143. Pairs keep the
// order of the table, with 84 after 89, and X and Z appear as 118 and 119, the codes they are
// exported under.
TEST(LigtableTest, SixPairsForOneCharacterWithDoubledAmounts) {
  LoadedFont font;
  font.kernSubtables = {Subtable({{G('A'), G('V'), -100}, {G('A'), G('W'), -60}, {G('A'), G('Y'), -120},
                                  {G('A'), G('T'), -90}, {G('A'), G('X'), -40}, {G('A'), G('Z'), -30}})};
  std::vector<ExportEntry> entries = {{65, 65, G('A')}, {86, 86, G('V')}, {87, 87, G('W')},  {89, 89, G('Y')},
                                      {84, 84, G('T')}, {118, 118, G('X')}, {119, 119, G('Z')}};
  EXPECT_EQ(Ligtable(font, entries),
            "ligtable 65: 86 kern -0.7143u#, 87 kern -0.4286u#, 89 kern -0.8571u#, 84 kern -0.6429u#,\n"
            " 118 kern -0.2857u#, 119 kern -0.2143u#;\n");
}

// Ten pairs fall into lines of four, five and one. The first has an amount of 0 and is written all
// the same.
TEST(LigtableTest, LinesBreakAfterFourAndThenEveryFivePairs) {
  LoadedFont font;
  std::vector<KernPair> pairs;
  for (int r = 0; r < 10; ++r) pairs.push_back({G('B'), G(static_cast<char>('A' + r)), static_cast<int16_t>(r)});
  font.kernSubtables = {Subtable(pairs)};
  EXPECT_EQ(Ligtable(font),
            "ligtable 66: 65 kern 0.0000u#, 66 kern 0.0071u#, 67 kern 0.0143u#, 68 kern 0.0214u#,\n"
            " 69 kern 0.0286u#, 70 kern 0.0357u#, 71 kern 0.0429u#, 72 kern 0.0500u#, 73 kern 0.0571u#,\n"
            " 74 kern 0.0643u#;\n");
}

// Pairs for A from the first and third subtables end up in one statement, even though B comes
// between them. Glyph 999 is not exported, so its pair is dropped.
TEST(LigtableTest, OneStatementPerLeftCharacterAcrossRunsAndSubtables) {
  LoadedFont font;
  font.kernSubtables = {Subtable({{G('A'), G('V'), -100}, {G('B'), G('A'), 14}, {G('A'), 999, -5}}),
                        Subtable({{G('C'), G('D'), 7}}, 1),  // a kind of subtable that is not read
                        Subtable({{G('A'), G('W'), -1}, {G('C'), G('A'), 0}})};
  // Leaves nPairs at 1 with no pairs behind it, so code that went by the count without looking at
  // the version would read past the end.
  font.kernSubtables[1].pairs.clear();
  EXPECT_EQ(Ligtable(font),
            "ligtable 65: 86 kern -0.7143u#, 87 kern -0.0071u#;\n"
            "ligtable 66: 65 kern 0.1000u#;\n"
            "ligtable 67: 65 kern 0.0000u#;\n");
}

// The lone semicolon appears when the table has pairs but none has both glyphs exported; with no
// pairs to read, nothing is written at all.
TEST(LigtableTest, SkippedPairsAndEmptyTables) {
  LoadedFont font;
  font.kernSubtables = {Subtable({{100, 101, -3}, {G('A'), 101, -3}})};
  EXPECT_EQ(Ligtable(font), ";\n") << "pairs, none written";
  font.kernSubtables = {Subtable({})};
  EXPECT_EQ(Ligtable(font), "") << "no pairs";
  font.kernSubtables = {Subtable({}, 1)};
  EXPECT_EQ(Ligtable(font), "") << "no version-0 subtable";
}

// Glyph 1 goes out as 97 and then as 65; the last entry wins, so the statement is for 65 and 97
// gets no kerning.
TEST(LigtableTest, AGlyphExportedTwiceIsKernedUnderItsLaterCode) {
  LoadedFont font;
  font.kernSubtables = {Subtable({{1, 2, -1}})};
  std::vector<ExportEntry> entries = {{97, 0, 1}, {98, 0, 2}, {65, 0, 1}};
  EXPECT_EQ(Ligtable(font, entries), "ligtable 65: 98 kern -0.0071u#;\n");
}

// Of these values only the quad follows the font's em: 2048/140 = 14.6286. The rest come out the
// same for the 1000-unit font further down.
TEST(FontParametersTest, WorkedValues) {
  LoadedFont font;
  font.head.unitsPerEm = 2048;
  std::string out;
  AppendFontParameters(out, font.head.unitsPerEm, Scale28());
  EXPECT_EQ(out,
            "font_size 10.0000u#;\n"
            "font_normal_space 5.0000u#;\n"
            "font_normal_stretch 2.9940u#;\n"
            "font_normal_shrink 2.0000u#;\n"
            "font_quad 14.6286u#;\n"
            "font_extra_space 2.0000u#;\n");
}

// A font of glyphs without contours: only the boxes and advances count.
class ExportFontTest : public ::testing::Test {
 protected:
  // The default font has an empty box for glyph 0, so exporting that glyph alone gives no height
  // to scale by.
  void SetUp() override { LoadFont({}); }
  // Two glyphs of no contours, the second one's box from -50 to 650.
  void LoadFont(test::Box first) {
    test::SimpleGlyphData glyphs[2];
    glyphs[0].box = first;
    glyphs[1].box = {0, -50, 0, 650};
    font = test::LoadGlyphs(test::GlyphFont({test::SimpleGlyphBytes(glyphs[0]), test::SimpleGlyphBytes(glyphs[1])}));
    font.fileName.clear();
    font.head.unitsPerEm = 1000;
    font.hmtx = {{500, 0}, {600, 0}};
  }
  // Turns a Refusal into a console line and status 1; other exceptions pass through and fail the
  // test. The console is not cleared between calls, so its text must be checked before a second
  // export.
  int Export(const std::string& list, bool kerning = true) {
    dir.Write("export.ttc", list);
    // As with -EXP: the records go through f.exp, which the tests read.
    ExportOptions options{dir.Path("export.ttc"), dir.Path("f.exp"), dir.Path("f.mf"), 10.0, kerning};
    options.keepScratch = true;
    try {
      ExportFont(GlyphFace(font), options, console);
      return 0;
    } catch (const Refusal& refusal) {
      console.Line(refusal.line());
      return 1;
    }
  }
  LoadedFont font;
  test::TempDir dir;
  BufferConsole console;
};

TEST_F(ExportFontTest, NoCharacterWithAHeightIsRefusedBeforeTheOutputExists) {
  // An existing output file must survive the refusal, although the "Creating" line has been
  // printed by then.
  dir.Write("f.mf", "kept");
  EXPECT_EQ(Export("65 65\n"), 1);  // glyph 0: no height
  EXPECT_EQ(console.text().substr(console.text().find("Creating")),
            "Creating MetaFont file... (" + UpperCaseText(dir.Path("f.mf")) + ")\n"
            "ERROR: no exported character has a height!\n");
  EXPECT_EQ(dir.Read("f.mf"), "kept");
  EXPECT_EQ(dir.Read("f.exp"), "1\n 65\n 1000 0 0\n  0\n\n");
}

TEST_F(ExportFontTest, NoEntriesIsRefusedToo) {
  EXPECT_EQ(Export("\n"), 1);
  // The record file is written before the refusal and holds just its count of zero.
  EXPECT_EQ(dir.Read("f.exp"), "0\n");
  EXPECT_FALSE(dir.Exists("f.mf"));
}

TEST_F(ExportFontTest, WholeFileWithAndWithoutKerning) {
  // Glyph 0 needs a height here, because both characters come out with its 500-unit advance. The
  // box is 700 units high and is fitted to 10 pt, so 70 units make 1u#: 500/70 = 7.1429 and the
  // quad is 1000/70 = 14.2857.
  LoadFont({0, -50, 0, 650});
  // Kerns glyph 0 with itself: -70/70 = -1.0000u#. Both codes export that glyph, so the pair is
  // written under the later one, 66, on both sides.
  font.kernSubtables = {Subtable({{0, 0, -70}})};
  const std::string characters =
      "beginchar(65,7.1429u#,10.0000u#,-0.0000u#);\ncull currentpicture dropping (0,0);\nendchar;\n\n"
      "beginchar(66,7.1429u#,10.0000u#,-0.0000u#);\ncull currentpicture dropping (0,0);\nendchar;\n\n";
  const std::string parameters =
      "\n"
      "font_size 10.0000u#;\n"
      "font_normal_space 5.0000u#;\n"
      "font_normal_stretch 2.9940u#;\n"
      "font_normal_shrink 2.0000u#;\n"
      "font_quad 14.2857u#;\n"
      "font_extra_space 2.0000u#;\n"
      "end;\n";
  ASSERT_EQ(Export("65 65\n66 66\n"), 0);
  EXPECT_EQ(dir.Read("f.mf"), kPreamble + characters + "ligtable 66: 66 kern -1.0000u#;\n" + parameters);
  EXPECT_EQ(console.text().substr(console.text().find("Creating")),
            "Creating MetaFont file... (" + UpperCaseText(dir.Path("f.mf")) + ")\n [65] [66]");
  // Exports over the previous file; without kerning only the ligtable line disappears.
  ASSERT_EQ(Export("65 65\n66 66\n", false), 0);
  EXPECT_EQ(dir.Read("f.mf"), kPreamble + characters + parameters);
}

}  // namespace
}  // namespace korvel
