// The program's command line, checks and refusals, run as a user would run it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "font/sfnt/font_reader.h"
#include "support/font_builder.h"
#include "support/run_program.h"
#include "support/small_font.h"
#include "system/fatal_error.h"

namespace korvel {
namespace {

using test::Bytes;
using test::ProgramResult;
using test::RunProgram;
using test::TempDir;

// Output is compared whole in many tests, so this text must match the program's first line byte
// for byte. Its length also serves as the offset at which the rest of a transcript is cut out.
const std::string kBanner = "KORVEL: TrueType -> METAFONT converter, v1.9, :-)), 25.2.2000\n";

// The invocation is the program's first word as the caller gave it, so each test passes the word
// its own run was started with.
std::string Usage(const std::string& invocation) {
  return "Usage:\n"
         "\n"
         "  " + invocation + " [options] <input file> [<output file>] [options]\n"
         "     where options are:\n"
         "       -TTC <filename>     export the characters this list names\n"
         "       -EXP <filename>     write the records to this file, kept\n"
         "       -SIZE <size>        design size in points, 1 to below 2048\n"
         "       -NOKERN             turn off kerning\n"
         "       -TEXT               make a text font: the em is the size, with ligatures\n"
         "       -FACE <n>           the face of a TrueType collection, from 0\n"
         "       -FEATURE <tags>     OpenType features to draw with: smcp, onum,tnum\n"
         "       -LANG <tag>         the language system of the features\n"
         "       -AXIS <tag=value>   a variable font at these axis values: wght=700\n"
         "       -INSTANCE <name>    a variable font's instance of this name: Bold\n"
         "       -HELP, --help       print this text and do nothing else\n"
         "\n"
         "  Defaults:\n"
         "     SIZE: 10pt\n"
         "     OUT filename: <input>.mf, in the current folder\n"
         "     EXP filename: none, the records stay in memory\n"
         "     TTC filename: export.ttc\n";
}

// A fatal failure report: the first location repeated first in the list.
const std::regex kFatalReport(
    "Runtime error ([0-9]+) at 0x([0-9A-F]{8})\n  0x\\2\n(  0x[0-9A-F]{8}\n){0,9}\n");

// The test framework builds a new fixture object for each test, so every test starts with its own
// folder and no file from one test can satisfy or upset another.
class DriverTest : public ::testing::Test {
 protected:
  // The name put in front is the program's own first word, which is why usage texts from these
  // runs are compared with Usage("korvel"). Tests that need special run options or another working
  // folder call RunProgram directly and must supply that word themselves.
  ProgramResult Run(std::vector<std::string> words) {
    words.insert(words.begin(), "korvel");
    return RunProgram(words, dir.path());
  }
  TempDir dir;
};

TEST_F(DriverTest, UsageTextWhenNoInputIsNamed) {
  ProgramResult bare = RunProgram({"./path/to/korvel"}, dir.path());
  EXPECT_EQ(bare.output, kBanner + Usage("./path/to/korvel"));
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.errors, "");

  // The name has 2 + 298 = 300 characters, and the usage text is expected to show the first 255 of
  // them.
  std::string longName = "./" + std::string(298, 'k');
  EXPECT_EQ(RunProgram({longName}, dir.path()).output, kBanner + Usage(longName.substr(0, 255)));

