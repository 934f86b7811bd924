#include "metafont/export_font.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "metafont/export_list.h"
#include "metafont/metafont_file.h"
#include "metafont/metafont_limits.h"
#include "metafont/number_text.h"
#include "metafont/path_conversion.h"
#include "metafont/records.h"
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

// The exported characters' records as the two passes read them: kept in
// memory, or with -EXP written to the scratch file and read back from it.
class CharacterRecords {
 public:
  CharacterRecords(const GlyphFace& face, const std::vector<ExportEntry>& entries, const ExportOptions& options)
      : scratchName_(options.keepScratch ? options.scratchName : std::string()) {
    if (options.keepScratch) {
      WriteScratchFile(face, entries, scratchName_, options.textFont);
    } else {
      CheckEntriesDrawable(face, entries);
      WriteCharacterRecords(face, entries, memory_, options.textFont);
    }
  }
  // A reader from the first record on.
  std::unique_ptr<RecordReader> Read() const {
    if (!scratchName_.empty()) return std::make_unique<ScratchReader>(scratchName_);
    return std::make_unique<MemoryRecords::Reader>(memory_.Read());
  }

 private:
  std::string scratchName_;  // empty: in memory
  MemoryRecords memory_;
};

// First pass: the tallest character. Made before the output file exists,
// so that a font with nothing to scale by leaves no file behind.
void MeasureCharacters(const CharacterRecords& records, WriterState& state) {
  state.maxHeight = 0;
  std::unique_ptr<RecordReader> scratch = records.Read();
  for (int64_t left = scratch->ReadInteger(); left > 0; --left) MeasureCharacter(*scratch, state);
  scratch->Close();
}

// METAFONT holds no number of 4096 or more, TFM no character dimension of
// 2048 pt or more: a file that reaches either is refused. A mode multiplies
// the lengths of the characters by its pixels per point: a file that a
// printer's resolution would push past METAFONT's pixels is flagged.
// `tail` is the text after the characters (ligtable and parameters).
struct Tail {
  std::string text;
  int64_t largest = 0;  // its largest number, in ten-thousandths
};

void CheckNumberLimit(const Tail& tail, const ExportOptions& options, const WriterState& state,
                      Console& console) {
  const std::string size = RealText(options.designSize);
  const int64_t drawn = WrittenTenThousandths(ToPoints(ExtendedReal(state.maxLength), state).ToDouble());
  const int64_t largest = std::max(drawn, tail.largest);
  if (largest >= static_cast<int64_t>(kMetafontLimit + 1) * 10000) {
    throw Refusal("ERROR: size " + size + " makes lengths of " + RealText(largest / 10000.0) +
                  " pt; METAFONT's limit is 4095 pt!");
  }
  const std::pair<const char*, double> dimensions[] = {
      {"wide", state.tfmWidth}, {"high", state.tfmHeight}, {"deep", state.tfmDepth}};
  for (const auto& [word, value] : dimensions) {
    const int64_t dimension = WrittenTenThousandths(ToPoints(ExtendedReal(value), state).ToDouble());
    if (dimension >= static_cast<int64_t>(kTfmLimit + 1) * 10000) {
      throw Refusal("ERROR: size " + size + " makes a character " + RealText(dimension / 10000.0) + " pt " + word +
                    "; TFM's limit is 2047 pt!");
    }
  }
  const int resolution = HighestResolution(drawn, static_cast<int>(kHighestResolutionNeeded));
  if (resolution < kHighestResolutionNeeded) {
    console.Line("WARNING: METAFONT can use this file up to " + std::to_string(resolution) + " dpi.");
  }
}

