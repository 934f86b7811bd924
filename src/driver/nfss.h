// The New Font Selection Scheme's view of a family: each face's series
// (weight and width) and shape from its own tables, and the substitutions
// that give every series and shape a document may ask for a face.
#pragma once

#include <string>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

// A face's place in its family. weight is 100 to 900 in steps of 100,
// width 1 (ultra-condensed) to 9 (ultra-expanded), 5 being medium.
struct FaceStyle {
  int weight = 400;
  int width = 5;
  std::string shape = "n";  // n, it or sl; the small capitals of a face: sc, scit or scsl
  bool operator==(const FaceStyle&) const = default;
};

// From OS/2 usWeightClass, usWidthClass and fsSelection (head.macStyle in
// a font without OS/2) and post.italicAngle; the font's text-font tables
// must be read.
FaceStyle StyleOf(const LoadedFont& font);

// NFSS's codes: weights ul el l m mb sb b eb ub, widths uc ec c sc m sx x
// ex ux, and the series of both, "m" left out unless both are medium
// (700 and 3 give "bc", 400 and 3 "c", 700 and 5 "b").
std::string WeightCode(int weight);
std::string WidthCode(int width);
std::string SeriesCode(int weight, int width);

// Which default family a family sets: typewriter when monospaced
// (post.isFixedPitch, or one advance for all of printable ASCII), sans
// serif by OS/2 sFamilyClass 8 or PANOSE serif style 11 to 13, else roman.
enum class FamilyKind { kRoman, kSans, kTypewriter };
FamilyKind KindOf(const LoadedFont& font);
const char* KindOption(FamilyKind kind);  // rm, sf or tt

// One \DeclareFontShape of an .fd file: a face's font, or a silent
// substitution by another series and shape.
struct ShapeDeclaration {
  std::string series;
  std::string shape;
  std::string font;        // the installed font's name; empty for a substitution
  std::string substitute;  // "series/shape" of a face
  bool operator==(const ShapeDeclaration&) const = default;
};

// A face of the family and the name of its installed font.
struct InstalledShape {
  FaceStyle style;
  std::string font;
};

// The faces' declarations, then a substitution for every other weight
// (the nearest weight with a face, the lighter one of two as near), the
// shapes n, it, sl, sc, scit and scsl (sl and it for each other, else n;
// n by it or sl in a family without an upright face; scit and scsl by each
// other, then sc, then it or sl; sc by n), and bx as b, at each width the
// family has.
std::vector<ShapeDeclaration> ShapeDeclarations(const std::vector<InstalledShape>& faces);

}  // namespace korvel
