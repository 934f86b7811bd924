// A LaTeX document in families installed by korvel-latex: Noto Serif's
// four faces and DejaVu Sans Mono in an empty TEXMF tree (TEXMFHOME and
// TEXMFVAR pointed at this test's folders), compiled by pdflatex and by
// latex, with TeX Live's base alone, small capitals and old-style figures
// among the rest. pdfTeX makes the TFM and PK files from
// the METAFONT sources on demand; the PDF must be searchable and use no
// font but the families'.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>

#include "support/run_program.h"

namespace korvel {
namespace {

using test::FindProgram;

const char* const kNoto = "/usr/share/fonts/truetype/noto/NotoSerif-";
const char* const kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

const char* const kDocument = R"(\documentclass{article}
\usepackage{korvel-notoserif}
\usepackage{korvel-dejavusansmono}
\pagestyle{empty}
\newsavebox\korvelA \newsavebox\korvelB
\begin{document}
The office staff found an efficient fix---``quoted'' at the caf\'e.

AV, \textit{(staff\/)} \textbf{bold \textit{bold italic}} \texttt{typewriter text}
\textcopyright\ \texteuro\ \textdegree\ \SS\ \textperthousand\ \v{C}apek Erd\H{o}s

\textsc{Small Caps Office} in \oldstylenums{1984}, \textit{\textsc{Italic Small Caps}}

\sbox\korvelA{AV}\sbox\korvelB{A{}V}\typeout{KORVEL AV \the\wd\korvelA\space\the\wd\korvelB}
\sbox\korvelA{\itshape f}\sbox\korvelB{\itshape f\/}\typeout{KORVEL f \the\wd\korvelA\space\the\wd\korvelB}
\end{document}
)";

class LatexDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"pdflatex", "latex", "pdffonts", "pdftotext"}) {
      if (FindProgram(tool).empty()) return Skip(std::string("no ") + tool);
    }
    for (const char* face : {"Regular", "Italic", "Bold", "BoldItalic"}) {
      if (access((std::string(kNoto) + face + ".ttf").c_str(), R_OK) != 0) return Skip("no Noto Serif");
    }
    if (access(kMono, R_OK) != 0) return Skip("no DejaVu Sans Mono");
    dir = new test::TempDir;
    setenv("TEXMFHOME", dir->Path("texmf").c_str(), 1);
    setenv("TEXMFVAR", dir->Path("texmf-var").c_str(), 1);
    setenv("max_print_line", "100000", 1);  // the log's lines unbroken
    test::RunOptions latex;
    latex.program = KORVEL_LATEX_BINARY;
    install = test::RunProgram({"korvel-latex", std::string(kNoto) + "Regular.ttf", std::string(kNoto) + "Italic.ttf",
                                std::string(kNoto) + "Bold.ttf", std::string(kNoto) + "BoldItalic.ttf", kMono},
                               dir->path(), latex);
    dir->Write("doc.tex", std::string(kDocument));
    test::RunOptions pdf;
    pdf.program = FindProgram("pdflatex");
    for (int run = 0; run < 2; ++run) {
      const auto start = std::chrono::steady_clock::now();
      pdflatex = test::RunProgram({"pdflatex", "-interaction=nonstopmode", "doc.tex"}, dir->path(), pdf);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::cout << "pdflatex run " << run + 1 << ": " << took.count() << " s\n";
    }
    pdfLog = dir->Read("doc.log");
    test::RunOptions tool;
    tool.program = FindProgram("pdffonts");
    fonts = test::RunProgram({"pdffonts", "doc.pdf"}, dir->path(), tool).output;
    tool.program = FindProgram("pdftotext");
    text = test::RunProgram({"pdftotext", "doc.pdf", "-"}, dir->path(), tool).output;
    tool.program = FindProgram("latex");
    dvi = test::RunProgram({"latex", "-interaction=nonstopmode", "doc.tex"}, dir->path(), tool);
    dviLog = dir->Read("doc.log");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static void Skip(const std::string& why) { skipped = why; }
  void SetUp() override {
    if (!skipped.empty()) GTEST_SKIP() << skipped;
  }
  // The two widths a \typeout line of the document gives.
  static std::pair<double, double> Widths(const std::string& what) {
    std::smatch m;
    const std::regex line("KORVEL " + what + " ([0-9.]+)pt ([0-9.]+)pt");
    if (!std::regex_search(pdfLog, m, line)) return {0, 0};
    return {std::stod(m[1]), std::stod(m[2])};
  }

  static inline std::string skipped;
  static inline test::TempDir* dir = nullptr;
  static inline test::ProgramResult install, pdflatex, dvi;
  static inline std::string pdfLog, dviLog, fonts, text;
};

