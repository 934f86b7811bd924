// The METAFONT writer's entry: export list, character records, METAFONT file.
#pragma once

#include <string>

#include "font/glyph_face.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {

struct ExportOptions {
  std::string exportListName;
  std::string scratchName;  // with keepScratch: the file the records are written to and read from
  std::string outputName;
  double designSize = 10.0;
  bool kerning = true;    // false: no kerns (a text font keeps its ligatures)
  // A text font: the em is the design size, the baseline the font's y = 0,
  // with ligatures, the font's own spacing, and missing characters left out.
  bool textFont = false;
  // -EXP: the records go through the scratch file, which is kept;
  // otherwise they are kept in memory and no file is written.
  bool keepScratch = false;
};

// Converts the entries of the export list, already open (exportListName is
// the name the console shows).
void ExportFont(const GlyphFace& face, const ExportOptions& options, InputFile& exportList, Console& console);
// The same with the list opened by its name.
void ExportFont(const GlyphFace& face, const ExportOptions& options, Console& console);

}  // namespace korvel
