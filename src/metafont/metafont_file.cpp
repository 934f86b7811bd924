#include "metafont/metafont_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "metafont/metafont_limits.h"
#include "metafont/number_text.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {

// Every contour is added in its own direction, so that the winding numbers
// of the font's fill rule build up in the picture; a character ends by
// keeping every pixel whose winding number is not 0 (see WriteCharacter).
const char* const kPreamble =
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

namespace {

// Pairs as the font lists them: a statement per left code in the order of
// its first pair, each glyph under the code of its last entry.
Ligtable ListedLigtable(const KernPairs& kerning, const std::vector<ExportEntry>& entries) {
  Ligtable ligtable;
  ligtable.closed = kerning.closedWhenEmpty;
  std::vector<int> codes = CodesOfGlyphs(entries);
  std::array<int, 256> statementOf;
  statementOf.fill(-1);
  for (const GlyphPairKern& pair : kerning.pairs) {
    int left = CodeOf(codes, pair.left);
    int right = CodeOf(codes, pair.right);
    if (left < 0 || right < 0) continue;
    if (statementOf[left] < 0) {
      statementOf[left] = static_cast<int>(ligtable.statements.size());
      ligtable.statements.push_back({left, {}});
    }
    ligtable.statements[statementOf[left]].steps.push_back({right, pair.value});
  }
  return ligtable;
}

// Items grouped by a key below `keys`, each group in the items' order (a
// counting sort): the items of key k are items[start[k]] to items[start[k + 1]].
struct Groups {
  std::vector<uint32_t> start;
  std::vector<uint32_t> items;
  std::span<const uint32_t> Of(uint32_t key) const {
    return {items.data() + start[key], items.data() + start[key + 1]};
  }
};

template <typename KeyOf>
Groups GroupsOf(size_t keys, uint32_t count, KeyOf keyOf) {
  Groups groups{std::vector<uint32_t>(keys + 1, 0), std::vector<uint32_t>(count)};
  for (uint32_t k = 0; k < count; ++k) ++groups.start[keyOf(k) + 1];
  for (size_t key = 0; key < keys; ++key) groups.start[key + 1] += groups.start[key];
  std::vector<uint32_t> next(groups.start.begin(), groups.start.end() - 1);
  for (uint32_t k = 0; k < count; ++k) groups.items[next[keyOf(k)]++] = k;
  return groups;
}

// One amount per pair of glyphs: every code kerns as the glyph of its last
// entry, left codes increasing, and right codes increasing within each. A
// pair listed twice kerns by its later amount.
Ligtable ByGlyphLigtable(const std::vector<GlyphPairKern>& kerns, const std::vector<ExportEntry>& entries) {
  std::array<int, 256> glyphOfCode;  // the glyph of the code's last entry; -1: not exported
  glyphOfCode.fill(-1);
  std::vector<uint16_t> glyphs;
  for (const ExportEntry& entry : entries) {
    glyphOfCode[entry.code] = entry.glyph;
    glyphs.push_back(entry.glyph);
  }
  Ligtable ligtable;
  if (kerns.empty()) return ligtable;
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  const size_t n = glyphs.size();
  // Each glyph's index looked up in a table rather than searched: there are
  // up to n * n kerns.
  std::vector<uint32_t> indexOf(size_t{glyphs.back()} + 1);
  for (size_t k = 0; k < n; ++k) indexOf[glyphs[k]] = static_cast<uint32_t>(k);
  // The kerns of each left glyph, in the order given: one row of amounts is
  // filled at a time, never an n x n matrix.
  const Groups rows = GroupsOf(n, static_cast<uint32_t>(kerns.size()), [&](uint32_t k) { return indexOf[kerns[k].left]; });
  // The codes kerning as each glyph, increasing.
  std::vector<uint32_t> codes;
  for (int code = 0; code < 256; ++code) {
    if (glyphOfCode[code] >= 0) codes.push_back(static_cast<uint32_t>(code));
  }
  const Groups codesOf = GroupsOf(n, static_cast<uint32_t>(codes.size()), [&](uint32_t k) { return indexOf[glyphOfCode[codes[k]]]; });
  std::vector<int32_t> row(n, 0);
  std::vector<uint32_t> rights;  // the codes of a row's second glyphs
  for (uint32_t left : codes) {
    const std::span<const uint32_t> rowKerns = rows.Of(indexOf[glyphOfCode[left]]);
    rights.clear();
    for (uint32_t k : rowKerns) {
      const uint32_t rightIndex = indexOf[kerns[k].right];
      // A pair listed again changes the amount, not the codes.
      if (row[rightIndex] == 0) {
        for (uint32_t c : codesOf.Of(rightIndex)) rights.push_back(codes[c]);
      }
      row[rightIndex] = kerns[k].value;
    }
    std::sort(rights.begin(), rights.end());
    rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
    LigtableStatement statement{static_cast<int>(left), {}};
    for (uint32_t right : rights) {
      if (const int32_t value = row[indexOf[glyphOfCode[right]]]; value != 0) {
        statement.steps.push_back({static_cast<int>(right), value});
      }
    }
    for (uint32_t k : rowKerns) row[indexOf[kerns[k].right]] = 0;
    if (!statement.steps.empty()) ligtable.statements.push_back(std::move(statement));
  }
  ligtable.closed = !ligtable.statements.empty();
  return ligtable;
}

// A kern in u#: kerning values are not doubled in the scratch units.
ExtendedReal KernAmount(int32_t kern, const WriterState& state) {
  return ToPoints(ExtendedReal(2 * int64_t{kern}), state);
}

// Each kern amount worked out once: a font repeats a few hundred values over
// thousands of pairs.
class KernAmounts {
 public:
  explicit KernAmounts(const WriterState& state) : state_(state) {}
  const std::string& Text(int32_t kern) {
    auto [at, isNew] = texts_.try_emplace(kern);
    if (isNew) {
      AppendReal(at->second, KernAmount(kern, state_));
      largestText_ = std::max(largestText_, LargestNumberIn(at->second));
    }
    return at->second;
  }
  // The largest number of the texts made, in ten-thousandths.
  int64_t LargestText() const { return largestText_; }
  // As written, in ten-thousandths (METAFONT tells kerns apart by that).
  int64_t Written(int32_t kern) {
    auto [at, isNew] = written_.try_emplace(kern);
    if (isNew) at->second = WrittenTenThousandths(KernAmount(kern, state_));
    return at->second;
  }

