// One table of a test font read by its own reader, as the load reads it.
#pragma once

#include <string_view>

#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Runs the reader of the table tagged tag on the table's view, without a
// progress text. A font without the table: kern and PCLT are noted as the
// load notes them, the optional layout and text-font tables are passed
// over, and any other table is refused as a table the load needs. The
// directory must have been read.
void ReadTable(LoadedFont& font, std::string_view tag, Console& console);

}  // namespace korvel