  // Options without an input name count as no input, and a help word wins even when input and
  // output are named, wherever it stands. Case does not matter, '/' works like '-', and letters
  // after the word are accepted, as in "/Helpme". The first element spells out its type so that
  // the element type of the braced list can be deduced.
  for (std::vector<std::string> words : {std::vector<std::string>{"-NOKERN"}, {"-TTC", "x"}, {"--help"},
                                         {"f.ttf", "-HELP"}, {"-help", "f.ttf", "o.mf"}, {"/Helpme"}}) {
    ProgramResult result = Run(words);
    EXPECT_EQ(result.output, kBanner + Usage("korvel")) << words[0];
    EXPECT_EQ(result.status, 0);
  }
}

// Unknown option words are refused before any file is looked at, so no
// check message and no file appear.
TEST_F(DriverTest, AnUnknownOptionWordIsRefusedBeforeAnyCheck) {
  // These words mark the edges of the match: a lone dash, a doubled dash on an option that has no
  // such form, and "-TT", which is only the beginning of -TTC. The input does not exist, so a file
  // check made first would give a different message.
  for (std::string word : {"-SIEZ", "-x", "-", "--nokern", "-TT"}) {
    ProgramResult result = Run({"missing.ttf", word, "12"});
    EXPECT_EQ(result.output, kBanner + "ERROR: unknown option " + word + "!\n") << word;
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(dir.Exists("missing.mf"));
}

// An absolute path names the font: a '/' word with a second '/' is never an
// option word.
TEST_F(DriverTest, AnAbsolutePathIsTheInputName) {
  // The conversion has to succeed here, so the test needs a complete font and, since no -TTC is
  // given, a list under the default name.
  dir.Write("f.ttf", test::SmallFont());
  dir.Write("export.ttc", "65 65\n");
  ProgramResult result = Run({dir.Path("f.ttf")});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(dir.Exists("f.mf"));
}

TEST_F(DriverTest, EachFailedCheckIsReportedWithStatusOne) {
  // Four bytes are no usable font, but the checks only need the file to open. Each case can
  // therefore reach the check it is meant for without the font being parsed.
  dir.Write("font.ttf", Bytes(4));
  dir.Write("export.ttc", std::string("65 65\n"));
  ::mkdir(dir.Path("folder").c_str(), 0755);
  // The table pairs the words after the program name with the one message expected. In the third
  // case -TTC is the last word and has no value, so the message shows an empty name.
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"times.ttf"}, "ERROR: cannot open input file times.ttf!"},
      {{"folder"}, "ERROR: cannot open input file folder!"},
      {{"font.ttf", "-TTC"}, "ERROR: cannot open TTC file !"},
      {{"font.ttf", "-TTC", "none.ttc"}, "ERROR: cannot open TTC file none.ttc!"},
      {{"font.ttf", "-EXP", "no/such.exp"}, "ERROR: cannot create temporary file no/such.exp!"},
      {{"font.ttf", "-EXP", "folder"}, "ERROR: cannot create temporary file folder!"},
      {{"font.ttf", "no/such.mf"}, "ERROR: cannot create output file no/such.mf!"},
  };
  for (const auto& c : cases) {
    ProgramResult result = Run(c.words);
    // Comparing the entire output also proves that the run stops at the first failed check, as a
    // second message would break the match.
    EXPECT_EQ(result.output, kBanner + c.message + "\n") << c.message;
    EXPECT_EQ(result.status, 1) << c.message;
  }
  // These are the default scratch and output names for the inputs above. A check that creates a
  // file to try it must not leave it behind when a later check fails.
  EXPECT_FALSE(dir.Exists("font.exp"));
  EXPECT_FALSE(dir.Exists("font.mf"));
  EXPECT_FALSE(dir.Exists("times.exp"));
}

TEST_F(DriverTest, ChecksNeverDestroyAFileAndLeaveNoneBehind) {
  dir.Write("short.ttf", Bytes(4));
  dir.Write("export.ttc", std::string("65 65\n"));
  dir.Write("short.mf", std::string("keep me"));
  // The link exists but leads into a folder that does not, so creating a file through it fails
  // although the name itself is present.
  ASSERT_EQ(::symlink("missing/target.exp", dir.Path("dangling.exp").c_str()), 0);

  ProgramResult refused = Run({"short.ttf", "-EXP", "dangling.exp"});
  EXPECT_EQ(refused.output, kBanner + "ERROR: cannot create temporary file dangling.exp!\n");
  EXPECT_EQ(refused.status, 1);

  // The checks pass; the run then stops reading the font. The existing
  // output file is still whole, and the scratch check left nothing behind.
  ProgramResult stopped = Run({"short.ttf"});
  EXPECT_EQ(stopped.status, 100);
  // The default output name for short.ttf is this existing file. Were it emptied during the
  // checks, a run that later fails on the font would already have lost its content.
  EXPECT_EQ(dir.Read("short.mf"), "keep me");
  EXPECT_FALSE(dir.Exists("short.exp"));
}

