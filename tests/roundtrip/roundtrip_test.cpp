// The whole road for real fonts: korvel converts a TrueType font, METAFONT
// compiles the result at 1200 dpi, and every character it ships is compared,
// pixel for pixel, with FreeType's rendering of the font's own outline placed
// and scaled the way korvel places and scales it. The TFM widths are checked
// against the advance widths as well.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gf_file.h"
#include "metafont/metafont_file.h"
#include "metafont/path_conversion.h"
#include "metafont/scratch_reader.h"
#include "support/run_program.h"
#include "support/small_font.h"
#include "truetype_glyphs.h"

namespace korvel::roundtrip {
namespace {

using test::FindProgram;
using test::TempDir;

constexpr double kDesignSize = 10.0;
constexpr int kResolution = 1200;
// METAFONT rounds the extremes of a curve and the ends of a line to the pixel
// grid: an exact conversion still loses a few percent, most of all in small
// glyphs such as accents, and more in a display face whose hairlines of three
// or four pixels that rounding thins by one (Noto Serif Display: 0.966 to
// 0.968, its plus sign 0.86). A shifted, mirrored or mis-scaled glyph, a lost
// contour or an overlap punched out falls far below these.
constexpr double kMeanThreshold = 0.97;
constexpr double kHairlineMeanThreshold = 0.96;
constexpr double kCharacterThreshold = 0.85;
// How far, in pixels, the middle of a character's ink may lie from where
// FreeType puts it: rounding moves the ink of a small glyph by up to about
// one and a half pixels, a glyph drawn from the wrong side bearing by dozens.
constexpr double kPlacementTolerance = 2.0;

// A mode of our own: 1200 dpi, with blacker, fillin and overshoot correction
// neutral, so that only METAFONT's digitisation stands between the outline
// and its pixels.
const char* const kModeSetup =
    "\\mode_def korvelroundtrip = proofing:=0; fontmaking:=1; tracingtitles:=0;"
    " pixels_per_inch:=1200; blacker:=0; fillin:=0; o_correction:=1; enddef;"
    " mode:=korvelroundtrip; batchmode; ";
// Plain METAFONT's autorounding moves the extreme points of every curve to
// the pixel grid, which changes a stem of three pixels (Inter Thin at 1200
// dpi) by a third: with it that case scores a mean of 0.935, its o 0.82,
// its ink a pixel heavier on one side. Such a case is compiled with
// autorounding off, so that it measures the conversion, not the snapping.
const char* const kExactFill = "autorounding:=0; ";

// Runs a shell command in a folder; its output goes to a log file there.
int RunInFolder(const std::string& folder, const std::string& command, const std::string& log) {
  const std::string line = "cd '" + folder + "' && " + command + " </dev/null >'" + log + "' 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line of a METAFONT log that reports an error.
std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> errors;
  std::stringstream lines(log);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("! ", 0) == 0) errors.push_back(line);
  return errors;
}

// Runs METAFONT on folder/name.mf; returns the error lines of its log (and a
// line of our own when it failed without saying why).
std::vector<std::string> RunMetafont(const std::string& folder, const std::string& name, bool exactFill = false) {
  const int status = RunInFolder(
      folder, "mf '" + std::string(kModeSetup) + (exactFill ? kExactFill : "") + "input " + name + "'",
      "mf-console.txt");
  std::vector<std::string> errors = ErrorLines(ReadText(folder + "/" + name + ".log"));
  if (status != 0 && errors.empty())
    errors.push_back("mf exited with status " + std::to_string(status));
  return errors;
}

struct ExportLine {
  int code = 0;
  uint32_t unicode = 0;
  std::string name;
};

// The export lists of encodings/: ";;" comment lines and "code $HHHH name".
std::vector<ExportLine> ReadExportLines(const std::string& path) {
  std::vector<ExportLine> lines;
  std::stringstream text(ReadText(path));
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.rfind(";;", 0) == 0) continue;
    std::stringstream words(line);
    ExportLine entry;
    std::string unicode;
    words >> entry.code >> unicode;
    if (!words || unicode.size() < 2 || unicode[0] != '$') {
      ADD_FAILURE() << path << ": unexpected line \"" << line << "\"";
      continue;
    }
    entry.unicode = static_cast<uint32_t>(std::stoul(unicode.substr(1), nullptr, 16));
    std::getline(words >> std::ws, entry.name);
    lines.push_back(entry);
  }
  return lines;
}

