#include "driver/command_line.h"

#include <cmath>
#include <cstdlib>

#include "system/text.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {
namespace {

enum class Option { kNone, kTtc, kExp, kSize, kNoKern, kFace, kHelp, kText, kFeature, kLang, kAxis, kInstance };

// Every option: the name its words are matched against, and its line of
// the usage text. Names are compared from the word's second character, over
// exactly as many characters as the name has; the first name that matches
// decides (no name is the start of another). An option the program gains
// joins with its one line, before -HELP.
struct OptionSpec {
  std::string_view name;
  Option option;
  std::string_view usage;    // the option and its value, as the usage text shows them
  std::string_view meaning;  // what it does, on the same line
};
constexpr OptionSpec kOptions[] = {
    {"TTC", Option::kTtc, "-TTC <filename>", "export the characters this list names"},
    {"EXP", Option::kExp, "-EXP <filename>", "write the records to this file, kept"},
    {"SIZE", Option::kSize, "-SIZE <size>", "design size in points, 1 to below 2048"},
    {"NOKERN", Option::kNoKern, "-NOKERN", "turn off kerning"},
    {"TEXT", Option::kText, "-TEXT", "make a text font: the em is the size, with ligatures"},
    {"FACE", Option::kFace, "-FACE <n>", "the face of a TrueType collection, from 0"},
    {"FEAT", Option::kFeature, "-FEATURE <tags>", "OpenType features to draw with: smcp, onum,tnum"},
    {"LANG", Option::kLang, "-LANG <tag>", "the language system of the features"},
    {"AXIS", Option::kAxis, "-AXIS <tag=value>", "a variable font at these axis values: wght=700"},
    {"INST", Option::kInstance, "-INSTANCE <name>", "a variable font's instance of this name: Bold"},
    {"HELP", Option::kHelp, "-HELP, --help", "print this text and do nothing else"},
};

Option MatchOption(std::string_view word) {
  if (word == "--help") return Option::kHelp;
  std::string upper = UpperCaseText(word.substr(1));
  for (const OptionSpec& candidate : kOptions) {
    if (std::string_view(upper).substr(0, candidate.name.size()) == candidate.name) return candidate.option;
  }
  return Option::kNone;
}

// A word starting with '-' is always an option word. One starting with '/'
// is one only when it names an option and holds no other '/': "/TTC" is the
// option, "/tmp/a.ttf" and "/fonts" are file names.
bool IsOptionWord(std::string_view word, Option option) {
  if (word[0] == '-') return true;
  return word[0] == '/' && option != Option::kNone && word.find('/', 1) == std::string_view::npos;
}

// Scans a real number: blanks and tabs, sign, digits, '.', digits, exponent.
// Returns the number of characters that form a number up to where the scan
// stopped, and whether the whole text was one.
struct RealScan {
  bool complete;
  size_t stop;  // characters before the one the scan stopped at
};

RealScan ScanReal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return {false, i};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return {false, i};
  }
  return {i == text.size(), i};
}

double ConvertReal(std::string_view text) {
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

std::string CutText(std::string_view text) { return std::string(text.substr(0, kMaxTextLength)); }

}  // namespace

double SizeFromText(std::string_view text) {
  RealScan scan = ScanReal(text);
  if (scan.complete) return ConvertReal(text);
  // The text is cut before the character the scan stopped at and converted
  // once more; that second result stands, success or not.
  std::string_view cut = text.substr(0, scan.stop);
  return ScanReal(cut).complete ? ConvertReal(cut) : 0.0;
}

bool ParseCommandLine(const std::vector<std::string>& words, RunSettings& settings) {
  int positional = 0;
  bool help = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.empty()) continue;
    Option option = MatchOption(word);
    if (!IsOptionWord(word, option)) {
      if (positional == 0) settings.inputName = word;
      if (positional == 1) settings.outputName = word;
      ++positional;
      continue;
    }
    if (option == Option::kNone) throw Refusal("ERROR: unknown option " + word + "!");
    if (option == Option::kHelp) {
      help = true;
      continue;
    }
    if (option == Option::kNoKern) {
      settings.kerning = false;
      continue;
    }
    if (option == Option::kText) {
      settings.textFont = true;
      continue;
    }
    std::string value = i + 1 < words.size() ? words[++i] : std::string();
    switch (option) {
      case Option::kTtc: settings.exportListName = value; break;
      case Option::kExp:
        settings.scratchName = value;
        settings.eraseScratch = false;
        break;
      case Option::kSize:
        settings.sizeText = CutText(value);
        settings.designSize = SizeFromText(settings.sizeText);
        break;
      case Option::kFace:
        settings.faceGiven = true;
        settings.faceText = CutText(value);
        break;
      case Option::kFeature:
        settings.featuresGiven = true;
        settings.featureText = CutText(value);
        break;
      case Option::kLang:
        settings.langSysGiven = true;
        settings.langSysText = CutText(value);
        break;
      case Option::kAxis:
        settings.instance.axesGiven = true;
        settings.instance.axes = ParseAxisSettings(CutText(value));
        break;
      case Option::kInstance:
        settings.instance.nameGiven = true;
        settings.instance.name = CutText(value);
        break;
      default: break;
    }
  }
  return positional > 0 && !help;
}

std::string StemOf(const std::string& inputName) {
  size_t separator = inputName.find_last_of("/\\");
  size_t componentStart = separator == std::string::npos ? 0 : separator + 1;
  size_t point = inputName.find_last_of('.');
  if (point == std::string::npos || point < componentStart) return inputName;
  return inputName.substr(0, point);
}

std::string FileNameOf(const std::string& name) {
  size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

// Nothing goes into the font's folder unless it is named: the output into
// the working folder, the scratch file beside the output.
void DeriveDefaultNames(RunSettings& settings) {
  if (settings.outputName.empty()) settings.outputName = StemOf(FileNameOf(settings.inputName)) + ".mf";
  if (settings.scratchName.empty()) settings.scratchName = StemOf(settings.outputName) + ".exp";
}

bool IsValidDesignSize(double size) { return std::isfinite(size) && size >= kMinDesignSize && size < kMaxDesignSize; }

std::string UsageText(std::string_view invocationName) {
  std::string text = "Usage:\n\n  ";
  text.append(invocationName.substr(0, kMaxTextLength));
  text += " [options] <input file> [<output file>] [options]\n     where options are:\n";
  // Each description in column 28.
  constexpr size_t kColumn = 20;
  for (const OptionSpec& option : kOptions) {
    text += "       ";
    text += option.usage;
    text.append(option.usage.size() < kColumn ? kColumn - option.usage.size() : 1, ' ');
    text += option.meaning;
    text += "\n";
  }
  text +=
      "\n"
      "  Defaults:\n"
      "     SIZE: 10pt\n"
      "     OUT filename: <input>.mf, in the current folder\n"
      "     EXP filename: none, the records stay in memory\n"
      "     TTC filename: export.ttc\n";
  return text;
}

}  // namespace korvel