TEST_F(LatexDocumentTest, BothEnginesCompileWithoutErrorOrFontWarning) {
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(pdflatex.status, 0) << pdfLog;
  EXPECT_EQ(dvi.status, 0) << dviLog;
  for (const std::string* log : {&pdfLog, &dviLog}) {
    EXPECT_EQ(log->find("\n! "), std::string::npos) << *log;
    EXPECT_EQ(log->find("LaTeX Font Warning"), std::string::npos) << *log;
    EXPECT_EQ(log->find("Missing character"), std::string::npos) << *log;
    EXPECT_EQ(log->find("Oldstyle digits unavailable"), std::string::npos) << *log;
  }
}

TEST_F(LatexDocumentTest, EveryBitmapFontIsOneTheFamiliesInstalled) {
  const std::regex pk("<([^<>]*\\.([0-9]+)pk)>");
  int count = 0;
  for (auto it = std::sregex_iterator(pdfLog.begin(), pdfLog.end(), pk); it != std::sregex_iterator(); ++it) {
    const std::string file = (*it)[1];
    ++count;
    EXPECT_EQ(file.rfind(dir->Path("texmf") + "/fonts/pk/", 0), 0u) << file;
    EXPECT_TRUE(file.find("/public/korvel/korvel-notoserif/korvel-notoserif-") != std::string::npos ||
                file.find("/public/korvel/korvel-dejavusansmono/korvel-dejavusansmono-") != std::string::npos)
        << file;
  }
  // Regular, italic, bold, bold italic, small caps, italic small caps and
  // typewriter in T1, and TS1.
  EXPECT_EQ(count, 8) << pdfLog;
}

TEST_F(LatexDocumentTest, EveryFontHasAToUnicodeMapAndTheTextComesBack) {
  std::istringstream lines(fonts);
  int rows = 0;
  bool table = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("----", 0) == 0) {
      table = true;
      continue;
    }
    if (!table || line.empty()) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    ASSERT_GE(w.size(), 4u) << line;
    EXPECT_EQ(w[w.size() - 3], "yes") << "no ToUnicode: " << line;
    ++rows;
  }
  EXPECT_EQ(rows, 8) << fonts;
  // The sentence whole; the symbols, which pdftotext may set on a line of
  // their own, each from the family's TS1 font (no other font is in the PDF).
  for (const char* piece : {"The office staff found an efficient fix\u2014\u201Cquoted\u201D at the caf\u00E9.",
                            "(staff", "typewriter text", "\u00A9", "\u20AC", "\u00B0", "\u2030", "SS",
                            "\u010Capek Erd\u0151s", "Small Caps Office in", "1984", "Italic Small Caps"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  }
}

TEST_F(LatexDocumentTest, KernsAndItalicCorrectionsReachTheBoxes) {
  const auto [av, apart] = Widths("AV");
  EXPECT_GT(av, 0);
  EXPECT_LT(av, apart - 0.3) << "AV is kerned";
  const auto [f, corrected] = Widths("f");
  EXPECT_GT(f, 0);
  EXPECT_NEAR(corrected - f, 1.69, 0.02) << "Noto Serif Italic's f overhangs 1.69 pt at 10 pt";
}

}  // namespace
}  // namespace korvel
