// Text fonts (-TEXT) through METAFONT and TeX, checked against the font
// itself: Noto Serif and DejaVu Serif with the T1 list are compiled by
// METAFONT, the TFM (read back by tftopl) must carry the font's own
// dimensions, widths, kerns and ligatures, a line typeset by plain TeX must
// show the dashes, quotes, ligatures, accent and kerns in its DVI, and the
// font ligatures must be the f-ligatures HarfBuzz forms with liga on. The
// tests skip when a tool or a font is missing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>
#include <hb.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace korvel {
namespace {

// In points. Both sides of the comparisons are brought to this size: font units through Points,
// TFM values through RealOf.
constexpr double kDesignSize = 10;
constexpr double kTolerance = 0.0001;  // pt

// The shell's `command -v` exits with 0 only when it finds the name, so the tool itself is not
// started.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// The parentheses make the redirections cover a whole chain of commands, while a redirection
// inside the command, such as dvitype's into line.typ, still takes effect. With /dev/null as
// input, a TeX or METAFONT prompt meets the end of file instead of waiting. The folder stands in
// single quotes, so its path must not contain one.
bool RunIn(const std::string& dir, const std::string& command) {
  return std::system(("cd '" + dir + "' && (" + command + ") </dev/null >/dev/null 2>&1").c_str()) == 0;
}

// What the font file itself says, through FreeType.
struct FontFacts {
  // Advances, space and x-height are kept in font units and need Points before they are compared
  // with a TFM; slant is a plain ratio.
  double unitsPerEm = 0;
  double slant = 0;
  double space = 0;
  double xHeight = 0;
  std::map<uint16_t, double> advances;  // by Unicode value, for the mapped ones
  std::map<uint16_t, unsigned> glyphs;  // by Unicode value
};

// Reads the values the TFM is checked against from the font directly, without the converter, so an
// error in the converter cannot appear on both sides.
FontFacts ReadFacts(const std::string& path, const std::vector<uint16_t>& unicodes) {
  FontFacts facts;
  FT_Library library;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
  facts.unitsPerEm = face->units_per_EM;
  // Unscaled loading leaves the metrics in font units. Each load overwrites the face's one glyph
  // slot, so the advance is copied out at once.
  auto advance = [&](unsigned glyph) {
    FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    return static_cast<double>(face->glyph->metrics.horiAdvance);
  };
  for (uint16_t u : unicodes) {
    unsigned glyph = FT_Get_Char_Index(face, u);
    // Index 0 is the missing glyph. Such a character gets no entry in either map, and the tests
    // read that absence as "not mapped".
    if (glyph == 0) continue;
    facts.glyphs[u] = glyph;
    facts.advances[u] = advance(glyph);
  }
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // italicAngle is a 16.16 fixed-point number of degrees, negative for a font leaning right, hence
  // the division by 65536 and the minus sign. An angle of -12 degrees gives a slant of about
  // 0.2126.
  if (post) facts.slant = -std::tan(post->italicAngle / 65536.0 * std::numbers::pi / 180);
  facts.space = advance(FT_Get_Char_Index(face, ' '));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The sxHeight field exists only from version 2 of the OS/2 table on. For an older table, or a
  // zero there, the top of the letter x above the baseline is used.
  if (os2 && os2->version >= 2 && os2->sxHeight != 0) {
    facts.xHeight = os2->sxHeight;
  } else {
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 'x'), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    facts.xHeight = static_cast<double>(face->glyph->metrics.horiBearingY);
  }
  // The post and OS/2 pointers refer to memory of the face, so they must be read before this, and
  // the face goes before its library.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return facts;
}

// For example, 500 units in a font of 1000 units per em are 500 * 10 / 1000 = 5 pt.
double Points(double fontUnits, const FontFacts& facts) { return fontUnits * kDesignSize / facts.unitsPerEm; }

// The field that does not apply stays zero, so two steps can be compared field by field whichever
// kind they are.
struct Step {
  bool ligature = false;
  int result = 0;    // a ligature's code
  double kern = 0;   // pt
};
using Program = std::map<std::pair<int, int>, Step>;  // (left, right) code

