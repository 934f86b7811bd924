#include "font/load_sequence.h"

#include <span>
#include <stdexcept>
#include <string>

#include "font/cff.h"
#include "font/cmap.h"
#include "font/glyphs.h"
#include "font/gpos.h"
#include "font/kern.h"
#include "font/metrics.h"
#include "font/os2.h"
#include "font/post.h"
#include "font/table_directory.h"

namespace korvel {
namespace {

// One table read: the progress text before it (none for the text font's
// tables), its tag, the reader, given a view of the table and its record,
// and for a table a font may lack, what its absence means.
struct TableStep {
  const char* progress;
  const char* tag;
  void (*read)(FontReader table, const TableRecord& record, LoadedFont& font, Console& console);
  void (*absent)(LoadedFont& font, Console& console);
};

// The readers in the order they rely on: loca needs maxp and head, glyf
// needs loca, hmtx needs hhea, GPOS (after kern) needs the kern pairs; the
// CFF table (in place of loca and glyf) needs maxp.
constexpr TableStep kFirstSteps[] = {
    {"cmap...", "cmap", [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadCmap(t, f); }, nullptr},
    {"maxp...", "maxp", [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadMaxp(t, f); }, nullptr},
    {"head...", "head", [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadHead(t, f); }, nullptr},
};
constexpr TableStep kTrueTypeSteps[] = {
    {"loca...", "loca",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadGlyphLocations(t, f); }, nullptr},
    {"glyf...", "glyf",
     [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadGlyphOutlines(t, f, c); }, nullptr},
};
constexpr TableStep kCffSteps[] = {
    {"CFF ...", "CFF ",
     [](FontReader t, const TableRecord& r, LoadedFont& f, Console& c) { ReadCff(t, r.length, f, c); }, nullptr},
};
constexpr TableStep kMetricSteps[] = {
    {"hhea...", "hhea", [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadHhea(t, f); }, nullptr},
    {"hmtx...", "hmtx",
     [](FontReader t, const TableRecord& r, LoadedFont& f, Console&) { ReadHmtx(t, r.length, f); }, nullptr},
    {"kern...", "kern", [](FontReader t, const TableRecord&, LoadedFont& f, Console& c) { ReadKern(t, f, c); },
     NoKern},
};
// After kern: GPOS, for a font whose kern table gives no pairs.
constexpr TableStep kLastSteps[] = {
    {"PCLT...", "PCLT", [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadPclt(t, f); }, NoPclt},
};
constexpr TableStep kTextFontSteps[] = {
    {nullptr, "post", [](FontReader t, const TableRecord&, LoadedFont& f, Console&) { ReadPost(t, f); },
     [](LoadedFont& f, Console&) { f.postFound = false; }},
    {nullptr, "OS/2", [](FontReader t, const TableRecord& r, LoadedFont& f, Console&) { ReadOs2(t, r.length, f); },
     [](LoadedFont& f, Console&) { f.os2Found = false; }},
};

const std::span<const TableStep> kAllSteps[] = {kFirstSteps, kTrueTypeSteps, kCffSteps,
                                                 kMetricSteps, kLastSteps, kTextFontSteps};

void RunStep(const TableStep& step, LoadedFont& font, Console& console) {
  const int number = FindTable(font.directory, step.tag);
  if (number < 0 && step.absent != nullptr) {
    step.absent(font, console);
    return;
  }
  const TableRecord& record = number < 0 ? RequireTable(font, step.tag) : font.directory.records[number - 1];
  step.read(TableView(font, record), record, font, console);
}

void RunSteps(std::span<const TableStep> steps, LoadedFont& font, Console& console) {
  for (const TableStep& step : steps) {
    console.Write(step.progress);
    RunStep(step, font, console);
    console.Line("done.");
  }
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

// A font whose kern table gives no pairs kerns with its GPOS table, if any.
void ReadGposStep(LoadedFont& font, Console& console) {
  if (KernPairsFound(font) || FindTable(font.directory, "GPOS") < 0) return;
  console.Write("GPOS...");
  ReadGpos(font, console);
  console.Line("done.");
}

}  // namespace

void ReadFontTables(LoadedFont& font, Console& console, const FaceRequest& face) {
  FontReader reader(font.bytes);
  const uint64_t directoryOffset = SelectFace(reader, font, face, console);
  console.Line("Tables:");
  ReadTableDirectory(reader, font, console, directoryOffset);
  console.Line("");
  const bool cff = HasCffOutlines(font);
  RunSteps(kFirstSteps, font, console);
  RunSteps(cff ? std::span<const TableStep>(kCffSteps) : std::span<const TableStep>(kTrueTypeSteps), font, console);
  RunSteps(kMetricSteps, font, console);
  ReadGposStep(font, console);
  RunSteps(kLastSteps, font, console);
  console.Line("");
  console.Line("Font loaded, " + std::to_string(font.maxp.numGlyphs) + " glyphs.");
}

void ReadTextFontTables(LoadedFont& font) {
  BufferConsole unused;
  for (const TableStep& step : kTextFontSteps) RunStep(step, font, unused);
}

void ReadTable(LoadedFont& font, std::string_view tag, Console& console) {
  for (std::span<const TableStep> steps : kAllSteps) {
    for (const TableStep& step : steps) {
      if (tag == step.tag) return RunStep(step, font, console);
    }
  }
  throw std::logic_error("no load step reads table " + std::string(tag));
}

}  // namespace korvel