 private:
  const WriterState& state_;
  std::unordered_map<int32_t, std::string> texts_;
  int64_t largestText_ = 0;
  std::unordered_map<int32_t, int64_t> written_;
};

void AppendStep(std::string& out, const LigtableStep& step, KernAmounts& amounts) {
  AppendInteger(out, step.right);
  if (step.ligature) {
    out.append(" =: ");
    AppendInteger(out, step.result);
    return;
  }
  out.append(" kern ");
  out.append(amounts.Text(step.kern));
  out.append("u#");
}

// Four steps on the first line, five on each one after it.
void AppendStatement(std::string& out, const LigtableStatement& statement, KernAmounts& amounts) {
  out.append("ligtable ");
  AppendInteger(out, statement.left);
  out.append(": ");
  AppendStep(out, statement.steps[0], amounts);
  int n = 1;
  for (size_t i = 1; i < statement.steps.size(); ++i) {
    if (++n == 5) {
      n = 0;
      out.append(",\n");
    } else {
      out.push_back(',');
    }
    out.push_back(' ');
    AppendStep(out, statement.steps[i], amounts);
  }
}

}  // namespace

Ligtable KernLigtable(const GlyphFace& face, const std::vector<ExportEntry>& entries) {
  std::vector<uint16_t> glyphs;
  for (const ExportEntry& entry : entries) glyphs.push_back(entry.glyph);
  KernPairs kerning = face.KernPairsOf(glyphs);
  if (kerning.order == KernPairOrder::kAsListed) return ListedLigtable(kerning, entries);
  return ByGlyphLigtable(kerning.pairs, entries);
}

