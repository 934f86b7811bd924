// Fonts of at most 1 MiB built to cost a converter seconds or gigabytes,
// each with the export list that reaches its costly part.
#pragma once

#include <string>
#include <vector>

#include "support/font_builder.h"

namespace korvel::test {

struct HostileFont {
  std::string name;  // a file name stem
  std::string what;  // one line: what the font does
  Bytes font;
  std::string exportList;
  std::vector<std::string> options = {};  // after the file names, such as -TEXT
  std::string program = "korvel";    // or korvel-charmap, which takes the font alone
};

// Every hostile font, in a fixed order.
std::vector<HostileFont> HostileFonts();

}  // namespace korvel::test
