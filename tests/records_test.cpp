// The character records kept in memory (no -EXP) against the same records
// through the scratch file (-EXP): the same METAFONT file and transcript,
// byte for byte, on every font of the corpus and the round-trip fonts, as
// plain and as text fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>

#include "metafont/records.h"
#include "metafont/scratch_reader.h"
#include "support/fatal_number.h"
#include "support/hostile_fonts.h"
#include "support/run_program.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

struct RecordsCase {
  std::string name;
  std::string fontPath;  // empty: the built font
  test::Bytes font;
  std::string exportList;
  bool textFont = false;
};

std::string ListText(const std::string& name) {
  return test::ReadFileText(std::string(KORVEL_SOURCE_DIR) + "/encodings/" + name);
}

std::vector<RecordsCase> Cases() {
  std::vector<RecordsCase> fonts;
  const fs::path corpus = fs::path(KORVEL_SOURCE_DIR) / "tests/corpus";
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".ttf") continue;
    const fs::path list = entry.path().parent_path() / (entry.path().stem().string() + ".ttc");
    fonts.push_back({entry.path().stem().string(), entry.path().string(), {},
                     fs::exists(list) ? test::ReadFileText(list) : ListText("ascii.ttc")});
  }
  for (test::HostileFont& f : test::HostileFonts()) fonts.push_back({f.name, "", std::move(f.font), f.exportList});
  // The round-trip fonts, where installed: TrueType and CFF outlines.
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                           "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Regular.ttf",
                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf",
                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf",
                           "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf"}) {
    if (fs::exists(path)) fonts.push_back({fs::path(path).stem().string(), path, {}, ListText("latin1.ttc")});
  }
  std::vector<RecordsCase> cases;
  for (const RecordsCase& font : fonts) {
    for (bool text : {false, true}) {
      RecordsCase c = font;
      c.textFont = text;
      for (char& ch : c.name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      c.name += text ? "_text" : "";
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

void PrintTo(const RecordsCase& c, std::ostream* out) { *out << c.name; }

class InMemoryRecords : public testing::TestWithParam<RecordsCase> {};

TEST_P(InMemoryRecords, GiveTheMetafontFileOfTheScratchFile) {
  const RecordsCase& c = GetParam();
  test::TempDir dir;
  if (c.fontPath.empty()) {
    dir.Write("font.ttf", c.font);
  } else {
    fs::create_symlink(c.fontPath, dir.Path("font.ttf"));
  }
  dir.Write("list.ttc", c.exportList);
  std::vector<std::string> words = {"korvel", "font.ttf", "font.mf", "-TTC", "list.ttc"};
  if (c.textFont) words.push_back("-TEXT");
  std::vector<std::string> scratch = words;
  scratch.insert(scratch.end(), {"-EXP", "font.exp"});

  const test::ProgramResult inMemory = test::RunProgram(words, dir.path());
  EXPECT_FALSE(dir.Exists("font.exp")) << "a scratch file without -EXP";
  const bool made = dir.Exists("font.mf");
  const std::string memoryFile = made ? dir.Read("font.mf") : "";
  fs::remove(dir.Path("font.mf"));
  const test::ProgramResult throughFile = test::RunProgram(scratch, dir.path());

  EXPECT_EQ(inMemory.status, throughFile.status);
  EXPECT_EQ(inMemory.output, throughFile.output);
  ASSERT_EQ(made, dir.Exists("font.mf"));
  EXPECT_TRUE(memoryFile == (made ? dir.Read("font.mf") : "")) << "the METAFONT files differ";
}

INSTANTIATE_TEST_SUITE_P(CorpusAndRoundTripFonts, InMemoryRecords, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RecordsCase>& info) { return info.param.name; });

// Values of every kind the compact store keeps: whole values at and past
// the edges of its one-unit form, fractions over 2^16 in and beyond 32 bits,
// cut-curve fractions over 2^34 and wholes beyond 2^53; written with -EXP and
// in memory, each reads back as the same double, bit for bit, also where a
// repeated body holds them.
TEST(MemoryRecordsTest, EveryValueReadsBackAsTheScratchFileGivesIt) {
  const int64_t one = int64_t{1} << 16;
  auto writeAll = [&](RecordWriter& out) {
    out.Integers(0, {0, 1, -1, 32766, 32767, 32768, -32765, -32766, -32767, -32768, -32769});
    const uint64_t from = out.Position();
    out.Integers(1, {int64_t{1} << 40, -(int64_t{1} << 53) - 1, INT64_MAX, INT64_MIN});
    out.FixedSegment({32767 * one, -32766 * one, -32767 * one, 32768 * one, 1, -1, one / 2 + 3, -(one * 5) / 4}, 16);
    out.FixedSegment({(int64_t{1} << 31) - 1, -(int64_t{1} << 31), int64_t{1} << 31, -(int64_t{1} << 31) - 1,
                      (int64_t{1} << 55) + 1, 0, -(one << 20), 7 * one},
                     16);
    out.Segment({ExactValue{false, 12, 1}, ExactValue{true, 12, (uint64_t{1} << 34) - 1},
                 ExactValue{false, uint64_t{1} << 40, 5}, ExactValue{true, 0, 3}, ExactValue{false, 3, 0},
                 ExactValue{true, 32768, 0}, ExactValue{false, uint64_t{1} << 62, 1}, ExactValue{true, 1, 1}},
                34);
    out.EndRecord();
    const uint64_t to = out.Position();
    out.Integers(1, {-5});
    out.Repeat(from, to);
    out.Integers(0, {32767});
  };
  const size_t count = 11 + 4 + 3 * 8 + 1 + (4 + 3 * 8) + 1;

  test::TempDir dir;
  std::string text;
  TextRecords file(text);
  writeAll(file);
  dir.Write("r.exp", text);
  ScratchReader fromFile(dir.Path("r.exp"));
  MemoryRecords memory;
  writeAll(memory);
  MemoryRecords::Reader fromMemory = memory.Read();
  for (size_t k = 0; k < count; ++k) {
    const double expected = fromFile.ReadReal();
    EXPECT_EQ(std::bit_cast<uint64_t>(fromMemory.ReadReal()), std::bit_cast<uint64_t>(expected))
        << "value " << k << ", " << expected;
  }
  EXPECT_EQ(test::FatalNumberOf([&] { fromMemory.ReadReal(); }), kBadNumber) << "a read past the records";
}

// The measuring pass takes a record's contours at once from the measure
// made as they were stored: the same largest value as read from the
// scratch file's text, for segments of units and of escaped values in x and
// in y, y values all past a unit with a depth far below them,
// records without segments or contours, a repeated body, and a repeat of
// part of a record, after which the values are read.
TEST(MemoryRecordsTest, EachRecordMeasuresAsItsValuesRead) {
  const int64_t one = int64_t{1} << 16;
  const auto segment = [&](RecordWriter& out, std::array<int64_t, 8> values, int64_t fraction = 0) {
    for (int64_t& v : values) v = v * one + fraction;
    out.FixedSegment(values, 16);
  };
  const auto character = [&](RecordWriter& out, int64_t depth, const std::vector<std::function<void()>>& contours) {
    out.Integers(1, {65});
    const uint64_t from = out.Position();
    out.Integers(1, {700, 1000, depth});
    out.Integers(2, {static_cast<int64_t>(contours.size())});
    for (const auto& contour : contours) contour();
    out.EndRecord();
    return std::pair{from, out.Position()};
  };
  const auto writeAll = [&](RecordWriter& out, bool partialRepeat) {
    uint64_t lastContour = 0;
    out.Integers(0, {8});
    const auto body = character(out, -40, {[&] {
                                             out.Integers(2, {2});
                                             segment(out, {0, 10, -300, 20, 30, -32766, 40, 50});
                                             segment(out, {7, 8, 9, 10, 11, 12, 13, 14}, 1);
                                           },
                                           [&] {
                                             lastContour = out.Position();
                                             out.Integers(2, {1});
                                             segment(out, {-32767, 5, 32767, 6, 1, 2, 3, 4});
                                           }});
    character(out, 0, {[&] { out.Integers(2, {0}); }});
    character(out, 12, {});
    out.Integers(1, {66});
    out.Repeat(body.first, body.second);
    character(out, -200000, {[&] {
                              out.Integers(2, {1});
                              segment(out, {1, 40000, 2, 50001, 3, 60000, 4, 70000});
                            }});
    character(out, 30, {[&] {
                          out.Integers(2, {1});
                          out.Segment({ExactValue{true, 12, 1}, ExactValue{false, 3, 0}, ExactValue{false, 4, 0},
                                       ExactValue{true, 100, 3}, ExactValue{false, 5, 0}, ExactValue{false, 6, 0},
                                       ExactValue{false, 7, 0}, ExactValue{false, 8, 0}},
                                      34);
                        }});
    out.Integers(1, {67});
    if (partialRepeat) {
      // The body's last contour alone, with metrics of its own before it.
      out.Integers(1, {700, 1000, -40});
      out.Integers(2, {1});
      out.Repeat(lastContour, body.second);
    } else {
      out.Repeat(body.first, body.second);
    }
    character(out, -20, {[&] {
                           out.Integers(2, {1});
                           segment(out, {-9, -9, -9, -9, -9, -9, -9, -9});
                         }});
  };
  for (bool partialRepeat : {false, true}) {
    SCOPED_TRACE(partialRepeat ? "a repeat of part of a record" : "whole records repeated");
    test::TempDir dir;
    std::string text;
    TextRecords file(text);
    writeAll(file, partialRepeat);
    dir.Write("r.exp", text);
    ScratchReader fromFile(dir.Path("r.exp"));
    MemoryRecords memory;
    writeAll(memory, partialRepeat);
    MemoryRecords::Reader fromMemory = memory.Read();
    const int64_t count = fromFile.ReadInteger();
    ASSERT_EQ(fromMemory.ReadInteger(), count);
    for (int64_t k = 0; k < count; ++k) {
      double header[5], memoryHeader[5];  // code, width, height, depth, contours
      fromFile.ReadReals(header, 5);
      fromMemory.ReadReals(memoryHeader, 5);
      ASSERT_TRUE(std::equal(header, header + 5, memoryHeader)) << "record " << k;
      const auto contours = static_cast<int64_t>(header[4]);
      EXPECT_EQ(fromMemory.LargestContourValue(contours, header[3]), fromFile.LargestContourValue(contours, header[3]))
          << "record " << k;
    }
    EXPECT_EQ(test::FatalNumberOf([&] { fromMemory.ReadReal(); }), kBadNumber) << "the records were not all taken";
  }
}

}  // namespace
}  // namespace korvel