// The ligtable of the .mf file.
Program MetafontProgram(const std::string& mf) {
  // Splits each statement at the colon into the left code and its steps, and the steps at the
  // commas. This is the expected side when the TFM's program is compared.
  Program program;
  size_t at = 0;
  while ((at = mf.find("\nligtable ", at)) != std::string::npos) {
    size_t end = mf.find(';', at);
    // The search text with its line end is 10 characters long. Requiring the line end leaves out
    // the word when it stands inside a line.
    std::string statement = mf.substr(at + 10, end - at - 10);
    at = end;
    // stoi stops at the first character that is no digit, so the colon and the steps after the
    // left code do no harm.
    int left = std::stoi(statement);
    std::istringstream steps(statement.substr(statement.find(':') + 1));
    std::string item;
    while (std::getline(steps, item, ',')) {
      std::istringstream words(item);
      int right;
      std::string op, value;
      words >> right >> op >> value;
      Step step;
      step.ligature = op == "=:";
      if (step.ligature) step.result = std::stoi(value);
      // stod reads the leading number and ignores the unit written after it; the number itself is
      // taken as points.
      if (!step.ligature) step.kern = std::stod(value);
      program[{left, right}] = step;
    }
  }
  return program;
}

// What tftopl shows of a TFM file.
struct PropertyList {
  std::map<std::string, double> fontDimensions;  // in pt
  std::map<int, double> widths;                  // in pt
  std::map<int, double> heights;
  Program program;
};

// Reads a property list's character number in its three forms: C with the character itself, O with
// octal digits, otherwise decimal. "O 33" gives 27. A closing parenthesis stuck to the value is
// ignored, since C takes one character and stoi stops at it.
int CodeOf(std::istringstream& words) {
  std::string kind, value;
  words >> kind >> value;
  if (kind == "C") return static_cast<unsigned char>(value[0]);
  if (kind == "O") return std::stoi(value, nullptr, 8);
  return std::stoi(value);
}

// A property list gives lengths as fractions of the design size, so "0.5)" becomes 5 pt. Pure
// ratios such as SLANT are multiplied too, and the caller has to divide them again.
double RealOf(std::string text) {
  while (!text.empty() && text.back() == ')') text.pop_back();
  return std::stod(text) * kDesignSize;
}

// Goes through the listing line by line and remembers which list it is in, as tftopl puts each
// property on its own line. An empty text gives an empty result, which the tests' size and lookup
// checks then report.
PropertyList ReadPropertyList(const std::string& text) {
  PropertyList pl;
  std::istringstream lines(text);
  std::string line;
  std::string section;
  std::vector<int> labels;
  // Labels that stand together share the steps after them. This flag is set once a step has been
  // read, so that the next label starts a new group instead of joining the old one.
  bool labelsDone = false;
  int character = -1;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string head;
    words >> head;
    if (head == "(FONTDIMEN" || head == "(LIGTABLE") section = head;
    if (head == "(CHARACTER") {
      section = head;
      character = CodeOf(words);
    }
    // The size and parenthesis tests pass over the line that closes the list. The name is stored
    // without its parenthesis: "(SPACE R 0.26)" is stored under "SPACE" as 2.6 pt.
    if (section == "(FONTDIMEN" && head.size() > 1 && head[0] == '(' && head != "(FONTDIMEN") {
      std::string r, value;
      words >> r >> value;
      pl.fontDimensions[head.substr(1)] = RealOf(value);
    }
    if (section == "(CHARACTER" && (head == "(CHARWD" || head == "(CHARHT")) {
      std::string r, value;
      words >> r >> value;
      (head == "(CHARWD" ? pl.widths : pl.heights)[character] = RealOf(value);
    }
    // tftopl repeats a character's ligatures and kerns as a comment inside its CHARACTER list.
    // Only those of the LIGTABLE list are counted.
    if (section != "(LIGTABLE") continue;
    if (head == "(LABEL") {
      if (labelsDone) labels.clear();
      labelsDone = false;
      labels.push_back(CodeOf(words));
    } else if (head == "(LIG" || head == "(KRN") {
      labelsDone = true;
      // This takes the first two words after the head, the right character; what remains on the
      // line is the result or the kern.
      int right = CodeOf(words);
      Step step;
      step.ligature = head == "(LIG";
      if (step.ligature) {
        std::string kind, value;
        words >> kind >> value;
        while (!value.empty() && value.back() == ')') value.pop_back();
        // The result is a second kind and value on the same line. In "(LIG C i O 34)" the words
        // "O" and "34)" are joined again without the parenthesis and read as 28.
        std::istringstream code(kind + " " + value);
        step.result = CodeOf(code);
      } else {
        std::string r, value;
        words >> r >> value;
        step.kern = RealOf(value);
      }
      // emplace keeps the first step of a pair, as TeX obeys the first one that matches.
      for (int left : labels) pl.program.emplace(std::pair{left, right}, step);
    }
  }
  return pl;
}

