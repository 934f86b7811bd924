/*
 * Builds a loaded font from raw test bytes: the bytes are copied into the font, face 0 is
 * selected, and the directory is read before the tables, whose lookup depends on it.
 */
#include "support/load_tables.h"

#include "font/sfnt/collection.h"
#include "font/sfnt/font_reader.h"
#include "font/sfnt/load_sequence.h"
#include "font/sfnt/table_directory.h"
#include "support/read_table.h"
#include "system/console.h"

namespace korvel::test {

LoadedFont LoadTables(const Bytes& file, const std::string& fileName, std::initializer_list<const char*> tags) {
  LoadedFont font;
  font.fileName = fileName;
  font.bytes = file;
  FontReader reader(font.bytes);
  BufferConsole console;
  ReadTableDirectory(reader, font, console, SelectFace(reader, font, FaceRequest{}, console));
  for (const char* tag : tags) ReadTable(font, tag, console);
  return font;
}

}  // namespace korvel::test
