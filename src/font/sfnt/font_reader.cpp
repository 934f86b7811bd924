#include "font/sfnt/font_reader.h"

namespace korvel {

std::string PlaceLine(const ReadPlace& place) {
  if (place.table[0] == '\0') return "";
  // Tags shorter than four letters are padded with spaces ("CFF "); the
  // line names the table without them.
  std::string tag(place.table.data(), 4);
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  std::string line = "in table " + tag;
  if (place.glyph >= 0) line += ", glyph " + std::to_string(place.glyph);
  return line;
}

void RaiseReadFault(const ReadPlace& place) {
  std::vector<uint32_t> locations = CaptureLocations();
  throw FatalError(kReadFault, std::move(locations), PlaceLine(place));
}

}  // namespace korvel
