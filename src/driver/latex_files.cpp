/*
 * Composes the text of the .fd files and of the package as plain strings, touching no files
 * itself. The two kinds of text meet inside TeX through macro names built at run time:
 * korvel@scale@ with a family name carries the scale, and korvel@figures@ with an option key
 * carries the NFSS family. A change to such a name on one side must be made on the other side too.
 * FdText ties shapes to fonts, and StyText turns package options into the default family.
 */
#include "driver/latex_files.h"

#include <algorithm>

namespace korvel {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Attaches a font's CMap under pdfTeX making a PDF: one object per font
// name, however many sizes are loaded. An .fd file is read in a group, and
// the fonts are loaded later: the macro is global. Spaces are ignored in an
// .fd file, hence \space.
constexpr const char* kToUnicodeMacro =
    "\\ifdefined\\korvel@tounicode\\else\\gdef\\korvel@tounicode#1{%\n"
    "  \\ifdefined\\pdffontattr\\ifnum\\pdfoutput>\\z@\n"
    "    \\expandafter\\ifx\\csname korvel@cmap@#1\\endcsname\\relax\n"
    "      \\immediate\\pdfobj stream file{#1.cmap}%\n"
    "      \\expandafter\\xdef\\csname korvel@cmap@#1\\endcsname{\\the\\pdflastobj}%\n"
    "    \\fi\n"
    "    \\pdffontattr\\font{/ToUnicode\\space\\csname korvel@cmap@#1\\endcsname\\space0\\space R}%\n"
    "  \\fi\\fi}\\fi\n";

}  // namespace

std::string FdFileName(const std::string& encoding, const std::string& family) {
  // Only the encoding is lowered; the family goes in as it is given.
  return Lower(encoding) + family + ".fd";
}

std::string FdText(const FdFile& fd) {
  const std::string name = FdFileName(fd.encoding, fd.family);
  const std::string scale = "korvel@scale@" + fd.family;
  std::string text = "% " + name + ": the " + fd.encoding + " fonts of " + fd.family + ", made by korvel-latex.\n";
  text += "\\ProvidesFile{" + name + "}[" + fd.date + " korvel-latex]\n";
  text += kToUnicodeMacro;
  // When the family's scale macro is undefined, the size specification is just the font name. When
  // it holds 0.95, the specification becomes s*[0.95] and the name. The \edef fixes the value
  // while the .fd file is read, so a scale set later has no effect on it.
  text += "\\expandafter\\ifx\\csname " + scale + "\\endcsname\\relax\n";
  text += "  \\let\\korvel@@scale\\@empty\n";
  text += "\\else\n";
  text += "  \\edef\\korvel@@scale{s*[\\csname " + scale + "\\endcsname]}%\n";
  text += "\\fi\n";
  // A \hyphenchar of -1 is TeX's way to turn hyphenation off for a font; NFSS runs this argument
  // for the fonts it loads from the family.
  text += "\\DeclareFontFamily{" + fd.encoding + "}{" + fd.family + "}{" +
          (fd.monospaced ? "\\hyphenchar\\font=\\m@ne" : "") + "}\n";
  for (const ShapeDeclaration& d : fd.shapes) {
    text += "\\DeclareFontShape{" + fd.encoding + "}{" + fd.family + "}{" + d.series + "}{" + d.shape + "}";
    // A declaration without a font of its own points to another shape of the family. The ssub
    // function substitutes without a warning on the terminal.
    if (d.font.empty()) {
      text += "{<->ssub*" + fd.family + "/" + d.substitute + "}{}\n";
    } else {
      // The last argument runs when NFSS loads the font at a size, which is when \font inside the
      // macro means that font.
      text += "{<->\\korvel@@scale " + d.font + "}{\\korvel@tounicode{" + d.font + "}}\n";
    }
  }
  text += "\\endinput\n";
  return text;
}

