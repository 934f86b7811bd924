// The manual pages cmake --install puts beside the programs: each one reads
// with man without a warning, and korvel's and korvel-latex's name every
// option their usage texts list.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run_program.h"

namespace korvel {
namespace {

using test::ProgramResult;
using test::RunProgram;
using test::TempDir;

// Installs the build into a temporary prefix, renders each program's page with man, and compares
// the OPTIONS sections with the options that the programs print for --help. RunShell runs the
// install and man commands, while UsageOptions runs a program and picks the options out of its
// output. The install must succeed first, since the pages and programs are looked up under that
// prefix.
ProgramResult RunShell(const std::string& command, const std::string& cwd) {
  test::RunOptions options;
  options.program = "/bin/sh";
  return RunProgram({"sh", "-c", command}, cwd, options);
}

// The option words of a usage text: its lines "       -NAME ..." (korvel)
// or "  --name ..." (korvel-latex).
std::vector<std::string> UsageOptions(const std::string& program = KORVEL_BINARY, const std::string& lead = "       -") {
  // The argument "korvel" below is just argv[0]; run.program decides which binary starts.
  TempDir dir;
  test::RunOptions run;
  run.program = program;
  std::istringstream lines(RunProgram({"korvel", "--help"}, dir.path(), run).output);
  std::vector<std::string> options;
  std::string line;
  while (std::getline(lines, line)) {
    // Lines without the lead, such as headings and continued descriptions, are skipped.
    if (line.rfind(lead, 0) != 0) continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    // Only the first word counts, less its comma: a line starting "-x, --long" would give "-x" and
    // leave the second spelling out.
    if (word.ends_with(",")) word.pop_back();
    options.push_back(word);
  }
  return options;
}

TEST(ManPages, EachInstalledProgramHasOneThatNamesEveryOption) {
  ASSERT_EQ(std::system("command -v man >/dev/null 2>&1"), 0) << "man is missing (Debian package man-db)";
  TempDir prefix;
  // The build folder is taken to be the one holding the korvel binary; cmake --install needs its
  // install script there.
  const std::string buildDir = std::filesystem::path(KORVEL_BINARY).parent_path().string();
  ProgramResult install = RunShell("cmake --install '" + buildDir + "' --prefix '" + prefix.path() + "'", prefix.path());
  ASSERT_EQ(install.status, 0) << install.output << install.errors;

  std::string korvelPage, latexPage;
  for (const char* program : {"korvel", "korvel-charmap", "korvel-subfonts", "korvel-latex"}) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(prefix.Exists("bin/" + std::string(program)));
    // MANPATH keeps man to the pages just installed, and the fixed width and locale keep the
    // layout the searches below rely on.
    ProgramResult page = RunShell("MANPATH='" + prefix.path() + "/share/man' MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -P cat " +
                                      program,
                                  prefix.path());
    ASSERT_EQ(page.status, 0) << page.errors;
    EXPECT_EQ(page.errors, "") << "warnings of man";
    // The " - " after the name keeps korvel from matching the page of korvel-charmap.
    EXPECT_NE(page.output.find("NAME\n       " + std::string(program) + " - "), std::string::npos) << page.output;
    EXPECT_NE(page.output.find("SYNOPSIS\n"), std::string::npos);
    if (std::string(program) == "korvel") korvelPage = page.output;
    if (std::string(program) == "korvel-latex") latexPage = page.output;
  }

  const std::vector<std::string> options = UsageOptions();
  // Without a minimum, a changed usage layout would give an empty list and the loop would pass
  // having checked nothing.
  ASSERT_GE(options.size(), 7u);
  // If the heading is missing, find returns npos and substr throws, which fails the test.
  const std::string section = korvelPage.substr(korvelPage.find("\nOPTIONS\n"));
  for (const std::string& option : options) {
    // Each option starts an entry of the OPTIONS section.
    EXPECT_NE(section.find("\n       " + option), std::string::npos) << option << " is not in korvel(1)";
  }
  EXPECT_NE(section.find("--help"), std::string::npos);

  const std::vector<std::string> latexOptions = UsageOptions(KORVEL_LATEX_BINARY, "  --");
  // An exact count, so adding or removing an option of korvel-latex means changing it here.
  ASSERT_EQ(latexOptions.size(), 6u);
  const std::string latexSection = latexPage.substr(latexPage.find("\nOPTIONS\n"));
  for (const std::string& option : latexOptions) {
    EXPECT_NE(latexSection.find("\n       " + option), std::string::npos) << option << " is not in korvel-latex(1)";
  }
}

}  // namespace
}  // namespace korvel