struct Entry {
  int code;
  uint16_t unicode;
};

// Reads the list independently of the converter. Reading ends at the first empty line or the end
// of the file, and lines starting with ";;" are comments.
std::vector<Entry> T1Entries() {
  std::istringstream list(test::ReadFileText(std::string(KORVEL_SOURCE_DIR) + "/encodings/t1.ttc"));
  std::vector<Entry> entries;
  std::string line;
  while (std::getline(list, line) && !line.empty()) {
    if (line.rfind(";;", 0) == 0) continue;
    std::istringstream words(line);
    std::string code, unicode;
    words >> code >> unicode;
    // A character of two glyphs (SS) is checked by the conversion tests.
    if (unicode.find('+') != std::string::npos) continue;
    // The code is decimal and the Unicode value hexadecimal after a one-character mark: "65 $41"
    // gives code 65 and U+0041.
    entries.push_back({std::stoi(code), static_cast<uint16_t>(std::stoul(unicode.substr(1), nullptr, 16))});
  }
  return entries;
}

// Zero-width characters, joiners and direction marks. The width test expects them to be empty
// instead of having the font's advance, and the ligature test leaves them out.
bool Ignorable(uint16_t u) { return (u >= 0x200B && u <= 0x200F) || (u >= 0x2060 && u <= 0x2064) || u == 0xFEFF; }

// One font converted with t1.ttc and -TEXT, compiled, read back.
struct Converted {
  // Held here so that the folder object lives as long as the cached result: the typesetting test
  // writes its own files beside ktext.tfm later.
  std::unique_ptr<test::TempDir> dir;
  std::string mf;
  std::string mfLog;
  std::string pl;
  FontFacts facts;
  std::vector<Entry> entries;
};

// The conversion and the METAFONT run happen once for each font in a process, and the tests share
// the result. References into a std::map stay valid when other fonts are added, so callers may
// keep the one returned.
const Converted& Convert(const std::string& path) {
  static std::map<std::string, Converted> cache;
  auto found = cache.find(path);
  if (found != cache.end()) return found->second;
  // The entry exists before the steps below run. If one of them fails, it is reported in the test
  // that came first, and later tests see the same partial result without a second run.
  Converted& c = cache[path];
  c.dir = std::make_unique<test::TempDir>();
  c.dir->Write("font.ttf", test::ReadFileText(path));
  c.dir->Write("t1.ttc", test::ReadFileText(std::string(KORVEL_SOURCE_DIR) + "/encodings/t1.ttc"));
  test::ProgramResult run =
      test::RunProgram({"korvel", "font.ttf", "ktext.mf", "-TTC", "t1.ttc", "-TEXT"}, c.dir->path());
  EXPECT_EQ(run.status, 0) << run.output;
  c.mf = c.dir->Read("ktext.mf");
  EXPECT_TRUE(RunIn(c.dir->path(), "mf '\\mode=ljfour; batchmode; input ktext'"));
  c.mfLog = c.dir->Read("ktext.log");
  EXPECT_TRUE(RunIn(c.dir->path(), "tftopl ktext.tfm ktext.pl"));
  // Without a listing the text is empty, so the tests fail on their own checks of the contents.
  c.pl = c.dir->Exists("ktext.pl") ? c.dir->Read("ktext.pl") : "";
  c.entries = T1Entries();
  std::vector<uint16_t> unicodes;
  for (const Entry& e : c.entries) unicodes.push_back(e.unicode);
  c.facts = ReadFacts(path, unicodes);
  return c;
}

