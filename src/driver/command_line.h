// The command line: options, positional words, defaults and the usage text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "font/variations/instance.h"
#include "system/limits.h"

namespace korvel {

struct RunSettings {
  std::string inputName;
  std::string outputName;
  std::string scratchName;
  std::string exportListName = "export.ttc";
  bool kerning = true;
  bool textFont = false;  // -TEXT: the em is the design size, with ligatures and the font's spacing
  bool eraseScratch = true;  // no -EXP: the records stay in memory, no scratch file is made
  double designSize = 10.0;
  std::string sizeText;  // value text of the last -SIZE, as held
  bool faceGiven = false;  // -FACE was given
  std::string faceText;    // value text of the last -FACE
  bool featuresGiven = false;  // -FEATURE was given
  std::string featureText;     // value text of the last -FEATURE: tags separated by commas
  bool langSysGiven = false;   // -LANG was given
  std::string langSysText;     // value text of the last -LANG
  InstanceRequest instance;  // -INSTANCE and -AXIS: an instance of a variable font
};

// Parses the words after the program name. Returns false when no input
// name was given or the usage text was asked for (-HELP, --help). An option
// word that names no option is refused: "ERROR: unknown option <word>!".
bool ParseCommandLine(const std::vector<std::string>& words, RunSettings& settings);

// The number a -SIZE text stands for (0 when it stands for none).
double SizeFromText(std::string_view text);

// The input name without its extension; the whole name when its last
// component has no '.'.
std::string StemOf(const std::string& inputName);

// The last component of a name: what follows its last '/' or '\'.
std::string FileNameOf(const std::string& name);

// Fills the output and scratch names that were not given: the output is
// the input's file name with ".mf" for its extension, in the working
// folder; the scratch file is the output's name with ".exp" for its
// extension.
void DeriveDefaultNames(RunSettings& settings);

// True for a design size TeX and METAFONT accept: finite, at least 1 pt and
// below 2048 pt.
bool IsValidDesignSize(double size);

// The usage text, invocationName being the program name as invoked.
std::string UsageText(std::string_view invocationName);

}  // namespace korvel
