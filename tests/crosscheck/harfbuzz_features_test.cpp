// Compares conversions with -FEATURE with HarfBuzz's shaping of real fonts
// with the same features on: every exported character must be drawn with
// the glyph HarfBuzz gives it alone, and every ordered pair of exported
// characters must be kerned as HarfBuzz kerns the pair (its total advance
// with the kern feature on minus off), scaled as a text font scales kerns.
#include <hb.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crosscheck/ligtable_steps.h"
#include "metafont/number_text.h"
#include "metafont/text_font.h"
#include "support/run_program.h"
#include "system/files.h"

namespace korvel {
namespace {

struct Exported {
  uint32_t unicode = 0;
  unsigned glyph = 0;
};

// The number after `label` in the text from `at` on, and where it ends;
// -1 when the label is not there.
long NumberAfter(const std::string& text, const std::string& label, size_t& at) {
  at = text.find(label, at);
  if (at == std::string::npos) return -1;
  at += label.size();
  while (at < text.size() && text[at] == ' ') ++at;
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  long value = end > at ? std::stol(text.substr(at, end - at)) : -1;
  at = end;
  return value;
}

// The CHAR lines of the transcript, the last one of each code. The
// character between the parentheses may be any byte, a line end included.
// A character drawn from two glyphs ("UNICODE: 83+83") is no one glyph
// HarfBuzz could set, and is left out.
std::map<int, Exported> ExportedCharacters(const std::string& transcript) {
  std::map<int, Exported> codes;
  size_t at = 0;
  while (true) {
    long code = NumberAfter(transcript, "CHAR:", at);
    long unicode = NumberAfter(transcript, "UNICODE:", at);
    const bool pair = at < transcript.size() && transcript[at] == '+';
    long glyph = NumberAfter(transcript, "GLYPH:", at);
    if (code < 0 || unicode < 0 || glyph < 0) return codes;
    if (!pair) codes[static_cast<int>(code)] = {static_cast<uint32_t>(unicode), static_cast<unsigned>(glyph)};
  }
}

class Shaper {
 public:
  Shaper(const std::string& path, const std::string& features) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    font_ = hb_font_create(face);
    upem_ = hb_face_get_upem(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    std::istringstream items(features);
    for (std::string item; std::getline(items, item, ',');) Add(item);
  }
  ~Shaper() {
    hb_buffer_destroy(buffer_);
    hb_font_destroy(font_);
  }
  unsigned upem() const { return upem_; }

  // The glyphs HarfBuzz sets the text as, with the features on; with
  // pairs, no ligatures, and kern on or off.
  std::vector<unsigned> Glyphs(const std::vector<uint32_t>& text) { return Shape(text, false, true).glyphs; }
  struct Result {
    std::vector<unsigned> glyphs;
    long advance = 0;
  };
  Result Shape(const std::vector<uint32_t>& text, bool pair, bool kern) {
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf32(buffer_, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, HB_SCRIPT_LATIN);
    std::vector<hb_feature_t> features = features_;
    if (pair) {
      for (const char* off : {"liga=0", "clig=0", "calt=0"}) Add(off, features);
      Add(kern ? "kern=1" : "kern=0", features);
    }
    hb_shape(font_, buffer_, features.data(), static_cast<unsigned>(features.size()));
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
    hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer_, &count);
    Result result;
    for (unsigned k = 0; k < count; ++k) {
      result.glyphs.push_back(info[k].codepoint);
      result.advance += position[k].x_advance;
    }
    return result;
  }

 private:
  void Add(const std::string& text) { Add(text, features_); }
  static void Add(const std::string& text, std::vector<hb_feature_t>& features) {
    hb_feature_t feature;
    ASSERT_TRUE(hb_feature_from_string(text.c_str(), -1, &feature)) << text;
    features.push_back(feature);
  }

