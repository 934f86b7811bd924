// The TeX files of an installed family: one .fd file per encoding and the
// package. Every name in them comes from LettersAndDigits or the NFSS
// codes, never straight from a font.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driver/nfss.h"

namespace korvel {

// "t1korvel-notoserif.fd": what LaTeX looks for.
std::string FdFileName(const std::string& encoding, const std::string& family);

struct FdFile {
  std::string encoding;  // "T1", "TS1", "OT1"
  std::string family;    // the NFSS family, the package's name
  std::string date;      // yyyy/mm/dd
  bool monospaced = false;  // no hyphenation, as LaTeX's typewriter fonts
  std::vector<ShapeDeclaration> shapes;
};

// Each face's font at every size (scaled by the package's scale option)
// with its ToUnicode CMap attached under pdfTeX, and the substitutions.
std::string FdText(const FdFile& fd);

struct StyFile {
  std::string package;
  std::string date;
  FamilyKind kind = FamilyKind::kRoman;  // the default of the options rm, sf and tt
  std::string textEncoding;  // for fontenc: "T1" (else "OT1"); empty for none
  bool ts1 = false;          // TS1 is installed
  int ts1Subset = 0;         // the TS1 sub-encoding the family's symbols make
  // The figure families: the options that choose each ("osf", "lf-tab", ...;
  // "" for none) and its NFSS family, the package's own for the default
  // figures.
  std::vector<std::pair<std::string, std::string>> figureFamilies;
};

// Options rm, sf, tt, scale=FACTOR and the figure options osf, lf, tab
// and prop; loads fontenc and makes the family (of the figures chosen) the
// default roman, sans serif or typewriter family.
std::string StyText(const StyFile& sty);

}  // namespace korvel
