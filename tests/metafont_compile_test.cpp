// A real font converted and compiled by METAFONT: every construct the writer
// emits (preamble macros, neg paths, ligtable, parameters) must be accepted.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "support/run_program.h"

namespace korvel {
namespace {

const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

TEST(MetafontCompileTest, DejaVuSerifPrintableAsciiCompilesWithoutErrors) {
  ASSERT_EQ(::access(kSerif, R_OK), 0) << kSerif << " is missing (Debian package fonts-dejavu-core)";
  ASSERT_EQ(std::system("command -v mf >/dev/null 2>&1"), 0)
      << "METAFONT is missing (Debian packages texlive-binaries and texlive-base)";
  test::TempDir dir;
  std::string list;
  for (int code = 32; code <= 126; ++code) list += std::to_string(code) + " " + std::to_string(code) + "\n";
  dir.Write("ascii.ttc", list);
  // A word starting with "/" is an option: the font is named relative to the folder.
  dir.Write("serif.ttf", test::ReadFileText(kSerif));

  test::ProgramResult run =
      test::RunProgram({"korvel", "serif.ttf", "serif.mf", "-TTC", "ascii.ttc", "-EXP", "serif.exp"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(" [32] [33] [34]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" [125] [126]"), std::string::npos) << run.output;
  std::string font = dir.Read("serif.mf");
  EXPECT_NE(font.find("\nligtable "), std::string::npos) << "DejaVu Serif has kerning pairs";

  std::string command = "cd '" + dir.path() +
                        "' && mf '\\mode=ljfour; batchmode; input serif' </dev/null >mf.out 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << dir.Read("mf.out");
  std::istringstream log(dir.Read("serif.log"));
  std::string line;
  int errors = 0;
  while (std::getline(log, line)) {
    if (line.rfind("! ", 0) == 0) {
      ++errors;
      ADD_FAILURE() << "METAFONT: " << line;
    }
  }
  EXPECT_EQ(errors, 0);
  EXPECT_TRUE(dir.Exists("serif.tfm"));
}

}  // namespace
}  // namespace korvel
