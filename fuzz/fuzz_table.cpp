// Fuzz targets that put the input into one table of a sound font (GPOS,
// GSUB, CFF or the format-12 character map, by KORVEL_FUZZ_TABLE) and export
// every character of the T1 list as a text font; the GSUB target also
// exports with named features, and the character map's target also lists
// the font's codes as korvel-charmap does.
#include <cstddef>
#include <cstdint>

#include "driver/charmap.h"
#include "fuzz_run.h"
#include "system/console.h"
#include "table_font.h"

namespace {

constexpr korvel::fuzz::TableKind kKind = korvel::fuzz::TableKind::KORVEL_FUZZ_TABLE;

void ListCodes() {
  korvel::BufferConsole console;
  const int status = korvel::RunCharmap({"korvel-charmap", korvel::fuzz::InRunFolder("font.ttf")}, console);
  korvel::fuzz::AbortUnlessDefined(status, console.text());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvel::fuzz::WriteFile("t1.ttc", korvel::fuzz::T1ListText());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const korvel::test::Bytes font = korvel::fuzz::FontWithTable(kKind, korvel::test::Bytes(data, data + size));
  korvel::fuzz::WriteFile("font.ttf", font.data(), font.size());
  korvel::fuzz::RunAndCheck("font.ttf", "t1.ttc", {"-TEXT"});
  if (kKind == korvel::fuzz::TableKind::kGsub) {
    // The single, alternate and ligature substitutions of named features
    // (the seeds' small capitals, old-style figures and alternates); a
    // feature the input lacks is refused before any glyph is drawn.
    korvel::fuzz::RunAndCheck("font.ttf", "t1.ttc", {"-TEXT", "-FEATURE", "smcp,onum"});
    korvel::fuzz::RunAndCheck("font.ttf", "t1.ttc", {"-FEATURE", "salt:2,dlig"});
  }
  if (kKind == korvel::fuzz::TableKind::kCmap12) ListCodes();
  return 0;
}
