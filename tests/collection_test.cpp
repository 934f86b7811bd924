// TrueType collections: the face asked for with -FACE is converted exactly
// as the same font on its own would be.
#include <gtest/gtest.h>

#include "support/font_builder.h"
#include "support/run_program.h"
#include "support/small_font.h"

namespace korvel {
namespace {

using test::Bytes;
using test::CollectionOf;
using test::ProgramResult;
using test::RunProgram;
using test::SmallFont;
using test::TempDir;

class CollectionTest : public ::testing::Test {
 protected:
  // The options go after the two file names, so each run writes out.mf in the test's own folder
  // and replaces what an earlier run left there.
  ProgramResult Run(const std::string& font, std::vector<std::string> more = {}) {
    std::vector<std::string> words = {"korvel", font, "out.mf"};
    words.insert(words.end(), more.begin(), more.end());
    return RunProgram(words, dir.path());
  }
  // Apart from one row that passes -TTC, the runs name no export list, so this one must carry the
  // default name.
  void SetUp() override { dir.Write("export.ttc", "65 65\n66 66\n67 67\n"); }
  TempDir dir;
};

// The faces differ in their em (font_quad).
const Bytes kFaces[] = {SmallFont(1000), SmallFont(2000)};

TEST_F(CollectionTest, EachFaceConvertsAsTheFontAlone) {
  dir.Write("both.ttc", CollectionOf({kFaces[0], kFaces[1]}));
  for (int face = 0; face < 2; ++face) {
    SCOPED_TRACE(face);
    dir.Write("alone.ttf", kFaces[face]);
    ProgramResult alone = Run("alone.ttf");
    ASSERT_EQ(alone.status, 0) << alone.output;
    // Read before the next run, which writes to the same out.mf.
    const std::string aloneOutput = dir.Read("out.mf");

    // Face 0 is asked for by leaving -FACE out, which pins it as the default.
    ProgramResult inCollection = face == 0 ? Run("both.ttc") : Run("both.ttc", {"-FACE", "1"});
    ASSERT_EQ(inCollection.status, 0) << inCollection.output;
    EXPECT_EQ(dir.Read("out.mf"), aloneOutput);
    std::string expected = alone.output;
    // This line, just before the table listing, is the one difference allowed between the two
    // transcripts.
    expected.insert(expected.find("Tables:\n"), "Collection of 2 fonts, face " + std::to_string(face) + ".\n");
    EXPECT_EQ(inCollection.output, expected);
  }
  // out.mf still holds face 1 here. Its quad is twice 14.2857, so the comparisons above cannot
  // have passed merely because both faces convert alike.
  EXPECT_NE(dir.Read("out.mf").find("font_quad 28.5714u#;"), std::string::npos);
}

TEST_F(CollectionTest, AFaceThatIsNotInTheFileIsRefused) {
  dir.Write("both.ttc", CollectionOf({kFaces[0], kFaces[1]}));
  dir.Write("one.ttf", kFaces[0]);
  dir.Write("none.ttc", CollectionOf({kFaces[0]}, 0));  // a header that says 0 fonts
  // A word that is no number, a negative, a number too large for 64 bits and a missing value all
  // get the same range message as face 2 of 2.
  const struct {
    const char* font;
    std::vector<std::string> words;
    const char* refusal;  // nullptr: converted
  } cases[] = {
      {"both.ttc", {"-FACE", "2"}, "ERROR: font file both.ttc holds 2 fonts; -FACE must be 0 to 1!"},
      {"both.ttc", {"-face", "x"}, "ERROR: font file both.ttc holds 2 fonts; -FACE must be 0 to 1!"},
      {"both.ttc", {"-FACE", "-1"}, "ERROR: font file both.ttc holds 2 fonts; -FACE must be 0 to 1!"},
      {"both.ttc", {"-FACE", "99999999999999999999"}, "ERROR: font file both.ttc holds 2 fonts; -FACE must be 0 to 1!"},
      {"both.ttc", {"-FACE"}, "ERROR: font file both.ttc holds 2 fonts; -FACE must be 0 to 1!"},
      {"one.ttf", {"-FACE", "1"}, "ERROR: font file one.ttf holds 1 fonts; -FACE must be 0 to 0!"},
      {"none.ttc", {"-TTC", "export.ttc"}, "ERROR: font file none.ttc holds no fonts!"},
      {"none.ttc", {"-FACE", "0"}, "ERROR: font file none.ttc holds no fonts!"},
      {"one.ttf", {"-FACE", "0"}, nullptr},
      {"both.ttc", {"-FACE", "01"}, nullptr},
  };
  // The rows share one folder, so accepted rows must stay last: a conversion leaves out.mf behind,
  // and a refused row after it would fail the check that no such file exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.words.back());
    ProgramResult result = Run(c.font, c.words);
    if (c.refusal == nullptr) {
      EXPECT_EQ(result.status, 0) << result.output;
      continue;
    }
    EXPECT_EQ(result.status, 1);
    // The newline in front makes the refusal a whole line of its own, and nothing may follow it.
    EXPECT_TRUE(result.output.ends_with(std::string("\n") + c.refusal + "\n")) << result.output;
    EXPECT_EQ(result.output.find("Tables:"), std::string::npos);
    EXPECT_FALSE(dir.Exists("out.mf"));
    EXPECT_FALSE(dir.Exists("out.exp"));
  }
}

TEST_F(CollectionTest, ACutHeaderIsAReadPastTheEnd) {
  const Bytes whole = CollectionOf({kFaces[0], kFaces[1]});
  // The last file claims 0x40000000 fonts. At four bytes per offset that is 2^32 bytes, which
  // wraps to 0 in 32 bits, so a size check done in 32 bits would let it through.
  for (const Bytes& file : {test::Truncated(whole, 6), test::Truncated(whole, 12), test::Truncated(whole, 18),
                            CollectionOf({kFaces[0]}, 0x40000000)}) {
    dir.Write("cut.ttc", file);
    ProgramResult result = Run("cut.ttc", {"-FACE", "1"});
    EXPECT_EQ(result.status, 100) << result.output;
    EXPECT_NE(result.output.find("Runtime error 100 at 0x"), std::string::npos);
    EXPECT_EQ(result.output.find("Tables:"), std::string::npos);
  }
  // A face whose directory lies past the end fails in the listing.
  Bytes far = whole;
  // The offsets start at byte 12, four bytes per face, so byte 16 holds the one for face 1. The
  // header stays whole, which is why the collection line and the heading are still printed before
  // the read fails.
  test::Patch(far, 16, test::BigEndian().U32(0x7FFFFFF0));
  dir.Write("far.ttc", far);
  ProgramResult result = Run("far.ttc", {"-FACE", "1"});
  EXPECT_EQ(result.status, 100);
  EXPECT_NE(result.output.find("Collection of 2 fonts, face 1.\nTables:\nRuntime error 100"), std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace korvel
