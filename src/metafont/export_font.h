// The METAFONT writer's entry: export list, scratch file, METAFONT file.
#pragma once

#include <string>

#include "font/glyph_face.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {

struct ExportOptions {
  std::string exportListName;
  std::string scratchName;
  std::string outputName;
  double designSize = 10.0;
  bool kerning = true;    // false: no kerns (a text font keeps its ligatures)
  // A text font: the em is the design size, the baseline the font's y = 0,
  // with ligatures, the font's own spacing, and missing characters left out.
  bool textFont = false;
};

// Converts the entries of the export list, already open (exportListName is
// the name the console shows).
void ExportFont(const GlyphFace& face, const ExportOptions& options, InputFile& exportList, Console& console);
// The same with the list opened by its name.
void ExportFont(const GlyphFace& face, const ExportOptions& options, Console& console);

}  // namespace korvel
