// korvel-charmap: the Unicode values a font's character map gives a glyph,
// for tools that split a large font into 256-character subfonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// words[0] is the program name; then the font name and optionally
// "-FACE n". Writes one line per mapped value, ascending, as upper-case
// hexadecimal of at least four digits; surrogates and noncharacters are left
// out. Returns the exit status.
int RunCharmap(const std::vector<std::string>& words, Console& console);

// The values RunCharmap lists: every value the character map gives a glyph
// other than 0, ascending, surrogates and noncharacters left out.
std::vector<uint32_t> CharacterCodes(const LoadedFont& font);

}  // namespace korvel
