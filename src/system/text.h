// Plain text helpers of the console and the command line.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// A copy of text with a to z turned into A to Z, every other byte unchanged.
std::string UpperCaseText(std::string_view text);

}  // namespace korvel
