// The figure families of a family korvel-latex installs, through LaTeX:
// with the package option osf, Noto Serif's body is set in the old-style
// family, whose digits in the TFM are the font's old-style figures (their
// widths as HarfBuzz shapes the digits with onum, not with lnum). Skipped
// without the fonts or the TeX tools.
#include <hb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/latex_install.h"
#include "support/run_program.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {
namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/NotoSerif-";

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command in the folder with the tree as TEXMFHOME; its output.
std::string RunIn(const test::TempDir& dir, const std::string& command, int& status) {
  const std::string out = dir.Path("command.out");
  const std::string line = "cd '" + dir.path() + "' && export TEXMFHOME='" + dir.Path("texmf") +
                           "' TEXMFVAR='" + dir.Path("var") + "' && (" + command + ") </dev/null >'" + out + "' 2>&1";
  status = std::system(line.c_str());
  return test::ReadFileText(out);
}

// The advance HarfBuzz gives each digit alone with the features, in font units.
std::map<char, long> DigitAdvances(const std::string& path, const char* features) {
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_feature_t feature;
  hb_feature_from_string(features, -1, &feature);
  std::map<char, long> advances;
  for (char digit = '0'; digit <= '9'; ++digit) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, &digit, 1, 0, 1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, &feature, 1);
    unsigned count = 0;
    advances[digit] = hb_buffer_get_glyph_positions(buffer, &count)[0].x_advance;
    hb_buffer_destroy(buffer);
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return advances;
}

// The width of each digit in a tftopl listing, in design units of 10 pt.
std::map<char, double> TfmDigitWidths(const std::string& pl) {
  std::map<char, double> widths;
  for (char digit = '0'; digit <= '9'; ++digit) {
    size_t at = pl.find(std::string("(CHARACTER C ") + digit + "\n");
    if (at == std::string::npos) continue;
    size_t wd = pl.find("(CHARWD R ", at);
    if (wd != std::string::npos) widths[digit] = std::stod(pl.substr(wd + 10));
  }
  return widths;
}

TEST(LatexFeatures, TheOldStyleFamilyOfNotoSerifDrawsOnumsFigures) {
  for (const char* tool : {"latex", "dvitype", "tftopl", "kpsewhich"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  std::vector<std::string> faces;
  for (const char* face : {"Regular", "Italic", "Bold", "BoldItalic"}) faces.push_back(kNoto + face + ".ttf");
  for (const std::string& face : faces) {
    if (!CanOpen(face)) GTEST_SKIP() << face << " is not installed";
  }
  test::TempDir dir;
  std::vector<std::string> words = {"korvel-latex", "--texmf", dir.Path("texmf")};
  words.insert(words.end(), faces.begin(), faces.end());
  BufferConsole console;
  ASSERT_EQ(RunKorvelLatex(words, console), 0) << console.text();

  const std::string body =
      "\\begin{document}\n"
      "The year 2026, \\textsc{Small Caps Office} in \\oldstylenums{1984}.\n"
      "\\end{document}\n";
  int status = 0;
  std::string out;
  // With osf the body is set in the old-style family, whose digits are onum's.
  dir.Write("osf.tex", "\\documentclass{article}\n\\usepackage[osf]{korvel-notoserif}\n" + body);
  out = RunIn(dir, "latex -interaction=nonstopmode osf.tex", status);
  ASSERT_EQ(status, 0) << out;
  const std::string dvi = RunIn(dir, "dvitype osf.dvi", status);
  EXPECT_NE(dvi.find(": korvel-notoserif-osf-m-n-t1"), std::string::npos) << dvi;
  EXPECT_NE(dvi.find(": korvel-notoserif-osf-m-sc-t1"), std::string::npos) << dvi;
  EXPECT_EQ(dvi.find(": korvel-notoserif-m-n-t1"), std::string::npos);
  const std::string pl = RunIn(dir, "tftopl \"$(kpsewhich korvel-notoserif-osf-m-n-t1.tfm)\"", status);
  ASSERT_EQ(status, 0) << pl;
  const std::map<char, double> widths = TfmDigitWidths(pl);
  const std::map<char, long> oldStyle = DigitAdvances(faces[0], "onum");
  const std::map<char, long> lining = DigitAdvances(faces[0], "lnum");
  ASSERT_EQ(widths.size(), 10u) << pl;
  int differ = 0;
  for (const auto& [digit, width] : widths) {
    // tftopl gives widths in units of the design size.
    EXPECT_NEAR(width, oldStyle.at(digit) / 1000.0, 1e-5) << digit;
    differ += std::abs(width - lining.at(digit) / 1000.0) > 1e-5;
  }
  // Noto Serif's old-style figures are not as wide as its lining ones.
  EXPECT_GT(differ, 0);
}

}  // namespace
}  // namespace korvel