// How korvel scales and places a font: s points per font unit, so that the
// tallest exported glyph box is the design size, and the baseline at the
// bottom of the box of the capital C.
struct FontScale {
  double pointsPerUnit = 0;
  int refBottom = 0;
};

FontScale ScaleOf(const TrueTypeFont& font, const std::vector<ExportLine>& lines) {
  int tallest = 0;
  for (const ExportLine& line : lines) {
    const GlyphBox& box = font.Box(font.GlyphOf(line.unicode));
    tallest = std::max(tallest, box.yMax - box.yMin);
  }
  FontScale scale;
  scale.pointsPerUnit = kDesignSize / tallest;
  scale.refBottom = font.Box(font.GlyphOf(0x43)).yMin;
  return scale;
}

struct Score {
  int code = 0;
  std::string name;
  long inkMetafont = 0, inkFreeType = 0, intersection = 0, unionCount = 0;
  double iou = 1;
  double shift = 0;  // METAFONT's ink middle minus FreeType's, in pixels
};

Score Compare(const PixelImage& metafont, const PixelImage& freetype) {
  Score score;
  score.inkMetafont = metafont.InkCount();
  score.inkFreeType = freetype.InkCount();
  const int minM = std::min(metafont.minM, freetype.minM);
  const int maxM = std::max(metafont.maxM, freetype.maxM);
  const int minN = std::min(metafont.minN, freetype.minN);
  const int maxN = std::max(metafont.maxN, freetype.maxN);
  for (int n = minN; n <= maxN; ++n) {
    for (int m = minM; m <= maxM; ++m) {
      const bool a = metafont.At(m, n);
      const bool b = freetype.At(m, n);
      score.intersection += a && b;
      score.unionCount += a || b;
    }
  }
  if (score.unionCount > 0)
    score.iou = static_cast<double>(score.intersection) / static_cast<double>(score.unionCount);
  return score;
}

// Both bitmaps in one picture, top row first: '#' both, 'M' METAFONT only,
// 'F' FreeType only, '.' neither.
std::string DifferenceMap(const PixelImage& metafont, const PixelImage& freetype) {
  std::string map;
  const int minM = std::min(metafont.minM, freetype.minM);
  const int maxM = std::max(metafont.maxM, freetype.maxM);
  for (int n = std::max(metafont.maxN, freetype.maxN); n >= std::min(metafont.minN, freetype.minN); --n) {
    for (int m = minM; m <= maxM; ++m) {
      const bool a = metafont.At(m, n);
      const bool b = freetype.At(m, n);
      map += a && b ? '#' : a ? 'M' : b ? 'F' : '.';
    }
    map += '\n';
  }
  return map;
}

// The character widths of a property list written by tftopl, in design-size
// units, by code; codes written as C x, O octal, D decimal or H hex.
std::map<int, double> ReadPlWidths(const std::string& pl, double* designSize) {
  std::map<int, double> widths;
  std::stringstream lines(pl);
  std::string line;
  int current = -1;
  while (std::getline(lines, line)) {
    std::stringstream words(line);
    std::string head, kind, value;
    words >> head >> kind >> value;
    if (head == "(DESIGNSIZE" && kind == "R") {
      *designSize = std::stod(value);
    } else if (head == "(CHARACTER") {
      if (kind == "C") current = static_cast<unsigned char>(value[0]);
      else if (kind == "O") current = std::stoi(value, nullptr, 8);
      else if (kind == "D") current = std::stoi(value, nullptr, 10);
      else if (kind == "H") current = std::stoi(value, nullptr, 16);
      widths[current] = 0;  // a character without CHARWD has width 0
    } else if (head == "(CHARWD" && kind == "R" && current >= 0) {
      widths[current] = std::stod(value.substr(0, value.find(')')));
    }
  }
  return widths;
}

struct Case {
  const char* label;
  std::vector<const char*> fontPaths;  // the first one that exists is used
  const char* packageName;
  const char* list;
  double meanThreshold = kMeanThreshold;
  double characterThreshold = kCharacterThreshold;
  std::vector<AxisValue> axes = {};  // an instance of a variable font, every axis in the font's order
  bool exactFill = false;            // compiled without autorounding (kExactFill)
};