TEST_F(DriverTest, AFontShorterThanItsHeaderStopsWithReadFault) {
  // Five bytes are fewer than the 12 of a font file header, so the very first reads run past the
  // end.
  dir.Write("tiny.ttf", Bytes{0, 1, 0, 0, 0});
  dir.Write("export.ttc", std::string("65 65\n"));
  ProgramResult result = Run({"tiny.ttf"});
  // "Tables:\n" is 8 characters long, hence the 8 added to the banner's length here and in the
  // next cut.
  ASSERT_EQ(result.output.substr(0, kBanner.size() + 8), kBanner + "Tables:\n");
  // The report needs a named string that outlives the match, because the match results refer into
  // it and are read further down.
  std::string report = result.output.substr(kBanner.size() + 8);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(report, match, kFatalReport)) << report;
  EXPECT_EQ(match[1], "100");
  EXPECT_EQ(result.status, 100);

  // The locations are offsets into the executable: the first one names the
  // reader whose read failed.
  test::RunOptions addr2line;
  addr2line.program = "/usr/bin/addr2line";
  // The second capture holds the eight hex digits without their prefix, so "0x" is put back. With
  // -f the tool prints function names and -C makes them readable C++ names, so the test depends on
  // the executable keeping its symbols.
  ProgramResult names =
      RunProgram({"addr2line", "-f", "-C", "-e", KORVEL_BINARY, "0x" + match[2].str()}, dir.path(), addr2line);
  EXPECT_NE(names.output.find("korvel::FontReader"), std::string::npos) << names.output;
}

// A failed read in a table adds one line naming it; every other line stays
// as the report has always been, and a failure outside a table has none.
TEST(FatalReport, ThePlaceLineFollowsTheLocations) {
  // The second value has only six hex digits and so shows the padding to eight: 0xABCDEF becomes
  // 0x00ABCDEF.
  const std::vector<uint32_t> locations = {0x1234, 0xABCDEF};
  const std::string lines = "Runtime error 100 at 0x00001234\n  0x00001234\n  0x00ABCDEF\n";
  EXPECT_EQ(FatalReport(100, locations), lines + "\n");
  EXPECT_EQ(FatalReport(100, locations, "in table glyf, glyph 812"), lines + "in table glyf, glyph 812\n\n");
  // With no locations the heading shows address zero and the list is left out, but the closing
  // empty line stays.
  EXPECT_EQ(FatalReport(203, {}), "Runtime error 203 at 0x00000000\n\n");
  EXPECT_EQ(PlaceLine({{'g', 'l', 'y', 'f'}, 812}), "in table glyf, glyph 812");
  // The tag's trailing space is dropped before the comma, and glyph 0 is a real glyph that must be
  // named. A glyph of -1, as in the next case, means that none is known.
  EXPECT_EQ(PlaceLine({{'C', 'F', 'F', ' '}, 0}), "in table CFF, glyph 0");
  EXPECT_EQ(PlaceLine({{'c', 'm', 'a', 'p'}, -1}), "in table cmap");
  EXPECT_EQ(PlaceLine({}), "");
}

