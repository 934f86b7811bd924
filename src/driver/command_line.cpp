#include "driver/command_line.h"

#include <cmath>
#include <cstdlib>

#include "system/text.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {
namespace {

enum class Option { kNone, kTtc, kExp, kSize, kNoKern, kFace, kHelp, kText, kFeature, kLang };

// Names are compared from the word's second character, over exactly as many
// characters as the name has; the first name that matches decides.
Option MatchOption(std::string_view word) {
  static constexpr struct {
    std::string_view name;
    Option option;
  } kOptions[] = {
      {"TTC", Option::kTtc},   {"EXP", Option::kExp},   {"SIZE", Option::kSize},
      {"NOKERN", Option::kNoKern}, {"FACE", Option::kFace}, {"HELP", Option::kHelp},
      {"TEXT", Option::kText}, {"FEAT", Option::kFeature}, {"LANG", Option::kLang},
  };
  if (word == "--help") return Option::kHelp;
  std::string upper = UpperCaseText(word.substr(1));
  for (const auto& candidate : kOptions) {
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

void DeriveDefaultNames(RunSettings& settings) {
  std::string stem = StemOf(settings.inputName);
  if (settings.outputName.empty()) settings.outputName = stem + ".mf";
  if (settings.scratchName.empty()) settings.scratchName = stem + ".exp";
}

bool IsValidDesignSize(double size) { return std::isfinite(size) && size >= kMinDesignSize && size < kMaxDesignSize; }

std::string UsageText(std::string_view invocationName) {
  std::string text = "Usage:\n\n  ";
  text.append(invocationName.substr(0, kMaxTextLength));
  text +=
      " [options] <input file> [<output file>] [options]\n"
      "     where options are:\n"
      "       -TTC <filename>     use filename as specification of chars\n"
      "                           to be exported\n"
      "       -EXP <filename>     use filename for temporary storage; will\n"
      "                           not be erased automatically in this case!\n"
      "       -NOKERN             turn off kerning\n"
      "       -SIZE <size>        set default font size to <size>pt\n"
      "\n"
      "  Defaults:\n"
      "     SIZE: 10pt\n"
      "     OUT filename: <input>.mf\n"
      "     EXP filename: <input>.exp  (auto-erased)\n"
      "     TTC filename: export.ttc\n";
  return text;
}

}  // namespace korvel
