/*
 * Runs the converter's own reader for one table, chosen by tag from a fixed list of rows. The
 * directory in the font decides whether the reader runs on the table's view or the row's rule for
 * a missing table applies.
 */
#include "support/read_table.h"

#include <stdexcept>
#include <string>

#include "font/cff/cff.h"
#include "font/glyf/glyph_table.h"
#include "font/glyf/loca.h"
#include "font/layout/gpos.h"
#include "font/layout/gsub.h"
#include "font/sfnt/table_directory.h"
#include "font/tables/cmap.h"
#include "font/tables/kern.h"
#include "font/tables/metrics.h"
#include "font/tables/os2.h"
#include "font/tables/post.h"

namespace korvel {
namespace {

enum class Absence { kRefused, kNoted, kPassedOver };

// A kNoted row must set absent, because ReadTable calls it without checking for null; the other
// rows leave it null.
struct TableReader {
  const char* tag;
  void (*read)(FontReader table, LoadedFont& font, Console& console);
  Absence absence;
  void (*absent)(LoadedFont& font, Console& console);
};

// Tags are compared whole, so the trailing space of "CFF " counts. The order of the rows has no
// effect, as each tag appears once.
constexpr TableReader kReaders[] = {
    {"cmap", ReadCmap, Absence::kRefused, nullptr},
    {"maxp", ReadMaxp, Absence::kRefused, nullptr},
    {"head", ReadHead, Absence::kRefused, nullptr},
    {"loca", ReadGlyphLocations, Absence::kRefused, nullptr},
    {"glyf", ReadGlyphOutlines, Absence::kRefused, nullptr},
    {"CFF ", ReadCff, Absence::kRefused, nullptr},
    {"hhea", ReadHhea, Absence::kRefused, nullptr},
    {"hmtx", ReadHmtx, Absence::kRefused, nullptr},
    {"kern", ReadKern, Absence::kNoted, NoKern},
    {"GPOS", ReadGpos, Absence::kPassedOver, nullptr},
    {"PCLT", ReadPclt, Absence::kNoted, NoPclt},
    {"post", ReadPost, Absence::kPassedOver, nullptr},
    {"OS/2", ReadOs2, Absence::kPassedOver, nullptr},
    {"GSUB", ReadGsub, Absence::kPassedOver, nullptr},
};

}  // namespace

void ReadTable(LoadedFont& font, std::string_view tag, Console& console) {
  for (const TableReader& reader : kReaders) {
    if (tag != reader.tag) continue;
    if (const TableRecord* record = FindTable(font.directory, tag)) {
      reader.read(TableView(font, *record), font, console);
    } else if (reader.absence == Absence::kNoted) {
      reader.absent(font, console);
    } else if (reader.absence == Absence::kRefused) {
      RequireTable(font, tag);  // refuses
    }
    return;
  }
  // Reached only when no row has the tag, which is a mistake in the test and not in the font.
  throw std::logic_error("no reader of table " + std::string(tag));
}

}  // namespace korvel
