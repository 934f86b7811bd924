// korvel-latex end to end, in-process: what it installs, what a second
// install replaces and removes, and each refusal, which writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "driver/latex_install.h"
#include "support/family_font.h"
#include "support/layout_tables.h"
#include "support/run_program.h"
#include "support/text_font.h"
#include "system/console.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::FamilyFontParts;

// Drives RunKorvelLatex on small generated fonts and judges it by its exit status, its console
// text and the files under a temporary TeX tree. SetUp writes a regular and a bold font; each test
// adds what else it needs, calls Run, then reads the result through Files, Text and console. The
// tree is only named here, not created, so a test can tell that a refused run made nothing. Run
// replaces the console, so a test must read the messages of one run before starting the next.
class LatexInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TeX's own tree of generated fonts is this test's too.
    setenv("TEXMFVAR", dir.Path("var").c_str(), 1);
    FamilyFontParts bold;
    // Both marks of a bold face are set: the weight, and bit 5 (0x20) of OS/2's fsSelection.
    bold.weight = 700;
    bold.fsSelection = 0x20;
    dir.Write("regular.ttf", test::FamilyFont({}));
    dir.Write("bold.ttf", test::FamilyFont(bold));
  }
  int Run(std::vector<std::string> words) {
    words.insert(words.begin(), "korvel-latex");
    // A fresh console per run lets a test compare the text from its first character, as the
    // refusal cases and the --version check do.
    console = BufferConsole();
    return RunKorvelLatex(words, console);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    // A refused run leaves no tree, and recursive_directory_iterator throws on a missing folder,
    // so a missing tree counts as no files.
    if (!fs::exists(tree)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), tree).string());
    }
    // Directory order is unspecified, so the paths are sorted by byte. Expected lists must be
    // written in that order: fonts/ before tex/, and "korvel-testserif-" before
    // "korvel-testserif." because '-' is 0x2D and '.' is 0x2E.
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string Text(const std::string& name) const { return test::ReadFileText(tree + "/" + name); }

  test::TempDir dir;
  // Must stay declared after dir, whose Path its initializer calls.
  std::string tree = dir.Path("texmf");
  BufferConsole console;
};

const char* const kSources = "fonts/source/public/korvel/korvel-testserif/";
const char* const kTex = "tex/latex/korvel/korvel-testserif/";

