// Loading test fonts the way the converter does: the table directory (of
// face 0 in a collection), then the named tables in the order given.
#pragma once

#include <initializer_list>
#include <string>

#include "font/loaded_font.h"
#include "support/font_builder.h"

namespace korvel::test {

// Reads the directory of file and then each table of tags; the transcript
// lines are dropped. A failed read throws as in the converter.
LoadedFont LoadTables(const Bytes& file, const std::string& fileName, std::initializer_list<const char*> tags);

}  // namespace korvel::test
