// Whole conversions by the built program: a small font with straight,
// curved and off-curve-first contours and kerning, compared byte for byte.
#include <gtest/gtest.h>

#include "support/small_font.h"
#include "support/run_program.h"

namespace korvel {
namespace {

using test::Bytes;

using test::SmallFont;

// After the character count, each entry gives the code, then width, height and depth, the number
// of contours, and for each contour its segment count and segments. A segment is four points. In
// the curved one of 66, (200,0) is the quadratic control and the end point is written twice; a
// straight segment repeats its start instead.
const char* const kScratch =
    "3\n"
    " 65\n 2000 1400 20\n  1\n  3\n"
    "   0 0 0 0 500 1400 500 1400\n"
    "   500 1400 500 1400 1000 0 1000 0\n"
    "   1000 0 1000 0 0 0 0 0\n"
    "\n"
    " 66\n 2000 200 20\n  1\n  2\n"
    "   0 200 200 0 400 200 400 200\n"
    "   400 200 400 200 0 200 0 200\n"
    "\n"
    " 67\n 2000 200 0\n  1\n  3\n"
    "   0 0 0 0 200 0 200 0\n"
    "   200 0 200 0 200 200 200 200\n"
    "   200 200 200 200 0 0 0 0\n"
    "\n";

// The preamble, spelt out: the output is compared byte for byte.
const char* const kPreambleText =
    "mode_setup;\n"
    "\n"
    "u#:=1pt#;\n"
    "define_pixels(u);\n"
    "currenttransform:=currenttransform scaled u;\n"
    "\n"
    "def neg expr p = begingroup interim turningcheck:=0;\n"
    "  addto currentpicture contour p.t_; endgroup enddef;\n"
    "def c(expr a,b,c,d) = .. controls (a,b) and (c,d) .. enddef;\n"
    "\n";

// The scale is the tallest height over the design size, 1400 / 10 = 140. Width 2000 becomes
// 14.2857, and depth 20 becomes 0.1429, which is also added to each y and to the height: 1400 /
// 140 + 0.1429 = 10.1429. Straight segments get their controls at the thirds, 3.5714 / 3 = 1.1905.
// Character 67 has depth 0, so nothing is shifted and its depth prints as -0.0000.
const char* const kCharacters =
    "beginchar(65,14.2857u#,10.1429u#,-0.1429u#);\n"
    " neg (0.0000,0.1429)c(1.1905,3.4762,2.3810,6.8095)\n"
    "(3.5714,10.1429)c(4.7619,6.8095,5.9524,3.4762)\n"
    "(7.1429,0.1429)c(4.7619,0.1429,2.3810,0.1429)\n"
    "(0.0000,0.1429)..cycle;\n"
    "cull currentpicture dropping (0,0);\n"
    "endchar;\n"
    "\n"
    "beginchar(66,14.2857u#,1.5714u#,-0.1429u#);\n"
    " neg (0.0000,1.5714)c(0.9524,0.6190,1.9048,0.6190)\n"
    "(2.8571,1.5714)c(1.9048,1.5714,0.9524,1.5714)\n"
    "(0.0000,1.5714)..cycle;\n"
    "cull currentpicture dropping (0,0);\n"
    "endchar;\n"
    "\n"
    "beginchar(67,14.2857u#,1.4286u#,-0.0000u#);\n"
    " neg (0.0000,0.0000)c(0.4762,0.0000,0.9524,0.0000)\n"
    "(1.4286,0.0000)c(1.4286,0.4762,1.4286,0.9524)\n"
    "(1.4286,1.4286)c(0.9524,0.9524,0.4762,0.4762)\n"
    "(0.0000,0.0000)..cycle;\n"
    "cull currentpicture dropping (0,0);\n"
    "endchar;\n"
    "\n";

// Kerns use the same scale of 140: -0.7143 is -100 / 140. Character 67 starts no pair and so gets
// no line.
const char* const kLigtable =
    "ligtable 65: 66 kern -0.7143u#, 67 kern -0.2857u#;\n"
    "ligtable 66: 65 kern -0.1429u#;\n";

const char* const kParameters =
    "\n"
    "font_size 10.0000u#;\n"
    "font_normal_space 5.0000u#;\n"
    "font_normal_stretch 2.9940u#;\n"
    "font_normal_shrink 2.0000u#;\n"
    "font_quad 14.2857u#;\n"
    "font_extra_space 2.0000u#;\n"
    "end;\n";

// File names appear in capitals although the files are lower case, a missing PCLT table does not
// stop the run, and no newline follows the last character. Some sizes can be checked by hand: loca
// has 4 + 1 offsets of 2 bytes, and kern has 4 + 14 bytes of headers plus 3 pairs of 6.
const char* const kTranscript =
    "KORVEL: TrueType -> METAFONT converter, v1.9, :-)), 25.2.2000\n"
    "Tables:\n"
    "   cmap,       44 bytes\n"
    "   glyf,       96 bytes\n"
    "   head,       54 bytes\n"
    "   hhea,       36 bytes\n"
    "   hmtx,       16 bytes\n"
    "   kern,       36 bytes\n"
    "   loca,       10 bytes\n"
    "   maxp,       32 bytes\n"
    "\n"
    "cmap...done.\n"
    "maxp...done.\n"
    "head...done.\n"
    "loca...done.\n"
    "glyf... (4 glyphs) done.\n"
    "hhea...done.\n"
    "hmtx...done.\n"
    "kern... (3 pairs) done.\n"
    "PCLT... (NOT FOUND) done.\n"
    "\n"
    "Font loaded, 4 glyphs.\n"
    "\n"
    "Loading EXPORT.TTC...\n"
    "CHAR:  65 (A)   UNICODE:    65   GLYPH:     1\n"
    "REM: then B and C\n"
    "CHAR:  66 (B)   UNICODE:    66   GLYPH:     2\n"
    "CHAR:  67 (C)   UNICODE:    67   GLYPH:     3\n"
    "Creating MetaFont file... (SMALL.MF)\n"
    " [65] [66] [67]";

// Each line uses another notation: a backquoted character, a remark after ;;, plain decimals, and
// hexadecimal $43, which is 67. The lines end in CR LF, except the last, which has no line end.
const char* const kExportList = "`A 65\r\n;;then B and C\r\n66 66\r\n67 $43";

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("small.ttf", SmallFont());
    dir.Write("export.ttc", kExportList);
  }
  test::ProgramResult Run(std::vector<std::string> words) {
    words.insert(words.begin(), "korvel");
    return test::RunProgram(words, dir.path());
  }
  test::TempDir dir;
};