  hb_font_t* font_ = nullptr;
  hb_buffer_t* buffer_ = hb_buffer_create();
  unsigned upem_ = 0;
  std::vector<hb_feature_t> features_;
};

struct FeatureCheck {
  std::string path;
  std::string features;
  std::string list;
  int characters = 0, glyphsDiffer = 0, notComparable = 0;
  int mfPairs = 0, harfbuzzPairs = 0, pairsDiffer = 0, ligated = 0, pairsNotComparable = 0;
};

void CheckGlyphs(Shaper& shaper, const std::map<int, Exported>& codes, FeatureCheck& check) {
  for (const auto& [code, exported] : codes) {
    if (exported.glyph == 0) continue;  // the font lacks it: a text font leaves it out
    std::vector<unsigned> glyphs = shaper.Glyphs({exported.unicode});
    check.characters += 1;
    // HarfBuzz hides default-ignorable characters (the soft hyphen among
    // them) behind the space glyph; a text font writes them empty.
    if (glyphs.size() != 1 || IsDefaultIgnorable(exported.unicode) || exported.unicode == 0x00AD) {
      check.notComparable += 1;
      continue;
    }
    if (glyphs[0] != exported.glyph && ++check.glyphsDiffer <= 10) {
      ADD_FAILURE() << check.path << " " << check.features << " code " << code << " U+" << std::hex
                    << exported.unicode << std::dec << ": .mf glyph " << exported.glyph << ", HarfBuzz "
                    << glyphs[0];
    }
  }
}

void CheckPairs(Shaper& shaper, const std::map<int, Exported>& codes, const test::LigtableSteps& steps,
                FeatureCheck& check) {
  const double scaleFactor = TextScaleFactor(static_cast<uint16_t>(shaper.upem()), 10);
  for (const auto& [leftCode, left] : codes) {
    for (const auto& [rightCode, right] : codes) {
      if (left.glyph == 0 || right.glyph == 0) continue;
      auto written = steps.kerns.find({leftCode, rightCode});
      bool inMf = written != steps.kerns.end() && written->second != "0.0000" && written->second != "-0.0000";
      check.mfPairs += inMf;
      Shaper::Result on = shaper.Shape({left.unicode, right.unicode}, true, true);
      Shaper::Result off = shaper.Shape({left.unicode, right.unicode}, true, false);
      if (on.glyphs != std::vector<unsigned>{left.glyph, right.glyph} || off.glyphs != on.glyphs) {
        check.pairsNotComparable += 1;
        continue;
      }
      if (steps.ligatures.count({leftCode, rightCode})) {
        check.ligated += 1;  // a pair with a ligature gets no kern
        continue;
      }
      std::string expected;
      if (on.advance != off.advance) {
        AppendReal(expected, ExtendedReal(int64_t{2} * (on.advance - off.advance)) / ExtendedReal(100.0) /
                                 ExtendedReal(scaleFactor));
      }
      check.harfbuzzPairs += on.advance != off.advance;
      std::string got = inMf ? written->second : "";
      if (got != expected && ++check.pairsDiffer <= 10) {
        ADD_FAILURE() << check.path << " " << check.features << " " << leftCode << " " << rightCode << ": .mf "
                      << got << ", HarfBuzz " << expected;
      }
    }
  }
}

void CheckFont(FeatureCheck& check) {
  test::TempDir dir;
  dir.Write(check.list, test::ReadFileText(std::string(KORVEL_SOURCE_DIR) + "/encodings/" + check.list));
  ASSERT_EQ(symlink(check.path.c_str(), dir.Path("font.ttf").c_str()), 0);
  test::ProgramResult run =
      test::RunProgram({"korvel", "font.ttf", "-TTC", check.list, "-TEXT", "-FEATURE", check.features}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  std::map<int, Exported> codes = ExportedCharacters(run.output);
  ASSERT_GT(codes.size(), 150u) << run.output;
  Shaper shaper(check.path, check.features);
  CheckGlyphs(shaper, codes, check);
  CheckPairs(shaper, codes, test::ReadLigtableSteps(dir.Read("font.mf")), check);
}

TEST(HarfBuzzFeatureCheck, EveryCharacterAndPairAsHarfBuzzShapesThemWithTheFeatures) {
  const std::string noto = "/usr/share/fonts/truetype/noto/";
  const std::string termes = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf";
  std::vector<FeatureCheck> checks;
  for (const char* list : {"t1.ttc", "latin1.ttc"}) {
    checks.push_back({noto + "NotoSerif-Regular.ttf", "smcp", list});
    checks.push_back({noto + "NotoSerif-Regular.ttf", "onum", list});
    checks.push_back({termes, "smcp", list});
    checks.push_back({noto + "NotoSans-Italic.ttf", "smcp,onum", list});
  }
  int checked = 0;
  for (FeatureCheck& check : checks) {
    if (!CanOpen(check.path)) continue;
    CheckFont(check);
    ++checked;
    std::printf("%s -FEATURE %s, %s: %d characters, glyphs differing %d, not comparable %d; pairs in the .mf %d, "
                "HarfBuzz %d, differing %d, ligatures %d, not set as their glyphs by HarfBuzz %d\n",
                check.path.c_str(), check.features.c_str(), check.list.c_str(), check.characters,
                check.glyphsDiffer, check.notComparable, check.mfPairs, check.harfbuzzPairs, check.pairsDiffer,
                check.ligated, check.pairsNotComparable);
  }
  if (checked == 0) GTEST_SKIP() << "none of the fonts is installed";
}

}  // namespace
}  // namespace korvel