std::string StyText(const StyFile& sty) {
  const std::string& p = sty.package;
  std::string text = "% " + p + ".sty: made by korvel-latex.\n";
  text += "\\NeedsTeXFormat{LaTeX2e}\n";
  text += "\\ProvidesPackage{" + p + "}[" + sty.date + " korvel-latex]\n";
  text += std::string("\\def\\korvel@kind{") + KindOption(sty.kind) + "}\n";
  // \ProcessOptions without a star runs options in the order they are declared here, not as the
  // user wrote them. With both rm and tt given, tt is therefore the one that stays; likewise lf
  // wins over osf.
  for (const char* kind : {"rm", "sf", "tt"}) {
    text += std::string("\\DeclareOption{") + kind + "}{\\def\\korvel@kind{" + kind + "}}\n";
  }
  // Figures: old-style or lining, tabular or proportional.
  text += "\\def\\korvel@figures{}\\def\\korvel@spacing{}\n";
  for (const char* figures : {"osf", "lf"}) {
    text += std::string("\\DeclareOption{") + figures + "}{\\def\\korvel@figures{" + figures + "}}\n";
  }
  for (const char* spacing : {"tab", "prop"}) {
    text += std::string("\\DeclareOption{") + spacing + "}{\\def\\korvel@spacing{" + spacing + "}}\n";
  }
  // The two equals signs after \CurrentOption let the delimited arguments match with or without a
  // value: scale=0.9 gives #1 scale and #2 0.9, while a bare word gives an empty #2.
  text +=
      "\\def\\korvel@option#1=#2=#3\\@nil{%\n"
      "  \\def\\reserved@a{#1}\\def\\reserved@b{scale}%\n"
      "  \\ifx\\reserved@a\\reserved@b\n"
      "    \\expandafter\\edef\\csname korvel@scale@" + p + "\\endcsname{#2}%\n"
      "  \\else\n"
      "    \\PackageWarning{" + p + "}{Unknown option `#1'}%\n"
      "  \\fi}\n"
      "\\DeclareOption*{\\expandafter\\korvel@option\\CurrentOption==\\@nil}\n"
      "\\ProcessOptions\\relax\n";
  if (!sty.textEncoding.empty()) text += "\\RequirePackage[" + sty.textEncoding + "]{fontenc}\n";
  std::vector<std::pair<std::string, std::string>> figureFamilies = sty.figureFamilies;
  // The code after the options falls back to the empty key, so that key has to be defined even
  // when the caller names no figure families.
  if (figureFamilies.empty()) figureFamilies.push_back({"", p});
  std::vector<std::string> families;
  for (const auto& [key, family] : figureFamilies) {
    text += "\\expandafter\\def\\csname korvel@figures@" + key + "\\endcsname{" + family + "}\n";
    // Several keys may share one family; each family is kept once so that its TS1 subset is
    // declared once.
    if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
  }
  if (sty.ts1) {
    // The textcomp symbols LaTeX takes from the family, by sub-encoding.
    for (const std::string& family : families) {
      text += "\\DeclareEncodingSubset{TS1}{" + family + "}{" + std::to_string(sty.ts1Subset) + "}\n";
    }
  }
  // The key is formed as in FigureFamilies: osf and tab give osf-tab, with a hyphen only when both
  // are set. An undefined key falls back to the empty one after a warning. The last \edef expands
  // the family name now and keeps \renewcommand unexpanded, so that running \reserved@a redefines
  // \rmdefault, \sfdefault or \ttdefault.
  text +=
      "\\edef\\korvel@key{\\korvel@figures\\ifx\\korvel@figures\\@empty\\else\\ifx\\korvel@spacing\\@empty\\else-\\fi\\fi"
      "\\korvel@spacing}\n"
      "\\@ifundefined{korvel@figures@\\korvel@key}{%\n"
      "  \\PackageWarning{" + p + "}{The font has no figures \\korvel@key; its own are used}%\n"
      "  \\def\\korvel@key{}}{}\n"
      "\\edef\\reserved@a{\\noexpand\\renewcommand\\expandafter\\noexpand\\csname\\korvel@kind default\\endcsname"
      "{\\csname korvel@figures@\\korvel@key\\endcsname}}\n"
      "\\reserved@a\n";
  text += "\\endinput\n";
  return text;
}

}  // namespace korvel
