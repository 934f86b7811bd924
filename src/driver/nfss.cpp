/*
 * Works out a font's weight, width and shape from its tables, turns them into LaTeX series and
 * shape codes, and fills the gaps of a family with substitutions. StyleOf reads OS/2, head and
 * post first, then lets the axis values of a variable font's instance override them.
 * ShapeDeclarations takes faces carrying such styles, declares each one, and points the missing
 * combinations at the closest face. KindOf stands apart and sorts a font into typewriter, sans or
 * roman. The functions share only the constant code tables.
 */
#include "driver/nfss.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <cstdlib>
#include <optional>
#include <set>

#include "font/glyph_face.h"

namespace korvel {
namespace {

// Indexed by weight / 100 - 1, so the order carries meaning: 400 gives "m", 700 gives "b".
constexpr const char* kWeightCodes[] = {"ul", "el", "l", "m", "mb", "sb", "b", "eb", "ub"};
constexpr const char* kWidthCodes[] = {"uc", "ec", "c", "sc", "m", "sx", "x", "ex", "ux"};
constexpr const char* kShapes[] = {"n", "it", "sl", "sc", "scit", "scsl"};

int WeightOf(const LoadedFont& font) {
  // Without OS/2, only the bold bit of head.macStyle is left to tell 700 from 400.
  if (!font.os2Found) return (font.head.macStyle & 1) != 0 ? 700 : 400;
  const int w = font.os2.usWeightClass;
  if (w == 0) return 400;
  if (w < 10) return w * 100;  // fonts of the nineties count in hundreds
  // Rounds to the nearest hundred, halves upward: 349 gives 300, 350 gives 400. The clamp lifts 10
  // to 49, which round to 0, up to 100.
  return std::clamp((w + 50) / 100 * 100, 100, 900);
}

int WidthOf(const LoadedFont& font) {
  const int w = font.os2Found ? font.os2.usWidthClass : 5;
  // A class outside 1 to 9 counts as medium, not as the nearest end of the range.
  return w >= 1 && w <= 9 ? w : 5;
}

std::string ShapeOf(const LoadedFont& font) {
  constexpr uint16_t kItalic = 1, kOblique = 1 << 9;
  // Bit 9 of fsSelection has a meaning only from OS/2 version 4 on, so it is ignored in older
  // tables.
  const bool oblique = font.os2Found && font.os2.version >= 4 && (font.os2.fsSelection & kOblique) != 0;
  const bool italic = font.os2Found ? (font.os2.fsSelection & kItalic) != 0 : (font.head.macStyle & 2) != 0;
  // Oblique is tested before italic: a font with both bits set is "sl". A slant known only from
  // post's italicAngle gives "it".
  if (oblique) return "sl";
  if (italic || (font.postFound && font.post.italicAngle != 0)) return "it";
  return "n";
}

// Of the shapes a weight has, the one that stands in for shape.
std::optional<std::string> ShapeFor(const std::string& shape, const std::set<std::string>& has) {
  if (has.contains(shape)) return shape;
  // Small capitals stand in for each other before the shape without them.
  const std::vector<std::string> order = shape == "sl"     ? std::vector<std::string>{"it", "n"}
                                         : shape == "it"   ? std::vector<std::string>{"sl", "n"}
                                         : shape == "n"    ? std::vector<std::string>{"it", "sl"}
                                         : shape == "scit" ? std::vector<std::string>{"scsl", "sc", "it", "sl", "n"}
                                         : shape == "scsl" ? std::vector<std::string>{"scit", "sc", "sl", "it", "n"}
                                                           : std::vector<std::string>{"n", "it", "sl"};
  for (const std::string& other : order) {
    if (has.contains(other)) return other;
  }
  // Reached when an upright, italic or slanted shape is wanted and the weight has small capitals
  // only; normal text is not sent to them.
  return std::nullopt;
}

// design: [instance-style] (docs/design.md)
// An instance of a variable font takes its series and shape from its axis
// values, wherever the font has the axis: its OS/2 and post describe the
// default instance only.
void ApplyInstanceAxes(const FontVariations& v, FaceStyle& style) {
  constexpr double kWidthPercent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  for (size_t k = 0; k < v.fvar.axes.size() && k < v.userCoordinates.size(); ++k) {
    const std::string_view tag(v.fvar.axes[k].axisTag.data(), 4);
    // Coordinates are 16.16 fixed point, hence the division.
    const double value = v.userCoordinates[k] / 65536.0;
    if (tag == "wght") style.weight = std::clamp(static_cast<int>(std::lround(value / 100)) * 100, 100, 900);
    if (tag == "wdth") {
      int nearest = 0;
      for (int c = 1; c < 9; ++c) {
        // 80 is 5 away from 75 and 7.5 from 87.5, so index 2 wins and the width is 3. The strict
        // comparison leaves a tie with the narrower width.
        if (std::fabs(kWidthPercent[c] - value) < std::fabs(kWidthPercent[nearest] - value)) nearest = c;
      }
      style.width = nearest + 1;
    }
    if (tag == "slnt") style.shape = value != 0 ? "sl" : "n";
  }
  // A second pass lets "ital" win over "slnt" whatever the order of the axes. 0x8000 is 0.5 in
  // 16.16, so the upper half of the axis counts as italic.
  for (size_t k = 0; k < v.fvar.axes.size() && k < v.userCoordinates.size(); ++k) {
    if (std::string_view(v.fvar.axes[k].axisTag.data(), 4) == "ital" && v.userCoordinates[k] >= 0x8000) style.shape = "it";
  }
}

}  // namespace

FaceStyle StyleOf(const LoadedFont& font) {
  FaceStyle style{WeightOf(font), WidthOf(font), ShapeOf(font)};
  if (font.variations.instanced) ApplyInstanceAxes(font.variations, style);
  return style;
}

std::string WeightCode(int weight) { return kWeightCodes[std::clamp(weight / 100, 1, 9) - 1]; }
std::string WidthCode(int width) { return kWidthCodes[std::clamp(width, 1, 9) - 1]; }

// "m" is dropped beside another code and stands alone only when both are medium: 400 and 5 give
// "m", 400 and 3 "c", 700 and 5 "b", 700 and 3 "bc".
std::string SeriesCode(int weight, int width) {
  const std::string w = WeightCode(weight), x = WidthCode(width);
  if (w == "m") return x;
  return x == "m" ? w : w + x;
}

FamilyKind KindOf(const LoadedFont& font) {
  bool monospaced = font.postFound && font.post.isFixedPitch != 0;
  if (!monospaced) {
    const GlyphFace face(font);
    std::set<uint16_t> advances;
    // Measures the printable ASCII characters, for fonts that do not set isFixedPitch. Characters
    // without a glyph are skipped, as the width of glyph 0 says nothing about them.
    for (uint32_t c = 0x21; c < 0x7F; ++c) {
      const uint16_t glyph = face.GlyphOf(c);
      if (glyph != 0) advances.insert(face.Metric(glyph).advanceWidth);
    }
    monospaced = advances.size() == 1;
  }
  if (monospaced) return FamilyKind::kTypewriter;
  const bool sansClass = font.os2Found && (font.os2.sFamilyClass >> 8) == 8;
  const bool sansPanose = font.os2Found && font.os2.panose[0] == 2 && font.os2.panose[1] >= 11 &&
                          font.os2.panose[1] <= 13;
  return sansClass || sansPanose ? FamilyKind::kSans : FamilyKind::kRoman;
}

const char* KindOption(FamilyKind kind) {
  switch (kind) {
    case FamilyKind::kSans: return "sf";
    case FamilyKind::kTypewriter: return "tt";
    case FamilyKind::kRoman: break;
  }
  return "rm";
}

std::vector<ShapeDeclaration> ShapeDeclarations(const std::vector<InstalledShape>& faces) {
  std::vector<ShapeDeclaration> declarations;
  std::set<int> widths;
  std::set<std::pair<int, int>> weightsAt;             // (width, weight) with a face
  std::set<std::tuple<int, int, std::string>> styles;  // (width, weight, shape)
  for (const InstalledShape& face : faces) {
    const FaceStyle& s = face.style;
    declarations.push_back({SeriesCode(s.weight, s.width), s.shape, face.font, ""});
    widths.insert(s.width);
    weightsAt.insert({s.width, s.weight});
    styles.insert({s.width, s.weight, s.shape});
  }
  // The face that stands in for a weight and shape at a width.
  auto target = [&](int width, int weight, const std::string& shape) -> std::optional<std::string> {
    // Weight is settled before shape: with 400/it and 700/n at one width, 700/it goes to "b/n",
    // not "m/it". On a tie the lighter weight wins, so 500 between 400 and 600 takes 400.
    int best = -1;
    for (const auto& [w, candidate] : weightsAt) {
      if (w != width) continue;
      const int d = std::abs(candidate - weight), bestD = std::abs(best - weight);
      if (best < 0 || d < bestD || (d == bestD && candidate < best)) best = candidate;
    }
    if (best < 0) return std::nullopt;
    std::set<std::string> has;
    for (const auto& [w, v, sh] : styles) {
      if (w == width && v == best) has.insert(sh);
    }
    std::optional<std::string> shapeFor = ShapeFor(shape, has);
    if (!shapeFor) return std::nullopt;
    // best and the shape both come from a given face, so a substitution points at a declared font
    // and never at another substitution.
    return SeriesCode(best, width) + "/" + *shapeFor;
  };
  auto substitute = [&](const std::string& series, int width, int weight, const std::string& shape) {
    if (std::optional<std::string> to = target(width, weight, shape)) {
      declarations.push_back({series, shape, "", *to});
    }
  };
  for (int width : widths) {
    for (int weight = 100; weight <= 900; weight += 100) {
      for (const char* shape : kShapes) {
        // Combinations with a face of their own were declared above and must not be declared again
        // as substitutions.
        if (!styles.contains({width, weight, shape})) substitute(SeriesCode(weight, width), width, weight, shape);
      }
    }
  }
  // bx, LaTeX's \bfseries, is bold at the family's medium width (or the
  // nearest it has), unless the family has extended faces of its own.
  if (widths.empty() || widths.contains(7)) return declarations;
  // The set is ascending and min_element returns the first minimum, so of widths 4 and 6 the
  // narrower is taken.
  const int boldWidth = *std::min_element(widths.begin(), widths.end(),
                                          [](int a, int b) { return std::abs(a - 5) < std::abs(b - 5); });
  // 700 is only the weight aimed at: a family with nothing but 400/n at this width gets "bx" sent
  // to "m/n".
  for (const char* shape : kShapes) substitute("bx", boldWidth, 700, shape);
  return declarations;
}

}  // namespace korvel