// The -AXIS value of an instance.
std::string AxisSettings(const std::vector<AxisValue>& axes) {
  std::string text;
  for (const AxisValue& a : axes) {
    std::ostringstream value;
    value << a.value;
    text += (text.empty() ? "" : ",") + a.tag + "=" + value.str();
  }
  return text;
}

// Names the case in test output, in place of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.label << (c.axes.empty() ? "" : " at ") << AxisSettings(c.axes) << " with " << c.list;
}

std::string FirstExisting(const std::vector<const char*>& paths) {
  for (const char* p : paths)
    if (std::filesystem::exists(p)) return p;
  return "";
}

const std::vector<const char*> kDejaVuSerif = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
const std::vector<const char*> kLiberationSerif = {
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"};
const std::vector<const char*> kFreeSerif = {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf"};
// numberOfHMetrics is 3: almost every glyph takes its bearing from the
// table's trailing array.
const std::vector<const char*> kDejaVuSansMono = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
const std::vector<const char*> kNotoSerifDisplay = {
    "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Regular.ttf"};
// A variable font, at the ends of its weight axis.
const std::vector<const char*> kInterRoman = {"/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"};

// Fonts with CFF outlines.
const std::vector<const char*> kTexGyreTermes = {
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf"};
const std::vector<const char*> kTexGyreHeros = {
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf"};
const std::vector<const char*> kLatinModernRoman = {
    "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf"};
// The cubic outlines pass through unchanged; what is lost is METAFONT's
// rounding alone, most in the thin serifs and hairlines of these book faces.
constexpr double kCubicMeanThreshold = 0.96;
constexpr double kCubicCharacterThreshold = 0.89;

// The mean column of a bitmap's ink, in pixels (0 without ink).
double InkMiddle(const PixelImage& image) {
  double sum = 0;
  long count = 0;
  for (int n = image.minN; n <= image.maxN; ++n)
    for (int m = image.minM; m <= image.maxM; ++m)
      if (image.At(m, n)) {
        sum += m + 0.5;
        ++count;
      }
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

// Compares every exported character that METAFONT shipped with FreeType's
// rendering of its glyph; characters without ink on either side are counted
// in *blanks and left out.
std::vector<Score> ScoreCharacters(const GfFile& gf, const TrueTypeFont& font,
                                   const std::vector<ExportLine>& lines, const std::string& what,
                                   double characterThreshold, int* blanks) {
  const FontScale scale = ScaleOf(font, lines);
  std::vector<Score> scores;
  for (const ExportLine& line : lines) {
    const auto shipped = gf.characters.find(line.code % 256);
    if (shipped == gf.characters.end()) {
      ADD_FAILURE() << what << ": character " << line.code << " (" << line.name << ") not in the GF file";
      continue;
    }
    const unsigned glyph = font.GlyphOf(line.unicode);
    Placement placement;
    placement.xOffset = font.Metric(glyph).lsb - font.Box(glyph).xMin;
    placement.yOffset = -scale.refBottom;
    placement.pixelsPerUnit = scale.pointsPerUnit * gf.hppp;
    const PixelImage rendered = RenderGlyph(font, glyph, placement);
    Score score = Compare(shipped->second, rendered);
    score.code = line.code;
    score.name = line.name;
    if (score.unionCount == 0) {
      ++*blanks;
      continue;
    }
    if (score.inkMetafont > 0 && score.inkFreeType > 0) {
      score.shift = InkMiddle(shipped->second) - InkMiddle(rendered);
      EXPECT_LE(std::fabs(score.shift), kPlacementTolerance)
          << what << ": character " << line.code << " (" << line.name << ") lies " << score.shift
          << " pixels to the right of where FreeType puts it";
    }
    EXPECT_GE(score.iou, characterThreshold)
        << what << ": character " << line.code << " (" << line.name << "), METAFONT "
        << score.inkMetafont << " pixels, FreeType " << score.inkFreeType << ", common "
        << score.intersection << "\n"
        << DifferenceMap(shipped->second, rendered);
    scores.push_back(score);
  }
  return scores;
}

// Every exported character is in the TFM file, as wide as its advance width
// scaled like its outline. Returns the largest difference in points.
double CheckTfmWidths(const TempDir& dir, const TrueTypeFont& font,
                      const std::vector<ExportLine>& lines, const std::string& what) {
  if (RunInFolder(dir.path(), "tftopl out.tfm out.pl", "tftopl-console.txt") != 0) {
    ADD_FAILURE() << what << ": tftopl fails: " << dir.Read("tftopl-console.txt");
    return 0;
  }
  double plDesignSize = 0;
  const std::map<int, double> widths = ReadPlWidths(dir.Read("out.pl"), &plDesignSize);
  EXPECT_NEAR(plDesignSize, kDesignSize, 1e-6) << what;
  // 0.0001 pt, plus the TFM's own step of 2^-20 design sizes and the last
  // digit tftopl prints.
  const double tolerance = 0.0001 + kDesignSize * (std::ldexp(1.0, -20) + 1e-6);
  const FontScale scale = ScaleOf(font, lines);
  double widest = 0;
  for (const ExportLine& line : lines) {
    const auto found = widths.find(line.code % 256);
    if (found == widths.end()) {
      ADD_FAILURE() << what << ": character " << line.code << " (" << line.name << ") not in the TFM file";
      continue;
    }
    const double expected = font.Metric(font.GlyphOf(line.unicode)).advanceWidth * scale.pointsPerUnit;
    const double width = found->second * plDesignSize;
    widest = std::max(widest, std::fabs(width - expected));
    EXPECT_LE(std::fabs(width - expected), tolerance)
        << what << ": width of character " << line.code << " (" << line.name << ") is " << width
        << " pt, the advance width gives " << expected << " pt";
  }
  return widest;
}

class RoundTrip : public testing::TestWithParam<Case> {};

TEST_P(RoundTrip, MetafontPixelsMatchTheOutlineAndTfmWidthsTheAdvances) {
  const Case& c = GetParam();
  const std::string what =
      std::string(c.label) + (c.axes.empty() ? "" : " at " + AxisSettings(c.axes)) + " with " + c.list;
  const std::string fontPath = FirstExisting(c.fontPaths);
  if (fontPath.empty()) GTEST_SKIP() << c.label << " not installed (Debian package " << c.packageName << ")";
  for (const char* tool : {"mf", "tftopl"})
    if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " not installed (Debian package texlive-binaries)";

  const auto start = std::chrono::steady_clock::now();
  const std::string listPath = std::string(KORVEL_SOURCE_DIR) + "/encodings/" + c.list;
  const std::vector<ExportLine> lines = ReadExportLines(listPath);
  ASSERT_FALSE(lines.empty()) << listPath;

  // The font and the list are linked into the folder korvel runs in, so
  // that the scratch and output files land there too.
  TempDir dir;
  std::filesystem::create_symlink(fontPath, dir.Path("font.ttf"));
  std::filesystem::copy_file(listPath, dir.Path("list.ttc"));
  std::vector<std::string> words = {"korvel", "font.ttf", "-TTC", "list.ttc", "out.mf"};
  if (!c.axes.empty()) words.insert(words.end(), {"-AXIS", AxisSettings(c.axes)});
  const test::ProgramResult conversion = test::RunProgram(words, dir.path());
  ASSERT_EQ(conversion.status, 0) << conversion.output;
  ASSERT_TRUE(dir.Exists("out.mf"));

  const std::vector<std::string> errors = RunMetafont(dir.path(), "out", c.exactFill);
  for (const std::string& e : errors) ADD_FAILURE() << what << ": METAFONT: " << e;
  ASSERT_TRUE(errors.empty());
  const GfFile gf = ReadGfFile(dir.Path("out." + std::to_string(kResolution) + "gf"));
  ASSERT_NEAR(gf.designSize, kDesignSize, 1e-6);

  const TrueTypeFont font(fontPath, c.axes);
  int blanks = 0;
  std::vector<Score> scores = ScoreCharacters(gf, font, lines, what, c.characterThreshold, &blanks);
  ASSERT_FALSE(scores.empty());
  double sum = 0;
  for (const Score& s : scores) sum += s.iou;
  const double mean = sum / static_cast<double>(scores.size());
  EXPECT_GE(mean, c.meanThreshold) << what;
  double farthest = 0;
  for (const Score& s : scores) farthest = std::max(farthest, std::fabs(s.shift));
  std::sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) { return a.iou < b.iou; });

  const double widest = CheckTfmWidths(dir, font, lines, what);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::ostringstream table;
  table << std::fixed << std::setprecision(4) << "\n"
        << what << ": " << scores.size() << " characters with ink, " << blanks << " blank; mean IoU "
        << mean << "; worst " << scores.front().iou << " (code " << scores.front().code << ", "
        << scores.front().name << "); largest TFM width difference " << std::setprecision(6)
        << widest << " pt; ink middle at most " << std::setprecision(2) << farthest
        << " pixels from FreeType's; " << std::setprecision(1) << seconds << " s\n"
        << std::setprecision(4) << "  lowest:";
  for (size_t i = 0; i < std::min<size_t>(5, scores.size()); ++i)
    table << " " << scores[i].code << " (" << scores[i].name << ") " << scores[i].iou << ";";
  std::cout << table.str() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, RoundTrip,
    testing::Values(Case{"DejaVu Serif", kDejaVuSerif, "fonts-dejavu-core", "ascii.ttc"},
                    Case{"DejaVu Serif", kDejaVuSerif, "fonts-dejavu-core", "latin1.ttc"},
                    Case{"Liberation Serif", kLiberationSerif, "fonts-liberation2", "ascii.ttc"},
                    Case{"Liberation Serif", kLiberationSerif, "fonts-liberation2", "latin1.ttc"},
                    Case{"FreeSerif", kFreeSerif, "fonts-freefont-ttf", "ascii.ttc"},
                    Case{"FreeSerif", kFreeSerif, "fonts-freefont-ttf", "latin1.ttc"},
                    Case{"DejaVu Sans Mono", kDejaVuSansMono, "fonts-dejavu-core", "ascii.ttc"},
                    Case{"DejaVu Sans Mono", kDejaVuSansMono, "fonts-dejavu-core", "latin1.ttc"},
                    Case{"Noto Serif Display", kNotoSerifDisplay, "fonts-noto-core", "ascii.ttc",
                         kHairlineMeanThreshold},
                    Case{"Noto Serif Display", kNotoSerifDisplay, "fonts-noto-core", "latin1.ttc",
                         kHairlineMeanThreshold},
                    Case{"TeX Gyre Termes", kTexGyreTermes, "fonts-texgyre", "ascii.ttc",
                         kCubicMeanThreshold, kCubicCharacterThreshold},
                    Case{"TeX Gyre Termes", kTexGyreTermes, "fonts-texgyre", "latin1.ttc",
                         kCubicMeanThreshold, kCubicCharacterThreshold},
                    Case{"TeX Gyre Heros", kTexGyreHeros, "fonts-texgyre", "ascii.ttc",
                         kCubicMeanThreshold, kCubicCharacterThreshold},
                    Case{"TeX Gyre Heros", kTexGyreHeros, "fonts-texgyre", "latin1.ttc",
                         kCubicMeanThreshold, kCubicCharacterThreshold},
                    Case{"Latin Modern Roman 10", kLatinModernRoman, "fonts-lmodern", "ascii.ttc",
                         kCubicMeanThreshold, kCubicCharacterThreshold},
                    Case{"Latin Modern Roman 10", kLatinModernRoman, "fonts-lmodern", "latin1.ttc",
                         kCubicMeanThreshold, kCubicCharacterThreshold},
                    Case{"Inter", kInterRoman, "fonts-inter-variable", "latin1.ttc", kMeanThreshold,
                         kCharacterThreshold, {{"wght", 100}}, true},
                    Case{"Inter", kInterRoman, "fonts-inter-variable", "latin1.ttc", kMeanThreshold,
                         kCharacterThreshold, {{"wght", 900}}}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name = std::string(info.param.label) + "_" + AxisSettings(info.param.axes) + "_" + info.param.list;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The reference itself: every pixel is black exactly when its centre lies
// inside the outline, also where an edge passes within 1/128 pixel of the
// centre, which FreeType's 1/64-pixel coordinates alone would move onto it.
// A font scaled so that 100 units are about 16.5 pixels (Noto Serif Display
// with Latin-1) puts edges there all the time. The glyph is the small font's
// right triangle (0,-10), (100,-10), (100,90), its right edge at x and its
// bottom at y pixels.
TEST(RenderGlyph, InksExactlyThePixelsWhoseCentresLieInside) {
  TempDir dir;
  dir.Write("small.ttf", test::SmallFont());
  const TrueTypeFont font(dir.Path("small.ttf"));
  struct Edges {
    double x, y;
  } cases[] = {{10.504, 2.496}, {10.496, 2.504}, {10.5021, 2.4979}, {10.4979, 2.5021}, {10.7, 2.3}};
  for (const Edges& e : cases) {
    SCOPED_TRACE("right edge " + std::to_string(e.x) + ", bottom " + std::to_string(e.y));
    Placement placement;
    placement.pixelsPerUnit = 0.1;
    placement.xOffset = e.x / placement.pixelsPerUnit - 100;
    placement.yOffset = e.y / placement.pixelsPerUnit + 10;
    const PixelImage image = RenderGlyph(font, 3, placement);
    long wrong = 0, ink = 0;
    for (int n = -5; n < 20; ++n) {
      for (int m = -5; m < 20; ++m) {
        const double cx = m + 0.5, cy = n + 0.5;
        const bool inside = cx < e.x && cy > e.y && cy - e.y < cx - e.x + 10;
        wrong += image.At(m, n) != inside;
        ink += inside;
      }
    }
    EXPECT_EQ(wrong, 0) << "of " << ink << " pixels inside";
    EXPECT_EQ(image.InkCount(), ink);
  }
}

// A square contour of straight scratch segments from (x0, y0) to (x1, y1),
// counter-clockwise or clockwise.
std::string SquareContour(int x0, int y0, int x1, int y1, bool clockwise) {
  std::vector<std::pair<int, int>> corners = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::reverse(corners.begin() + 1, corners.end());
  std::string text = "  4\n";
  for (size_t k = 0; k < 4; ++k) {
    const auto [ax, ay] = corners[k];
    const auto [bx, by] = corners[(k + 1) % 4];
    for (int v : {ax, ay, ax, ay, bx, by, bx, by}) text += " " + std::to_string(v);
    text += "\n";
  }
  return text;
}

// The preamble and the characters as the writer makes them, here from a
// hand-made scratch file in which 1000 scratch units are 10 pt: every
// contour counts in its own direction, and the ink is where the winding
// number is not 0.
TEST(MetafontFill, WindingNumbersNotZeroAreInkWhicheverWayTheContoursRun) {
  if (FindProgram("mf").empty()) GTEST_SKIP() << "mf not installed (Debian package texlive-binaries)";
  struct Glyph {
    const char* what;
    std::vector<std::string> contours;
    double inkArea;                               // square points
    std::vector<std::pair<int, int>> ink, blank;  // points in scratch units
  } glyphs[] = {
      {"counter-clockwise square", {SquareContour(0, 0, 1000, 1000, false)}, 100, {{500, 500}, {50, 950}}, {{1050, 500}}},
      {"clockwise square", {SquareContour(0, 0, 1000, 1000, true)}, 100, {{500, 500}, {950, 50}}, {{-50, 500}}},
      {"square with a hole", {SquareContour(0, 0, 1000, 1000, true), SquareContour(300, 300, 700, 700, false)}, 84,
       {{150, 500}, {850, 500}}, {{500, 500}}},
      {"square with a hole, both the other way round",
       {SquareContour(0, 0, 1000, 1000, false), SquareContour(300, 300, 700, 700, true)}, 84, {{150, 500}}, {{500, 500}}},
      {"overlap of two contours the same way",
       {SquareContour(0, 0, 600, 1000, true), SquareContour(400, 0, 1000, 1000, true)}, 100,
       {{200, 500}, {500, 500}, {800, 500}}, {}},
      {"contour inside a contour the same way",
       {SquareContour(0, 0, 1000, 1000, true), SquareContour(300, 300, 700, 700, true)}, 100, {{150, 500}, {500, 500}}, {}},
      // Winding numbers 1 and -1 on either side, 0 in the overlap.
      {"overlap of two contours opposite ways",
       {SquareContour(0, 0, 600, 1000, true), SquareContour(400, 0, 1000, 1000, false)}, 80, {{200, 500}, {800, 500}},
       {{500, 500}}},
  };
  TempDir dir;
  std::string scratch = std::to_string(std::size(glyphs)) + "\n";
  for (size_t k = 0; k < std::size(glyphs); ++k) {
    scratch += " " + std::to_string(65 + k) + "\n 1000 1000 0\n  " + std::to_string(glyphs[k].contours.size()) + "\n";
    for (const std::string& contour : glyphs[k].contours) scratch += contour;
    scratch += "\n";
  }
  dir.Write("fill.exp", scratch);
  WriterState state;
  std::string text = kPreamble;
  {
    ScratchReader first(dir.Path("fill.exp"));
    const int64_t count = first.ReadInteger();
    for (int64_t k = 0; k < count; ++k) MeasureCharacter(first, state);
    state.scaleFactor = state.maxHeight / kDesignSize;
    ScratchReader second(dir.Path("fill.exp"));
    second.ReadInteger();
    BufferConsole console;
    CharacterWriter writer(state);
    for (int64_t k = 0; k < count; ++k) writer.Write(second, text, console);
  }
  dir.Write("fill.mf", text + "end;\n");
  ASSERT_EQ(RunMetafont(dir.path(), "fill"), std::vector<std::string>{});
  const GfFile gf = ReadGfFile(dir.Path("fill." + std::to_string(kResolution) + "gf"));
  for (size_t k = 0; k < std::size(glyphs); ++k) {
    SCOPED_TRACE(glyphs[k].what);
    const auto shipped = gf.characters.find(static_cast<int>(65 + k));
    ASSERT_NE(shipped, gf.characters.end());
    auto pixel = [&](std::pair<int, int> p) {
      return shipped->second.At(static_cast<int>(std::floor(p.first / 100.0 * gf.hppp)),
                                static_cast<int>(std::floor(p.second / 100.0 * gf.vppp)));
    };
    for (const auto& p : glyphs[k].ink) EXPECT_TRUE(pixel(p)) << "no ink at " << p.first << "," << p.second;
    for (const auto& p : glyphs[k].blank) EXPECT_FALSE(pixel(p)) << "ink at " << p.first << "," << p.second;
    // The area in pixels, give or take a pixel along every edge.
    EXPECT_NEAR(static_cast<double>(shipped->second.InkCount()), glyphs[k].inkArea * gf.hppp * gf.vppp,
                60 * gf.hppp);
  }
}

// The GF reader against METAFONT's own output: squares, a hole, a row wider
// than one paint command, a pixel left of and below the origin, an empty
// character and a code above 127.
TEST(GfReader, ReadsThePixelsMetafontShips) {
  if (FindProgram("mf").empty()) GTEST_SKIP() << "mf not installed (Debian package texlive-binaries)";
  TempDir dir;
  dir.Write("shapes.mf",
            "mode_setup;\n"
            "beginchar(65,30pt#,10pt#,0);\n"
            "fill (10,10)--(20,10)--(20,20)--(10,20)--cycle;\n"
            "unfill (12,12)--(15,12)--(15,15)--(12,15)--cycle;\n"
            "fill (-3,-2)--(-2,-2)--(-2,-1)--(-3,-1)--cycle;\n"
            "fill (0,30)--(300,30)--(300,31)--(0,31)--cycle;\n"
            "endchar;\n"
            "beginchar(32,3pt#,0,0); endchar;\n"
            "beginchar(200,3pt#,3pt#,0); fill (0,0)--(2,0)--(2,1)--(0,1)--cycle; endchar;\n"
            "end;\n");
  ASSERT_EQ(RunMetafont(dir.path(), "shapes"), std::vector<std::string>{});
  const GfFile gf = ReadGfFile(dir.Path("shapes.1200gf"));
  EXPECT_NEAR(gf.hppp, 1200 / 72.27, 1e-4);
  ASSERT_EQ(gf.characters.size(), 3u);

  const PixelImage& a = gf.characters.at(65);
  auto expectedInA = [](int m, int n) {
    const bool square = m >= 10 && m < 20 && n >= 10 && n < 20;
    const bool hole = m >= 12 && m < 15 && n >= 12 && n < 15;
    return (square && !hole) || (m == -3 && n == -2) || (n == 30 && m >= 0 && m < 300);
  };
  long wrong = 0;
  for (int n = -10; n < 40; ++n)
    for (int m = -10; m < 310; ++m) wrong += a.At(m, n) != expectedInA(m, n);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(a.InkCount(), 100 - 9 + 1 + 300);

  EXPECT_EQ(gf.characters.at(32).InkCount(), 0);
  const PixelImage& high = gf.characters.at(200);
  EXPECT_EQ(high.InkCount(), 2);
  EXPECT_TRUE(high.At(0, 0) && high.At(1, 0));
}

}  // namespace
}  // namespace korvel::roundtrip
