// The TeX files korvel-latex writes: the .fd text of a family, the
// package, and the ToUnicode CMaps.
#include <gtest/gtest.h>

#include "driver/latex_files.h"
#include "driver/tounicode.h"

namespace korvel {
namespace {

// The declarations come from ShapeDeclarations, so the expected text depends on its order and
// substitution rules as well as on FdText. A change to either shows up here.
TEST(LatexFilesTest, FdTextOfATwoFaceFamily) {
  FdFile fd{"T1", "korvel-ts", "2026/12/25", false,
            ShapeDeclarations({{{400, 5, "n"}, "korvel-ts-m-n-t1"}, {{700, 5, "it"}, "korvel-ts-b-it-t1"}})};
  const std::string text = FdText(fd);
  EXPECT_EQ(FdFileName("T1", "korvel-ts"), "t1korvel-ts.fd");
  // The opening is compared exactly because its order matters. The guard defines \korvel@tounicode
  // once, however many .fd files are read. That macro acts only when pdfTeX writes PDF: it embeds
  // a font's .cmap as one stream object, remembers the object number under the font's name, and
  // points the font at it. The scale macro has to stand before the font shapes that use it, and is
  // empty unless a scale was set for the family.
  const std::string head =
      "% t1korvel-ts.fd: the T1 fonts of korvel-ts, made by korvel-latex.\n"
      "\\ProvidesFile{t1korvel-ts.fd}[2026/12/25 korvel-latex]\n"
      "\\ifdefined\\korvel@tounicode\\else\\gdef\\korvel@tounicode#1{%\n"
      "  \\ifdefined\\pdffontattr\\ifnum\\pdfoutput>\\z@\n"
      "    \\expandafter\\ifx\\csname korvel@cmap@#1\\endcsname\\relax\n"
      "      \\immediate\\pdfobj stream file{#1.cmap}%\n"
      "      \\expandafter\\xdef\\csname korvel@cmap@#1\\endcsname{\\the\\pdflastobj}%\n"
      "    \\fi\n"
      "    \\pdffontattr\\font{/ToUnicode\\space\\csname korvel@cmap@#1\\endcsname\\space0\\space R}%\n"
      "  \\fi\\fi}\\fi\n"
      "\\expandafter\\ifx\\csname korvel@scale@korvel-ts\\endcsname\\relax\n"
      "  \\let\\korvel@@scale\\@empty\n"
      "\\else\n"
      "  \\edef\\korvel@@scale{s*[\\csname korvel@scale@korvel-ts\\endcsname]}%\n"
      "\\fi\n"
      "\\DeclareFontFamily{T1}{korvel-ts}{}\n"
      "\\DeclareFontShape{T1}{korvel-ts}{m}{n}{<->\\korvel@@scale korvel-ts-m-n-t1}"
      "{\\korvel@tounicode{korvel-ts-m-n-t1}}\n"
      "\\DeclareFontShape{T1}{korvel-ts}{b}{it}{<->\\korvel@@scale korvel-ts-b-it-t1}"
      "{\\korvel@tounicode{korvel-ts-b-it-t1}}\n"
      "\\DeclareFontShape{T1}{korvel-ts}{ul}{n}{<->ssub*korvel-ts/m/n}{}\n"
      "\\DeclareFontShape{T1}{korvel-ts}{ul}{it}{<->ssub*korvel-ts/m/n}{}\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // These lines are looked for anywhere in the text, so their order is free. The bold series has
  // only an italic, and b/n takes it instead of falling back to the regular weight.
  for (const char* line : {
           "{m}{it}{<->ssub*korvel-ts/m/n}{}\n", "{m}{sl}{<->ssub*korvel-ts/m/n}{}\n",
           "{b}{n}{<->ssub*korvel-ts/b/it}{}\n", "{b}{sl}{<->ssub*korvel-ts/b/it}{}\n",
           "{sb}{it}{<->ssub*korvel-ts/b/it}{}\n", "{mb}{it}{<->ssub*korvel-ts/m/n}{}\n",
           "{bx}{n}{<->ssub*korvel-ts/b/it}{}\n", "{bx}{it}{<->ssub*korvel-ts/b/it}{}\n"}) {
    EXPECT_NE(text.find("\\DeclareFontShape{T1}{korvel-ts}" + std::string(line)), std::string::npos) << line;
  }
  EXPECT_EQ(text.substr(text.size() - 10), "\\endinput\n");

  fd.monospaced = true;
  // In a monospaced family each font's \hyphenchar becomes -1, which stops TeX from hyphenating
  // words set in it.
  EXPECT_NE(FdText(fd).find("\\DeclareFontFamily{T1}{korvel-ts}{\\hyphenchar\\font=\\m@ne}\n"), std::string::npos);
}

TEST(LatexFilesTest, PackageSetsTheDefaultFamilyOfItsKind) {
  StyFile sty{"korvel-ts", "2026/12/25", FamilyKind::kTypewriter, "T1", true, 3, {}};
  const std::string text = StyText(sty);
  // The kind tt is the default that an option such as rm replaces. The last entry checks the \edef
  // that builds the final \renewcommand: kind and figure key are expanded first, so with tt the
  // command redefined is \ttdefault.
  for (const char* line : {
           "\\ProvidesPackage{korvel-ts}[2026/12/25 korvel-latex]\n", "\\def\\korvel@kind{tt}\n",
           "\\DeclareOption{rm}{\\def\\korvel@kind{rm}}\n",
           "    \\expandafter\\edef\\csname korvel@scale@korvel-ts\\endcsname{#2}%\n",
           "\\RequirePackage[T1]{fontenc}\n", "\\DeclareEncodingSubset{TS1}{korvel-ts}{3}\n",
           "\\expandafter\\def\\csname korvel@figures@\\endcsname{korvel-ts}\n",
           "\\edef\\reserved@a{\\noexpand\\renewcommand\\expandafter\\noexpand\\csname\\korvel@kind default\\endcsname"
           "{\\csname korvel@figures@\\korvel@key\\endcsname}}\n\\reserved@a\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Figure families: each option and pair of options names its family, and
  // each family declares its TS1 symbols.
  sty.figureFamilies = {{"", "korvel-ts"}, {"lf", "korvel-ts"}, {"osf", "korvel-ts-osf"}, {"osf-tab", "korvel-ts-osf"}};
  const std::string figures = StyText(sty);
  // Several keys may share one family, but its TS1 subset is declared once: four keys here name
  // two families, and the expected text has their two declarations side by side.
  for (const char* line : {"\\DeclareOption{osf}{\\def\\korvel@figures{osf}}\n",
                           "\\DeclareOption{prop}{\\def\\korvel@spacing{prop}}\n",
                           "\\expandafter\\def\\csname korvel@figures@lf\\endcsname{korvel-ts}\n",
                           "\\expandafter\\def\\csname korvel@figures@osf-tab\\endcsname{korvel-ts-osf}\n",
                           "\\DeclareEncodingSubset{TS1}{korvel-ts}{3}\n\\DeclareEncodingSubset{TS1}{korvel-ts-osf}{3}\n"}) {
    EXPECT_NE(figures.find(line), std::string::npos) << line;
  }
  sty.figureFamilies.clear();
  sty.textEncoding = "";
  sty.ts1 = false;
  // With ts1 false, the subset number 3 still held in sty must have no effect.
  EXPECT_EQ(StyText(sty).find("fontenc"), std::string::npos);
  EXPECT_EQ(StyText(sty).find("EncodingSubset"), std::string::npos);
}

TEST(ToUnicodeTest, EachCodeAsTheTextItStandsFor) {
  // Each entry is a code, its character and its glyph; code 223 has a second pair, for the two
  // letters of SS. Code 65 appears twice on purpose, to show that the later entry wins.
  std::vector<ExportEntry> entries = {
      {65, 0x41, 3},    {28, 0xFB01, 4},  {30, 0xFB03, 5},         {23, 0x200C, 0},
      {24, 0x200B, 0},  {171, 0x1F12F, 9}, {223, 0x53, 7, 0x53, 7}, {65, 0x42, 8},
  };
  const std::string cmap = ToUnicodeCMap("korvel-ts-m-n-t1", entries);
  EXPECT_NE(cmap.find("/CMapName /korvel-ts-m-n-t1 def\n"), std::string::npos);
  // One byte per code, over the full range of an 8-bit TeX font.
  EXPECT_NE(cmap.find("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"), std::string::npos);
  // The compound word mark and the empty code 24 stand for no text.
  EXPECT_EQ(cmap.find("<17>"), std::string::npos);
  EXPECT_EQ(cmap.find("<18>"), std::string::npos);
  // Eight entries leave five lines, sorted by code. Ligatures are spelled out: U+FB01 becomes 0066
  // 0069. A character beyond U+FFFF is written as a UTF-16 pair: 1F12F less 10000 is F12F, whose
  // upper bits 3C and lower bits 12F give D83C DD2F.
  EXPECT_NE(cmap.find("5 beginbfchar\n<1C> <00660069>\n<1E> <006600660069>\n<41> <0042>\n<AB> <D83CDD2F>\n"
                      "<DF> <00530053>\nendbfchar\nendcmap\n"),
            std::string::npos)
      << cmap;

  // At most 100 lines a block.
  std::vector<ExportEntry> many;
  // The 256 codes split into blocks of 100, 100 and 56, so the second starts at code 100 (hex 64)
  // and the third at 200 (hex C8). The CMap format allows no more than 100 entries in one block.
  for (int code = 0; code < 256; ++code) many.push_back({static_cast<uint8_t>(code), 0x100u + code, 1});
  const std::string full = ToUnicodeCMap("x", many);
  EXPECT_NE(full.find("100 beginbfchar\n<00> <0100>\n"), std::string::npos);
  EXPECT_NE(full.find("endbfchar\n100 beginbfchar\n<64> <0164>\n"), std::string::npos);
  EXPECT_NE(full.find("endbfchar\n56 beginbfchar\n<C8> <01C8>\n"), std::string::npos);
}

}  // namespace
}  // namespace korvel
