#include "metafont/export_font.h"

#include "font/table_directory.h"
#include "metafont/export_list.h"
#include "metafont/metafont_file.h"
#include "metafont/path_conversion.h"
#include "metafont/scratch_file.h"
#include "metafont/scratch_reader.h"
#include "metafont/text_font.h"
#include "metafont/writer_state.h"
#include "system/fatal_error.h"
#include "system/files.h"

namespace korvel {
namespace {

constexpr size_t kFlushSize = 1 << 16;

// First pass: the tallest character. Made before the output file exists,
// so that a font with nothing to scale by leaves no file behind.
void MeasureCharacters(const std::string& scratchName, WriterState& state) {
  state.maxHeight = 0;
  ScratchReader scratch(scratchName);
  int64_t count = scratch.ReadInteger();
  state.charCount = count > 0 ? static_cast<uint64_t>(count) : 0;
  for (state.charIndex = 1; state.charIndex <= state.charCount; ++state.charIndex) {
    MeasureCharacter(scratch, state);
  }
  scratch.Close();
}

// The scale: the tallest exported character is the design size, or, for a
// text font, the em is.
void SetScale(const LoadedFont& font, const ExportOptions& options, WriterState& state) {
  if (options.textFont) {
    if (font.head.unitsPerEm == 0) throw Refusal("ERROR: unitsPerEm is 0 in font file " + font.fileName + "!");
    state.scaleFactor = TextScaleFactor(font.head.unitsPerEm, options.designSize);
    return;
  }
  MeasureCharacters(options.scratchName, state);
  if (state.maxHeight == 0) throw Refusal("ERROR: no exported character has a height!");
  state.scaleFactor = static_cast<double>(static_cast<long double>(state.maxHeight) /
                                          static_cast<long double>(options.designSize));
}

// The ligtable and the font parameters, after the characters.
void AppendFontEnd(std::string& text, const LoadedFont& font, const ExportOptions& options,
                   const std::vector<ExportEntry>& entries, const WriterState& state) {
  if (!options.textFont) {
    if (options.kerning) AppendLigtable(text, font, entries, state);
    text.push_back('\n');
    AppendFontParameters(text, font, state);
    return;
  }
  std::vector<ExportEntry> drawn = DrawnEntries(entries);
  bool monospaced = IsMonospaced(font, drawn);
  std::vector<LigatureStep> steps = TextLigatureSteps(FontLigaturesOf(font, drawn), drawn, monospaced);
  AppendTextLigtable(text, font, drawn, steps, options.kerning, state);
  text.push_back('\n');
  AppendTextFontParameters(text, TextFontParametersOf(font, monospaced), options.designSize, state);
}

}  // namespace

void ExportFont(const LoadedFont& font, const ExportOptions& options, Console& console) {
  std::vector<ExportEntry> entries = ReadExportList(font, options.exportListName, console);
  // A text font leaves out the characters the font lacks.
  if (options.textFont) entries = WrittenEntries(entries);
  WriteScratchFile(font, entries, options.scratchName, options.textFont);
  console.Line("Creating MetaFont file... (" + UpperCaseText(options.outputName) + ")");

  WriterState state;
  SetScale(font, options, state);

  OutputFile output(options.outputName);
  std::string text;
  text.reserve(2 * kFlushSize);  // a flush's worth and the block that passes it
  text = kPreamble;
  ScratchReader scratch(options.scratchName);
  int64_t count = scratch.ReadInteger();
  state.charCount = count > 0 ? static_cast<uint64_t>(count) : 0;
  for (state.charIndex = 1; state.charIndex <= state.charCount; ++state.charIndex) {
    WriteCharacter(scratch, text, state, console);
    if (text.size() >= kFlushSize) {
      output.Write(text);
      text.clear();
    }
  }
  AppendFontEnd(text, font, options, entries, state);
  text.append("end;\n");
  output.Write(text);
  output.Close();
  scratch.Close();
}

}  // namespace korvel
