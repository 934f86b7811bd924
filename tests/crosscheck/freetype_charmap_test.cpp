// Compares the converter's character lookup with FreeType's on real fonts,
// beyond U+FFFF included.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "driver/run.h"
#include "font/tables/cmap.h"
#include "support/run_program.h"

namespace korvel {
namespace {

const char kMath[] = "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf";

// Owns a library and one face for the length of a test. A constructor cannot report failure by a
// return value, so a font that did not open shows as a null get(), which callers must check before
// using the face.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& path) {
    if (FT_Init_FreeType(&library_) == 0) FT_New_Face(library_, path.c_str(), 0, &face_);
  }
  ~FreeTypeFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST(CharmapCrossCheck, EveryCodeFreeTypeMapsGivesTheSameGlyph) {
  for (const char* path : {kMath, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}) {
    if (!std::filesystem::exists(path)) {
      // A missing font fails this test, but the loop goes on so that the remaining fonts are still
      // compared.
      ADD_FAILURE() << path << " is not installed (scripts/install-deps.sh)";
      continue;
    }
    SCOPED_TRACE(path);
    FreeTypeFace face(path);
    ASSERT_NE(face.get(), nullptr);
    // Makes the codes FreeType walks through Unicode values, the same kind GlyphIndexOf is asked
    // for below.
    ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE), 0);
    LoadedFont font;
    BufferConsole console;
    LoadFont(path, font, console);
    FT_UInt glyph;
    uint64_t compared = 0, beyond = 0;
    // FreeType sets glyph to 0 when no mapped code is left, which ends the loop. The walk goes one
    // way: a code that only the converter maps is not visited.
    for (FT_ULong code = FT_Get_First_Char(face.get(), &glyph); glyph != 0;
         code = FT_Get_Next_Char(face.get(), code, &glyph)) {
      ASSERT_EQ(GlyphIndexOf(font, static_cast<uint32_t>(code)), glyph) << std::hex << code;
      ++compared;
      beyond += code > 0xFFFF;
    }
    // Without a minimum, a walk that ended at once would pass with nothing compared.
    EXPECT_GT(compared, 100u);
    if (std::string(path) == kMath) {
      EXPECT_GT(beyond, 100u);
    }
  }
}

// MATHEMATICAL SCRIPT CAPITAL A converts to FreeType's glyph for it.
TEST(CharmapCrossCheck, ScriptCapitalAOfNotoSansMath) {
  if (!std::filesystem::exists(kMath)) GTEST_SKIP() << kMath << " is not installed";
  FreeTypeFace face(kMath);
  ASSERT_NE(face.get(), nullptr);
  ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE), 0);
  const FT_UInt expected = FT_Get_Char_Index(face.get(), 0x1D49C);
  // Glyph 0 means the font has no mapping, which would leave nothing to look for in the
  // transcript.
  ASSERT_NE(expected, 0u);
  test::TempDir dir;
  // Output code 65 is given the character $1D49C, hexadecimal for the 119964 expected in the echo.
  dir.Write("list.ttc", "65 $1D49C\n");
  test::ProgramResult run = test::RunProgram({"korvel", kMath, "math.mf", "-TTC", "list.ttc"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  char echo[80];
  // The four escaped bytes are U+1D49C in UTF-8. The glyph number is padded to five places, so the
  // spacing has to match as well.
  std::snprintf(echo, sizeof echo, "CHAR:  65 (\xF0\x9D\x92\x9C)   UNICODE: 119964   GLYPH: %5u\n", expected);
  EXPECT_NE(run.output.find(echo), std::string::npos) << run.output;
  EXPECT_NE(dir.Read("math.mf").find("beginchar(65,"), std::string::npos);
}

}  // namespace
}  // namespace korvel
