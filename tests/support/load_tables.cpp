#include "support/load_tables.h"

#include "font/collection.h"
#include "font/font_reader.h"
#include "font/load_sequence.h"
#include "font/table_directory.h"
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