TEST_F(ConversionTest, WholeConversion) {
  // -EXP keeps the scratch file, so that it can be compared as well.
  test::ProgramResult run = Run({"small.ttf", "-EXP", "small.tmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kTranscript);
  EXPECT_EQ(dir.Read("small.tmp"), kScratch);
  EXPECT_EQ(dir.Read("small.mf"), std::string(kPreambleText) + kCharacters + kLigtable + kParameters);
}

TEST_F(ConversionTest, TheScratchFileIsErasedAndNoKernLeavesOutTheLigtable) {
  test::ProgramResult run = Run({"-nokern", "small.ttf"});
  EXPECT_EQ(run.status, 0);
  // The kern table is still read and its pairs counted under -nokern; only the ligtable lines are
  // left out of the output.
  EXPECT_EQ(run.output, kTranscript);
  EXPECT_FALSE(dir.Exists("small.exp"));
  EXPECT_EQ(dir.Read("small.mf"), std::string(kPreambleText) + kCharacters + kParameters);
}

TEST_F(ConversionTest, NoCharacterWithAHeight) {
  dir.Write("export.ttc", "32 32\n");  // unmapped: glyph 0, an empty glyph
  // Stands in for an earlier result. The transcript announces the METAFONT file before the error,
  // yet the existing file must stay untouched.
  dir.Write("small.mf", "left alone");
  test::ProgramResult run = Run({"small.ttf"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("CHAR:  32 ( )   UNICODE:    32   GLYPH:     0\n"
                            "Creating MetaFont file... (SMALL.MF)\n"
                            "ERROR: no exported character has a height!\n"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(dir.Exists("small.exp"));
  EXPECT_EQ(dir.Read("small.mf"), "left alone");

  // A scratch file named by the user survives the failure too. It holds one character, code 32,
  // with height 0 and no contours.
  run = Run({"small.ttf", "-EXP", "kept.exp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.Read("kept.exp"), "1\n 32\n 1000 0 20\n  0\n\n");
}

}  // namespace
}  // namespace korvel
