// The limit property on real fonts: every file KORVEL writes compiles in
// METAFONT without an error at the resolution it promises (that of its
// WARNING line, else 2400 dpi, reached by mag), a file with a warning fails
// one dpi above it, and a font it refuses leaves no file. Over fonts whose
// tallest glyph is near their widest (printable ASCII), far below it (". , _")
// and text fonts, from 10 pt to METAFONT's largest design size.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/run_program.h"

namespace korvel {
namespace {

const char* const kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char* const kNotoSerifDisplay = "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Regular.ttf";
const char* const kTermes = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf";

enum class List { kAscii, kPunctuation, kT1Text };

enum class Outcome {
  kCompiles,     // no warning: compiles at 2400 dpi
  kWarned,       // compiles at the resolution of its warning, fails one dpi above
  kTooLarge,     // "makes lengths of ... METAFONT's limit is 4095 pt!"
  kTfmTooLarge,  // "makes a character ... TFM's limit is 2047 pt!"
};

struct Row {
  const char* font;
  List list;
  int size;
  Outcome outcome;
};

using enum List;
using enum Outcome;

// Every font, list and size of the table, with the outcome each gets.
const Row kRows[] = {
    {kDejaVuSerif, kAscii, 10, kCompiles},          {kDejaVuSerif, kAscii, 100, kCompiles},
    {kDejaVuSerif, kAscii, 300, kWarned},           {kDejaVuSerif, kAscii, 600, kWarned},
    {kDejaVuSerif, kAscii, 1000, kWarned},          {kDejaVuSerif, kAscii, 1500, kWarned},
    {kDejaVuSerif, kAscii, 2000, kTfmTooLarge},     {kDejaVuSerif, kAscii, 2047, kTfmTooLarge},
    {kDejaVuSerif, kPunctuation, 10, kCompiles},    {kDejaVuSerif, kPunctuation, 100, kWarned},
    {kDejaVuSerif, kPunctuation, 300, kWarned},     {kDejaVuSerif, kPunctuation, 600, kWarned},
    {kDejaVuSerif, kPunctuation, 1000, kWarned},    {kDejaVuSerif, kPunctuation, 1500, kTooLarge},
    {kDejaVuSerif, kPunctuation, 2000, kTooLarge},  {kDejaVuSerif, kPunctuation, 2047, kTooLarge},
    {kDejaVuSerif, kT1Text, 10, kCompiles},         {kDejaVuSerif, kT1Text, 100, kWarned},
    {kDejaVuSerif, kT1Text, 300, kWarned},          {kDejaVuSerif, kT1Text, 600, kWarned},
    {kDejaVuSerif, kT1Text, 1000, kWarned},         {kDejaVuSerif, kT1Text, 1500, kWarned},
    {kDejaVuSerif, kT1Text, 2000, kTfmTooLarge},    {kDejaVuSerif, kT1Text, 2047, kTfmTooLarge},

    {kNotoSerifDisplay, kAscii, 10, kCompiles},         {kNotoSerifDisplay, kAscii, 100, kCompiles},
    {kNotoSerifDisplay, kAscii, 300, kWarned},          {kNotoSerifDisplay, kAscii, 600, kWarned},
    {kNotoSerifDisplay, kAscii, 1000, kWarned},         {kNotoSerifDisplay, kAscii, 1500, kWarned},
    {kNotoSerifDisplay, kAscii, 2000, kTfmTooLarge},    {kNotoSerifDisplay, kAscii, 2047, kTfmTooLarge},
    {kNotoSerifDisplay, kPunctuation, 10, kCompiles},   {kNotoSerifDisplay, kPunctuation, 100, kWarned},
    {kNotoSerifDisplay, kPunctuation, 300, kWarned},    {kNotoSerifDisplay, kPunctuation, 600, kWarned},
    {kNotoSerifDisplay, kPunctuation, 1000, kWarned},   {kNotoSerifDisplay, kPunctuation, 1500, kTooLarge},
    {kNotoSerifDisplay, kPunctuation, 2000, kTooLarge}, {kNotoSerifDisplay, kPunctuation, 2047, kTooLarge},
    {kNotoSerifDisplay, kT1Text, 10, kCompiles},        {kNotoSerifDisplay, kT1Text, 100, kCompiles},
    {kNotoSerifDisplay, kT1Text, 300, kWarned},         {kNotoSerifDisplay, kT1Text, 600, kWarned},
    {kNotoSerifDisplay, kT1Text, 1000, kWarned},        {kNotoSerifDisplay, kT1Text, 1500, kWarned},
    {kNotoSerifDisplay, kT1Text, 2000, kTfmTooLarge},   {kNotoSerifDisplay, kT1Text, 2047, kTfmTooLarge},

    {kTermes, kAscii, 10, kCompiles},          {kTermes, kAscii, 100, kCompiles},
    {kTermes, kAscii, 300, kWarned},           {kTermes, kAscii, 600, kWarned},
    {kTermes, kAscii, 1000, kWarned},          {kTermes, kAscii, 1500, kWarned},
    {kTermes, kAscii, 2000, kTfmTooLarge},     {kTermes, kAscii, 2047, kTfmTooLarge},
    {kTermes, kPunctuation, 10, kCompiles},    {kTermes, kPunctuation, 100, kWarned},
    {kTermes, kPunctuation, 300, kWarned},     {kTermes, kPunctuation, 600, kWarned},
    {kTermes, kPunctuation, 1000, kTooLarge},  {kTermes, kPunctuation, 1500, kTooLarge},
    {kTermes, kPunctuation, 2000, kTooLarge},  {kTermes, kPunctuation, 2047, kTooLarge},
    {kTermes, kT1Text, 10, kCompiles},         {kTermes, kT1Text, 100, kCompiles},
    {kTermes, kT1Text, 300, kWarned},          {kTermes, kT1Text, 600, kWarned},
    {kTermes, kT1Text, 1000, kWarned},         {kTermes, kT1Text, 1500, kWarned},
    {kTermes, kT1Text, 2000, kTfmTooLarge},    {kTermes, kT1Text, 2047, kTfmTooLarge},
};

// METAFONT runs at a time.
constexpr int kJobs = 4;

std::string RowName(const Row& row) {
  const char* lists[] = {"ascii", "punctuation", "t1-text"};
  return std::filesystem::path(row.font).stem().string() + " " + lists[static_cast<int>(row.list)] + " " +
         std::to_string(row.size) + " pt";
}

// The lines of a METAFONT log that report an error.
std::vector<std::string> ErrorLines(const std::string& log) {
  std::vector<std::string> errors;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("! ", 0) == 0) errors.push_back(line);
  }
  return errors;
}

