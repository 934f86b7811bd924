// Where the inputs come from: export lists found by name among the lists
// that come with the program, and inputs that can be read only once.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "system/files.h"
#include "system/limits.h"
#include "support/small_font.h"

namespace korvel {
namespace {

using test::ProgramResult;
using test::RunProgram;
using test::TempDir;

namespace fs = std::filesystem;

ProgramResult RunShell(const std::string& command, const std::string& cwd) {
  test::RunOptions options;
  options.program = "/bin/bash";
  return RunProgram({"bash", "-c", command}, cwd, options);
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ExportListByName, TheBuildTreeFindsTheSourceLists) {
  TempDir dir;
  dir.Write("f.ttf", test::SmallFont());
  ProgramResult run = RunProgram({"korvel", "f.ttf", "-TTC", "ascii.ttc"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\nLoading ASCII.TTC...\n"), std::string::npos);
  EXPECT_EQ(CountOf(run.output, "CHAR: "), 95);

  // A list in the working folder comes first; a name with a folder is
  // taken as it is.
  dir.Write("ascii.ttc", "65 65\n");
  run = RunProgram({"korvel", "f.ttf", "-TTC", "ascii.ttc"}, dir.path());
  EXPECT_EQ(CountOf(run.output, "CHAR: "), 1);
  run = RunProgram({"korvel", "f.ttf", "-TTC", "./t1.ttc"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.output.ends_with("\nERROR: cannot open TTC file ./t1.ttc!\n")) << run.output;
  run = RunProgram({"korvel", "f.ttf", "-TTC", "none.ttc"}, dir.path());
  EXPECT_TRUE(run.output.ends_with("\nERROR: cannot open TTC file none.ttc!\n")) << run.output;
}

// Installed with cmake --install, the program finds the installed lists
// from wherever it runs; a copy outside both trees finds none.
TEST(ExportListByName, AnInstalledProgramFindsTheInstalledLists) {
  TempDir prefix, work;
  const std::string buildDir = fs::path(KORVEL_BINARY).parent_path().string();
  ProgramResult install = RunShell("cmake --install '" + buildDir + "' --prefix '" + prefix.path() + "'", work.path());
  ASSERT_EQ(install.status, 0) << install.output << install.errors;
  ASSERT_TRUE(prefix.Exists("share/korvel/encodings/t1.ttc"));

  work.Write("f.ttf", test::SmallFont());
  test::RunOptions installed;
  installed.program = prefix.Path("bin/korvel");
  ProgramResult run = RunProgram({"korvel", "f.ttf", "-TTC", "t1.ttc"}, work.path(), installed);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\nLoading T1.TTC...\n"), std::string::npos);
  const std::string byName = work.Read("f.mf");
  ASSERT_EQ(RunProgram({"korvel", "f.ttf", "-TTC", std::string(KORVEL_SOURCE_DIR) + "/encodings/t1.ttc"},
                       work.path()).status, 0);
  EXPECT_EQ(byName, work.Read("f.mf"));

  fs::create_directories(work.Path("elsewhere/bin"));
  fs::copy_file(prefix.Path("bin/korvel"), work.Path("elsewhere/bin/korvel"));
  test::RunOptions copy;
  copy.program = work.Path("elsewhere/bin/korvel");
  run = RunProgram({"korvel", "f.ttf", "-TTC", "t1.ttc"}, work.path(), copy);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.output.ends_with("\nERROR: cannot open TTC file t1.ttc!\n")) << run.output;
}

// The checks open the inputs and the run reads what they opened, so a list
// or a font that can be read only once, a pipe, works.
TEST(InputsOpenedOnce, PipesAreReadWhole) {
  TempDir dir;
  dir.Write("f.ttf", test::SmallFont());
  dir.Write("list.ttc", "65 65\n66 66\n67 67\n");
  ProgramResult fromFile = RunProgram({"korvel", "f.ttf", "file.mf", "-TTC", "list.ttc"}, dir.path());
  ASSERT_EQ(fromFile.status, 0) << fromFile.output;

  const std::string korvel = KORVEL_BINARY;
  ProgramResult list = RunShell("'" + korvel + "' f.ttf list.mf -TTC <(cat list.ttc)", dir.path());
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_EQ(CountOf(list.output, "CHAR: "), 3) << list.output;
  EXPECT_EQ(dir.Read("list.mf"), dir.Read("file.mf"));

  ProgramResult font = RunShell("'" + korvel + "' <(cat f.ttf) font.mf -EXP s.exp -TTC list.ttc", dir.path());
  ASSERT_EQ(font.status, 0) << font.output;
  EXPECT_EQ(dir.Read("font.mf"), dir.Read("file.mf"));
}

// A font file is mapped, not copied; the mapping outlives the open file and
// the first holder of the bytes. A file with nothing in it has nothing to map.
TEST(InputsOpenedOnce, ARegularFontFileIsMappedWhole) {
  TempDir dir;
  const test::Bytes font = test::SmallFont();
  dir.Write("f.ttf", font);
  dir.Write("empty.ttf", std::string());
  FileBytes copy;
  {
    InputFile file(dir.Path("f.ttf"));
    FileBytes bytes = file.MapOrReadToEnd();
    file.Close();
    EXPECT_TRUE(bytes.mapped());
    copy = bytes;
  }
  EXPECT_EQ(test::Bytes(copy.begin(), copy.end()), font);
  InputFile empty(dir.Path("empty.ttf"));
  FileBytes none = empty.MapOrReadToEnd();
  EXPECT_FALSE(none.mapped());
  EXPECT_TRUE(none.empty());
}

// An output file over a longer one holds, closed or left by a run that
// stopped, exactly what was written; a device is only written to.
TEST(OutputFiles, AStoppedWriteLeavesWhatWasWrittenAndNothingOld) {
  TempDir dir;
  const std::string large(3 * kOutputBufferSize, 'x');
  for (const bool closed : {true, false}) {
    dir.Write("out.mf", std::string(5 * kOutputBufferSize, 'o'));
    {
      OutputFile file(dir.Path("out.mf"));
      file.Write("small ");
      file.Write(large);
      file.Write("end");
      if (closed) file.Close();
    }
    EXPECT_EQ(dir.Read("out.mf"), "small " + large + "end") << closed;
  }
  OutputFile device("/dev/null");
  device.Write(large);
  EXPECT_NO_THROW(device.Close());
}

}  // namespace
}  // namespace korvel
