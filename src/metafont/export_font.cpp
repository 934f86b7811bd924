#include "metafont/export_font.h"

#include <algorithm>
#include <cmath>

#include "metafont/export_list.h"
#include "metafont/metafont_file.h"
#include "metafont/number_text.h"
#include "metafont/path_conversion.h"
#include "metafont/scratch_file.h"
#include "metafont/scratch_reader.h"
#include "metafont/text_font.h"
#include "metafont/writer_state.h"
#include "system/fatal_error.h"
#include "system/files.h"
#include "system/limits.h"
#include "system/text.h"

namespace korvel {
namespace {

// First pass: the tallest character. Made before the output file exists,
// so that a font with nothing to scale by leaves no file behind.
void MeasureCharacters(const std::string& scratchName, WriterState& state) {
  state.maxHeight = 0;
  ScratchReader scratch(scratchName);
  for (int64_t left = scratch.ReadInteger(); left > 0; --left) MeasureCharacter(scratch, state);
  scratch.Close();
}

// METAFONT holds no number of 4096 or more, and a mode multiplies every
// length by its pixels per point: a file whose lengths reach the limit is
// refused, one that a printer's resolution would push past it is flagged.
void CheckNumberLimit(const Ligtable& ligtable, const ExportOptions& options, const WriterState& state,
                      Console& console) {
  const double largest = std::max(state.maxLength, LargestKernLength(ligtable));
  const double length = ToPoints(ExtendedReal(largest), state).ToDouble();
  if (length >= kMetafontLimit + 1) {
    throw Refusal("ERROR: size " + RealText(options.designSize) + " makes lengths of " + RealText(length) +
                  " pt; METAFONT's limit is 4095 pt!");
  }
  if (length <= 0) return;
  const double resolution = std::floor(kMetafontLimit / length * kPointsPerInch);
  if (resolution < kHighestResolutionNeeded) {
    console.Line("WARNING: METAFONT can use this file up to " + std::to_string(static_cast<int64_t>(resolution)) +
                 " dpi.");
  }
}

// The scale that turns scratch values into u#: the tallest exported
// character is the design size, or, for a text font, the em is. The
// measuring pass runs either way: it finds the largest length the file
// will hold.
void SetScale(const GlyphFace& face, const ExportOptions& options, WriterState& state) {
  MeasureCharacters(options.scratchName, state);
  if (options.textFont) {
    if (face.UnitsPerEm() == 0) throw Refusal("ERROR: unitsPerEm is 0 in font file " + face.FileName() + "!");
    state.scaleFactor = TextScaleFactor(face.UnitsPerEm(), options.designSize);
    return;
  }
  if (state.maxHeight == 0) throw Refusal("ERROR: no exported character has a height!");
  state.scaleFactor = (ExtendedReal(state.maxHeight) / ExtendedReal(options.designSize)).ToDouble();
}

// What a text font's ligtable and parameters are formed from: its drawn
// characters, and whether they are monospaced.
struct TextCharacters {
  std::vector<ExportEntry> drawn;
  bool monospaced = false;
};

TextCharacters TextCharactersOf(const GlyphFace& face, const std::vector<ExportEntry>& entries) {
  TextCharacters characters{DrawnEntries(entries)};
  characters.monospaced = IsMonospaced(face, characters.drawn);
  return characters;
}

// The ligtable the file ends with: the kerns (without -NOKERN), and for a
// text font its ligatures before the kerns of each left character.
Ligtable LigtableOf(const GlyphFace& face, const ExportOptions& options, const std::vector<ExportEntry>& entries,
                    const TextCharacters& text) {
  if (!options.textFont) return options.kerning ? KernLigtable(face, entries) : Ligtable{};
  std::vector<LigatureStep> steps = TextLigatureSteps(FontLigaturesOf(face, text.drawn), text.drawn, text.monospaced);
  return TextLigtable(options.kerning ? KernLigtable(face, text.drawn) : Ligtable{}, steps);
}

// The font parameters, after the ligtable.
void AppendParameters(std::string& out, const GlyphFace& face, const ExportOptions& options,
                      const TextCharacters& text, const WriterState& state) {
  out.push_back('\n');
  if (!options.textFont) {
    AppendFontParameters(out, face.UnitsPerEm(), state);
    return;
  }
  AppendTextFontParameters(out, TextFontParametersOf(face, text.monospaced), options.designSize, state);
}

}  // namespace

void ExportFont(const GlyphFace& face, const ExportOptions& options, InputFile& exportList, Console& console) {
  std::vector<ExportEntry> entries = ReadExportList(face, options.exportListName, exportList, console);
  // A text font leaves out the characters the font lacks.
  if (options.textFont) entries = WrittenEntries(entries);
  WriteScratchFile(face, entries, options.scratchName, options.textFont);
  console.Line("Creating MetaFont file... (" + UpperCaseText(options.outputName) + ")");

  WriterState state;
  SetScale(face, options, state);
  const TextCharacters textCharacters = options.textFont ? TextCharactersOf(face, entries) : TextCharacters{};
  const Ligtable ligtable = LigtableOf(face, options, entries, textCharacters);
  CheckNumberLimit(ligtable, options, state, console);

  // design: [cut] (docs/design.md)
  OutputFile output(options.outputName);
  std::string text;
  text.reserve(2 * kFlushSize);  // a flush's worth and the block that passes it
  text = kPreamble;
  ScratchReader scratch(options.scratchName);
  for (int64_t left = scratch.ReadInteger(); left > 0; --left) {
    WriteCharacter(scratch, text, state, console);
    if (text.size() >= kFlushSize) {
      output.Write(text);
      text.clear();
    }
  }
  AppendLigtableStatements(text, ligtable, state);
  AppendParameters(text, face, options, textCharacters, state);
  text.append("end;\n");
  output.Write(text);
  output.Close();
  scratch.Close();
}

void ExportFont(const GlyphFace& face, const ExportOptions& options, Console& console) {
  InputFile exportList(options.exportListName);
  ExportFont(face, options, exportList, console);
}

}  // namespace korvel
