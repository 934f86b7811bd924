/*
 * Compares against ASCII ranges directly, so the locale plays no part.
 */
#include "system/text.h"

namespace korvel {

std::string UpperCaseText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace korvel