int64_t AppendLigtableStatements(std::string& out, const Ligtable& ligtable, const WriterState& state) {
  KernAmounts amounts(state);
  int64_t largestCode = 0;
  for (size_t s = 0; s < ligtable.statements.size(); ++s) {
    if (s > 0) out.append(";\n");
    const LigtableStatement& statement = ligtable.statements[s];
    AppendStatement(out, statement, amounts);
    largestCode = std::max<int64_t>(largestCode, std::abs(statement.left));
    for (const LigtableStep& step : statement.steps) {
      largestCode = std::max<int64_t>({largestCode, std::abs(step.right), step.ligature ? std::abs(step.result) : 0});
    }
  }
  if (ligtable.closed || !ligtable.statements.empty()) out.append(";\n");
  return std::max(largestCode * 10000, amounts.LargestText());
}

// design: [ligtable-capacity] (docs/design.md)
LigtableFit FitLigtable(Ligtable& ligtable, const WriterState& state) {
  size_t steps = 0;
  for (const LigtableStatement& statement : ligtable.statements) steps += statement.steps.size();
  if (steps <= kMaxKernAmounts) return {};  // most fonts: nothing to count
  // Every kern as written, and the steps no kern can free.
  KernAmounts amounts(state);
  std::vector<int64_t> kerns;
  size_t ligatures = 0;
  for (const LigtableStatement& statement : ligtable.statements) {
    for (const LigtableStep& step : statement.steps) {
      if (step.ligature) {
        ++ligatures;
      } else {
        kerns.push_back(amounts.Written(step.kern));
      }
    }
  }
  std::sort(kerns.begin(), kerns.end(), [](int64_t a, int64_t b) { return std::abs(a) < std::abs(b); });
  std::set<int64_t> distinct(kerns.begin(), kerns.end());
  // Leave out the smallest kerns, a magnitude at a time, until both fit.
  size_t dropped = 0;
  int64_t largestDropped = -1;
  while (ligatures + kerns.size() - dropped > kMaxLigtableSteps || distinct.size() > kMaxKernAmounts) {
    if (dropped == kerns.size()) {
      throw Refusal("ERROR: the ligatures make " + std::to_string(ligatures) +
                    " ligtable steps; METAFONT's limit is " + std::to_string(kMaxLigtableSteps) + "!");
    }
    largestDropped = std::abs(kerns[dropped]);
    for (; dropped < kerns.size() && std::abs(kerns[dropped]) == largestDropped; ++dropped) {
      distinct.erase(kerns[dropped]);
    }
  }
  if (dropped == 0) return {};
  for (LigtableStatement& statement : ligtable.statements) {
    std::erase_if(statement.steps, [&](const LigtableStep& step) {
      return !step.ligature && std::abs(amounts.Written(step.kern)) <= largestDropped;
    });
  }
  std::erase_if(ligtable.statements, [](const LigtableStatement& statement) { return statement.steps.empty(); });
  return {dropped, largestDropped};
}

void AppendFontParameters(std::string& out, uint16_t unitsPerEm, const WriterState& state) {
  const ExtendedReal size = ExtendedReal(state.maxHeight) / ExtendedReal(state.scaleFactor);
  const ExtendedReal space((size / ExtendedReal(2.0)).ToDouble());
  // 1.67 as the nearest value of the format: the quotient is rounded once.
  const ExtendedReal stretch = ExtendedReal(167.0) / ExtendedReal(100.0), shrink(2.5);
  const ExtendedReal quad = ToPoints(ExtendedReal(int64_t{2} * unitsPerEm), state);
  const struct {
    const char* name;
    ExtendedReal value;
  } parameters[] = {
      {"font_size ", size},
      {"font_normal_space ", space},
      {"font_normal_stretch ", space / stretch},
      {"font_normal_shrink ", space / shrink},
      {"font_quad ", quad},
      {"font_extra_space ", space / shrink},
  };
  for (const auto& parameter : parameters) {
    out.append(parameter.name);
    AppendReal(out, parameter.value);
    out.append("u#;\n");
  }
}

}  // namespace korvel
