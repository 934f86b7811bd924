// Plain text helpers of the console and the command line.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// An ASCII decimal digit, whatever the locale.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A copy of text with a to z turned into A to Z, every other byte unchanged.
std::string UpperCaseText(std::string_view text);

}  // namespace korvel