TEST_F(DriverTest, ADirectoryCutShortIsListedUpToItsLastWholeRecord) {
  test::FontBuilder builder;
  builder.Add("cmap", Bytes(10)).Add("head", Bytes(54)).Add("maxp", Bytes(32));
  // The cut leaves 12 + 2 * 16 + 7 = 51 bytes: the header, two whole 16-byte records and 7 bytes
  // of the third. The maxp record is thus incomplete and must not be listed.
  dir.Write("cut.ttf", test::Truncated(builder.Build(), 12 + 2 * 16 + 7));
  dir.Write("export.ttc", std::string("65 65\n"));
  ProgramResult result = Run({"cut.ttf"});
  std::string expected = kBanner + "Tables:\n   cmap,       10 bytes\n   head,       54 bytes\n";
  ASSERT_EQ(result.output.substr(0, expected.size()), expected);
  EXPECT_TRUE(std::regex_match(result.output.substr(expected.size()), kFatalReport));
  EXPECT_EQ(result.status, 100);
}

TEST_F(DriverTest, AnInvalidDesignSizeIsRefusedBeforeAnyFileIsTouched) {
  // The cases cover both ends of the range (0 and 2048 are out), text that is no number, a number
  // too large to represent and a missing value. "-10" is taken as the size rather than as an
  // unknown option. The 300 nines are repeated in the message as 255.
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"-SIZE", "0", "missing.ttf"}, "ERROR: invalid size 0!"},
      {{"missing.ttf", "-size", "abc"}, "ERROR: invalid size abc!"},
      {{"missing.ttf", "-SIZE", "-10"}, "ERROR: invalid size -10!"},
      {{"missing.ttf", "-SIZE", "2048"}, "ERROR: invalid size 2048!"},
      {{"missing.ttf", "-SIZE", "1e999"}, "ERROR: invalid size 1e999!"},
      {{"missing.ttf", "-SIZE"}, "ERROR: invalid size !"},
      {{"missing.ttf", "-SIZE", std::string(300, '9')}, "ERROR: invalid size " + std::string(255, '9') + "!"},
  };
  for (const auto& c : cases) {
    // The input named in these cases does not exist, so getting the size message shows that the
    // size is judged before the file is opened.
    ProgramResult result = Run(c.words);
    EXPECT_EQ(result.output, kBanner + c.message + "\n");
    EXPECT_EQ(result.status, 1);
  }
  // Valid sizes go on to the file checks.
  EXPECT_EQ(Run({"missing.ttf", "-SIZE", "12pt"}).output, kBanner + "ERROR: cannot open input file missing.ttf!\n");
}

TEST_F(DriverTest, NamesThatDenoteOneFileAreRefused) {
  dir.Write("font.ttf", Bytes(4));
  dir.Write("list.ttc", std::string("65 65\n"));
  dir.Write("export.ttc", std::string("65 65\n"));
  // The link gives the font a second name that no comparison of spelling could recognise.
  ASSERT_EQ(::symlink("font.ttf", dir.Path("link.ttf").c_str()), 0);
  // The names differ in spelling in several cases ("./list.ttc", "sub/../font.ttf", a link), so
  // the program must compare the files they lead to. The last case pairs two names for a file that
  // does not exist yet. The folder "sub" is made before the runs so that the path through it
  // resolves.
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"-EXP", "font.ttf", "font.ttf"}, "ERROR: temporary file font.ttf would overwrite input file font.ttf!"},
      {{"-EXP", "./list.ttc", "-TTC", "list.ttc", "font.ttf"},
       "ERROR: temporary file ./list.ttc would overwrite TTC file list.ttc!"},
      {{"font.ttf", "sub/../font.ttf"}, "ERROR: output file sub/../font.ttf would overwrite input file font.ttf!"},
      {{"font.ttf", "link.ttf"}, "ERROR: output file link.ttf would overwrite input file font.ttf!"},
      {{"-TTC", "list.ttc", "font.ttf", "list.ttc"}, "ERROR: output file list.ttc would overwrite TTC file list.ttc!"},
      {{"-EXP", "same.tmp", "font.ttf", "same.tmp"},
       "ERROR: output file same.tmp would overwrite temporary file same.tmp!"},
  };
  ::mkdir(dir.Path("sub").c_str(), 0755);
  for (const auto& c : cases) {
    ProgramResult result = Run(c.words);
    EXPECT_EQ(result.output, kBanner + c.message + "\n");
    EXPECT_EQ(result.status, 1);
  }
  // A refusal must come before anything is opened for writing, so the list keeps its content and
  // the shared new name is never created.
  EXPECT_EQ(dir.Read("list.ttc"), "65 65\n");
  EXPECT_FALSE(dir.Exists("same.tmp"));
}

