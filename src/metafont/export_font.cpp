#include "metafont/export_font.h"

#include <algorithm>
#include <cmath>

#include "font/sfnt/table_directory.h"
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
  const double length = ScratchToPoints(largest, state);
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
void SetScale(const LoadedFont& font, const ExportOptions& options, WriterState& state) {
  MeasureCharacters(options.scratchName, state);
  if (options.textFont) {
    if (font.head.unitsPerEm == 0) throw Refusal("ERROR: unitsPerEm is 0 in font file " + font.fileName + "!");
    state.scaleFactor = TextScaleFactor(font.head.unitsPerEm, options.designSize);
    return;
  }
  if (state.maxHeight == 0) throw Refusal("ERROR: no exported character has a height!");
  state.scaleFactor = static_cast<double>(static_cast<long double>(state.maxHeight) /
                                          static_cast<long double>(options.designSize));
}

// What a text font's ligtable and parameters are formed from: its drawn
// characters, and whether they are monospaced (for a CFF font that runs
// every drawn charstring, so it is found once).
struct TextCharacters {
  std::vector<ExportEntry> drawn;
  bool monospaced = false;
};

TextCharacters TextCharactersOf(const LoadedFont& font, const std::vector<ExportEntry>& entries) {
  TextCharacters characters{DrawnEntries(entries)};
  characters.monospaced = IsMonospaced(font, characters.drawn);
  return characters;
}

// The ligtable the file ends with: the kerns (without -NOKERN), and for a
// text font its ligatures before the kerns of each left character.
Ligtable LigtableOf(const LoadedFont& font, const ExportOptions& options, const std::vector<ExportEntry>& entries,
                    const TextCharacters& text) {
  if (!options.textFont) return options.kerning ? KernLigtable(font, entries) : Ligtable{};
  std::vector<LigatureStep> steps = TextLigatureSteps(FontLigaturesOf(font, text.drawn), text.drawn, text.monospaced);
  return TextLigtable(options.kerning ? KernLigtable(font, text.drawn) : Ligtable{}, steps);
}

// The font parameters, after the ligtable.
void AppendParameters(std::string& out, const LoadedFont& font, const ExportOptions& options,
                      const TextCharacters& text, const WriterState& state) {
  out.push_back('\n');
  if (!options.textFont) {
    AppendFontParameters(out, font, state);
    return;
  }
  AppendTextFontParameters(out, TextFontParametersOf(font, text.monospaced), options.designSize, state);
}

}  // namespace

void ExportFont(const LoadedFont& font, const ExportOptions& options, InputFile& exportList, Console& console) {
  std::vector<ExportEntry> entries = ReadExportList(font, options.exportListName, exportList, console);
  // A text font leaves out the characters the font lacks.
  if (options.textFont) entries = WrittenEntries(entries);
  console.Flush();
  WriteScratchFile(font, entries, options.scratchName, options.textFont);
  console.Line("Creating MetaFont file... (" + UpperCaseText(options.outputName) + ")");
  console.Flush();

  WriterState state;
  SetScale(font, options, state);
  const TextCharacters textCharacters = options.textFont ? TextCharactersOf(font, entries) : TextCharacters{};
  const Ligtable ligtable = LigtableOf(font, options, entries, textCharacters);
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
  AppendParameters(text, font, options, textCharacters, state);
  text.append("end;\n");
  output.Write(text);
  output.Close();
  scratch.Close();
}

void ExportFont(const LoadedFont& font, const ExportOptions& options, Console& console) {
  InputFile exportList(options.exportListName);
  ExportFont(font, options, exportList, console);
}

}  // namespace korvel