// The first run installs two faces in the two default encodings, 11 files: four sources, four
// CMaps, one package and two font definition files. The second installs one face in T1 alone, and
// what the first left over must go, along with the files TeX derived from it.
TEST_F(LatexInstallTest, InstallsAFamilyAndAgainReplacesAndRemoves) {
  ASSERT_EQ(Run({"--texmf", tree, dir.Path("regular.ttf"), dir.Path("bold.ttf")}), 0) << console.text();
  std::vector<std::string> expected;
  for (const char* name : {"korvel-testserif-b-n-t1.mf", "korvel-testserif-b-n-ts1.mf", "korvel-testserif-m-n-t1.mf",
                           "korvel-testserif-m-n-ts1.mf"}) {
    expected.push_back(std::string(kSources) + name);
  }
  for (const char* name : {"korvel-testserif-b-n-t1.cmap", "korvel-testserif-b-n-ts1.cmap",
                           "korvel-testserif-m-n-t1.cmap", "korvel-testserif-m-n-ts1.cmap", "korvel-testserif.sty",
                           "t1korvel-testserif.fd", "ts1korvel-testserif.fd"}) {
    expected.push_back(std::string(kTex) + name);
  }
  EXPECT_EQ(Files(), expected);
  EXPECT_NE(console.text().find("use it with \\usepackage{korvel-testserif}"), std::string::npos);
  // The text font of T1: its SS is two S, -- a ligature; its CMap says so.
  const std::string mf = Text(std::string(kSources) + "korvel-testserif-m-n-t1.mf");
  // Widths show which glyphs were drawn: 10.4000u# is the width of two S side by side under the
  // single code 223, which the CMap below writes as DF.
  EXPECT_NE(mf.find("beginchar(223,10.4000u#,"), std::string::npos);
  // Two hyphens (45) become the en dash, which T1 keeps at 21.
  EXPECT_NE(mf.find("ligtable 45: 45 =: 21;"), std::string::npos);
  EXPECT_NE(Text(std::string(kTex) + "korvel-testserif-m-n-t1.cmap").find("<DF> <00530053>\n"), std::string::npos);
  const std::string fd = Text(std::string(kTex) + "t1korvel-testserif.fd");
  EXPECT_NE(fd.find("{b}{n}{<->\\korvel@@scale korvel-testserif-b-n-t1}"), std::string::npos);
  // The family has no bold italic, so its declaration points to the upright bold; ssub makes LaTeX
  // substitute without a warning.
  EXPECT_NE(fd.find("{b}{it}{<->ssub*korvel-testserif/b/n}{}"), std::string::npos);

  // TeX made a TFM and a PK file from the bold source, and the user left a
  // file of their own in another family's folder.
  const std::string tfm = tree + "/fonts/tfm/public/korvel/korvel-testserif";
  // The PK file lies under TEXMFVAR, outside the tree, so Files() cannot see it and it needs a
  // check of its own after the second run.
  const std::string pk = dir.Path("var") + "/fonts/pk/ljfour/public/korvel/korvel-testserif";
  fs::create_directories(tfm);
  fs::create_directories(pk);
  { std::ofstream(tfm + "/korvel-testserif-b-n-t1.tfm") << "x"; }
  { std::ofstream(pk + "/korvel-testserif-b-n-t1.600pk") << "x"; }
  fs::create_directories(tree + "/tex/latex/korvel/other");
  { std::ofstream(tree + "/tex/latex/korvel/other/mine.tex") << "x"; }

  // Also covers the other spellings of the arguments: --texmf=VALUE as one word, and the encoding
  // name in lower case.
  ASSERT_EQ(Run({"--texmf=" + tree, "--encodings", "t1", dir.Path("regular.ttf")}), 0) << console.text();
  // The full list proves three things at once: the bold and TS1 files are gone, the stale TFM is
  // gone too, and the neighbouring folder's mine.tex is untouched.
  EXPECT_EQ(Files(), (std::vector<std::string>{std::string(kSources) + "korvel-testserif-m-n-t1.mf",
                                               std::string(kTex) + "korvel-testserif-m-n-t1.cmap",
                                               std::string(kTex) + "korvel-testserif.sty",
                                               std::string(kTex) + "t1korvel-testserif.fd",
                                               "tex/latex/korvel/other/mine.tex"}));
  EXPECT_FALSE(fs::exists(pk + "/korvel-testserif-b-n-t1.600pk"));
  // Without TS1 there is no sub-encoding to declare.
  EXPECT_EQ(Text(std::string(kTex) + "korvel-testserif.sty").find("TS1"), std::string::npos);
}

