// Character records read back and turned into beginchar blocks.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

#include "metafont/extended_real.h"
#include "metafont/path_conversion.h"
#include "metafont/scratch_reader.h"
#include "support/by_name.h"
#include "support/run_program.h"
#include "system/fatal_error.h"

namespace korvel {
namespace {

class PathConversionTest : public ::testing::Test {
 protected:
  // Both passes over a scratch text of one character record, as the writer
  // makes them; returns the METAFONT text.
  std::string Convert(const std::string& record, double designSize = 10) {
    dir.Write("s.exp", record + " 99\n");
    WriterState state;
    ScratchReader first(dir.Path("s.exp"));
    MeasureCharacter(first, state);
    EXPECT_EQ(first.ReadInteger(), 99) << "the first pass must consume the whole record";
    state.scaleFactor = (ExtendedReal(state.maxHeight) / ExtendedReal(designSize)).ToDouble();
    ScratchReader second(dir.Path("s.exp"));
    std::string out;
    CharacterWriter(state).Write(second, out, console);
    EXPECT_EQ(second.ReadInteger(), 99) << "the second pass must consume the whole record";
    return out;
  }

  test::TempDir dir;
  BufferConsole console;
};

TEST_F(PathConversionTest, WorkedExampleBlock) {
  std::string out = Convert(
      " 65\n 1000 200 20\n  1\n  3\n"
      "   0 0 0 200 100 200 100 200\n"
      "   100 200 200 200 200 0 200 0\n"
      "   200 0 200 0 0 0 0 0\n\n");
  EXPECT_EQ(out,
            "beginchar(65,50.0000u#,11.0000u#,-1.0000u#);\n"
            " neg (0.0000,1.0000)c(0.0000,7.6667,1.6667,11.0000)\n"
            "(5.0000,11.0000)c(8.3333,11.0000,10.0000,7.6667)\n"
            "(10.0000,1.0000)c(6.6667,1.0000,3.3333,1.0000)\n"
            "(0.0000,1.0000)..cycle;\n"
            "cull currentpicture dropping (0,0);\n"
            "endchar;\n"
            "\n");
  EXPECT_EQ(console.text(), " [65]");
}

TEST_F(PathConversionTest, EmptyContoursAndCharactersDrawNothing) {
  // A contour record with no segments, then one of a single point; the
  // character sits on the reference bottom, so its depth is minus zero.
  EXPECT_EQ(Convert(" 321 500 100 0 2 0 1 0 0 0 0 0 0 0 0"),
            "beginchar(65,50.0000u#,10.0000u#,-0.0000u#);\n"
            " neg (0.0000,0.0000)c(0.0000,0.0000,0.0000,0.0000)\n"
            "(0.0000,0.0000)..cycle;\n"
            "cull currentpicture dropping (0,0);\n"
            "endchar;\n"
            "\n");
  // No contours, or a negative count: the block alone.
  EXPECT_EQ(Convert(" 32 500 100 -40 0", 5), "beginchar(32,25.0000u#,3.0000u#,2.0000u#);\ncull currentpicture dropping (0,0);\nendchar;\n\n");
  EXPECT_EQ(Convert(" 32 500 100 40 -3"), "beginchar(32,50.0000u#,14.0000u#,-4.0000u#);\ncull currentpicture dropping (0,0);\nendchar;\n\n");
}

TEST_F(PathConversionTest, BaselinePointsKeepTheSignOfTheExtendedSum) {
  // H 1400 and a design size of 10: the scale factor is the double nearest
  // 1.4. A point on the baseline (y 2, D -2) comes out as a tiny negative
  // extended sum, so it is written -0.0000 (in doubles the sum would be 0).
  std::string out = Convert(" 66 1200 1400 -2 1 1 0 2 0 2 0 2 0 2");
  EXPECT_EQ(out,
            "beginchar(66,8.5714u#,9.9857u#,0.0143u#);\n"
            " neg (0.0000,-0.0000)c(0.0000,-0.0000,0.0000,-0.0000)\n"
            "(0.0000,-0.0000)..cycle;\n"
            "cull currentpicture dropping (0,0);\n"
            "endchar;\n\n");
}

// One segment of each kind, in a character whose scale factor is 1 (H 1000,
// design size 10), so that a scratch value v comes out as v / 100, and whose
// box bottom lies 0.5 above the baseline (D 50): 0.5 is added to every y.
TEST_F(PathConversionTest, EachKindOfSegmentIsWrittenExactly) {
  struct Case {
    const char* what;
    const char* segment;  // x0 y0 x1 y1 x2 y2 x3 y3 in scratch units
    const char* line;     // what the segment line becomes
  } cases[] = {
      // A + 2/3 (C - A) = (200, 400) and B + 2/3 (C - B) = (400, 500).
      {"quadratic A, C, B, B", "0 100 300 550 600 400 600 400",
       " neg (0.0000,1.5000)c(2.0000,4.5000,4.0000,5.5000)\n(6.0000,4.5000)..cycle;\n"},
      // Thirds of the line: (100, -100) and (200, -200), then -50.
      {"straight A, A, B, B", "0 0 0 0 300 -300 300 -300",
       " neg (0.0000,0.5000)c(1.0000,-0.5000,2.0000,-1.5000)\n(3.0000,-2.5000)..cycle;\n"},
      {"straight A, B, B, B", "0 0 300 -300 300 -300 300 -300",
       " neg (0.0000,0.5000)c(1.0000,-0.5000,2.0000,-1.5000)\n(3.0000,-2.5000)..cycle;\n"},
      // Thirds that do not come out even, rounded at the fourth decimal.
      {"straight with repeating thirds", "-100 0 -100 0 0 -100 0 -100",
       " neg (-1.0000,0.5000)c(-0.6667,0.1667,-0.3333,-0.1667)\n(0.0000,-0.5000)..cycle;\n"},
      {"a single point", "7 7 7 7 7 7 7 7",
       " neg (0.0700,0.5700)c(0.0700,0.5700,0.0700,0.5700)\n(0.0700,0.5700)..cycle;\n"},
      // Only a hand-made scratch file has these: written as read.
      {"cubic", "0 0 100 200 300 400 500 0",
       " neg (0.0000,0.5000)c(1.0000,2.5000,3.0000,4.5000)\n(5.0000,0.5000)..cycle;\n"},
      {"first control on the end point", "0 0 500 0 300 400 500 0",
       " neg (0.0000,0.5000)c(5.0000,0.5000,3.0000,4.5000)\n(5.0000,0.5000)..cycle;\n"},
      {"second control on the start point", "0 0 0 0 0 0 500 0",
       " neg (0.0000,0.5000)c(0.0000,0.5000,0.0000,0.5000)\n(5.0000,0.5000)..cycle;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(std::string(" 65 700 1000 50 1 1 ") + c.segment),
              std::string("beginchar(65,7.0000u#,10.5000u#,-0.5000u#);\n") + c.line +
                  "cull currentpicture dropping (0,0);\nendchar;\n\n");
  }
}

// The dimensions of beginchar, the italic correction and the tallest
// height against the extended steps that define them: each value scaled in
// extended precision, the height and depth summed in it, H / 100 divided in
// it. Whole values (nearly every sum is exact in doubles), sums that are
// not, values with fractions, zeros and huge values.
TEST(CharacterDimensionsTest, AreTheExtendedSteps) {
  test::TempDir dir;
  BufferConsole console;
  std::mt19937_64 random(20261229);
  std::uniform_int_distribution<int64_t> metric(-40000, 40000), huge(-(int64_t{1} << 54), int64_t{1} << 54);
  std::uniform_int_distribution<int> fraction(0, 65535), height(1, 8000);
  const auto value = [&](int k) {
    if (k % 11 == 0) return static_cast<double>(huge(random));
    if (k % 5 == 0) return static_cast<double>(metric(random)) + fraction(random) / 65536.0;
    return k % 13 == 0 ? 0.0 : static_cast<double>(metric(random));
  };
  const auto text = [](double v) {
    char digits[64];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  for (int round = 0; round < 20; ++round) {
    WriterState state;
    state.scaleFactor = round % 4 == 0 ? 4.096 : height(random) / 1000.0 + fraction(random) / 65536.0;
    const auto scaled = [&](double v) { return ToPoints(ExtendedReal(v), state).ToDouble(); };
    std::vector<double> metrics;
    std::string records;
    for (int k = 0; k < 200; ++k) {
      for (int i = 0; i < 4; ++i) metrics.push_back(value(4 * k + i + round));
      records += " 65 " + text(metrics[4 * k]) + " " + text(metrics[4 * k + 1]) + " " + text(metrics[4 * k + 2]) + " 0\n";
    }
    dir.Write("s.exp", records);
    ScratchReader first(dir.Path("s.exp")), second(dir.Path("s.exp"));
    CharacterWriter writer(state);
    for (size_t k = 0; k < metrics.size(); k += 4) {
      const double w = metrics[k], h = metrics[k + 1], d = metrics[k + 2], italic = std::fabs(metrics[k + 3]);
      WriterState measured;
      MeasureCharacter(first, measured);
      EXPECT_EQ(measured.maxHeight, std::max(0.0, (ExtendedReal(h) / ExtendedReal(100.0)).ToDouble())) << h;
      std::string block;
      writer.Write(second, block, console, italic);
      const std::string expected = "beginchar(65," + RealText(scaled(w)) + "u#," +
                                   RealText(ExtendedReal(scaled(h)) + ExtendedReal(scaled(d))) + "u#," +
                                   RealText(-scaled(d)) + "u#);\n" +
                                   (italic > 0 ? "charic:=" + RealText(scaled(italic)) + "u#;\n" : "");
      EXPECT_EQ(block.substr(0, expected.size()), expected) << w << " " << h << " " << d << " " << italic;
    }
  }
}

TEST(FormatPointTest, FourDecimals) { EXPECT_EQ(FormatPoint(12.5, -3), "(12.5000,-3.0000)"); }

TEST(ScratchReaderTest, TokensAcrossChunksAndSeparators) {
  test::TempDir dir;
  std::string text = "3\t-4\r+5\r\n";
  std::vector<int64_t> values = {3, -4, 5};
  // Long enough that tokens straddle the chunk boundaries.
  for (int64_t i = 0; text.size() < 3 * kScratchChunkSize; ++i) {
    values.push_back(i * 7919);
    text += std::to_string(i * 7919) + (i % 3 ? " " : "\n");
  }
  text += "1.5e1 -2.25";
  dir.Write("s.exp", text);
  ScratchReader reader(dir.Path("s.exp"));
  for (size_t n = 0; n < values.size(); ++n) ASSERT_EQ(reader.ReadInteger(), values[n]) << n;
  EXPECT_EQ(reader.ReadReal(), 15.0);
  EXPECT_EQ(reader.ReadReal(), -2.25);
  try {
    reader.ReadInteger();
    ADD_FAILURE() << "a token past the end was read";
  } catch (const FatalError& failure) {
    EXPECT_EQ(failure.number(), kBadNumber);
  }
}

TEST(ScratchReaderTest, TokenSyntax) {
  int64_t i = 0;
  double d = 0;
  for (const char* good : {"0", "-12", "+7", "9223372036854775807"}) EXPECT_TRUE(ParseIntegerToken(good, i)) << good;
  for (const char* bad : {"", "-", "+", "1.0", "1e3", "12x", "--1", "9223372036854775808", "\x01"})
    EXPECT_FALSE(ParseIntegerToken(bad, i)) << bad;
  for (const char* good : {"0", "-1.5", "+2.25", "1e3", "1E-2", "7.5e+1"}) EXPECT_TRUE(ParseRealToken(good, d)) << good;
  for (const char* bad : {"", ".5", "5.", "1e", "1e+", "inf", "nan", "0x10", "1,5", "1.2.3"})
    EXPECT_FALSE(ParseRealToken(bad, d)) << bad;
}

TEST(ScratchReaderTest, IntegerTokensReadAsRealsGiveTheNearestDouble) {
  const struct {
    const char* token;
    double value;
  } cases[] = {
      {"-0", -0.0},
      {"+0", 0.0},
      {"007", 7.0},
      {"-65536", -65536.0},
      {"999999999999999", 999999999999999.0},       // 15 digits
      {"9007199254740993", 9007199254740992.0},     // 16 digits: rounded to even
      {"-123456789012345678901", -123456789012345678901.0},
  };
  for (const auto& c : cases) {
    double d = 1;
    ASSERT_TRUE(ParseRealToken(c.token, d)) << c.token;
    EXPECT_EQ(d, c.value) << c.token;
    EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.token;
  }
  double d = 0;
  for (const char* bad : {"12-3", "1 2", "+-1", "1234567890123x"}) EXPECT_FALSE(ParseRealToken(bad, d)) << bad;

  // The same tokens read from a file, across chunk boundaries, the last one
  // ending the file without a separator.
  test::TempDir dir;
  std::string text;
  std::vector<size_t> order;
  for (size_t n = 0; text.size() < 2 * kScratchChunkSize || n % std::size(cases) != 0; ++n) {
    order.push_back(n % std::size(cases));
    text += std::string(n % 2 ? "\t" : "  ") + cases[order.back()].token;
  }
  dir.Write("r.exp", text);
  ScratchReader reader(dir.Path("r.exp"));
  for (size_t n = 0; n < order.size(); ++n) {
    const double value = reader.ReadReal();
    ASSERT_EQ(value, cases[order[n]].value) << n;
    ASSERT_EQ(std::signbit(value), std::signbit(cases[order[n]].value)) << n;
  }
}

// Tokens of every length from 1 to 20 digits, each digit count at every
// alignment to the buffer, read back as the nearest double of their text.
TEST(ScratchReaderTest, RandomIntegerTokensReadAsTheirNearestDouble) {
  std::mt19937_64 random(7);
  const char* const separators[] = {" ", "\n", "\t", "\r\n", "   "};
  std::string text;
  std::vector<double> expected;
  while (text.size() < 3 * kScratchChunkSize) {
    std::string token = random() % 3 == 0 ? "-" : (random() % 7 == 0 ? "+" : "");
    const int digits = 1 + static_cast<int>(random() % 20);
    for (int d = 0; d < digits; ++d) token.push_back(static_cast<char>('0' + random() % 10));
    text += token + separators[random() % std::size(separators)];
    std::string_view unsigned_ = token[0] == '+' ? std::string_view(token).substr(1) : std::string_view(token);
    double value = 0;
    std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), value);
    expected.push_back(value);
  }
  test::TempDir dir;
  dir.Write("r.exp", text);
  ScratchReader reader(dir.Path("r.exp"));
  for (size_t n = 0; n < expected.size(); ++n) {
    const double value = reader.ReadReal();
    ASSERT_EQ(value, expected[n]) << n;
    ASSERT_EQ(std::signbit(value), std::signbit(expected[n])) << n;
  }
}

// The measuring pass passes over contour values without converting them,
// but takes every form of real and stops after the last one.
TEST(ScratchReaderTest, MeasuringPassesOverEveryFormOfReal) {
  test::TempDir dir;
  dir.Write("s.exp", std::string(" 65 1000 250 20 1 1 0 -0 +3 1.5e1 2.25 7 123456789012345678 8\n 66"));
  ScratchReader reader(dir.Path("s.exp"));
  WriterState state;
  MeasureCharacter(reader, state);
  EXPECT_EQ(state.maxHeight, 2.5);
  EXPECT_EQ(reader.ReadInteger(), 66);
}

TEST(ScratchReaderTest, DamagedFilesAreError106) {
  test::TempDir dir;
  BufferConsole console;
  for (const char* damaged : {" 65 1000 2x0 20 0", " 65 1000 200 20", " 65 1000 200 20 1.0", " 65 1000 200 20 1 2 0 0",
                              " 65 1000 200 20 1 1 0 0 0 0 0 0 0 7x 66"}) {
    dir.Write("s.exp", std::string(damaged));
    ScratchReader reader(dir.Path("s.exp"));
    WriterState state;
    try {
      MeasureCharacter(reader, state);
      ADD_FAILURE() << "no failure for " << damaged;
    } catch (const FatalError& failure) {
      EXPECT_EQ(failure.number(), kBadNumber) << damaged;
    }
  }
}

}  // namespace
}  // namespace korvel