// The resolution of the WARNING line; 0 when there is none.
int PromisedResolution(const std::string& transcript) {
  std::smatch match;
  static const std::regex warning("\nWARNING: METAFONT can use this file up to ([0-9]+) dpi\\.\n");
  return std::regex_search(transcript, match, warning) ? std::stoi(match[1]) : 0;
}

TEST(MetafontLimitCompileTest, EveryFileCompilesAtThePromisedResolutionAndAWarnedOneFailsOneDpiAbove) {
  for (const char* font : {kDejaVuSerif, kNotoSerifDisplay, kTermes}) {
    ASSERT_EQ(::access(font, R_OK), 0) << font << " is missing (fonts-dejavu-core, fonts-noto-core, fonts-texgyre)";
  }
  ASSERT_EQ(std::system("command -v mf >/dev/null 2>&1"), 0)
      << "METAFONT is missing (Debian packages texlive-binaries and texlive-base)";
  test::TempDir dir;
  dir.Write("punctuation.ttc", "46 46\n44 44\n95 95\n");
  const std::string encodings = std::string(KORVEL_SOURCE_DIR) + "/encodings/";
  const std::string lists[] = {encodings + "ascii.ttc", dir.Path("punctuation.ttc"), encodings + "t1.ttc"};

  // Each row in a folder of its own; the METAFONT runs are collected and
  // made several at a time: "folder job magnification" per line.
  std::string jobs;
  std::vector<int> promised(std::size(kRows), 0);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(RowName(row));
    const std::string folder = dir.Path(std::to_string(i));
    std::filesystem::create_directory(folder);
    std::vector<std::string> words = {"korvel", row.font, "f.mf", "-EXP", "f.exp", "-TTC",
                                      lists[static_cast<int>(row.list)], "-SIZE", std::to_string(row.size)};
    if (row.list == kT1Text) words.push_back("-TEXT");
    test::ProgramResult run = test::RunProgram(words, folder);
    const bool refused = row.outcome == kTooLarge || row.outcome == kTfmTooLarge;
    if (refused) {
      EXPECT_EQ(run.status, 1) << run.output;
      const char* limit = row.outcome == kTooLarge ? "; METAFONT's limit is 4095 pt!\n" : "; TFM's limit is 2047 pt!\n";
      EXPECT_NE(run.output.find(limit), std::string::npos) << run.output;
      EXPECT_FALSE(std::filesystem::exists(folder + "/f.mf"));
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.output;
    promised[i] = PromisedResolution(run.output);
    EXPECT_EQ(promised[i] != 0, row.outcome == kWarned) << run.output;
    const int at = promised[i] != 0 ? promised[i] : 2400;
    jobs += folder + " at " + std::to_string(at) + "/600\n";
    if (promised[i] != 0) jobs += folder + " above " + std::to_string(at + 1) + "/600\n";
  }
  dir.Write("jobs.txt", jobs);
  const std::string command = "cd '" + dir.path() + "' && xargs -P " + std::to_string(kJobs) +
                              " -L 1 sh -c 'cd \"$0\" && mf -jobname=\"$1\" \"\\\\mode=ljfour; mag:=$2; "
                              "batchmode; input f\" </dev/null >/dev/null 2>&1; echo $? >\"$1.status\"' <jobs.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    if (row.outcome != kCompiles && row.outcome != kWarned) continue;
    SCOPED_TRACE(RowName(row) + ", promised " + std::to_string(promised[i]) + " dpi");
    const std::string folder = std::to_string(i) + "/";
    ASSERT_TRUE(dir.Exists(folder + "at.log"));
    std::vector<std::string> errors = ErrorLines(dir.Read(folder + "at.log"));
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors, the first: " << errors[0];
    EXPECT_EQ(dir.Read(folder + "at.status"), "0\n");
    EXPECT_TRUE(dir.Exists(folder + "at.tfm"));
    if (promised[i] == 0) continue;
    ASSERT_TRUE(dir.Exists(folder + "above.log"));
    EXPECT_FALSE(ErrorLines(dir.Read(folder + "above.log")).empty()) << "one dpi above the promise";
  }
}

}  // namespace
}  // namespace korvel