// A regular and an italic with small capitals (smcp: x to x.sc) and
// old-style figures (onum: one to one.osf), and no lining-figure feature.
TEST_F(LatexInstallTest, SmallCapsShapesAndFigureFamiliesFromTheFeatures) {
  // These glyph numbers must match the order of moreGlyphs below, where one is 24, one.osf 25 and
  // x.sc 26. Their advances of 500, 400 and 530 units, against 480 for the plain x, identify them
  // in the sources: 530 units come out as 5.3000u#.
  const uint16_t one = 24, oneOsf = 25, xSc = 26, x = test::CommonGlyph('x');
  FamilyFontParts regular, italic;
  regular.moreGlyphs = {{0x0031, 500, {20, 0, 480, 700}}, {0, 400, {20, 0, 380, 460}}, {0, 530, {10, 0, 520, 500}}};
  // Both features hang on the latn script: smcp uses lookup 0 and onum lookup 1, each a single
  // substitution (type 1) of one glyph.
  regular.extraTables = {{"GSUB", test::LayoutTable({{"latn", {0, 1}}}, {{"smcp", {0}}, {"onum", {1}}},
                                                    {{1, {test::SingleSubstFormat2({x}, {xSc})}},
                                                     {1, {test::SingleSubstFormat2({one}, {oneOsf})}}})}};
  // Copied after the glyphs and GSUB are filled in, so the italic offers the same features; only
  // the style marks below differ.
  italic = regular;
  italic.fsSelection = 0x01;
  // The angle is a 16.16 fixed-point number, so this is -12 degrees.
  italic.italicAngle = -12 * 65536;
  dir.Write("regular.ttf", test::FamilyFont(regular));
  dir.Write("italic.ttf", test::FamilyFont(italic));
  ASSERT_EQ(Run({"--texmf", tree, dir.Path("regular.ttf"), dir.Path("italic.ttf")}), 0) << console.text();
  const std::string sources = kSources, tex = kTex;
  // The small capitals draw x.sc for x; the old-style family draws one.osf.
  EXPECT_NE(Text(sources + "korvel-testserif-m-sc-t1.mf").find("beginchar(120,5.3000u#,"), std::string::npos);
  EXPECT_NE(Text(sources + "korvel-testserif-m-n-t1.mf").find("beginchar(120,4.8000u#,"), std::string::npos);
  EXPECT_NE(Text(sources + "korvel-testserif-m-n-t1.mf").find("beginchar(49,5.0000u#,"), std::string::npos);
  EXPECT_NE(Text(sources + "korvel-testserif-osf-m-n-t1.mf").find("beginchar(49,4.0000u#,"), std::string::npos);
  // Both choices combine: the old-style family has italic small capitals of its own, and x is
  // again the 530-unit glyph.
  EXPECT_NE(Text(sources + "korvel-testserif-osf-m-scit-t1.mf").find("beginchar(120,5.3000u#,"), std::string::npos);
  // TS1's old-style figures at 48 to 57, where \oldstylenums finds them.
  EXPECT_NE(Text(sources + "korvel-testserif-m-n-ts1.mf").find("beginchar(49,4.0000u#,"), std::string::npos);
  // The old-style one at 49 (hex 31) still maps to U+0031, so copied text gives an ordinary digit.
  EXPECT_NE(Text(tex + "korvel-testserif-m-n-ts1.cmap").find("<31> <0031>\n"), std::string::npos);
  const std::string fd = Text(tex + "t1korvel-testserif.fd");
  EXPECT_NE(fd.find("{m}{sc}{<->\\korvel@@scale korvel-testserif-m-sc-t1}"), std::string::npos);
  EXPECT_NE(fd.find("{m}{scit}{<->\\korvel@@scale korvel-testserif-m-scit-t1}"), std::string::npos);
  // Slanted small capitals have no face, so they fall back silently to the italic ones.
  EXPECT_NE(fd.find("{m}{scsl}{<->ssub*korvel-testserif/m/scit}{}"), std::string::npos);
  EXPECT_NE(Text(tex + "t1korvel-testserif-osf.fd").find("{m}{sc}{<->\\korvel@@scale korvel-testserif-osf-m-sc-t1}"),
            std::string::npos);
  // The old-style family's symbols are the family's one TS1 set.
  EXPECT_NE(Text(tex + "ts1korvel-testserif-osf.fd").find("{m}{n}{<->\\korvel@@scale korvel-testserif-m-n-ts1}"),
            std::string::npos);
  // osf chooses the old-style family; the font has no lnum, tnum or pnum.
  const std::string sty = Text(tex + "korvel-testserif.sty");
  EXPECT_NE(sty.find("\\expandafter\\def\\csname korvel@figures@osf\\endcsname{korvel-testserif-osf}\n"),
            std::string::npos);
  EXPECT_EQ(sty.find("korvel@figures@lf"), std::string::npos);
  EXPECT_EQ(sty.find("korvel@figures@osf-tab"), std::string::npos);

  // A feature of --features a face lacks refuses the family.
  EXPECT_EQ(Run({"--texmf", dir.Path("other"), "--features", "ss01", dir.Path("regular.ttf")}), 1);
  EXPECT_NE(console.text().find("ERROR: korvel-testserif not installed: font file " + dir.Path("regular.ttf") +
                                " has no feature ss01!\n"),
            std::string::npos)
      << console.text();
  EXPECT_FALSE(fs::exists(dir.Path("other") + "/tex"));
  EXPECT_EQ(Run({"--texmf", tree, "--features", "ss1", dir.Path("regular.ttf")}), 1);
  EXPECT_NE(console.text().find("ERROR: invalid feature ss1!\n"), std::string::npos) << console.text();
}

