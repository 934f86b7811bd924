// The name table, read for the names a font family is installed under.
#pragma once

#include <cstdint>
#include <string>

#include "font/loaded_font.h"

namespace korvel {

// Names by their name ID, each as ASCII: characters beyond it are dropped
// (the names only ever reach file names through a letters-and-digits
// filter). Empty when the font does not give the name.
struct FontNames {
  std::string family;             // ID 1
  std::string subfamily;          // ID 2
  std::string typographicFamily;  // ID 16
};

// A font without a name table, or with records outside it, simply lacks
// those names: nothing of this table is ever a reason to stop.
FontNames ReadFontNames(const LoadedFont& font);

}  // namespace korvel
