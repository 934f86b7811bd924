#include "metafont/metafont_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "metafont/number_text.h"

namespace korvel {

const char* const kPreamble =
    "mode_setup;\n"
    "\n"
    "u#:=1pt#;\n"
    "define_pixels(u);\n"
    "currenttransform:=currenttransform scaled u;\n"
    "\n"
    "primarydef v picxor w =\n"
    " begingroup\n"
    "  picture q; q=v+w; cull q keeping (1,1); q\n"
    " endgroup\n"
    "enddef;\n"
    "\n"
    "\n"
    "picture pom;\n"
    "def neg expr p = pom:=nullpicture;\n"
    "%        if turningnumber p=0:\n"
    "          turningcheck:=0;\n"
    "          addto pom contour p.t_;\n"
    "          cull pom keeping (1,100);\n"
    "          currentpicture:=currentpicture picxor pom;\n"
    "          pom:=nullpicture;\n"
    "          addto pom contour reverse p.t_;\n"
    "          cull pom keeping (1,100);\n"
    "          turningcheck:=2;\n"
    "%        else: addto pom contour p.t_; fi\n"
    "        currentpicture:=currentpicture picxor pom; enddef;\n"
    "def c(expr a,b,c,d) = .. controls (a,b) and (c,d) .. enddef;\n"
    "\n";

namespace {

struct Kern {
  int right;
  int16_t value;
};

// The code under which each glyph is exported, the last entry winning;
// -1 for a glyph that is not exported. Sized up to the highest exported
// glyph: a pair naming a glyph past it has no code.
std::vector<int> CodesOfGlyphs(const std::vector<ExportEntry>& entries) {
  size_t size = 0;
  for (const ExportEntry& entry : entries) size = std::max<size_t>(size, size_t{entry.glyph} + 1);
  std::vector<int> codes(size, -1);
  for (const ExportEntry& entry : entries) codes[entry.glyph] = entry.code;
  return codes;
}

int CodeOf(const std::vector<int>& codes, uint16_t glyph) { return glyph < codes.size() ? codes[glyph] : -1; }

void AppendKern(std::string& out, const Kern& kern, const WriterState& state) {
  AppendInteger(out, kern.right);
  out.append(" kern ");
  long double amount = static_cast<long double>(2 * int32_t{kern.value}) / 100.0L /
                       static_cast<long double>(state.scaleFactor);
  AppendReal(out, amount);
  out.append("u#");
}

void AppendLigature(std::string& out, const LigatureStep& step) {
  AppendInteger(out, step.right);
  out.append(" =: ");
  AppendInteger(out, step.result);
}

// The steps of one left character, joined by ",": four on the statement's
// first line, then five on each.
class StatementWriter {
 public:
  StatementWriter(std::string& out, int left) : out_(out) {
    out_.append("ligtable ");
    AppendInteger(out_, left);
    out_.append(": ");
  }
  std::string& Next() {
    if (first_) {
      first_ = false;
      n_ = 1;
      return out_;
    }
    if (++n_ == 5) {
      n_ = 0;
      out_.append(",\n");
    } else {
      out_.push_back(',');
    }
    out_.push_back(' ');
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
  int n_ = 0;
};

struct KernGroup {
  int left;
  std::vector<Kern> kerns;
};

// The kern-table pairs between exported glyphs, one group per left code in
// the order of its first pair; total counts every pair of the subtables.
std::vector<KernGroup> KernGroups(const LoadedFont& font, const std::vector<ExportEntry>& entries,
                                  uint64_t& total) {
  std::vector<int> codes = CodesOfGlyphs(entries);
  std::array<int, 256> groupOf;
  groupOf.fill(-1);
  std::vector<KernGroup> groups;
  total = 0;
  for (const KernSubtable& subtable : font.kernSubtables) {
    if (subtable.version != 0) continue;
    total += subtable.pairs.size();
    for (const KernPair& pair : subtable.pairs) {
      int left = CodeOf(codes, pair.left);
      int right = CodeOf(codes, pair.right);
      if (left < 0 || right < 0) continue;
      if (groupOf[left] < 0) {
        groupOf[left] = static_cast<int>(groups.size());
        groups.push_back({left, {}});
      }
      groups[groupOf[left]].kerns.push_back({right, pair.value});
    }
  }
  return groups;
}

}  // namespace

void AppendLigtable(std::string& out, const LoadedFont& font, const std::vector<ExportEntry>& entries,
                    const WriterState& state) {
  if (font.kernSelected == -1) return;
  uint64_t total = 0;
  std::vector<KernGroup> groups = KernGroups(font, entries, total);
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out.append(";\n");
    StatementWriter statement(out, groups[g].left);
    for (const Kern& kern : groups[g].kerns) AppendKern(statement.Next(), kern, state);
  }
  if (total != 0) out.append(";\n");
}

void AppendTextLigtable(std::string& out, const LoadedFont& font, const std::vector<ExportEntry>& entries,
                        const std::vector<LigatureStep>& ligatures, bool kerning, const WriterState& state) {
  std::array<std::vector<LigatureStep>, 256> steps;
  std::array<std::vector<Kern>, 256> kerns;
  std::set<std::pair<int, int>> ligated;
  for (const LigatureStep& step : ligatures) {
    steps[step.left].push_back(step);
    ligated.insert({step.left, step.right});
  }
  uint64_t total = 0;
  if (kerning) {
    for (const KernGroup& group : KernGroups(font, entries, total)) {
      for (const Kern& kern : group.kerns) {
        if (!ligated.contains({group.left, kern.right})) kerns[group.left].push_back(kern);
      }
    }
  }
  for (int left = 0; left < 256; ++left) {
    if (steps[left].empty() && kerns[left].empty()) continue;
    StatementWriter statement(out, left);
    for (const LigatureStep& step : steps[left]) AppendLigature(statement.Next(), step);
    for (const Kern& kern : kerns[left]) AppendKern(statement.Next(), kern, state);
    out.append(";\n");
  }
}

void AppendFontParameters(std::string& out, const LoadedFont& font, const WriterState& state) {
  long double scale = static_cast<long double>(state.scaleFactor);
  long double size = static_cast<long double>(state.maxHeight) / scale;
  double space = static_cast<double>(size / 2);
  long double quad = static_cast<long double>(2 * uint32_t{font.head.unitsPerEm}) / 100.0L / scale;
  const struct {
    const char* name;
    long double value;
  } parameters[] = {
      {"font_size ", size},
      {"font_normal_space ", space},
      {"font_normal_stretch ", static_cast<long double>(space) / 1.67L},
      {"font_normal_shrink ", static_cast<long double>(space) / 2.5L},
      {"font_quad ", quad},
      {"font_extra_space ", static_cast<long double>(space) / 2.5L},
  };
  for (const auto& parameter : parameters) {
    out.append(parameter.name);
    AppendReal(out, parameter.value);
    out.append("u#;\n");
  }
}

}  // namespace korvel
