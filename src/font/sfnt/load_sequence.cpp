#include "font/sfnt/load_sequence.h"

#include <stdexcept>
#include <string>

#include "font/cff/cff.h"
#include "font/tables/cmap.h"
#include "font/glyf/glyphs.h"
#include "font/layout/gpos.h"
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
// text font's tables), its tag, the reader, given a view of the table and
// its record, and for a table a font may lack, what it sets instead.
struct TableStep {
  When when;
  const char* progress;
  const char* tag;
  void (*read)(FontReader table, const TableRecord& record, LoadedFont& font, Console& console);
  Absence absence;
  void (*absent)(LoadedFont& font, Console& console);
};

// An instance asked of a font without fvar.
void NotVariable(LoadedFont& font, Console&) {
  throw Refusal("ERROR: font file " + font.fileName + " is not a variable font!");
}

// The readers in the order they rely on: loca needs maxp and head, glyf
// needs loca, hmtx needs hhea, GPOS (after kern) needs the kern pairs; the
// CFF table (in place of loca and glyf) needs maxp.
constexpr TableStep kLoadSequence[] = {
    {When::kAlways, "cmap...", "cmap",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadCmap(t, f); }, Absence::kRefused, nullptr},
    {When::kAlways, "maxp...", "maxp",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadMaxp(t, f); }, Absence::kRefused, nullptr},
    {When::kAlways, "head...", "head",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadHead(t, f); }, Absence::kRefused, nullptr},
    {When::kTrueType, "loca...", "loca",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadGlyphLocations(t, f); }, Absence::kRefused,
     nullptr},
    {When::kTrueType, "glyf...", "glyf",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadGlyphOutlines(t, f, c); },
     Absence::kRefused, nullptr},
    {When::kInstance, "fvar...", "fvar", [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadFvar(t, f, c); },
     Absence::kPassedOver, NotVariable},
    {When::kInstance, "avar...", "avar", [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadAvar(t, f, c); },
     Absence::kPassedOver, nullptr},
    {When::kInstance, "gvar...", "gvar", [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadGvar(t, f, c); },
     Absence::kPassedOver, nullptr},
    {When::kCff, "CFF ...", "CFF ",
     [](FontReader t, const TableRecord& r, LoadedFont& f, Console& c) { ReadCff(t, r.length, f, c); },
     Absence::kRefused, nullptr},
    {When::kAlways, "hhea...", "hhea",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadHhea(t, f); }, Absence::kRefused, nullptr},
    {When::kAlways, "hmtx...", "hmtx",
     [](FontReader t, const TableRecord& r, LoadedFont& f, Console&) { ReadHmtx(t, r.length, f); },
     Absence::kRefused, nullptr},
    {When::kInstance, "HVAR...", "HVAR", [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadHvar(t, f, c); },
     Absence::kPassedOver, nullptr},
    {When::kAlways, "kern...", "kern",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadKern(t, f, c); }, Absence::kNoted,
     NoKern},
    // GPOS is read by its own reader, confined to the table's length.
    {When::kNoKernPairs, "GPOS...", "GPOS",
     [](FontReader, const TableRecord&, LoadedFont& f, Console& c) { ReadGpos(f, c); }, Absence::kPassedOver,
     nullptr},
    {When::kInstanceKerning, "GDEF...", "GDEF",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadGdefVariations(t, f, c); },
     Absence::kPassedOver, nullptr},
    {When::kAlways, "PCLT...", "PCLT",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadPclt(t, f); }, Absence::kNoted, NoPclt},
    {When::kInstance, "MVAR...", "MVAR", [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadMvar(t, f, c); },
     Absence::kPassedOver, nullptr},
    {When::kTextFont, nullptr, "post",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadPost(t, f); }, Absence::kPassedOver,
     [](LoadedFont& f, Console&) { f.postFound = false; }},
    {When::kTextFont, nullptr, "OS/2",
     [](FontReader t, const TableRecord& r, LoadedFont& f, Console&) { ReadOs2(t, r.length, f); },
     Absence::kPassedOver, [](LoadedFont& f, Console&) { f.os2Found = false; }},
};

// Runs a step, with its progress text when progress is true.
void RunStep(const TableStep& step, LoadedFont& font, Console& console, bool progress) {
  const int number = FindTable(font.directory, step.tag);
  if (number < 0 && step.absence == Absence::kPassedOver) {
    if (step.absent != nullptr) step.absent(font, console);
    return;
  }
  progress = progress && step.progress != nullptr;
  if (progress) console.Write(step.progress);
  if (number > 0) {
    const TableRecord& record = font.directory.records[number - 1];
    step.read(TableView(font, record), record, font, console);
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
  if (FindTable(font.directory, "glyf") > 0) return false;
  if (FindTable(font.directory, "CFF ") > 0) return true;
  if (FindTable(font.directory, "CFF2") > 0) {
    throw Refusal("ERROR: CFF2 outlines are not supported in font file " + font.fileName + "!");
  }
  return false;
}

bool Applies(When when, const LoadedFont& font, bool cff, bool instance) {
  switch (when) {
    case When::kInstance: return instance;
    case When::kInstanceKerning: return instance && font.gpos.usable;
    case When::kAlways: return true;
    case When::kTrueType: return !cff;
    case When::kCff: return cff;
    case When::kNoKernPairs: return !KernPairsFound(font);  // a font without kern pairs kerns with GPOS
    case When::kTextFont: return false;
  }
  return false;
}

}  // namespace

void ReadFontTables(LoadedFont& font, Console& console, const FaceRequest& face, const InstanceRequest& instance) {
  FontReader reader(font.bytes);
  const uint64_t directoryOffset = SelectFace(reader, font, face, console);
  console.Line("Tables:");
  ReadTableDirectory(reader, font, console, directoryOffset);
  console.Line("");
  const bool cff = HasCffOutlines(font);
  std::vector<std::string> warnings;
  for (const TableStep& step : kLoadSequence) {
    if (Applies(step.when, font, cff, instance.Given())) RunStep(step, font, console, true);
    // The instance is found among the axes and named instances before the
    // rest is read, so that a name or axis the font lacks stops the load.
    if (instance.Given() && std::string_view(step.tag) == "fvar") warnings = ResolveInstance(font, instance);
  }
  console.Line("");
  if (instance.Given()) {
    for (const std::string& warning : warnings) console.Line(warning);
    console.Line(FinishInstance(font));
  }
  console.Line("Font loaded, " + std::to_string(font.maxp.numGlyphs) + " glyphs.");
}

void ReadVariationAxes(LoadedFont& font) {
  const int number = FindTable(font.directory, "fvar");
  if (number < 0) return;
  BufferConsole unused;
  ReadFvar(TableView(font, font.directory.records[number - 1]), font, unused);
}

void ReadTextFontTables(LoadedFont& font) {
  BufferConsole unused;
  for (const TableStep& step : kLoadSequence) {
    if (step.when == When::kTextFont) RunStep(step, font, unused, false);
  }
}

void ReadTable(LoadedFont& font, std::string_view tag, Console& console) {
  for (const TableStep& step : kLoadSequence) {
    if (tag == step.tag) return RunStep(step, font, console, false);
  }
  throw std::logic_error("no load step reads table " + std::string(tag));
}

}  // namespace korvel
