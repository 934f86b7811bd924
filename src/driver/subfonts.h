// korvel-subfonts: a whole font as TeX subfonts of 256 characters, one
// export list and one METAFONT file per 256-value block of the Unicode
// values the font maps, all made from one load of the font.
#pragma once

#include <string>
#include <vector>

#include "system/console.h"

namespace korvel {

// words[0] is the program name; then the font, the prefix and options:
// -j N (conversions at a time; default the processors), -NOTEXT (scale each
// subfont by its tallest glyph instead of making text fonts), --texmf DIR
// (install the sources and the CJK package's font definition there); every
// other option goes to each conversion as korvel takes it. Progress goes
// to out, the usage text and the name of a failed block to errors.
// Returns the exit status.
int RunSubfonts(const std::vector<std::string>& words, Console& out, Console& errors);

}  // namespace korvel
