// Names korvel-latex makes from a font's names: everything the font says
// reaches a file name or a TeX file only through LettersAndDigits.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// The ASCII letters and digits of text, lower-cased; everything else is
// dropped ("Noto Serif" gives "notoserif", "../../x" gives "x").
std::string LettersAndDigits(std::string_view text);

// The package and NFSS family name of a family: "korvel-" and its name
// through LettersAndDigits; empty when nothing is left of the name.
std::string PackageName(std::string_view familyName);

// True for a name given with --name: 1 to 24 lower-case letters, digits
// and hyphens, starting with a letter.
bool IsPackageName(std::string_view name);

// The name of one installed font (its .mf, TFM and PK files): the package
// name, series, shape and encoding joined by hyphens, lower-case, at most
// kMaxFontNameLength characters. A package name too long for that is cut
// and followed by four hexadecimal digits of its whole, so that two long
// names sharing a beginning stay apart.
constexpr size_t kMaxFontNameLength = 32;
std::string FontName(std::string_view package, std::string_view series, std::string_view shape,
                     std::string_view encoding);

}  // namespace korvel