class TextFontTexTest : public ::testing::TestWithParam<const char*> {
 protected:
  // A skip in SetUp keeps the test's body from running, so a body can rely on `converted` being
  // set.
  void SetUp() override {
    for (const char* tool : {"mf", "tftopl", "tex", "dvitype"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing (Debian package texlive-binaries)";
    }
    if (::access(GetParam(), R_OK) != 0) GTEST_SKIP() << GetParam() << " is missing";
    converted = &Convert(GetParam());
  }
  // The code a Unicode value has in t1.ttc.
  int CodeOf(uint16_t unicode) const {
    // Inside the tests this member hides the free CodeOf that reads property lists. The first
    // entry of a value wins. The -1 for an absent value matches no character code, so a ligtable
    // lookup with it fails.
    for (const Entry& e : converted->entries) {
      if (e.unicode == unicode) return e.code;
    }
    return -1;
  }
  const Converted* converted = nullptr;
};

// Goes from the compiled TFM back to two sources: the font's own tables for dimensions and widths,
// and the .mf file for the ligtable.
TEST_P(TextFontTexTest, MetafontCompilesAndTheTfmHasTheFontsOwnDimensionsAndWidths) {
  const Converted& c = *converted;
  std::istringstream log(c.mfLog);
  std::string line;
  while (std::getline(log, line)) EXPECT_NE(line.rfind("! ", 0), 0u) << "METAFONT: " << line;
  // A TFM holds at most 15 heights and 15 depths, so those are rounded; the
  // widths (up to 255) must not be.
  EXPECT_EQ(c.mfLog.find("charwd values had to be adjusted"), std::string::npos);
  PropertyList pl = ReadPropertyList(c.pl);
  const FontFacts& f = c.facts;
  // SLANT is a ratio, not a length, so the factor RealOf put in is divided out here, and the
  // tolerance with it.
  EXPECT_NEAR(pl.fontDimensions["SLANT"] / kDesignSize, f.slant, kTolerance / kDesignSize);
  EXPECT_NEAR(pl.fontDimensions["SPACE"], Points(f.space, f), kTolerance);
  // The glue is derived from the font's space: half of it for stretch, a third for shrink and for
  // extra space. A space of 2.6 pt gives 1.3 pt and about 0.867 pt.
  EXPECT_NEAR(pl.fontDimensions["STRETCH"], Points(f.space / 2, f), kTolerance);
  EXPECT_NEAR(pl.fontDimensions["SHRINK"], Points(f.space / 3, f), kTolerance);
  EXPECT_NEAR(pl.fontDimensions["XHEIGHT"], Points(f.xHeight, f), kTolerance);
  EXPECT_NEAR(pl.fontDimensions["QUAD"], kDesignSize, kTolerance);
  EXPECT_NEAR(pl.fontDimensions["EXTRASPACE"], Points(f.space / 3, f), kTolerance);

  int compared = 0;
  for (const Entry& e : c.entries) {
    bool mapped = f.glyphs.contains(e.unicode);
    if (Ignorable(e.unicode)) {
      // Both are accepted: no character in the TFM, or one of width zero.
      EXPECT_EQ(pl.widths.count(e.code) ? pl.widths.at(e.code) : 0.0, 0.0) << "code " << e.code;
      continue;
    }
    // Checked in both directions: a mapped character must be in the TFM, and one the font lacks
    // must not be.
    EXPECT_EQ(pl.widths.contains(e.code), mapped) << "code " << e.code << " U+" << std::hex << e.unicode;
    if (!mapped || !pl.widths.contains(e.code)) continue;
    EXPECT_NEAR(pl.widths[e.code], Points(f.advances.at(e.unicode), f), kTolerance) << "code " << e.code;
    ++compared;
  }
  // Keeps the loop from passing when it compared few characters or none.
  EXPECT_GT(compared, 200);

  // The ligtable METAFONT wrote is the one in the .mf file.
  Program written = MetafontProgram(c.mf);
  // Equal sizes, together with finding each written pair below, mean that the TFM has no pair the
  // .mf file lacks.
  EXPECT_EQ(pl.program.size(), written.size());
  for (const auto& [pair, step] : written) {
    auto found = pl.program.find(pair);
    ASSERT_NE(found, pl.program.end()) << pair.first << " " << pair.second;
    EXPECT_EQ(found->second.ligature, step.ligature);
    EXPECT_EQ(found->second.result, step.result);
    EXPECT_NEAR(found->second.kern, step.kern, kTolerance) << pair.first << " " << pair.second;
  }
  // TeX's ligatures, and kerns between the letters.
  const struct {
    // Longer sequences are built in steps: two hyphens give the en dash, and the en dash with a
    // third hyphen gives the em dash, so "---" needs the first two rows.
    uint16_t left, right, result;
  } tex[] = {{'-', '-', 0x2013}, {0x2013, '-', 0x2014}, {0x2018, 0x2018, 0x201C}, {0x2019, 0x2019, 0x201D},
             {',', ',', 0x201E}, {'<', '<', 0x00AB},    {'>', '>', 0x00BB},       {'!', 0x2018, 0x00A1},
             {'?', 0x2018, 0x00BF}};
  for (const auto& l : tex) {
    auto found = pl.program.find({CodeOf(l.left), CodeOf(l.right)});
    ASSERT_NE(found, pl.program.end()) << std::hex << l.left << " " << l.right;
    EXPECT_TRUE(found->second.ligature);
    EXPECT_EQ(found->second.result, CodeOf(l.result));
  }
  // Indexing with a pair that is absent adds a step with kern 0, which fails the check, so no
  // separate lookup is needed.
  EXPECT_LT((pl.program[{'A', 'V'}].kern), 0);
  EXPECT_LT((pl.program[{'T', 'o'}].kern), 0);
  EXPECT_GT(std::count_if(pl.program.begin(), pl.program.end(), [](const auto& s) { return !s.second.ligature; }),
            1000);
}

// Declared here because the typesetting test below uses it ahead of its definition.
std::vector<unsigned> Shape(hb_font_t* font, const std::u32string& text, bool liga);

// The DVI commands of one typeset line: the characters set and the moves
// between them.
struct DviEvent {
  char kind;  // 's' set, 'h' horizontal move, 'v' vertical move, '[' push, ']' pop
  // The character code for 's', the distance in scaled points for a move, 0 for push and pop.
  long value;
};

// Turns dvitype's listing into events. The search for the first page skips the preamble and its
// font definitions; commands without an event, such as font changes, are dropped.
std::vector<DviEvent> DviEvents(const std::string& listing) {
  std::vector<DviEvent> events;
  std::istringstream lines(listing.substr(listing.find("beginning of page")));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string at, op;
    words >> at >> op;
    // Command lines start with a byte position and a colon. Other lines, such as the typeset text
    // dvitype echoes, are passed over.
    if (at.empty() || at.back() != ':') continue;
    long value = 0;
    if (op.rfind("setchar", 0) == 0) {
      // dvitype writes the code of a low character as part of the command, as in "setchar49", but
      // that of set1 as a separate word.
      events.push_back({'s', std::stol(op.substr(7))});
    } else if (op == "set1") {
      words >> value;
      events.push_back({'s', value});
    } else if (op.rfind("right", 0) == 0 || op.rfind("w", 0) == 0 || op.rfind("x", 0) == 0) {
      words >> value;
      events.push_back({'h', value});
    } else if (op.rfind("down", 0) == 0 || op.rfind("y", 0) == 0 || op.rfind("z", 0) == 0) {
      words >> value;
      events.push_back({'v', value});
    } else if (op == "push") {
      events.push_back({'[', 0});
    } else if (op == "pop") {
      events.push_back({']', 0});
    }
  }
  return events;
}

