// TrueType collections: a 'ttcf' header naming the table directory of each
// face; the tables of every face are addressed from the start of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "font/sfnt/font_reader.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// The face the user asked for with -FACE, as given.
struct FaceRequest {
  bool given = false;
  std::string text;
};

// True when the file starts with the collection tag "ttcf".
bool IsCollection(std::span<const uint8_t> bytes);

// Reads the collection header into font.ttcHeader.
void ReadCollectionHeader(FontReader& reader, LoadedFont& font);

// The offset of the table directory to read: 0 for a single font, the
// chosen face's for a collection, whose transcript line
// "Collection of N fonts, face n." is written here. A face that is not one
// of the file's is refused.
uint64_t SelectFace(FontReader& reader, LoadedFont& font, const FaceRequest& request, Console& console);

}  // namespace korvel
