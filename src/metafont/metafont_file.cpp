#include "metafont/metafont_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "metafont/number_text.h"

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

void AppendStatement(std::string& out, int left, const std::vector<Kern>& kerns, const WriterState& state) {
  out.append("ligtable ");
  AppendInteger(out, left);
  out.append(": ");
  AppendKern(out, kerns[0], state);
  int n = 1;
  for (size_t i = 1; i < kerns.size(); ++i) {
    if (++n == 5) {
      n = 0;
      out.append(",\n");
    } else {
      out.push_back(',');
    }
    out.push_back(' ');
    AppendKern(out, kerns[i], state);
  }
}

}  // namespace

void AppendLigtable(std::string& out, const LoadedFont& font, const std::vector<ExportEntry>& entries,
                    const WriterState& state) {
  if (font.kernSelected == -1) return;
  std::vector<int> codes = CodesOfGlyphs(entries);
  std::array<int, 256> groupOf;
  groupOf.fill(-1);
  std::vector<int> lefts;
  std::vector<std::vector<Kern>> groups;
  uint64_t total = 0;
  for (const KernSubtable& subtable : font.kernSubtables) {
    if (subtable.version != 0) continue;
    total += subtable.pairs.size();
    for (const KernPair& pair : subtable.pairs) {
      int left = CodeOf(codes, pair.left);
      int right = CodeOf(codes, pair.right);
      if (left < 0 || right < 0) continue;
      if (groupOf[left] < 0) {
        groupOf[left] = static_cast<int>(groups.size());
        lefts.push_back(left);
        groups.emplace_back();
      }
      groups[groupOf[left]].push_back({right, pair.value});
    }
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out.append(";\n");
    AppendStatement(out, lefts[g], groups[g], state);
  }
  if (total != 0) out.append(";\n");
}

double LargestKernLength(const LoadedFont& font, const std::vector<ExportEntry>& entries) {
  if (font.kernSelected == -1) return 0;
  std::vector<int> codes = CodesOfGlyphs(entries);
  int32_t largest = 0;
  for (const KernSubtable& subtable : font.kernSubtables) {
    if (subtable.version != 0) continue;
    for (const KernPair& pair : subtable.pairs) {
      if (CodeOf(codes, pair.left) < 0 || CodeOf(codes, pair.right) < 0) continue;
      largest = std::max(largest, std::abs(2 * int32_t{pair.value}));
    }
  }
  return largest;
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