// Follows one line through TeX and checks the codes in order, then the kerns between them, then
// where the accent stands.
TEST_P(TextFontTexTest, PlainTexSetsDashesQuotesLigaturesTheAccentAndKerns) {
  const Converted& c = *converted;
  // Plain TeX's accent macros name the accents of its own layout; T1 has the
  // acute at 1.
  c.dir->Write("line.tex",
               "\\font\\k=ktext \\k \\def\\'#1{{\\accent1 #1}}\\nopagenumbers\n"
               "10--20 --- ``fine'' office caf\\'e AV To\n\\bye\n");
  ASSERT_TRUE(RunIn(c.dir->path(), "tex -interaction=batchmode line.tex && dvitype line.dvi > line.typ"));
  std::vector<DviEvent> events = DviEvents(c.dir->Read("line.typ"));
  std::vector<long> codes;
  for (const DviEvent& e : events) {
    if (e.kind == 's') codes.push_back(e.value);
  }
  // 10 en-dash 20, em dash, “ fi n e ”, o ffi c e, c a f acute e, A V, T o.
  // The ffi is the font's when its GSUB forms it: DejaVu Serif's own order
  // gives ff and i (its f f comes before its f f i).
  hb_blob_t* blob = hb_blob_create_from_file(GetParam());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  bool ffi = Shape(font, U"ffi", true).size() == 1;
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  // In T1 the ffi ligature is 30 and ff is 27, so a font that forms only ff must leave the i as a
  // character of its own.
  std::vector<long> office = ffi ? std::vector<long>{30} : std::vector<long>{27, 'i'};
  // Word spaces are moves in a DVI, not characters, so they have no place here. "10--20" appears
  // as 1, 0, 21, 2, 0.
  std::vector<long> expected = {'1', '0', 21, '2', '0', 22, 16, 28, 'n', 'e', 17, 'o'};
  expected.insert(expected.end(), office.begin(), office.end());
  expected.insert(expected.end(), {'c', 'e', 'c', 'a', 'f', 1, 'e', 'A', 'V', 'T', 'o'});
  EXPECT_EQ(codes, expected);
  if (std::string(GetParam()).find("Noto") != std::string::npos) {
    // For Noto Serif the ligature is required, so the fallback above cannot hide its loss.
    EXPECT_TRUE(ffi);
  }

  PropertyList pl = ReadPropertyList(c.pl);
  // Returns the move of the first place where exactly one horizontal move stands between the two
  // characters. Without such a place it returns 0, which is too far from the negative kern
  // expected.
  auto kernAfter = [&](long left, long right) -> long {
    for (size_t i = 0; i + 2 < events.size(); ++i) {
      if (events[i].kind == 's' && events[i].value == left && events[i + 2].kind == 's' &&
          events[i + 2].value == right && events[i + 1].kind == 'h') {
        return events[i + 1].value;
      }
    }
    return 0;
  };
  for (auto [left, right] : {std::pair{'A', 'V'}, std::pair{'T', 'o'}}) {
    double kern = pl.program[{left, right}].kern;
    ASSERT_LT(kern, 0);
    // A point is 65536 sp, so a kern of -0.4 pt is expected as about -26214 sp. The 2 sp allow for
    // rounding in the TFM and in the listing's decimals.
    EXPECT_NEAR(kernAfter(left, right), kern * 65536, 2) << left << right;  // sp, at 10 pt
  }
  // The accent is set in a group, moved by less than a point vertically:
  // over the e, not a letter height above it.
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != 's' || events[i].value != 1) continue;
    // Walks back from the accent to the push that opened its group, so only moves made for the
    // accent are measured; 65536 sp are one point.
    for (size_t j = i; j > 0 && events[j].kind != '['; --j) {
      if (events[j].kind == 'v') {
        EXPECT_LT(std::abs(events[j].value), 65536) << "accent raised too far";
      }
    }
    // The pop returns to the position before the accent, so the e must follow directly with no
    // move between them. at() throws if the events end too early.
    EXPECT_EQ(events.at(i + 1).kind, ']');
    EXPECT_EQ(events.at(i + 2).kind, 's');
    EXPECT_EQ(events.at(i + 2).value, 'e');
  }
}

