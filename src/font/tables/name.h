// The name table: the names a font family is installed under, and the
// strings a variable font's instances name.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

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

// The name records are indexed once; each string is decoded once, to
// UTF-8, cut to kMaxTextLength characters. A font without a name table has
// no strings; a record array cut by the end of the file is a read past it.
class NameStrings {
 public:
  explicit NameStrings(const LoadedFont& font);
  // The string of a name ID: the Windows Unicode record (US English first),
  // else a Macintosh Roman one, else a Unicode-platform one; empty when the
  // font has none.
  const std::string& Find(uint16_t nameID);

 private:
  struct Record {
    uint32_t rank = 0;  // lower is better
    uint16_t platformID = 0;
    uint32_t offset = 0;  // from the start of the file
    uint16_t length = 0;
  };
  const LoadedFont& font_;
  std::unordered_map<uint16_t, Record> best_;
  std::unordered_map<uint16_t, std::string> decoded_;
};

}  // namespace korvel
