/*
 * Reduces family names to lower-case ASCII letters and digits, builds package and font names from
 * them, checks package names, and holds font names to a fixed length with a hash.
 */
#include "driver/latex_names.h"

#include <cstdint>
#include <cstdio>

namespace korvel {

// design: [name-optional] (docs/design.md)
std::string LettersAndDigits(std::string_view text) {
  std::string kept;
  for (char c : text) {
    // c itself stays upper-case, so the next test does not add the letter twice.
    if (c >= 'A' && c <= 'Z') kept.push_back(static_cast<char>(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept.push_back(c);
  }
  return kept;
}

std::string PackageName(std::string_view familyName) {
  std::string name = LettersAndDigits(familyName);
  return name.empty() ? name : "korvel-" + name;
}

bool IsPackageName(std::string_view name) {
  if (name.empty() || name.size() > 24 || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::string FontName(std::string_view package, std::string_view series, std::string_view shape,
                     std::string_view encoding) {
  std::string suffix;
  suffix.append("-").append(series).append("-").append(shape).append("-").append(LettersAndDigits(encoding));
  if (package.size() + suffix.size() <= kMaxFontNameLength) return std::string(package) + suffix;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : package) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04x", hash & 0xFFFF);
  // The suffix stays whole and the package gives way: for "-m-n-t1", 7 characters, room is 32 - 7
  // - 4 = 21. The hash above also covers the characters cut here.
  const size_t room = kMaxFontNameLength - suffix.size() - 4;
  return std::string(package.substr(0, room)) + digits + suffix;
}

}  // namespace korvel