TEST_F(DriverTest, AFontAndListTheUserMayReadButNotWriteAreConverted) {
  dir.Write("small.ttf", test::SmallFont());
  dir.Write("export.ttc", std::string("65 65\n66 66\n"));
  ASSERT_EQ(::chmod(dir.Path("small.ttf").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.Path("export.ttc").c_str(), 0444), 0);
  // The run uses another account, which must be able to create the output in this folder.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  test::RunOptions options;
  options.asUnprivileged = true;  // root may write anything
  ProgramResult result = RunProgram({"korvel", "small.ttf"}, dir.path(), options);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Font loaded, 4 glyphs.\n"), std::string::npos);
  EXPECT_TRUE(dir.Exists("small.mf"));
  // Without -EXP no scratch file may remain after a successful run.
  EXPECT_FALSE(dir.Exists("small.exp"));
}

// A system font: the output and the scratch file go into the working
// folder, nothing into the font's, which the user may not write.
TEST_F(DriverTest, AFontInAFolderTheUserMayNotWriteIsConvertedIntoTheWorkingFolder) {
  // The other user has to pass through this folder to reach the two below it, but may not write
  // here.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Path("fonts").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.Path("work").c_str(), 0777), 0);
  // The mode given to mkdir is reduced by the process's umask, so chmod is needed to make the
  // folder writable for everyone.
  ASSERT_EQ(::chmod(dir.Path("work").c_str(), 0777), 0);
  dir.Write("fonts/small.ttf", test::SmallFont());
  dir.Write("work/export.ttc", std::string("65 65\n66 66\n"));
  // Write permission is withdrawn only after the font has been put in place.
  ASSERT_EQ(::chmod(dir.Path("fonts").c_str(), 0555), 0);
  test::RunOptions options;
  options.asUnprivileged = true;
  ProgramResult result = RunProgram({"korvel", dir.Path("fonts/small.ttf")}, dir.Path("work"), options);
  ::chmod(dir.Path("fonts").c_str(), 0755);
  EXPECT_EQ(result.status, 0) << result.output;
  // The message shows the output name in capitals, while the file itself is created in lower case.
  EXPECT_NE(result.output.find("Creating MetaFont file... (SMALL.MF)\n"), std::string::npos) << result.output;
  EXPECT_TRUE(dir.Exists("work/small.mf"));
  EXPECT_FALSE(dir.Exists("work/small.exp"));
  EXPECT_FALSE(dir.Exists("fonts/small.mf"));

  // A -EXP without a value keeps the scratch file of the default name:
  // the output's, beside it.
  ASSERT_EQ(::mkdir(dir.Path("work/out").c_str(), 0755), 0);
  // This run has the test's own rights and the font folder is writable again, so a file wrongly
  // placed there would succeed and be caught by the count below.
  ProgramResult kept = RunProgram({"korvel", dir.Path("fonts/small.ttf"), "out/sub.mf", "-EXP"}, dir.Path("work"));
  EXPECT_EQ(kept.status, 0) << kept.output;
  EXPECT_TRUE(dir.Exists("work/out/sub.mf"));
  // The name comes from the output "out/sub.mf", not from the input, which would have given
  // small.exp.
  EXPECT_TRUE(dir.Exists("work/out/sub.exp"));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("fonts"))) files += entry.exists();
  EXPECT_EQ(files, 1u) << "the font's folder holds the font alone";
}