// The scale that turns scratch values into u#: the tallest exported
// character is the design size, or, for a text font, the em is. The
// measuring pass runs either way: it finds the largest length the file
// will hold.
void SetScale(const GlyphFace& face, const ExportOptions& options, const CharacterRecords& records,
              WriterState& state) {
  MeasureCharacters(records, state);
  if (options.textFont) {
    if (face.UnitsPerEm() == 0) throw Refusal("ERROR: unitsPerEm is 0 in font file " + face.FileName() + "!");
    state.scaleFactor = TextScaleFactor(face.UnitsPerEm(), options.designSize);
    return;
  }
  if (state.maxHeight == 0) throw Refusal("ERROR: no exported character has a height!");
  state.scaleFactor = (ExtendedReal(state.maxHeight) / ExtendedReal(options.designSize)).ToDouble();
}

// The ligtable the file ends with: the kerns (without -NOKERN), and for a
// text font its ligatures before the kerns of each left character.
Ligtable LigtableOf(const GlyphFace& face, const ExportOptions& options, const std::vector<ExportEntry>& entries,
                    const TextCharacters& text) {
  if (!options.textFont) return options.kerning ? KernLigtable(face, SingleGlyphEntries(entries)) : Ligtable{};
  return TextFontLigtable(face, text, options.kerning);
}

// The text after the characters: the ligtable, the font parameters and
// "end;".
Tail TailOf(const GlyphFace& face, const ExportOptions& options, const Ligtable& ligtable,
            const TextCharacters& text, const WriterState& state) {
  Tail tail;
  std::string& out = tail.text;
  const int64_t largestKern = AppendLigtableStatements(out, ligtable, state);
  out.push_back('\n');
  const size_t parameters = out.size();
  if (options.textFont) {
    AppendTextFontParameters(out, TextFontParametersOf(face, text.monospaced), options.designSize, state);
  } else {
    AppendFontParameters(out, face.UnitsPerEm(), state);
  }
  out.append("end;\n");
  tail.largest = std::max(largestKern, LargestNumberIn(std::string_view(out).substr(parameters)));
  return tail;
}

}  // namespace

void ExportFont(const GlyphFace& face, const ExportOptions& options, InputFile& exportList, Console& console) {
  std::vector<ExportEntry> entries = ReadExportList(face, options.exportListName, exportList, console);
  // A text font leaves out the characters the font lacks.
  if (options.textFont) entries = DrawablePairsOnly(face, WrittenEntries(entries));
  console.Flush();
  const CharacterRecords records(face, entries, options);
  console.Line("Creating MetaFont file... (" + UpperCaseText(options.outputName) + ")");
  console.Flush();

  WriterState state;
  SetScale(face, options, records, state);
  const TextCharacters textCharacters = options.textFont ? TextCharactersOf(face, entries) : TextCharacters{};
  Ligtable ligtable = LigtableOf(face, options, entries, textCharacters);
  const LigtableFit fit = FitLigtable(ligtable, state);
  if (fit.dropped > 0) {
    console.Line("WARNING: " + std::to_string(fit.dropped) + " kerns of at most " + RealText(fit.largest / 10000.0) +
                 " pt left out; METAFONT holds 15000 ligtable steps and 2500 kerns.");
  }
  const Tail tail = TailOf(face, options, ligtable, textCharacters, state);
  CheckNumberLimit(tail, options, state, console);

  // design: [cut] (docs/design.md)
  OutputFile output(options.outputName);
  std::string text;
  text.reserve(2 * kFlushSize);  // a flush's worth and the block that passes it
  text = kPreamble;
  // A text font's characters carry their italic corrections.
  const std::vector<int64_t> italic = options.textFont ? ItalicCorrections(face, entries) : std::vector<int64_t>{};
  std::unique_ptr<RecordReader> scratch = records.Read();
  CharacterWriter writer(state);
  size_t record = 0;
  for (int64_t left = scratch->ReadInteger(); left > 0; --left, ++record) {
    writer.Write(*scratch, text, console, record < italic.size() ? 2.0 * static_cast<double>(italic[record]) : 0);
    if (text.size() >= kFlushSize) {
      output.Write(text);
      text.clear();
    }
  }
  text.append(tail.text);
  output.Write(text);
  output.Close();
  scratch->Close();
}

}  // namespace korvel
