// Fuzz target: the input is a font file, loaded and exported in full with a
// fixed export list (printable ASCII and a few codes at the edges), once as
// it is, once as a text font (-TEXT: post, OS/2 and GSUB are read too) and
// once as a text font at an instance of a variable font (the variation
// tables are read too).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "font/layout/gsub.h"
#include "font/sfnt/load_sequence.h"
#include "fuzz_run.h"
#include "system/console.h"

namespace {

// The text-font run asks GSUB only about the exported glyphs; here its
// reader is asked for the ligatures among the first glyphs of a font that
// loads.
void ReadLigatures(const uint8_t* data, size_t size) {
  korvel::LoadedFont font;
  font.bytes = std::vector<uint8_t>(data, data + size);
  korvel::BufferConsole console;
  try {
    korvel::ReadFontTables(font, console);
  } catch (const std::exception&) {
    return;  // a failure the run above has already shown to be a defined one
  }
  std::vector<uint16_t> glyphs;
  for (uint32_t g = 0; g < font.maxp.numGlyphs && g < 512; ++g) glyphs.push_back(static_cast<uint16_t>(g));
  korvel::GsubLigatures(font, glyphs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string list = ";; printable ASCII and a few edge codes\n";
  for (int code = 32; code <= 126; ++code) list += std::to_string(code) + " " + std::to_string(code) + "\n";
  list += "0 0\n255 $FFFF\n233 $00E9\n1 $FFFD\n160 $F000\n23 $200C\n21 $2013\n22 $2014\n27 $FB00\n"
          "28 $FB01\n30 $FB03\n";
  korvel::fuzz::WriteFile("export.ttc", list);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvel::fuzz::WriteFile("font.ttf", data, size);
  korvel::fuzz::RunAndCheck("font.ttf", "export.ttc");
  korvel::fuzz::RunAndCheck("font.ttf", "export.ttc", {"-TEXT"});
  korvel::fuzz::RunAndCheck("font.ttf", "export.ttc", {"-TEXT", "-AXIS", "wght=650"});
  ReadLigatures(data, size);
  return 0;
}
