/*
 * Prints the character codes a font file maps to glyphs, one hexadecimal line each. RunCharmap
 * runs ListCodes under RunReportingFailures; ListCodes reads the words, loads the font and formats
 * what CharacterCodes keeps of MappedCodes. The lines are gathered in one string and written at
 * the end, so a refused font leaves no partial list.
 */
#include "driver/charmap.h"

#include <cstdio>

#include "driver/run.h"
#include "font/tables/cmap.h"
#include "system/text.h"
#include "system/fatal_error.h"
#include "system/unicode.h"

namespace korvel {
namespace {

int ListCodes(const std::vector<std::string>& words, Console& console) {
  std::string fontName;
  FaceRequest face;
  for (size_t i = 1; i < words.size(); ++i) {
    if (UpperCaseText(words[i]) == "-FACE" && i + 1 < words.size()) {
      face = {true, words[++i]};
    } else if (fontName.empty() && !words[i].empty() && words[i][0] != '-') {
      fontName = words[i];
    } else {
      // A second name, an unknown option or a -FACE without a value clears the name, so that the
      // test after the loop prints the usage text.
      fontName.clear();
      break;
    }
  }
  if (fontName.empty()) {
    console.Line("Usage: " + (words.empty() ? std::string("korvel-charmap") : words[0]) + " <font file> [-FACE n]");
    return 2;
  }
  auto file = InputFile::TryOpen(fontName);
  if (!file) throw Refusal("ERROR: cannot open input file " + fontName + "!");
  LoadedFont font;
  BufferConsole transcript;  // the load's progress is not wanted here
  LoadFont(*file, fontName, font, transcript, face);
  std::string text;
  for (uint32_t code : CharacterCodes(font)) {
    // The longest line is 8 digits, a newline and the closing null, 10 characters in all.
    char line[16];
    std::snprintf(line, sizeof line, "%04X\n", code);
    text += line;
  }
  console.Write(text);
  return 0;
}

}  // namespace

std::vector<uint32_t> CharacterCodes(const LoadedFont& font) {
  std::vector<uint32_t> codes;
  for (uint32_t code : MappedCodes(font)) {
    // No character to convert: a font may map them, no text holds them.
    if (!IsSurrogate(code) && !IsNoncharacter(code)) codes.push_back(code);
  }
  return codes;
}

int RunCharmap(const std::vector<std::string>& words, Console& console) {
  return RunReportingFailures(console, [&] { return ListCodes(words, console); });
}

}  // namespace korvel
