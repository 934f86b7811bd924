// The offset table and table records at the start of the font file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Reads the offset table at directoryOffset (0 but in a collection) and
// every table record it declares, and lists one line per record on the
// console.
void ReadTableDirectory(FontReader& reader, LoadedFont& font, Console& console,
                        uint64_t directoryOffset = 0);

// The 1-based number of the first record tagged exactly like tag (four
// characters), or -1 when there is none.
int FindTable(const TableDirectory& directory, std::string_view tag);

// The record of a table the converter cannot do without; when the font has
// none, the run is refused: "ERROR: no <tag> table in font file <name>!".
const TableRecord& RequireTable(const LoadedFont& font, std::string_view tag);

// The view a table reader reads its table through: the file's bytes from
// the table's offset (counted from the start of the file, in a collection
// too), reads bounded by the end of the file as every font read is, and a
// failed read naming the table.
FontReader TableView(std::span<const uint8_t> file, const TableRecord& record);
FontReader TableView(const LoadedFont& font, const TableRecord& record);

}  // namespace korvel
