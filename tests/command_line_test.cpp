#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(SizeFromText, ConvertsWhatStandsBeforeTheFirstBadCharacter) {
  const struct {
    const char* text;
    double size;
  } cases[] = {
      {"12", 12},  {"11.5", 11.5}, {"12pt", 12}, {"1.5.2", 1.5}, {"abc", 0},  {"", 0},
      {"1e", 0},   {"12e+", 0},    {"1e1", 10},  {" \t7", 7},    {"+3", 3},   {"-2.5", -2.5},
      {".5", 0.5}, {"5.", 5},      {".", 0},     {"-", 0},       {"12 ", 12}, {"2E-1x", 0.2},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeFromText(c.text), c.size) << '"' << c.text << '"';
}

TEST(StemOf, CutsAtTheLastPointOfTheLastComponent) {
  const struct {
    const char* input;
    const char* stem;
  } cases[] = {
      {"times.ttf", "times"}, {"fonts/times.ttf", "fonts/times"}, {"a.b.ttf", "a.b"},
      {"times.", "times"},    {"times", "times"},                 {"fonts/times", "fonts/times"},
      {"my.fonts/times", "my.fonts/times"}, {"my.fonts\\times", "my.fonts\\times"}, {"./times", "./times"},
  };
  for (const auto& c : cases) EXPECT_EQ(StemOf(c.input), c.stem) << c.input;
}

struct Parsed {
  bool hasInput;
  RunSettings settings;
};

Parsed Parse(std::vector<std::string> words) {
  Parsed parsed;
  parsed.hasInput = ParseCommandLine(words, parsed.settings);
  DeriveDefaultNames(parsed.settings);
  return parsed;
}

TEST(ParseCommandLine, MatchesOptionsByPrefixFromTheSecondCharacter) {
  EXPECT_EQ(Parse({"-ttc", "a", "f"}).settings.exportListName, "a");
  EXPECT_EQ(Parse({"/Ttc", "a", "f"}).settings.exportListName, "a");
  EXPECT_EQ(Parse({"-TTCLIST", "a", "f"}).settings.exportListName, "a");
  EXPECT_EQ(Parse({"-EXPORT", "k", "f"}).settings.scratchName, "k");
  EXPECT_EQ(Parse({"-Sizes", "12", "f"}).settings.designSize, 12);
  EXPECT_FALSE(Parse({"-nokerning", "f"}).settings.kerning);
  // Too short to match anything: skipped, and the next word is positional.
  Parsed tt = Parse({"-TT", "x", "-SIZ", "y", "-"});
  EXPECT_EQ(tt.settings.inputName, "x");
  EXPECT_EQ(tt.settings.outputName, "y");
  EXPECT_EQ(tt.settings.exportListName, "export.ttc");
  EXPECT_EQ(tt.settings.designSize, 10);
}

TEST(ParseCommandLine, PositionalWordsAndDefaults) {
  Parsed one = Parse({"times.ttf"});
  EXPECT_TRUE(one.hasInput);
  EXPECT_EQ(one.settings.outputName, "times.mf");
  EXPECT_EQ(one.settings.scratchName, "times.exp");
  EXPECT_TRUE(one.settings.eraseScratch);
  EXPECT_TRUE(one.settings.kerning);
  EXPECT_EQ(one.settings.exportListName, "export.ttc");

  Parsed three = Parse({"times.ttf", "a.mf", "b.mf"});
  EXPECT_EQ(three.settings.outputName, "a.mf");
  EXPECT_EQ(Parse({"times.ttf", "out"}).settings.outputName, "out");
  EXPECT_EQ(Parse({"", "times.ttf", "", "o"}).settings.outputName, "o");

  EXPECT_FALSE(Parse({}).hasInput);
  EXPECT_FALSE(Parse({"-NOKERN"}).hasInput);
  EXPECT_FALSE(Parse({"/tmp/times.ttf"}).hasInput);
}

TEST(ParseCommandLine, ValueWordsAreTakenWhateverTheyAre) {
  Parsed keep = Parse({"-EXP", "keep.tmp", "times.ttf"});
  EXPECT_EQ(keep.settings.scratchName, "keep.tmp");
  EXPECT_FALSE(keep.settings.eraseScratch);

  Parsed trailing = Parse({"times.ttf", "-EXP"});
  EXPECT_EQ(trailing.settings.scratchName, "times.exp");
  EXPECT_FALSE(trailing.settings.eraseScratch);

  EXPECT_EQ(Parse({"times.ttf", "-TTC"}).settings.exportListName, "");

  Parsed nokern = Parse({"-TTC", "-NOKERN", "times.ttf"});
  EXPECT_EQ(nokern.settings.exportListName, "-NOKERN");
  EXPECT_TRUE(nokern.settings.kerning);

  EXPECT_EQ(Parse({"-size", "12pt", "times.ttf"}).settings.designSize, 12);
  EXPECT_EQ(Parse({"-SIZE", "abc", "t"}).settings.designSize, 0);
  Parsed trailingSize = Parse({"t", "-SIZE"});
  EXPECT_EQ(trailingSize.settings.designSize, 0);
  EXPECT_EQ(trailingSize.settings.sizeText, "");
}

TEST(ParseCommandLine, LastOccurrenceWins) {
  Parsed p = Parse({"-TTC", "a", "-SIZE", "8", "f", "-ttc", "b", "-size", "9"});
  EXPECT_EQ(p.settings.exportListName, "b");
  EXPECT_EQ(p.settings.designSize, 9);
  EXPECT_EQ(p.settings.sizeText, "9");
}

TEST(ParseCommandLine, KeepsFileNamesWholeAndCutsOtherTexts) {
  std::string longName(300, 'n');
  Parsed p = Parse({longName, "-SIZE", std::string(300, '1')});
  EXPECT_EQ(p.settings.inputName, longName);
  EXPECT_EQ(p.settings.outputName, longName + ".mf");
  EXPECT_EQ(p.settings.sizeText.size(), 255u);
}

TEST(IsValidDesignSize, AcceptsWhatTexAccepts) {
  EXPECT_TRUE(IsValidDesignSize(1));
  EXPECT_TRUE(IsValidDesignSize(10));
  EXPECT_TRUE(IsValidDesignSize(2047.99));
  EXPECT_FALSE(IsValidDesignSize(0.999));
  EXPECT_FALSE(IsValidDesignSize(2048));
  EXPECT_FALSE(IsValidDesignSize(-10));
  EXPECT_FALSE(IsValidDesignSize(1.0 / 0.0));
}

TEST(ParseCommandLine, TextComparesFourCharactersAndTakesNoValue) {
  EXPECT_FALSE(Parse({"times.ttf"}).settings.textFont);
  for (const char* word : {"-TEXT", "-text", "/Text", "-TEXTFONT"}) {
    Parsed parsed = Parse({word, "times.ttf", "out.mf"});
    EXPECT_TRUE(parsed.settings.textFont) << word;
    EXPECT_EQ(parsed.settings.inputName, "times.ttf") << word;
    EXPECT_EQ(parsed.settings.outputName, "out.mf") << word;
  }
  EXPECT_FALSE(Parse({"-TEX", "times.ttf"}).settings.textFont);
  EXPECT_FALSE(Parse({"-TTC", "-TEXT", "times.ttf"}).settings.textFont);
}

}  // namespace
}  // namespace korvel
