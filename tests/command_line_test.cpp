/*
 * Checks how the words of a command line become a RunSettings, without running a conversion. The
 * helpers for size text and file stems are tested directly. The other settings tests go through
 * Parse, which runs ParseCommandLine and then DeriveDefaultNames on the same settings, so the
 * names they compare are the final ones. A word that is refused surfaces as a thrown Refusal,
 * while a command line without an input, or one asking for help, is reported by a false return
 * value.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "system/fatal_error.h"

namespace korvel {
namespace {

// Trailing junk is dropped, but an exponent that has begun must be complete: "12pt" gives 12 and
// "1e1" gives 10, while "1e" and "12e+" give 0 and not 1 or 12. Leading blanks and a sign are
// accepted.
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
  // The return value of ParseCommandLine; it is also false when an input was given together with a
  // request for help.
  bool hasInput;
  RunSettings settings;
};

// Default names are derived even when there is no input. A Refusal passes through to the caller.
Parsed Parse(std::vector<std::string> words) {
  Parsed parsed;
  parsed.hasInput = ParseCommandLine(words, parsed.settings);
  DeriveDefaultNames(parsed.settings);
  return parsed;
}

// Letter case is ignored, - and / are interchangeable, and letters after the option's own name do
// not matter: -TTCLIST is still -TTC, and -Sizes is -SIZE.
TEST(ParseCommandLine, MatchesOptionsByPrefixFromTheSecondCharacter) {
  EXPECT_EQ(Parse({"-ttc", "a", "f"}).settings.exportListName, "a");
  EXPECT_EQ(Parse({"/Ttc", "a", "f"}).settings.exportListName, "a");
  EXPECT_EQ(Parse({"-TTCLIST", "a", "f"}).settings.exportListName, "a");
  EXPECT_EQ(Parse({"-EXPORT", "k", "f"}).settings.scratchName, "k");
  EXPECT_EQ(Parse({"-Sizes", "12", "f"}).settings.designSize, 12);
  EXPECT_FALSE(Parse({"-nokerning", "f"}).settings.kerning);
  // faceGiven is kept apart from the text, so that -FACE as the last word, with an empty value,
  // can be told from no -FACE at all.
  Parsed face = Parse({"-Faces", "2", "f"});
  EXPECT_TRUE(face.settings.faceGiven);
  EXPECT_EQ(face.settings.faceText, "2");
  EXPECT_FALSE(Parse({"f"}).settings.faceGiven);
}

// What each word is: an option, the input name, or refused.
TEST(ParseCommandLine, WordTable) {
  const struct {
    const char* word;
    const char* inputName;  // nullptr: the word is refused as an unknown option
  } cases[] = {
      {"/TTC", "f"},                      // an option, taking "v" as its value
      {"/nokern", "v"},                   // an option without a value: "v" is the input
      {"/ttc/list", "/ttc/list"},         // a second '/': a path, even though it starts like one
      {"/export/fonts/a.ttf", "/export/fonts/a.ttf"},
      {"/tmp/a.ttf", "/tmp/a.ttf"},
      {"/fonts", "/fonts"},               // no option of that name: a path
      {"-SIEZ", nullptr},                 // a '-' word that names no option
      {"-x", nullptr},
      {"-", nullptr},
      {"-TT", nullptr},                   // too short for -TTC
      {"-TEX", nullptr},                  // too short for -TEXT
      {"--nokern", nullptr},
  };
  for (const auto& c : cases) {
    // The input name reveals how the word was read. An option with a value swallows "v" and leaves
    // "f", an option without one leaves "v", and a path becomes the input itself.
    std::vector<std::string> words = {c.word, "v", "f"};
    if (c.inputName == nullptr) {
      // Caught by hand because the message is compared too; it must quote the word as typed.
      try {
        Parse(words);
        ADD_FAILURE() << c.word << " was accepted";
      } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.line(), std::string("ERROR: unknown option ") + c.word + "!");
      }
      continue;
    }
    EXPECT_EQ(Parse(words).settings.inputName, c.inputName) << c.word;
  }
  // The table sees only the input name, so these two check that the / forms also set their option.
  EXPECT_EQ(Parse({"/TTC", "v", "f"}).settings.exportListName, "v");
  EXPECT_FALSE(Parse({"/nokern", "f"}).settings.kerning);
  // --help and -HELP ask for the usage text whatever else is given.
  EXPECT_FALSE(Parse({"f", "--help"}).hasInput);
  EXPECT_FALSE(Parse({"-HELP", "f"}).hasInput);
  EXPECT_FALSE(Parse({"/help", "f"}).hasInput);
}

TEST(ParseCommandLine, PositionalWordsAndDefaults) {
  Parsed one = Parse({"times.ttf"});
  EXPECT_TRUE(one.hasInput);
  EXPECT_EQ(one.settings.outputName, "times.mf");
  EXPECT_EQ(one.settings.scratchName, "times.exp");
  EXPECT_TRUE(one.settings.eraseScratch);
  EXPECT_TRUE(one.settings.kerning);
  EXPECT_EQ(one.settings.exportListName, "export.ttc");

  // A third file name is neither refused nor allowed to replace the output name.
  Parsed three = Parse({"times.ttf", "a.mf", "b.mf"});
  EXPECT_EQ(three.settings.outputName, "a.mf");
  EXPECT_EQ(Parse({"times.ttf", "out"}).settings.outputName, "out");
  // Empty words take no position: "times.ttf" is still the input and "o" the output.
  EXPECT_EQ(Parse({"", "times.ttf", "", "o"}).settings.outputName, "o");

  EXPECT_FALSE(Parse({}).hasInput);
  EXPECT_FALSE(Parse({"-NOKERN"}).hasInput);
}

// The output goes into the working folder, the scratch file beside the output.
TEST(ParseCommandLine, DefaultNamesAreTheInputsFileNameInTheWorkingFolder) {
  const struct {
    std::vector<std::string> words;
    const char* output;
    const char* scratch;
  } cases[] = {
      {{"/usr/share/fonts/times.ttf"}, "times.mf", "times.exp"},
      {{"fonts/a.b.ttf"}, "a.b.mf", "a.b.exp"},
      {{"my.fonts/times"}, "times.mf", "times.exp"},
      {{"fonts\\times.ttf"}, "times.mf", "times.exp"},
      {{"fonts/times.ttf", "out/t.mf"}, "out/t.mf", "out/t.exp"},
      {{"fonts/times.ttf", "out"}, "out", "out.exp"},
      {{"fonts/times.ttf", "-EXP", "keep.tmp"}, "times.mf", "keep.tmp"},
  };
  // The scratch name follows the output's stem, not the input's: "out/t.mf" gives "out/t.exp". A
  // name given with -EXP is used as it stands.
  for (const auto& c : cases) {
    Parsed parsed = Parse(c.words);
    EXPECT_EQ(parsed.settings.outputName, c.output) << c.words[0];
    EXPECT_EQ(parsed.settings.scratchName, c.scratch) << c.words[0];
  }
}

TEST(ParseCommandLine, ValueWordsAreTakenWhateverTheyAre) {
  // Naming the scratch file also means keeping it.
  Parsed keep = Parse({"-EXP", "keep.tmp", "times.ttf"});
  EXPECT_EQ(keep.settings.scratchName, "keep.tmp");
  EXPECT_FALSE(keep.settings.eraseScratch);

  // Without a value the scratch name falls back to its default, yet the file is still kept.
  Parsed trailing = Parse({"times.ttf", "-EXP"});
  EXPECT_EQ(trailing.settings.scratchName, "times.exp");
  EXPECT_FALSE(trailing.settings.eraseScratch);

  // Unlike the scratch name, an empty list name is not replaced by export.ttc.
  EXPECT_EQ(Parse({"times.ttf", "-TTC"}).settings.exportListName, "");

  // -NOKERN is consumed as the list name here, so kerning stays on.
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
  // The size text stops at 255 characters, while the 300 of the input name survive and reach the
  // derived output name.
  Parsed p = Parse({longName, "-SIZE", std::string(300, '1')});
  EXPECT_EQ(p.settings.inputName, longName);
  EXPECT_EQ(p.settings.outputName, longName + ".mf");
  EXPECT_EQ(p.settings.sizeText.size(), 255u);
}

// The range is 1 up to but not including 2048. Infinity, from 1.0 / 0.0, falls outside it.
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
  EXPECT_THROW(Parse({"-TEX", "times.ttf"}), Refusal);  // too short for -TEXT
  // Standing where -TTC expects its value, -TEXT is a list name and sets nothing.
  EXPECT_FALSE(Parse({"-TTC", "-TEXT", "times.ttf"}).settings.textFont);
}

}  // namespace
}  // namespace korvel