// HarfBuzz's glyphs for a text, with liga on or off.
std::vector<unsigned> Shape(hb_font_t* font, const std::u32string& text, bool liga) {
  hb_buffer_t* buffer = hb_buffer_create();
  // char32_t and uint32_t have the same size, so the text can be handed over as it is. The -1
  // takes everything from the offset to the end.
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                      -1);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
  hb_feature_t feature;
  // Only liga is switched; HarfBuzz's other default features stay on in both cases. Callers
  // compare the two results to tell what liga itself does.
  hb_feature_from_string(liga ? "liga" : "-liga", -1, &feature);
  hb_shape(font, buffer, &feature, 1);
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  std::vector<unsigned> glyphs;
  // After shaping, the codepoint field holds a glyph index, no longer a Unicode value.
  for (unsigned i = 0; i < count; ++i) glyphs.push_back(info[i].codepoint);
  hb_buffer_destroy(buffer);
  return glyphs;
}

// Checks both directions: each font ligature of the .mf file must be formed by HarfBuzz, and each
// f-ligature HarfBuzz forms into an exported glyph must be in the file.
TEST_P(TextFontTexTest, FontLigaturesAreTheFLigaturesHarfBuzzForms) {
  const Converted& c = *converted;
  hb_blob_t* blob = hb_blob_create_from_file(GetParam());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  std::map<int, uint16_t> unicodeOf;
  std::map<unsigned, int> codeOfGlyph;
  for (const Entry& e : c.entries) {
    if (!c.facts.glyphs.contains(e.unicode) || Ignorable(e.unicode)) continue;
    unicodeOf[e.code] = e.unicode;
    codeOfGlyph[c.facts.glyphs.at(e.unicode)] = e.code;
  }
  // These come from TeX's input conventions rather than the font's GSUB, so they are left out of
  // the comparison with HarfBuzz.
  std::set<std::pair<uint16_t, uint16_t>> texPairs = {{'-', '-'},       {0x2013, '-'}, {0x2018, 0x2018},
                                                      {0x2019, 0x2019}, {',', ','},    {'<', '<'},
                                                      {'>', '>'},       {'!', 0x2018}, {'?', 0x2018}};
  Program written = MetafontProgram(c.mf);
  // The text each code stands for: a ligature's is its components'.
  std::map<int, std::u32string> textOf;
  for (const auto& [code, unicode] : unicodeOf) textOf[code] = std::u32string(1, unicode);
  std::vector<std::pair<std::pair<int, int>, int>> fontSteps;
  // Steps are visited in order of code, so ff (27) with i comes before f (102) with f. In the
  // first round 27 still stands for its own single character; by the second it stands for "ff",
  // and code 30 gets "ffi". Steps are collected only in the second round.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [pair, step] : written) {
      if (!step.ligature || texPairs.contains({unicodeOf[pair.first], unicodeOf[pair.second]})) continue;
      textOf[step.result] = textOf[pair.first] + textOf[pair.second];
      if (round == 1) fontSteps.push_back({pair, step.result});
    }
  }
  // Every font ligature of the ligtable is one HarfBuzz forms.
  for (const auto& [pair, result] : fontSteps) {
    std::u32string text = textOf[pair.first] + textOf[pair.second];
    std::vector<unsigned> on = Shape(font, text, true);
    ASSERT_EQ(on.size(), 1u) << pair.first << " " << pair.second;
    EXPECT_EQ(codeOfGlyph[on[0]], result) << pair.first << " " << pair.second;
    // Without liga the text must stay apart, which shows that this feature forms the ligature.
    EXPECT_GT(Shape(font, text, false).size(), 1u);
  }
  // Every f-ligature HarfBuzz forms into an exported glyph, of f and any
  // exported character, or of ff and any, is in the ligtable.
  int formed = 0;
  int f = CodeOf('f');
  for (const auto& [code, unicode] : unicodeOf) {
    for (const std::u32string& prefix : {std::u32string(U"f"), std::u32string(U"ff")}) {
      std::u32string text = prefix + std::u32string(1, unicode);
      std::vector<unsigned> on = Shape(font, text, true);
      // Passed over are texts that stay several glyphs, glyphs the list does not export, and texts
      // that become one glyph even with liga off. The size is tested first, so on[0] exists.
      if (on.size() != 1 || !codeOfGlyph.contains(on[0]) || Shape(font, text, false).size() == 1) continue;
      ++formed;
      // A ligtable step joins only two characters, so a ligature of three is looked up from the
      // code of ff: "ffi" is the step of 27 and i, not of f and f.
      int left = f;
      if (prefix.size() == 2) {
        auto ff = written.find({f, f});
        ASSERT_NE(ff, written.end()) << "ff";
        ASSERT_TRUE(ff->second.ligature);
        left = ff->second.result;
      }
      auto found = written.find({left, code});
      ASSERT_NE(found, written.end()) << "f-ligature with U+" << std::hex << unicode;
      EXPECT_TRUE(found->second.ligature);
      EXPECT_EQ(found->second.result, codeOfGlyph[on[0]]);
    }
  }
  // Guards against a pass in which HarfBuzz formed nothing to look up.
  EXPECT_GE(formed, 2) << "fi and fl at least";
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextFontTexTest,
                         ::testing::Values("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the path
                           // cannot serve as one. They must also differ, so another font in the
                           // list needs a branch of its own here.
                           return std::string(info.param).find("Noto") != std::string::npos ? "NotoSerif"
                                                                                             : "DejaVuSerif";
                         });

}  // namespace
}  // namespace korvel
