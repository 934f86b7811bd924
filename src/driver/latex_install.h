// korvel-latex: installs font families for LaTeX. Each family's faces are
// converted as text fonts into METAFONT sources of a TEXMF tree, beside an
// .fd file per encoding and a package, from which pdfTeX, TeX and the DVI
// drivers make TFM and PK files on demand.
#pragma once

#include <string>
#include <vector>

#include "driver/nfss.h"
#include "font/layout/gsub_features.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

struct LatexSettings {
  std::vector<std::string> fonts;
  std::string texmf;                          // empty: the default tree
  std::string name;                           // --name; empty: from the fonts
  std::vector<std::string> encodings = {"T1", "TS1"};
  std::vector<FeatureSetting> features;  // --features: for every face
  bool help = false;
  bool version = false;
};

// Parses the words after the program name. A word that names no option is
// refused ("ERROR: unknown option X!"), and so is an option without its
// value or an encoding that is not T1, TS1 or OT1.
LatexSettings ParseLatexCommandLine(const std::vector<std::string>& words);

std::string LatexUsageText(const std::string& invocationName);

// One face of a family, as the model the files are written from sees it.
struct FamilyFace {
  std::string file;  // as given
  FaceStyle style;
};

// The fonts given, grouped into families: the family name is name ID 16,
// else 1, else the file name's stem. Faces keep the order they were given.
struct Family {
  std::string package;  // the package and NFSS family name
  std::vector<size_t> fonts;  // indices into the fonts given
};
std::vector<Family> GroupFamilies(const std::vector<const LoadedFont*>& fonts,
                                  const std::vector<std::string>& files);

// The faces of a family that are installed: the first of two on one series
// and shape is kept, the other named in a warning on the console.
std::vector<FamilyFace> KeptFaces(const std::vector<FamilyFace>& faces, Console& console);

// The whole run; every end of it comes back as the exit status.
int RunKorvelLatex(const std::vector<std::string>& words, Console& console);

}  // namespace korvel
