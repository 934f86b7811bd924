// The METAFONT writer's entry: export list, scratch file, METAFONT file.
#pragma once

#include <string>

#include "font/loaded_font.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {

struct ExportOptions {
  std::string exportListName;
  std::string scratchName;
  std::string outputName;
  double designSize = 10.0;
  bool kerning = true;  // false: no ligtable
  InputFile* exportList = nullptr;  // the list already open; null: opened by its name
};

void ExportFont(const LoadedFont& font, const ExportOptions& options, Console& console);

}  // namespace korvel