TEST_F(DriverTest, AFullDiskIsWriteFault) {
  dir.Write("small.ttf", test::SmallFont());
  dir.Write("export.ttc", std::string("65 65\n"));
  // On Linux this device opens normally but fails every write for lack of space. The checks
  // therefore pass and the fault appears only when data is written, first to the output and then
  // to the scratch file.
  ASSERT_EQ(::symlink("/dev/full", dir.Path("full").c_str()), 0);
  for (std::vector<std::string> words : {std::vector<std::string>{"small.ttf", "full"},
                                         {"small.ttf", "-EXP", "full"}}) {
    ProgramResult result = Run(words);
    // The report comes after whatever the run had already printed, so it is searched for; the
    // match below then requires it to be the last thing in the output.
    std::string::size_type report = result.output.find("Runtime error 101 at 0x");
    ASSERT_NE(report, std::string::npos) << result.output;
    EXPECT_TRUE(std::regex_match(result.output.substr(report), kFatalReport));
    EXPECT_EQ(result.status, 101);
  }
}

// An existing output file is written over, cut to the new length, and keeps
// its inode and permissions; a link, or a file under a second name, is
// written where it leads.
TEST_F(DriverTest, AnExistingOutputIsOverwrittenAndLinksAreWrittenThrough) {
  dir.Write("small.ttf", test::SmallFont());
  dir.Write("export.ttc", std::string("65 65\n"));
  ASSERT_EQ(Run({"small.ttf", "fresh.mf"}).status, 0);
  // This output, made under a name that did not exist, is the reference for the three overwriting
  // runs.
  const std::string converted = dir.Read("fresh.mf");
  // Searching backwards from position 0 tests for a prefix. It keeps the later comparisons from
  // passing on empty or broken text.
  ASSERT_EQ(converted.rfind("mode_setup;", 0), 0u);

  // The long old content makes a missing cut visible, as a tail of x would remain after the
  // converted text.
  dir.Write("own.mf", std::string(100000, 'x'));
  // This unusual mode is unlikely to result from creating a new file, so finding it afterwards
  // shows that the old permissions were kept.
  ASSERT_EQ(::chmod(dir.Path("own.mf").c_str(), 0604), 0);
  struct stat ownBefore {};
  ASSERT_EQ(::stat(dir.Path("own.mf").c_str(), &ownBefore), 0);
  dir.Write("target.mf", std::string("old"));
  ASSERT_EQ(::symlink("target.mf", dir.Path("link.mf").c_str()), 0);
  dir.Write("shared.mf", std::string(100000, 'y'));
  ASSERT_EQ(::link(dir.Path("shared.mf").c_str(), dir.Path("second.mf").c_str()), 0);
  for (const char* name : {"own.mf", "link.mf", "shared.mf"}) {
    EXPECT_EQ(Run({"small.ttf", name}).status, 0) << name;
  }
  struct stat own {}, link {}, shared {}, second {};
  ASSERT_EQ(::stat(dir.Path("own.mf").c_str(), &own), 0);
  // An equal inode number shows that the file was rewritten in place and not replaced by a new one
  // moved over its name.
  EXPECT_EQ(own.st_ino, ownBefore.st_ino);
  EXPECT_EQ(dir.Read("own.mf"), converted);
  // The mask removes the file type bits and leaves the permissions.
  EXPECT_EQ(own.st_mode & 07777, 0604u);
  // lstat examines the link itself, where stat would follow it and could not tell whether the link
  // had been replaced by a plain file.
  ASSERT_EQ(::lstat(dir.Path("link.mf").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(dir.Read("target.mf"), converted);
  ASSERT_EQ(::stat(dir.Path("shared.mf").c_str(), &shared), 0);
  ASSERT_EQ(::stat(dir.Path("second.mf").c_str(), &second), 0);
  EXPECT_EQ(shared.st_ino, second.st_ino);
  EXPECT_EQ(dir.Read("second.mf"), converted);
}

TEST_F(DriverTest, RunningOutOfMemoryIsErrorTwoHundredThree) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit";
#endif
  // A font far larger than the address space the run may use.
  dir.Write("export.ttc", std::string("65 65\n"));
  dir.Write("big.ttf", std::string());
  // Extending an empty file to 256 << 20 bytes, 256 MiB, generally gives a sparse file, so the
  // test needs hardly any disk space.
  ASSERT_EQ(::truncate(dir.Path("big.ttf").c_str(), 256 << 20), 0);
  test::RunOptions options;
  // The limit of 64 MiB is a quarter of the font's size, so the file cannot be held in memory as a
  // whole.
  options.addressSpaceLimit = 64 << 20;
  ProgramResult result = RunProgram({"korvel", "big.ttf"}, dir.path(), options);
  ASSERT_EQ(result.output.substr(0, kBanner.size()), kBanner);
  std::smatch match;
  std::string report = result.output.substr(kBanner.size());
  // The report must follow the banner directly, so memory has to run out before the table list is
  // begun.
  ASSERT_TRUE(std::regex_match(report, match, kFatalReport)) << report;
  EXPECT_EQ(match[1], "203");
  EXPECT_EQ(result.status, 203);
}

TEST_F(DriverTest, AFailedWriteToStandardOutputIsWriteFault) {
  dir.Write("small.ttf", test::SmallFont());
  dir.Write("export.ttc", std::string("65 65\n"));
  test::RunOptions full, closed, readerGone;
  full.stdoutPath = "/dev/full";
  closed.stdoutClosed = true;
  // A pipe nobody reads any more (a pager that was quit) fails the write
  // rather than ending the program by a signal.
  readerGone.stdoutReaderGone = true;
  for (const test::RunOptions& options : {full, closed, readerGone}) {
    // The usage run normally ends with status 0, so losing its text must change the status as
    // well.
    EXPECT_EQ(RunProgram({"korvel"}, dir.path(), options).status, 101);
    // The banner fails, so no file is made.
    EXPECT_EQ(RunProgram({"korvel", "small.ttf"}, dir.path(), options).status, 101);
    EXPECT_FALSE(dir.Exists("small.mf"));
    EXPECT_FALSE(dir.Exists("small.exp"));
  }
}

TEST_F(DriverTest, ATranscriptCutByAClosedPipeIsWriteFault) {
  // Some 500 KiB of comment echoes: far more than a pipe holds, so the
  // program is still writing when its reader goes.
  std::string list;
  // Each line is 2 + 250 + 1 = 253 bytes, which makes 506000 bytes in all. The letter changes from
  // line to line so that lost or repeated lines show in the comparison.
  for (int i = 0; i < 2000; ++i) list += ";;" + std::string(250, 'a' + i % 26) + "\n";
  dir.Write("small.ttf", test::SmallFont());
  dir.Write("export.ttc", list + "65 65\n");
  // The complete run proves that the list is valid and supplies the transcript against which the
  // cut one is compared.
  ProgramResult whole = Run({"small.ttf"});
  ASSERT_EQ(whole.status, 0) << whole.output.substr(0, 2000);
  test::RunOptions options;
  // The limit lies above the usual 64 KiB of a Linux pipe and far below the length of the
  // transcript, so the reader leaves in the middle of the output.
  options.stdoutReadLimit = 100000;
  ProgramResult cut = RunProgram({"korvel", "small.ttf"}, dir.path(), options);
  EXPECT_EQ(cut.status, 101);
  // What the reader got is the transcript as it began, byte for byte.
  EXPECT_EQ(cut.output, whole.output.substr(0, options.stdoutReadLimit));
  // The scratch file must be gone even though the run ended in a fault.
  EXPECT_FALSE(dir.Exists("small.exp"));
}

}  // namespace
}  // namespace korvel
