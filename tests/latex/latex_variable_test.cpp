// A LaTeX document in the family korvel-latex installs from Inter's two
// variable fonts, one series per named instance: a line in Inter Thin,
// Regular, Bold and Black Italic through pdflatex, in an empty TEXMF tree,
// each from the instance's own font.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "support/run_program.h"

namespace korvel {
namespace {

using test::FindProgram;

const char* const kRoman = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
const char* const kItalic = "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf";

const char* const kDocument = R"(\documentclass{article}
\usepackage{korvel-inter}
\pagestyle{empty}
\begin{document}
\fontfamily{korvel-inter}\selectfont
{\fontseries{ul}\selectfont Thin} Regular {\bfseries Bold} {\fontseries{ub}\itshape Black Italic}
\end{document}
)";

TEST(LatexVariableFontTest, OneInstallOfTwoVariableFontsSetsThinRegularBoldAndBlackItalic) {
  for (const char* tool : {"pdflatex", "pdftotext"}) {
    if (FindProgram(tool).empty()) GTEST_SKIP() << "no " << tool;
  }
  for (const char* font : {kRoman, kItalic}) {
    if (access(font, R_OK) != 0) GTEST_SKIP() << "install fonts-inter-variable";
  }
  test::TempDir dir;
  setenv("TEXMFHOME", dir.Path("texmf").c_str(), 1);
  setenv("TEXMFVAR", dir.Path("texmf-var").c_str(), 1);
  setenv("max_print_line", "100000", 1);
  test::RunOptions latex;
  latex.program = KORVEL_LATEX_BINARY;
  const test::ProgramResult install = test::RunProgram({"korvel-latex", kRoman, kItalic}, dir.path(), latex);
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_NE(install.output.find("korvel-inter: 18 faces (ul/n, el/n, l/n, m/n, mb/n, sb/n, b/n, eb/n, ub/n, ul/it,"),
            std::string::npos)
      << install.output;

  dir.Write("doc.tex", std::string(kDocument));
  test::RunOptions pdf;
  pdf.program = FindProgram("pdflatex");
  const test::ProgramResult run = test::RunProgram({"pdflatex", "-interaction=nonstopmode", "doc.tex"}, dir.path(), pdf);
  const std::string log = dir.Read("doc.log");
  ASSERT_EQ(run.status, 0) << log;
  EXPECT_EQ(log.find("\n! "), std::string::npos) << log;
  EXPECT_EQ(log.find("LaTeX Font Warning"), std::string::npos) << log;

  // The bitmap fonts pdfTeX made and loaded: each instance's own.
  std::set<std::string> loaded;
  const std::regex pk("/(korvel-inter-[a-z0-9-]+)\\.[0-9]+pk>");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), pk); it != std::sregex_iterator(); ++it) {
    loaded.insert((*it)[1]);
  }
  EXPECT_EQ(loaded, (std::set<std::string>{"korvel-inter-ul-n-t1", "korvel-inter-m-n-t1", "korvel-inter-b-n-t1",
                                           "korvel-inter-ub-it-t1"}))
      << log;
  test::RunOptions tool;
  tool.program = FindProgram("pdftotext");
  const std::string text = test::RunProgram({"pdftotext", "doc.pdf", "-"}, dir.path(), tool).output;
  EXPECT_NE(text.find("Thin Regular Bold Black Italic"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvel
