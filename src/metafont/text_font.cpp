/*
 * Selects the characters of a text font, derives its spacing, slant and italic corrections from
 * the face's metrics, and builds its ligtable. TextCharactersOf filters the entries to the drawn
 * ones and settles whether they are monospaced; TextFontLigtable takes that result, turns the
 * font's ligatures and then TeX's into steps between character codes, and merges the kerns in
 * behind them. The functions share no mutable state: each returns a new value built from its
 * arguments. Lengths stay in font units until AppendTextFontParameters scales them, so the writer
 * state's scale must be set before that call.
 */
#include "metafont/text_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "metafont/glyph_pair.h"
#include "metafont/metafont_file.h"
#include "metafont/metafont_limits.h"
#include "metafont/number_text.h"
#include "system/limits.h"

namespace korvel {
namespace {

// Code of each Unicode value, the last entry winning.
// The entries' codes by Unicode value, in the entries' order among equal values.
using CodesByUnicodeValue = std::vector<std::pair<uint32_t, int>>;

CodesByUnicodeValue CodesByUnicode(const std::vector<ExportEntry>& entries) {
  CodesByUnicodeValue codes;
  codes.reserve(entries.size());
  for (const ExportEntry& entry : entries) codes.emplace_back(entry.unicode, entry.code);
  // The sort has to be stable: Find takes the last of equal values, and that is the last entry
  // only while equal values keep the entries' order.
  std::stable_sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return codes;
}

// The code of the last entry of the value, -1 for none.
int Find(const CodesByUnicodeValue& codes, uint32_t key) {
  // The search lands just past the run of equal keys, so the element before it is the run's last.
  // With (45,1), (45,7), (46,2), key 45 stops at the third and gives 7; key 44 stops at the
  // beginning and key 50 finds 46 before it, both giving -1.
  auto after = std::upper_bound(codes.begin(), codes.end(), key, [](uint32_t k, const auto& c) { return k < c.first; });
  return after == codes.begin() || (after - 1)->first != key ? -1 : (after - 1)->second;
}

// A font-unit length of a text font in u#, as the characters get it.
ExtendedReal Points(double v, const WriterState& state) { return ToPoints(ExtendedReal(2 * v), state); }

// Unicode values, not codes. Steps chain through results: --- is formed because the second entry's
// left, 0x2013, is what the first entry produces.
struct TexLigature {
  uint16_t left, right, result;
};

// TeX's own: -- and ---, `` and '', ,, and << >>, then !` and ?`.
constexpr TexLigature kTexLigatures[] = {
    {0x002D, 0x002D, 0x2013}, {0x2013, 0x002D, 0x2014}, {0x2018, 0x2018, 0x201C},
    {0x2019, 0x2019, 0x201D}, {0x002C, 0x002C, 0x201E}, {0x003C, 0x003C, 0x00AB},
    {0x003E, 0x003E, 0x00BB}, {0x0021, 0x2018, 0x00A1}, {0x003F, 0x2018, 0x00BF},
};
// The ones a typewriter font keeps: the Spanish marks.
constexpr size_t kMonospacedTexLigatures = 2;

}  // namespace

bool IsDefaultIgnorable(uint32_t unicode) {
  return (unicode >= 0x200B && unicode <= 0x200F) || (unicode >= 0x2060 && unicode <= 0x2064) ||
         unicode == 0xFEFF;
}

std::vector<ExportEntry> WrittenEntries(const std::vector<ExportEntry>& entries) {
  std::vector<ExportEntry> written;
  written.reserve(entries.size());
  for (const ExportEntry& entry : entries) {
    const bool found = entry.glyph != 0 && (!entry.IsPair() || entry.secondGlyph != 0);
    if (found || IsDefaultIgnorable(entry.unicode)) written.push_back(entry);
  }
  return written;
}

std::vector<ExportEntry> DrawnEntries(const std::vector<ExportEntry>& entries) {
  std::vector<ExportEntry> drawn;
  drawn.reserve(entries.size());
  for (const ExportEntry& entry : entries) {
    if (entry.glyph != 0 && !entry.IsPair() && !IsDefaultIgnorable(entry.unicode)) drawn.push_back(entry);
  }
  return drawn;
}

std::vector<ExportEntry> DrawablePairsOnly(const GlyphFace& face, const std::vector<ExportEntry>& entries) {
  std::vector<ExportEntry> kept;
  kept.reserve(entries.size());
  for (const ExportEntry& entry : entries) {
    // The order of the tests matters: JoinGlyphs is asked only for pairs that are not
    // default-ignorable, so single glyphs and empty characters pass without being joined.
    if (!entry.IsPair() || IsDefaultIgnorable(entry.unicode) || JoinGlyphs(face, entry)) kept.push_back(entry);
  }
  return kept;
}

std::vector<int64_t> ItalicCorrections(const GlyphFace& face, const std::vector<ExportEntry>& entries) {
  // Parallel to entries: one value is pushed for every entry, zeros included, so index i belongs
  // to entries[i].
  std::vector<int64_t> corrections;
  for (const ExportEntry& entry : entries) {
    // The right of the ink where it is drawn (x - xMin + lsb), past the advance.
    int64_t overhang = 0;
    if (IsDefaultIgnorable(entry.unicode)) {
      overhang = 0;
    } else if (entry.IsPair()) {
      const std::optional<GlyphPair> pair = JoinGlyphs(face, entry);
      // The joined box is measured as it stands, without the side-bearing shift a single glyph
      // gets below. A pair that cannot be joined or has no ink keeps 0.
      if (pair && pair->ink) overhang = pair->box.xMax - pair->metric.advanceWidth;
    } else if (face.Ink(entry.glyph)) {
      const GlyphBox box = face.Box(entry.glyph);
      const HorMetric metric = face.Metric(entry.glyph);
      // With xMin 50, xMax 620, lsb 40 and advance 580 the ink is drawn up to 610, so the overhang
      // is 30.
      overhang = box.xMax - box.xMin + metric.lsb - metric.advanceWidth;
    }
    corrections.push_back(std::max<int64_t>(0, overhang));
  }
  return corrections;
}

double TextScaleFactor(uint16_t unitsPerEm, double designSize) {
  // ToPoints divides by 100 and by this factor, so the 100 cancels. For 1000 units and design size
  // 10 the factor is 2; a length of 500 is the scratch value 1000, and 1000 / 100 / 2 gives 5,
  // half the em. The design size must not be zero.
  return (ExtendedReal(int64_t{2} * unitsPerEm) / ExtendedReal(100.0) / ExtendedReal(designSize)).ToDouble();
}

bool IsMonospaced(const GlyphFace& face, const std::vector<ExportEntry>& drawn) {
  if (face.FixedPitch()) return true;
  // Every glyph with ink has the advance of the first one.
  std::optional<uint16_t> advance;
  for (const ExportEntry& entry : drawn) {
    // Glyphs without ink are skipped, so a space of another width does not matter. A list with no
    // inked glyph, or an empty one, counts as monospaced.
    if (!face.Ink(entry.glyph)) continue;
    const uint16_t width = face.Metric(entry.glyph).advanceWidth;
    if (advance && *advance != width) return false;
    advance = width;
  }
  return true;
}

TextFontParameters TextFontParametersOf(const GlyphFace& face, bool monospaced) {
  TextFontParameters p;
  if (face.ItalicAngle() != 0) {
    // The angle is 16.16 fixed point: -786432 is -12 degrees. The sign is turned below, so a font
    // leaning right, whose angle is negative, gets a positive slant, here about 0.2126.
    double degrees = face.ItalicAngle() / 65536.0;
    p.slant = -std::tan(degrees * std::numbers::pi / 180.0);
    // design: [post-slant] (docs/design.md)
    if (std::abs(WrittenTenThousandths(p.slant)) >= static_cast<int64_t>(kMetafontLimit + 1) * 10000) p.slant = 0;
  }
  p.quad = face.UnitsPerEm();
  std::optional<uint16_t> space = face.SpaceAdvance();
  // The division is in doubles and keeps its fraction: an em of 1000 without a space advance gives
  // 333.33.
  p.space = space ? *space : p.quad / 3;
  // A monospaced space must neither stretch nor shrink, or columns would drift, and its extra
  // space is one more full column. Otherwise a space of 300 gets stretch 150, shrink 100 and extra
  // space 100.
  p.stretch = monospaced ? 0 : p.space / 2;
  p.shrink = monospaced ? 0 : p.space / 3;
  p.extraSpace = monospaced ? p.space : p.space / 3;
  p.xHeight = static_cast<double>(face.XHeight());
  return p;
}

void AppendTextFontParameters(std::string& out, const TextFontParameters& p, double designSize,
                              const WriterState& state) {
  out.append("font_size ");
  // Written unscaled: the design size is already in u#, unlike the lengths below, which go through
  // Points.
  AppendReal(out, designSize);
  out.append("u#;\n");
  // The slant is a ratio, not a length.
  out.append("font_slant ");
  AppendReal(out, p.slant);
  out.append(";\n");
  const std::pair<const char*, double> lengths[] = {
      {"font_normal_space ", p.space}, {"font_normal_stretch ", p.stretch}, {"font_normal_shrink ", p.shrink},
      {"font_x_height ", p.xHeight},   {"font_quad ", p.quad},              {"font_extra_space ", p.extraSpace},
  };
  for (const auto& [name, value] : lengths) {
    out.append(name);
    AppendReal(out, Points(value, state));
    out.append("u#;\n");
  }
}

std::vector<LigatureStep> FontLigatureSteps(const std::vector<GlyphLigature>& ligatures,
                                            const std::vector<ExportEntry>& drawn) {
  std::vector<int> codes = CodesOfGlyphs(drawn);
  // The first two-glyph ligature of each pair of components: the one a
  // shaper forms. Found once for all the three-glyph ligatures that ask.
  std::unordered_map<uint32_t, size_t> firstOfPair;
  for (size_t k = 0; k < ligatures.size(); ++k) {
    const std::vector<uint16_t>& c = ligatures[k].components;
    // try_emplace leaves an existing key alone, so the lowest index wins. The key holds the first
    // glyph in the high 16 bits: glyphs 5 and 9 give 0x00050009.
    if (c.size() == 2) firstOfPair.try_emplace(uint32_t{c[0]} << 16 | c[1], k);
  }
  auto firstPair = [&](uint16_t first, uint16_t second) -> size_t {
    auto found = firstOfPair.find(uint32_t{first} << 16 | second);
    // The list's size means no such pair. It is never below an index k, so it passes the test for
    // an earlier prefix and then yields code -1, which drops the ligature.
    return found == firstOfPair.end() ? ligatures.size() : found->second;
  };
  std::vector<LigatureStep> steps;
  for (size_t k = 0; k < ligatures.size(); ++k) {
    const GlyphLigature& l = ligatures[k];
    int result = CodeOf(codes, l.ligature);
    if (result < 0) continue;
    if (l.components.size() == 2) {
      int left = CodeOf(codes, l.components[0]);
      int right = CodeOf(codes, l.components[1]);
      if (left >= 0 && right >= 0) steps.push_back({left, right, result});
    } else if (l.components.size() == 3) {
      // design: [dead-ligature] (docs/design.md)
      // A prefix ligature that comes first (an earlier lookup, or earlier in
      // the same one) is formed before this one can match: DejaVu Serif lists
      // f f before f f i, so its ffi is never formed.
      size_t prefix = firstPair(l.components[0], l.components[1]);
      if (prefix < k) continue;
      // With f f i at index 2 and f f at 3, the step joins the code of the ff glyph and that of i
      // into ffi. With f f at 0 the ligature was skipped above. The prefix glyph needs a code of
      // its own, since it is the step's left character.
      int prefixCode = prefix < ligatures.size() ? CodeOf(codes, ligatures[prefix].ligature) : -1;
      int right = CodeOf(codes, l.components[2]);
      if (prefixCode >= 0 && right >= 0) steps.push_back({prefixCode, right, result});
    }
  }
  return steps;
}

std::vector<LigatureStep> TexLigatureSteps(const std::vector<ExportEntry>& drawn, bool monospaced) {
  const CodesByUnicodeValue codes = CodesByUnicode(drawn);
  std::span<const TexLigature> list(kTexLigatures);
  // Taken from the tail of the table, so the Spanish marks must stay its last two entries.
  if (monospaced) list = list.last(kMonospacedTexLigatures);
  std::vector<LigatureStep> steps;
  for (const TexLigature& l : list) {
    int left = Find(codes, l.left);
    int right = Find(codes, l.right);
    int result = Find(codes, l.result);
    // All three characters must be present. A font without U+2014 keeps -- but loses ---; one
    // without U+2013 loses both.
    if (left >= 0 && right >= 0 && result >= 0) steps.push_back({left, right, result});
  }
  return steps;
}

std::vector<GlyphLigature> FontLigaturesOf(const GlyphFace& face, const std::vector<ExportEntry>& drawn) {
  std::vector<uint16_t> glyphs;
  for (const ExportEntry& entry : drawn) glyphs.push_back(entry.glyph);
  return face.Ligatures(glyphs);
}

std::vector<LigatureStep> TextLigatureSteps(const std::vector<GlyphLigature>& ligatures,
                                            const std::vector<ExportEntry>& drawn, bool monospaced) {
  std::vector<LigatureStep> steps;
  std::set<std::pair<int, int>> pairs;
  auto add = [&](const std::vector<LigatureStep>& more) {
    for (const LigatureStep& step : more) {
      // The set spans both calls of add, so the order of the calls decides which step a pair
      // keeps, and repeats within one list are dropped too.
      if (pairs.insert({step.left, step.right}).second) steps.push_back(step);
    }
  };
  add(FontLigatureSteps(ligatures, drawn));
  add(TexLigatureSteps(drawn, monospaced));
  return steps;
}

Ligtable TextLigtable(const Ligtable& kerns, const std::vector<LigatureStep>& ligatures) {
  // Indexed directly by character code, so every left code, of ligatures and kerns alike, must lie
  // in 0 to 255.
  std::array<LigtableStatement, 256> byLeft;
  std::set<std::pair<int, int>> ligated;
  for (const LigatureStep& step : ligatures) {
    byLeft[step.left].steps.push_back({step.right, 0, true, step.result});
    ligated.insert({step.left, step.right});
  }
  for (const LigtableStatement& statement : kerns.statements) {
    for (const LigtableStep& step : statement.steps) {
      // Only the exact pair loses its kern: a ligature of 102 with 105 drops the kern 102 105 and
      // keeps 102 102.
      if (!ligated.contains({statement.left, step.right})) byLeft[statement.left].steps.push_back(step);
    }
  }
  Ligtable ligtable;
  for (int left = 0; left < 256; ++left) {
    if (byLeft[left].steps.empty()) continue;
    // Statements filled from ligatures alone have no left code yet, so it is set here, before the
    // move.
    byLeft[left].left = left;
    ligtable.statements.push_back(std::move(byLeft[left]));
  }
  return ligtable;
}

TextCharacters TextCharactersOf(const GlyphFace& face, const std::vector<ExportEntry>& entries) {
  TextCharacters characters{DrawnEntries(entries)};
  // Must follow the filtering, since it measures the drawn list just stored.
  characters.monospaced = IsMonospaced(face, characters.drawn);
  return characters;
}

Ligtable TextFontLigtable(const GlyphFace& face, const TextCharacters& text, bool kerning) {
  std::vector<LigatureStep> steps = TextLigatureSteps(FontLigaturesOf(face, text.drawn), text.drawn, text.monospaced);
  // Without kerning an empty ligtable goes in, which leaves the ligature steps as they are.
  return TextLigtable(kerning ? KernLigtable(face, text.drawn) : Ligtable{}, steps);
}

}  // namespace korvel
