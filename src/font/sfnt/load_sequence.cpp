#include "font/sfnt/load_sequence.h"

#include <stdexcept>
#include <string>

#include "font/cff/cff.h"
#include "font/tables/cmap.h"
#include "font/glyf/glyph_table.h"
#include "font/glyf/loca.h"
#include "font/layout/gpos.h"
#include "font/layout/gsub.h"
#include "font/tables/kern.h"
#include "font/tables/metrics.h"
#include "font/tables/os2.h"
#include "font/tables/post.h"
#include "font/sfnt/table_directory.h"
#include "font/variations/instance.h"
#include "font/variations/variation_tables.h"

namespace korvel {
namespace {

// When a step runs: always, for one kind of outlines, when the kern table
// gave no pairs, only for a text font (-TEXT), or only when an instance of
// a variable font is asked for (for its kerning: when GPOS kerns).
enum class When { kAlways, kTrueType, kCff, kNoKernPairs, kTextFont, kInstance, kInstanceKerning };

// What a font without the table gets: a refusal, a note in the progress
// line, or nothing at all (not even the progress text).
enum class Absence { kRefused, kNoted, kPassedOver };

// One table read: when it runs, the progress text before it (none for the
// text font's tables), its tag, the reader, given a view of the table, and
// for a table a font may lack, what it sets instead.
struct TableStep {
  When when;
  const char* progress;
  const char* tag;
  void (*read)(FontReader table, LoadedFont& font, Console& console);
  Absence absence;
  void (*absent)(LoadedFont& font, Console& console);
};

void NoPost(LoadedFont& font, Console&) { font.postFound = false; }
void NoOs2(LoadedFont& font, Console&) { font.os2Found = false; }
void NoGsub(LoadedFont& font, Console&) { font.gsub = GsubTable(); }

// An instance asked of a font without fvar.
void NotVariable(LoadedFont& font, Console&) {
  throw Refusal("ERROR: font file " + font.fileName + " is not a variable font!");
}

// The readers in the order they rely on: loca needs maxp and head, glyf
// needs loca, hmtx needs hhea, GPOS (after kern) needs the kern pairs; the
// CFF table (in place of loca and glyf) needs maxp.
constexpr TableStep kLoadSequence[] = {
    {When::kAlways, "cmap...", "cmap", ReadCmap, Absence::kRefused, nullptr},
    {When::kAlways, "maxp...", "maxp", ReadMaxp, Absence::kRefused, nullptr},
    {When::kAlways, "head...", "head", ReadHead, Absence::kRefused, nullptr},
    {When::kTrueType, "loca...", "loca", ReadGlyphLocations, Absence::kRefused, nullptr},
    {When::kTrueType, "glyf...", "glyf", ReadGlyphOutlines, Absence::kRefused, nullptr},
    {When::kInstance, "fvar...", "fvar", ReadFvar, Absence::kPassedOver, NotVariable},
    {When::kInstance, "avar...", "avar", ReadAvar, Absence::kPassedOver, nullptr},
    {When::kInstance, "gvar...", "gvar", ReadGvar, Absence::kPassedOver, nullptr},
    {When::kCff, "CFF ...", "CFF ", ReadCff, Absence::kRefused, nullptr},
    {When::kAlways, "hhea...", "hhea", ReadHhea, Absence::kRefused, nullptr},
    {When::kAlways, "hmtx...", "hmtx", ReadHmtx, Absence::kRefused, nullptr},
    {When::kInstance, "HVAR...", "HVAR", ReadHvar, Absence::kPassedOver, nullptr},
    {When::kAlways, "kern...", "kern", ReadKern, Absence::kNoted, NoKern},
    {When::kNoKernPairs, "GPOS...", "GPOS", ReadGpos, Absence::kPassedOver, nullptr},
    {When::kInstanceKerning, "GDEF...", "GDEF", ReadGdefVariations, Absence::kPassedOver, nullptr},
    {When::kAlways, "PCLT...", "PCLT", ReadPclt, Absence::kNoted, NoPclt},
    {When::kInstance, "MVAR...", "MVAR", ReadMvar, Absence::kPassedOver, nullptr},
    {When::kTextFont, nullptr, "post", ReadPost, Absence::kPassedOver, NoPost},
    {When::kTextFont, nullptr, "OS/2", ReadOs2, Absence::kPassedOver, NoOs2},
    {When::kTextFont, nullptr, "GSUB", ReadGsub, Absence::kPassedOver, NoGsub},
};

// Runs a step, with its progress text when progress is true.
void RunStep(const TableStep& step, LoadedFont& font, Console& console, bool progress) {
  const TableRecord* record = FindTable(font.directory, step.tag);
  if (record == nullptr && step.absence == Absence::kPassedOver) {
    if (step.absent != nullptr) step.absent(font, console);
    return;
  }
  progress = progress && step.progress != nullptr;
  if (progress) console.Write(step.progress);
  if (record != nullptr) {
    step.read(TableView(font, *record), font, console);
  } else if (step.absence == Absence::kNoted) {
    step.absent(font, console);
  } else {
    RequireTable(font, step.tag);  // refuses the run
  }
  if (progress) console.Line("done.");
}

bool KernPairsFound(const LoadedFont& font) {
  for (const KernSubtable& subtable : font.kernSubtables) {
    if (subtable.version == 0 && !subtable.pairs.empty()) return true;
  }
  return false;
}

// A font has PostScript outlines when it has a CFF table and no glyf.
bool HasCffOutlines(const LoadedFont& font) {
  if (FindTable(font.directory, "glyf") != nullptr) return false;
  if (FindTable(font.directory, "CFF ") != nullptr) return true;
  if (FindTable(font.directory, "CFF2") != nullptr) {
    throw Refusal("ERROR: CFF2 outlines are not supported in font file " + font.fileName + "!");
  }
  return false;
}

bool Applies(When when, const LoadedFont& font, bool cff, const LoadRequest& request) {
  switch (when) {
    case When::kInstance: return request.instance.Given();
    case When::kInstanceKerning: return request.instance.Given() && font.gpos.usable;
    case When::kAlways: return true;
    case When::kTrueType: return !cff;
    case When::kCff: return cff;
    case When::kNoKernPairs: return !KernPairsFound(font);  // a font without kern pairs kerns with GPOS
    case When::kTextFont: return request.textFont;
  }
  return false;
}

}  // namespace

void ReadFontTables(LoadedFont& font, Console& console, const LoadRequest& request) {
  FontReader reader(font.bytes);
  const uint64_t directoryOffset = SelectFace(reader, font, request.face, console);
  console.Line("Tables:");
  ReadTableDirectory(reader, font, console, directoryOffset);
  console.Line("");
  const bool cff = HasCffOutlines(font);
  std::vector<std::string> warnings;
  for (const TableStep& step : kLoadSequence) {
    if (Applies(step.when, font, cff, request)) RunStep(step, font, console, true);
    // The instance is found among the axes and named instances before the
    // rest is read, so that a name or axis the font lacks stops the load.
    if (request.instance.Given() && std::string_view(step.tag) == "fvar") {
      warnings = ResolveInstance(font, request.instance);
    }
  }
  console.Line("");
  if (request.instance.Given()) {
    for (const std::string& warning : warnings) console.Line(warning);
    console.Line(FinishInstance(font));
  }
  console.Line("Font loaded, " + std::to_string(font.maxp.numGlyphs) + " glyphs.");
  FeatureRequest features = request.features;
  features.ligatures = request.textFont;
  ReadGsubFeatures(font, features);
}

void ReadVariationAxes(LoadedFont& font) {
  const TableRecord* record = FindTable(font.directory, "fvar");
  if (record == nullptr) return;
  BufferConsole unused;
  ReadFvar(TableView(font, *record), font, unused);
}

}  // namespace korvel
