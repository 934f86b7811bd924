// The corpus: the font files of tests/corpus (TrueType, CFF and a
// collection of two faces, each also as a text font, the collection's
// second face too; fuzz findings are kept there as the fonts the fuzz
// target made of them, each with its export list <stem>.ttc and its options
// <stem>.options, run once) and the hostile fonts of the test support, each
// run through the whole program with its expected outcome in
// tests/corpus/expected.txt: the exit status, the last line of the
// transcript and a checksum of the METAFONT file when one is written (for a
// font listed by korvel-charmap, of its listing).
// Conversions of real fonts change with the path conversion; after such a
// change, bash tests/corpus/update.sh writes the expected outcomes anew
// (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/hostile_fonts.h"
#include "support/run_program.h"

namespace korvel {
namespace {

const std::string kCorpus = std::string(KORVEL_SOURCE_DIR) + "/tests/corpus";

struct Outcome {
  int status = 0;
  std::string checksum = "-";  // of the .mf, "-" when none is written
  std::string lastLine;
  bool operator==(const Outcome&) const = default;
};

std::string Checksum(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// The transcript's last line that is not empty; for a run-time error, the
// line its report starts on (after the progress text of the failing step),
// up to the code location, which differs between builds.
std::string LastLine(const std::string& transcript) {
  if (size_t report = transcript.rfind("Runtime error "); report != std::string::npos) {
    const size_t start = transcript.rfind('\n', report) + 1;
    return transcript.substr(start, transcript.find(" at 0x", report) - start);
  }
  std::string text = transcript;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

struct Case {
  std::string name;  // the file's, and the options after it
  std::string fontPath;  // empty: written from font
  test::Bytes font;
  std::string exportList;
  std::vector<std::string> options;
  std::string program = "korvel";
};

// The runs of a real font: as it is and as a text font; a collection's
// second face too.
std::vector<std::vector<std::string>> RunsOf(const std::filesystem::path& font) {
  std::vector<std::vector<std::string>> runs = {{}, {"-TEXT"}};
  if (font.extension() == ".ttc") {
    runs.push_back({"-FACE", "1"});
    runs.push_back({"-FACE", "1", "-TEXT"});
  }
  return runs;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    const std::filesystem::path& path = entry.path();
    const std::string extension = path.extension().string();
    if (extension != ".ttf" && extension != ".otf" && extension != ".ttc") continue;
    const std::string stem = path.parent_path() / path.stem().string();
    // A .ttc beside a font of its name is that font's export list.
    if (extension == ".ttc" && (std::filesystem::exists(stem + ".ttf") || std::filesystem::exists(stem + ".otf"))) {
      continue;
    }
    const std::string list = stem + ".ttc", optionsFile = stem + ".options";
    if (std::filesystem::exists(optionsFile)) {
      Case c{path.filename().string(), path.string(), {}, test::ReadFileText(list), {}};
      std::istringstream words(test::ReadFileText(optionsFile));
      for (std::string word; words >> word;) c.options.push_back(word);
      cases.push_back(std::move(c));
      continue;
    }
    const std::string ascii = std::string(KORVEL_SOURCE_DIR) + "/encodings/ascii.ttc";
    for (const std::vector<std::string>& options : RunsOf(path)) {
      std::string name = path.filename().string();
      for (const std::string& option : options) name += " " + option;
      cases.push_back({name, path.string(), {}, test::ReadFileText(ascii), options});
    }
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  for (test::HostileFont& f : test::HostileFonts()) {
    cases.push_back({"hostile/" + f.name, "", std::move(f.font), f.exportList, f.options, f.program});
  }
  return cases;
}

Outcome RunCase(const Case& c) {
  test::TempDir dir;
  if (c.fontPath.empty()) {
    dir.Write("font.ttf", c.font);
  } else {
    std::filesystem::copy_file(c.fontPath, dir.Path("font.ttf"));
  }
  dir.Write("list.ttc", c.exportList);
  test::RunOptions options;
#if !defined(__SANITIZE_ADDRESS__)
  options.addressSpaceLimit = uint64_t{256} << 20;
#endif
  // korvel-charmap takes the font alone; its listing is its output.
  if (c.program == "korvel-charmap") {
    options.program = KORVEL_CHARMAP_BINARY;
    const test::ProgramResult run = test::RunProgram({c.program, "font.ttf"}, dir.path(), options);
    return {run.status, Checksum(run.output), LastLine(run.output)};
  }
  std::vector<std::string> words = {"korvel", "font.ttf", "font.mf", "-TTC", "list.ttc"};
  words.insert(words.end(), c.options.begin(), c.options.end());
  const test::ProgramResult run = test::RunProgram(words, dir.path(), options);
  Outcome outcome{run.status, "-", LastLine(run.output)};
  if (dir.Exists("font.mf")) outcome.checksum = Checksum(dir.Read("font.mf"));
  return outcome;
}

// name, status, checksum and last line, separated by tabs.
std::map<std::string, Outcome> ReadExpected() {
  std::map<std::string, Outcome> expected;
  std::istringstream in(test::ReadFileText(kCorpus + "/expected.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, status;
    Outcome o;
    std::getline(fields, name, '\t');
    std::getline(fields, status, '\t');
    std::getline(fields, o.checksum, '\t');
    std::getline(fields, o.lastLine);
    o.status = std::stoi(status);
    expected[name] = o;
  }
  return expected;
}

TEST(Corpus, EveryFontEndsAsRecorded) {
  const std::vector<Case> cases = Cases();
  if (std::getenv("KORVEL_UPDATE_CORPUS")) {
    std::ofstream out(kCorpus + "/expected.txt");
    out << "# name\tstatus\t.mf checksum (64-bit FNV-1a, - for none)\tlast transcript line\n";
    for (const Case& c : cases) {
      const Outcome o = RunCase(c);
      out << c.name << '\t' << o.status << '\t' << o.checksum << '\t' << o.lastLine << '\n';
    }
    GTEST_SKIP() << "expected outcomes written";
  }
  const std::map<std::string, Outcome> expected = ReadExpected();
  EXPECT_EQ(expected.size(), cases.size()) << "expected.txt and the corpus list different fonts";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto want = expected.find(c.name);
    ASSERT_NE(want, expected.end()) << "no expected outcome";
    const Outcome got = RunCase(c);
    EXPECT_EQ(got.status, want->second.status);
    EXPECT_EQ(got.checksum, want->second.checksum);
    EXPECT_EQ(got.lastLine, want->second.lastLine);
  }
}

}  // namespace
}  // namespace korvel