TEST_F(LatexInstallTest, ATreeWithAFileDatabaseHasItRefreshed) {
  if (std::system("command -v mktexlsr >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mktexlsr (texlive-binaries)";
  // The database is seeded with its header line alone, so names found in it afterwards can only
  // come from a refresh made by the install.
  fs::create_directories(tree);
  { std::ofstream(tree + "/ls-R") << "% ls-R -- filename database for kpathsea; do not change this line.\n"; }
  ASSERT_EQ(Run({"--texmf", tree, "--encodings", "T1", dir.Path("regular.ttf")}), 0) << console.text();
  const std::string database = Text("ls-R");
  // The line breaks on both sides demand the file name as a whole line of the listing.
  EXPECT_NE(database.find("\nkorvel-testserif-m-n-t1.mf\n"), std::string::npos) << database;
  EXPECT_NE(database.find("\nt1korvel-testserif.fd\n"), std::string::npos) << database;
}

// Family names are cut down to letters and digits before they become folder, file or macro names:
// "../../x" turns into korvel-x, and the name holding TeX commands into korvel-inputevilrelax.
TEST_F(LatexInstallTest, NamesFromTheFontReachFilesOnlyAsLettersAndDigits) {
  FamilyFontParts climbing, injecting;
  climbing.family = "../../x";
  injecting.family = "}\\input{evil}\\relax{";
  dir.Write("climbing.ttf", test::FamilyFont(climbing));
  dir.Write("injecting.ttf", test::FamilyFont(injecting));
  ASSERT_EQ(Run({"--texmf", tree, dir.Path("climbing.ttf"), dir.Path("injecting.ttf")}), 0) << console.text();
  for (const std::string& file : Files()) {
    EXPECT_TRUE(file.find("/korvel-x/") != std::string::npos || file.find("/korvel-inputevilrelax/") != std::string::npos)
        << file;
    EXPECT_EQ(Text(file).find("\\input{evil}"), std::string::npos) << file;
  }
  EXPECT_FALSE(fs::exists(dir.Path("x")));
  // Two families of one face each, seven files apiece: two sources, two CMaps, a package and two
  // font definition files.
  EXPECT_EQ(Files().size(), 14u);
}

TEST_F(LatexInstallTest, EachRefusalWritesNothing) {
  test::TextFontParts broken;
  broken.unitsPerEm = 0;
  broken.glyphs = test::CommonTextGlyphs();
  dir.Write("noem.ttf", test::TextFont(broken));
  dir.Write("cut.ttf", test::Truncated(test::FamilyFont({}), 300));
  // A plain file in the place of a folder makes file/texmf impossible to create, whatever the
  // user's permissions.
  dir.Write("file", std::string("not a folder"));
  FamilyFontParts other;
  other.family = "Other";
  dir.Write("other.ttf", test::FamilyFont(other));
  const std::string regular = dir.Path("regular.ttf");
  // Where a good font comes before a bad one, the good family must not be written either, so the
  // checks have to finish before the first file is made.
  const struct {
    std::vector<std::string> words;
    std::string line;  // the refusal, or the start of the usage text
  } cases[] = {
      {{}, "Usage: korvel-latex [options] FONT...\n"},
      {{"--texmf", tree}, "Usage: korvel-latex [options] FONT...\n"},
      {{"--bogus", regular}, "ERROR: unknown option --bogus!\n"},
      {{regular, "--texmf"}, "ERROR: option --texmf needs a value!\n"},
      {{"--encodings", "T1,LY1", regular}, "ERROR: unknown encoding LY1 (T1, TS1 or OT1)!\n"},
      {{"--name", "My Serif", regular}, "ERROR: --name takes 1 to 24 lower-case letters, digits and hyphens, "
                                        "starting with a letter!\n"},
      {{"--name", "ns", regular, dir.Path("other.ttf")}, "ERROR: --name names one family; the fonts make 2!\n"},
      {{"--texmf", dir.Path("file/texmf"), regular}, "ERROR: cannot write to " + dir.Path("file/texmf") + "!\n"},
      {{dir.Path("missing.ttf")}, "ERROR: cannot open input file " + dir.Path("missing.ttf") + "!\n"},
      {{regular, dir.Path("noem.ttf")},
       "ERROR: korvel-noem not installed: unitsPerEm is 0 in font file " + dir.Path("noem.ttf") + "!\n"},
      {{regular, dir.Path("cut.ttf")}, "ERROR: cannot read font file " + dir.Path("cut.ttf") +
                                           ": run-time error 100 (read past the end of the file) in table"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    // Cases that don't name --texmf get the test's tree, so that the check below looks where they
    // would have written. The case ending in a bare --texmf is left alone, since its missing value
    // is the point.
    if (std::find(words.begin(), words.end(), "--texmf") == words.end()) words.insert(words.begin(), "--texmf=" + tree);
    EXPECT_EQ(Run(words), 1) << c.line;
    // Only the start is compared: the usage text goes on after its first line, and the message for
    // the cut font after "in table".
    EXPECT_EQ(console.text().substr(0, c.line.size()), c.line);
    // The tree is shared by all cases, so one that creates it also makes the later ones fail; the
    // first failure is the one to look at.
    EXPECT_FALSE(fs::exists(tree)) << c.line;
  }
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(console.text(), "korvel-latex 1.9\n");
}

}  // namespace
}  // namespace korvel
