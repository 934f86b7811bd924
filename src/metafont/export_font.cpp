#include "metafont/export_font.h"

#include <algorithm>
#include <cmath>

#include "font/table_directory.h"
#include "metafont/export_list.h"
#include "metafont/metafont_file.h"
#include "metafont/number_text.h"
#include "metafont/path_conversion.h"
#include "metafont/scratch_file.h"
#include "metafont/scratch_reader.h"
#include "metafont/writer_state.h"
#include "system/fatal_error.h"
#include "system/files.h"

namespace korvel {
namespace {

constexpr size_t kFlushSize = 1 << 16;
constexpr double kMetafontLimit = 4095;        // the largest whole number METAFONT holds
constexpr double kPointsPerInch = 72.27;
constexpr double kHighestResolutionNeeded = 2400;  // the finest printer modes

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

// The scale that turns scratch values into u#: the tallest character is
// the design size.
double ScaleFactorOf(const WriterState& state, double designSize) {
  return static_cast<double>(static_cast<long double>(state.maxHeight) / static_cast<long double>(designSize));
}

// METAFONT holds no number of 4096 or more, and a mode multiplies every
// length by its pixels per point: a file whose lengths reach the limit is
// refused, one that a printer's resolution would push past it is flagged.
void CheckNumberLimit(const LoadedFont& font, const std::vector<ExportEntry>& entries,
                      const ExportOptions& options, const WriterState& state, Console& console) {
  double largest = state.maxLength;
  if (options.kerning) largest = std::max(largest, LargestKernLength(font, entries));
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

}  // namespace

void ExportFont(const LoadedFont& font, const ExportOptions& options, Console& console) {
  std::vector<ExportEntry> entries =
      options.exportList != nullptr
          ? ReadExportList(font, options.exportListName, *options.exportList, console)
          : ReadExportList(font, options.exportListName, console);
  WriteScratchFile(font, entries, options.scratchName);
  console.Line("Creating MetaFont file... (" + UpperCaseText(options.outputName) + ")");

  WriterState state;
  MeasureCharacters(options.scratchName, state);
  if (state.maxHeight == 0) throw Refusal("ERROR: no exported character has a height!");
  state.scaleFactor = ScaleFactorOf(state, options.designSize);
  CheckNumberLimit(font, entries, options, state, console);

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
  if (options.kerning) AppendLigtable(text, font, entries, state);
  text.push_back('\n');
  AppendFontParameters(text, font, state);
  text.append("end;\n");
  output.Write(text);
  output.Close();
  scratch.Close();
}

}  // namespace korvel
