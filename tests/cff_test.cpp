// CFF fonts built by the test builder: the table reader, the Type 2
// charstring interpreter (each operator group, subroutines, hint masks,
// flex, accented characters, damage and limits) and the cubic records of
// the scratch file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "driver/run.h"
#include "font/cff/cff.h"
#include "font/cff/charstring.h"
#include "metafont/scratch_file.h"
#include "support/cff_tables.h"
#include "support/fatal_number.h"
#include "support/run_program.h"
#include "support/small_font.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::Bytes;
using test::CffContents;
using test::CharString;

// One-byte charstring operators. The underscore in return_ keeps it clear of the C++ keyword.
enum : uint8_t {
  hstem = 1, vstem = 3, vmoveto = 4, rlineto = 5, hlineto = 6, vlineto = 7, rrcurveto = 8,
  callsubr = 10, return_ = 11, endchar = 14, hstemhm = 18, hintmask = 19, cntrmask = 20,
  rmoveto = 21, hmoveto = 22, vstemhm = 23, rcurveline = 24, rlinecurve = 25, vvcurveto = 26,
  hhcurveto = 27, callgsubr = 29, vhcurveto = 30, hvcurveto = 31,
};
// Second bytes of two-byte operators, valid only after the escape byte 12. The values overlap the
// one-byte set: add is 10, as is callsubr, so leaving out the 12 would silently test another
// operator.
enum : uint8_t { flex = 35, hflex = 34, hflex1 = 36, flex1 = 37, add = 10 };

// Prints a 16.16 value: 655360 gives "10", 32768 gives "0.500000". Whole numbers carry no
// decimals, which keeps the expected strings short and makes a stray fraction stand out.
std::string Number(CffFixed v) {
  char text[40];
  if (v % 65536 == 0) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v / 65536));
  } else {
    // Six decimals show multiples of 1/64 exactly; a difference of 1/65536 still shows, as
    // 0.000015.
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v) / 65536);
  }
  return text;
}

std::string Point(CffFixed x, CffFixed y) { return "(" + Number(x) + "," + Number(y) + ")"; }

// "(start) L(end) C(c1)(c2)(end) ... / next contour".
std::string Describe(const CubicOutline& outline) {
  std::string text;
  for (size_t c = 0; c < outline.ContourCount(); ++c) {
    if (!text.empty()) text += " / ";
    bool first = true;
    outline.ForEachSegment(c, [&](const CubicSegment& s) {
      // Segments carry their own start point, so only the first one's is printed; the others begin
      // where the previous one ended.
      if (first) text += Point(s.x[0], s.y[0]);
      first = false;
      // A line is described by its end alone, point 3; its control points are not compared.
      if (s.line) {
        text += " L" + Point(s.x[3], s.y[3]);
      } else {
        text += " C" + Point(s.x[1], s.y[1]) + Point(s.x[2], s.y[2]) + Point(s.x[3], s.y[3]);
      }
    });
  }
  return text;
}

// A font whose glyph 1 is the charstring (glyph 0 an empty .notdef).
std::string Outline(const Bytes& charString, CffContents contents = {}) {
  // Charstrings already in contents move up to glyph 2 and beyond, since both new ones go in
  // front.
  contents.charStrings.insert(contents.charStrings.begin(), {CharString().Op(endchar), charString});
  LoadedFont font = test::LoadCff(test::CffFontFile(contents));
  return Describe(InterpretCharString(font, 1));
}

// One charstring and the Describe text expected from it.
struct OutlineCase {
  const char* name;
  Bytes charString;
  const char* outline;
};

TEST(CffCharString, OperatorGroupsDrawTheirSegments) {
  // Expected outlines include the line that closes a contour, except where the last point is
  // already the start, as in "rrcurveto twice". Deltas add up point by point: in the hvcurveto
  // case 10 | 20 30 | 40 gives (10,0), (30,30), (30,70); the next curve starts vertically with 50
  // | 60 70 | 80 and its spare 9 becomes the last dy, ending at (170,199). In the flex1 cases the
  // first five deltas sum to (50,1) and (1,50); the larger side takes d6 and the other returns to
  // its start value.
  const OutlineCase cases[] = {
      {"rmoveto rlineto, closed by a line", CharString().Do({10, 20}, rmoveto).Do({100, 0, 0, 50}, rlineto).Op(endchar),
       "(10,20) L(110,20) L(110,70) L(10,20)"},
      {"hlineto alternates from horizontal", CharString().Do({5}, hmoveto).Do({100, 50, -100}, hlineto).Op(endchar),
       "(5,0) L(105,0) L(105,50) L(5,50) L(5,0)"},
      {"vlineto alternates from vertical", CharString().Do({5}, vmoveto).Do({100, 50}, vlineto).Op(endchar),
       "(0,5) L(0,105) L(50,105) L(0,5)"},
      {"rrcurveto twice", CharString().Do({0, 0}, rmoveto).Do({10, 0, 20, 10, 0, 20, -10, 0, -20, -10, 0, -20}, rrcurveto).Op(endchar),
       "(0,0) C(10,0)(30,10)(30,30) C(20,30)(0,20)(0,0)"},
      {"hhcurveto with a first dy", CharString().Do({0, 0}, rmoveto).Do({5, 10, 20, 30, 40, 10, 20, 30, 40}, hhcurveto).Op(endchar),
       "(0,0) C(10,5)(30,35)(70,35) C(80,35)(100,65)(140,65) L(0,0)"},
      {"vvcurveto with a first dx", CharString().Do({0, 0}, rmoveto).Do({5, 10, 20, 30, 40}, vvcurveto).Op(endchar),
       "(0,0) C(5,10)(25,40)(25,80) L(0,0)"},
      {"hvcurveto alternates, last curve with its extra delta",
       CharString().Do({0, 0}, rmoveto).Do({10, 20, 30, 40, 50, 60, 70, 80, 9}, hvcurveto).Op(endchar),
       "(0,0) C(10,0)(30,30)(30,70) C(30,120)(90,190)(170,199) L(0,0)"},
      {"vhcurveto starts vertical", CharString().Do({0, 0}, rmoveto).Do({10, 20, 30, 40, 7}, vhcurveto).Op(endchar),
       "(0,0) C(0,10)(20,40)(60,47) L(0,0)"},
      {"rcurveline", CharString().Do({0, 0}, rmoveto).Do({10, 0, 10, 10, 0, 10, 0, 50}, rcurveline).Op(endchar),
       "(0,0) C(10,0)(20,10)(20,20) L(20,70) L(0,0)"},
      {"rlinecurve", CharString().Do({0, 0}, rmoveto).Do({50, 0, 0, 10, 10, 0, 10, 10, 0, 10}, rlinecurve).Op(endchar),
       "(0,0) L(50,0) L(50,10) C(60,10)(70,20)(70,30) L(0,0)"},
      {"a moveto, relative to the last point drawn, starts the next contour; one without drawing is none",
       CharString().Do({0, 0}, rmoveto).Do({10, 0, 0, 10}, rlineto).Do({100, 100}, rmoveto).Do({5, 5}, rmoveto).Do({10, 0}, rlineto).Op(endchar),
       "(0,0) L(10,0) L(10,10) L(0,0) / (115,115) L(125,115) L(115,115)"},
      {"the width before the first moveto is passed over", CharString().Do({600, 10, 20}, rmoveto).Do({10, 0}, rlineto).Op(endchar),
       "(10,20) L(20,20) L(10,20)"},
      {"the width before stems is passed over", CharString().Do({600, 0, 10}, hstem).Do({10}, hmoveto).Do({10}, vlineto).Op(endchar),
       "(10,0) L(10,10) L(10,0)"},
      {"16.16 operands keep their fractions",
       CharString().Fixed(0.5).Fixed(-1.25).Op(rmoveto).Fixed(10.015625).N(0).Op(rlineto).Op(endchar),
       "(0.500000,-1.250000) L(10.515625,-1.250000) L(0.500000,-1.250000)"},
      {"flex: two curves",
       CharString().Do({0, 0}, rmoveto).Do({10, 1, 10, 2, 10, 3, 10, -3, 10, -2, 10, -1, 50}, 12).Op(flex).Op(endchar),
       "(0,0) C(10,1)(20,3)(30,6) C(40,3)(50,1)(60,0) L(0,0)"},
      {"hflex: the second curve mirrors dy2", CharString().Do({0, 0}, rmoveto).Do({10, 20, 5, 30, 40, 50, 60}, 12).Op(hflex).Op(endchar),
       "(0,0) C(10,0)(30,5)(60,5) C(100,5)(150,0)(210,0) L(0,0)"},
      {"hflex1: back to the start height", CharString().Do({0, 0}, rmoveto).Do({10, 1, 20, 2, 30, 40, 50, 3, 60}, 12).Op(hflex1).Op(endchar),
       "(0,0) C(10,1)(30,3)(60,3) C(100,3)(150,6)(210,0) L(0,0)"},
      {"flex1 mostly horizontal: d6 is dx", CharString().Do({0, 0}, rmoveto).Do({10, 1, 10, 1, 10, 1, 10, -1, 10, -1, 10}, 12).Op(flex1).Op(endchar),
       "(0,0) C(10,1)(20,2)(30,3) C(40,2)(50,1)(60,0) L(0,0)"},
      {"flex1 mostly vertical: d6 is dy", CharString().Do({0, 0}, rmoveto).Do({1, 10, 1, 10, 1, 10, -1, 10, -1, 10, 10}, 12).Op(flex1).Op(endchar),
       "(0,0) C(1,10)(2,20)(3,30) C(2,40)(1,50)(0,60) L(0,0)"},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // In the two-contour case the closing line does not move the current point: the next moveto
    // counts from (10,10), not (0,0), so 100 and then 5 more lead to (115,115).
    EXPECT_EQ(Outline(c.charString), c.outline);
  }
}

// Mask bytes are counted from the stems seen, the arguments in front of the
// first mask included; a miscount would read a mask byte as an operator
// (0x15 is rmoveto, 0x05 rlineto).
TEST(CffCharString, HintMasksTakeOneBitPerStem) {
  CharString nineStems;
  // Three stems from hstemhm, three from vstemhm and three from the arguments before hintmask make
  // nine, hence two mask bytes. The cntrmask further on declares no stems and must take two bytes
  // from the same count.
  nineStems.Do({0, 10, 20, 10, 40, 10}, hstemhm).Do({0, 10, 20, 10, 40, 10}, vstemhm)
      .Do({60, 10, 80, 10, 100, 10}, hintmask).Raw({0x15, 0x05})
      .Do({10, 10}, rmoveto).Op(cntrmask).Raw({0x15, 0x05}).Do({10, 0}, rlineto).Op(endchar);
  EXPECT_EQ(Outline(nineStems), "(10,10) L(20,10) L(10,10)");
  CharString eightStems;
  // Four and four stems fill one mask byte exactly. Rounding up to a second byte would swallow the
  // start of the moveto's first operand.
  eightStems.Do({0, 10, 20, 10, 40, 10, 60, 10}, hstem).Do({0, 10, 20, 10, 40, 10, 60, 10}, vstem)
      .Op(hintmask).Raw({0xff}).Do({10, 10}, rmoveto).Do({10, 0}, rlineto).Op(endchar);
  EXPECT_EQ(Outline(eightStems), "(10,10) L(20,10) L(10,10)");
}

TEST(CffCharString, SubroutinesTakeTheirBias) {
  // Local: 3 subroutines (bias 107); global: 1240 (bias 1131).
  CffContents contents;
  // The third subroutine ends in endchar, not return: the glyph below has no endchar of its own,
  // so this one must finish it from inside the call.
  contents.localSubrs = {{CharString().Do({10, 0}, rlineto).Op(return_), CharString().Do({0, 10}, rlineto).Op(return_),
                      CharString().Do({-5, -5}, rlineto).Op(endchar)}};
  // 1240 is the smallest count that takes bias 1131; with one subroutine fewer the bias would
  // still be 107.
  contents.globalSubrs.assign(1240, CharString().Op(return_));
  // A global subroutine calling a local one: the operand must be biased by the local count, so
  // -106 + 107 selects local subroutine 1.
  contents.globalSubrs[1239] = CharString().Do({5, 0}, rlineto).N(-107 + 1).Op(callsubr).Op(return_);
  CharString glyph;
  // The calls run local 0, global 1239, local 1 from inside it, then local 2. Their lines lead
  // through (10,0), (15,0) and (15,10) to (10,5), so a wrong bias or order changes the outline.
  glyph.Do({0, 0}, rmoveto).N(-107).Op(callsubr).N(1239 - 1131).Op(callgsubr).N(-107 + 2).Op(callsubr);
  EXPECT_EQ(Outline(glyph, contents), "(0,0) L(10,0) L(15,0) L(15,10) L(10,5) L(0,0)");

  CffContents large;
  // 33900 is the first count with bias 32768, so the lowest 16-bit operand, -32768, reaches
  // subroutine 0.
  large.globalSubrs.assign(33900, CharString().Op(return_));
  large.globalSubrs[0] = CharString().Do({7, 0}, rlineto).Op(return_);
  EXPECT_EQ(Outline(CharString().Do({0, 0}, rmoveto).N(-32768).Op(callgsubr).Op(endchar), large),
            "(0,0) L(7,0) L(0,0)");
}

TEST(CffCharString, AccentedCharacterFromTheStandardEncoding) {
  // The endchar arguments are a width of 600, the accent's shift (100,300) and two Standard
  // Encoding codes. Codes 65 and 194 stand for string ids 34 and 125, which the charset places at
  // glyphs 2 and 3. Taking the codes as glyph numbers would find nothing here.
  CffContents contents;
  contents.charset = {36, 34, 125};  // glyph 1 "C" (drawn as the accented one), 2 "A", 3 "acute"
  contents.charStrings = {CharString().Op(endchar),
                      CharString().Do({600, 100, 300, 65, 194}, endchar),
                      CharString().Do({0, 0}, rmoveto).Do({500, 0, -250, 600}, rlineto).Op(endchar),
                      CharString().Do({0, 0}, rmoveto).Do({50, 0, 0, 50}, rlineto).Op(endchar)};
  LoadedFont font = test::LoadCff(test::CffFontFile(contents));
  // The base comes first and unshifted; the accent is a contour of its own, with (100,300) added
  // to each of its points.
  EXPECT_EQ(Describe(InterpretCharString(font, 1)),
            "(0,0) L(500,0) L(250,600) L(0,0) / (100,300) L(150,300) L(150,350) L(100,300)");
}

TEST(CffCharString, CidKeyedGlyphsUseTheirFontDictsSubroutines) {
  // Both ways of storing the glyph-to-dict choice, one byte per glyph (0) and ranges (3), must
  // give the same outlines.
  for (int format : {0, 3}) {
    SCOPED_TRACE(format);
    CffContents contents;
    contents.cidKeyed = true;
    contents.fdSelectFormat = format;
    contents.localSubrs = {{CharString().Do({10, 0}, rlineto).Op(return_)},
                       {CharString().Do({0, 20}, rlineto).Op(return_)}};
    CharString calls;
    calls.Do({0, 0}, rmoveto).N(-107).Op(callsubr).Op(endchar);
    // Glyphs 1 to 3 share one charstring, so any difference in their outlines can come only from
    // the font dict chosen by fdSelect.
    contents.charStrings = {CharString().Op(endchar), calls, calls, calls};
    contents.fdSelect = {0, 1, 0, 1};
    LoadedFont font = test::LoadCff(test::CffFontFile(contents));
    EXPECT_EQ(Describe(InterpretCharString(font, 1)), "(0,0) L(0,20) L(0,0)");
    EXPECT_EQ(Describe(InterpretCharString(font, 2)), "(0,0) L(10,0) L(0,0)");
    EXPECT_EQ(Describe(InterpretCharString(font, 3)), "(0,0) L(0,20) L(0,0)");
  }
}

// A charstring that must be refused, with the name shown when it is not.
struct DamageCase {
  const char* name;
  Bytes charString;
};

// Local subroutines 0 to 9: each of 0 to 8 calls the next twice, 9 runs
// leafOperators operators. Called from a glyph: ten levels deep, 2^9 runs
// of subroutine 9.
std::vector<Bytes> Chain(int leafOperators) {
  std::vector<Bytes> subrs;
  for (int k = 0; k < 10; ++k) {
    CharString s;
    if (k < 9) {
      // Calling the next subroutine twice doubles the runs at each level: 1, 2, 4 and so on up to
      // 512 for subroutine 9. A small font can thus ask for a great deal of work without nesting
      // deeper than allowed.
      s.N(k + 1 - 107).Op(callsubr).N(k + 1 - 107).Op(callsubr);
    } else {
      // This operator draws nothing and leaves no arguments, so only the operator count grows and
      // neither the stack nor the segment limit interferes.
      for (int i = 0; i < leafOperators; ++i) s.Esc(0);  // dotsection
    }
    subrs.push_back(s.Op(return_));
  }
  return subrs;
}

TEST(CffCharString, DamagedCharStringsAreRefused) {
  CharString overflow;
  // One number more than the 48 the argument stack holds.
  for (int i = 0; i < 49; ++i) overflow.N(1);
  CffContents contents;
  // Subroutine 9 alone accounts for 512 x 201 = 102912 operators.
  contents.localSubrs = {Chain(200)};  // 2^9 x 201 operators: past the limit
  contents.localSubrs[0].push_back(CharString().N(10 - 107).Op(callsubr).Op(return_));  // 10 calls itself
  // The subroutine cases rely on the eleven local subroutines above: 11 is the first index out of
  // range, 10 recurses until the nesting limit, and 0 starts the long chain. No global subroutine
  // is defined, so index 0 is already out of range there. The cut number announces four bytes and
  // has two; the cut mask needs one byte for its two stems and has none.
  const DamageCase cases[] = {
      {"argument stack overflow", overflow.Op(endchar)},
      {"underflow", CharString().Do({0, 0}, rmoveto).Do({10}, rlineto).Op(endchar)},
      {"moveto without arguments", CharString().Op(rmoveto).Op(endchar)},
      {"local subroutine out of range", CharString().N(11 - 107).Op(callsubr).Op(endchar)},
      {"global subroutine out of range", CharString().N(-107).Op(callgsubr).Op(endchar)},
      {"subroutine nesting deeper than 10", CharString().N(10 - 107).Op(callsubr).Op(endchar)},
      {"operator limit", CharString().N(-107).Op(callsubr).Op(endchar)},
      {"no endchar", CharString().Do({0, 0}, rmoveto).Do({10, 0}, rlineto)},
      {"return outside a subroutine", CharString().Op(return_).Op(endchar)},
      {"number cut by the end", CharString().Raw({255, 0, 1})},
      {"mask cut by the end", CharString().Do({0, 10, 20, 10}, hstemhm).Op(hintmask)},
      {"reserved operator", CharString().Op(2).Op(endchar)},
      {"arithmetic operator", CharString().Do({1, 2}, 12).Op(add).Op(endchar)},
      {"accent not in the charset", CharString().Do({0, 0, 65, 194}, endchar)},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the shared subroutines and replaces only the glyphs.
    CffContents s = contents;
    s.charStrings = {CharString().Op(endchar), c.charString};
    // Loading stays outside the try block: the damage must go unnoticed here and surface only when
    // the glyph is interpreted.
    LoadedFont font = test::LoadCff(test::CffFontFile(s));
    try {
      InterpretCharString(font, 1);
      // Reached when nothing was thrown. It records the failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.line(), "ERROR: damaged outline of glyph 1 in font file test.otf!");
    }
  }
}

// The same chain with shorter runs of subroutine 9 stays below the limit:
// 2^9 x 151 operators.
TEST(CffCharString, OperatorLimitIsGenerous) {
  CffContents contents;
  // 512 x 151 = 77312 operators here against 102912 in the refused case: together the two tests
  // bracket the limit. The line drawn afterwards shows that the glyph goes on normally once the
  // chain returns.
  contents.localSubrs = {Chain(150)};
  EXPECT_EQ(Outline(CharString().N(-107).Op(callsubr).Do({0, 0}, rmoveto).Do({1, 0}, rlineto).Op(endchar), contents),
            "(0,0) L(1,0) L(0,0)");
}

// A charstring drawing calls x 48 lines from subroutine 0 and then `more`
// lines, with the line that closes the contour.
CharString ManyLines(int calls, int more) {
  // The lines alternate right and up by 1, so the pen never comes back to the start and one
  // closing line is added: the glyph has 48 x calls + more + 1 segments. Drawing from a subroutine
  // keeps the charstring short and the operator count far below its limit.
  CharString c;
  c.Do({0, 0}, rmoveto);
  for (int k = 0; k < calls; ++k) c.N(-107).Op(callgsubr);
  // An hlineto without arguments would itself be refused as damage, and more than 48 would
  // overflow the stack, so `more` has to stay from 0 to 48.
  if (more > 0) {
    for (int k = 0; k < more; ++k) c.N(1);
    c.Op(hlineto);
  }
  return c.Op(endchar);
}

// The refusal line, or an empty string when the glyph is interpreted to its end. A refusal for
// another reason is returned too, so the tests compare the whole line.
std::string TooComplexRefusal(const CffContents& contents, uint16_t glyph) {
  LoadedFont font = test::LoadCff(test::CffFontFile(contents));
  try {
    InterpretCharString(font, glyph);
  } catch (const Refusal& refusal) {
    return refusal.line();
  }
  return "";
}

// A glyph draws at most 65535 segments, the parts of an accented character
// counted together.
TEST(CffCharString, SegmentBudgetCountsTheAccentedCharactersParts) {
  CffContents contents;
  CharString lines;
  // 48 lines fill the argument stack completely, the most a single hlineto can draw.
  for (int k = 0; k < 48; ++k) lines.N(1);
  contents.globalSubrs = {lines.Op(hlineto).Op(return_)};
  const std::string refusal = "ERROR: glyph 1 in font file test.otf is too complex to convert!";
  contents.charStrings = {CharString().Op(endchar), ManyLines(1365, 14)};  // 65520 + 14 + the closing line
  EXPECT_EQ(TooComplexRefusal(contents, 1), "");
  // One line more makes 65536 segments, the first count refused.
  contents.charStrings[1] = ManyLines(1365, 15);
  EXPECT_EQ(TooComplexRefusal(contents, 1), refusal);
  // Base and accent of 48001 segments each.
  contents.charset = {36, 34, 125};  // glyph 1 "C" (drawn as the accented one), 2 "A", 3 "acute"
  contents.charStrings = {CharString().Op(endchar), CharString().Do({0, 100, 300, 65, 194}, endchar),
                          ManyLines(1000, 0), ManyLines(1000, 0)};
  // The base alone passes with its 48001 segments, so the refusal that follows can come only from
  // the sum of 96002. It names glyph 1, the accented character, and not the part during which the
  // budget ran out.
  EXPECT_EQ(TooComplexRefusal(contents, 2), "");
  EXPECT_EQ(TooComplexRefusal(contents, 1), refusal);
}

TEST(CffTable, IndexOffsetsAndDictOperandsStayInsideTheTable) {
  CffContents contents;
  contents.charStrings = {CharString().Op(endchar), CharString().Op(endchar)};
  Bytes table = test::CffTableBytes(contents);
  // The intact table is loaded first because its parsed positions, counted from the table's start,
  // tell where to damage the copies below.
  LoadedFont font = test::LoadCff(test::CffFontWithTable(table, 2));
  EXPECT_EQ(font.cff.charStrings.count, 2);
  EXPECT_TRUE(font.cffOutlines);
  // The CharStrings INDEX's last offset pointed past the table.
  Bytes bad = table;
  size_t offsets = font.cff.charStrings.offsetArray;
  // Offsets are stored high byte first, and entry 2 is the last of the three that two charstrings
  // need.
  bad[offsets + 2 * font.cff.charStrings.offSize] = 0xff;
  EXPECT_EQ(test::FatalNumberOf([&] { test::LoadCff(test::CffFontWithTable(bad, 2)); }), 100);
  // An offset size of 5.
  bad = table;
  // The byte just before the offset array is the offset size, which may be 1 to 4.
  bad[offsets - 1] = 5;
  EXPECT_EQ(test::FatalNumberOf([&] { test::LoadCff(test::CffFontWithTable(bad, 2)); }), 100);
  // The CharStrings operand of the Top DICT (written in five bytes) beyond
  // the table.
  bad = table;
  // The INDEX begins three bytes before its offset array: two for the count and one for the offset
  // size.
  const uint32_t at = font.cff.charStrings.offsetArray - 3;
  // The exact bytes to look for: 29 introduces a four-byte integer, and 17 is the CharStrings
  // operator. Including the operator keeps the search from stopping at an equal number elsewhere.
  const Bytes operand = {29, static_cast<uint8_t>(at >> 24), static_cast<uint8_t>(at >> 16),
                         static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), 17};
  auto found = std::search(bad.begin(), bad.end(), operand.begin(), operand.end());
  ASSERT_NE(found, bad.end());
  // Sets the operand's high byte, giving a positive offset of at least 0x7F000000.
  found[1] = 0x7f;
  EXPECT_EQ(test::FatalNumberOf([&] { test::LoadCff(test::CffFontWithTable(bad, 2)); }), 100);
  // A version 0.5 maxp (6 bytes) at the very end of the file is enough.
  Bytes file = test::CffFontWithTable(table, 2);
  // The six bytes are padded to eight, so this cut removes only padding; 0 means that the load
  // completed.
  EXPECT_EQ(test::FatalNumberOf([&] { test::LoadCff(test::Truncated(file, file.size() - 2)); }), 0);
  // The table cut: its record says more than the file holds.
  EXPECT_EQ(test::FatalNumberOf([&] { test::LoadCff(test::Truncated(file, 16 * 6 + 12 + table.size() - 1)); }), 100);
}

TEST(CffTable, FdSelectRangesMustRise) {
  CffContents contents;
  contents.cidKeyed = true;
  contents.localSubrs = {{}, {}};
  contents.charStrings.assign(4, CharString().Op(endchar));
  contents.fdSelect = {0, 1, 0, 1};
  Bytes table = test::CffTableBytes(contents);
  // Ranges are expanded on loading to one font dict number per glyph.
  EXPECT_EQ(test::LoadCff(test::CffFontWithTable(table, 4)).cff.fdSelect, (std::vector<uint8_t>{0, 1, 0, 1}));
  // Format 3, four ranges of a two-byte first glyph and a dict number each, then the end marker 4,
  // which equals the glyph count.
  const Bytes ranges = {3, 0, 4, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4};
  auto found = std::search(table.begin(), table.end(), ranges.begin(), ranges.end());
  ASSERT_NE(found, table.end());
  // Byte 10 is the low byte of the third range's first glyph, changed from 2 to 0.
  found[10] = 0;  // the third range starts at glyph 0 again
  EXPECT_EQ(test::FatalNumberOf([&] { test::LoadCff(test::CffFontWithTable(table, 4)); }), 100);
}

// The exit status and the console text of one run.
struct RunResult {
  int status;
  std::string transcript;
};

// Converts the font with RunKorvel inside this process. Calls on the same directory overwrite the
// font and the list but do not remove an out.mf left by an earlier run, so the order of runs
// matters to tests that check for its absence.
RunResult RunOn(const test::TempDir& dir, const Bytes& font, const std::string& list = "65 65\n66 66\n") {
  dir.Write("font.otf", font);
  dir.Write("export.ttc", list);
  BufferConsole console;
  std::string name = std::filesystem::relative(dir.Path("font.otf")).string();
  std::string out = std::filesystem::relative(dir.Path("out.mf")).string();  // "/..." reads as an option
  int status = RunKorvel({"korvel", name, out, "-TTC", dir.Path("export.ttc")}, console);
  return {status, console.text()};
}

// Glyph 0 is .notdef, glyph 1 (A) has lines only and glyph 2 (B) a curve, so the default list
// exports both segment kinds.
CffContents TwoGlyphs() {
  CffContents contents;
  contents.charStrings = {CharString().Op(endchar),
                      CharString().Do({0, 0}, rmoveto).Do({500, 0, 0, 700}, rlineto).Op(endchar),
                      CharString().Do({0, -10}, rmoveto).Do({100, 0, 0, 100, -50, 50}, rrcurveto).Op(endchar)};
  return contents;
}

TEST(CffRun, ReplacesLocaAndGlyfByOneStep) {
  test::TempDir dir;
  RunResult run = RunOn(dir, test::CffFontFile(TwoGlyphs()));
  EXPECT_EQ(run.status, 0) << run.transcript;
  // The three progress lines are matched as one string, so a loca or glyf step between them would
  // fail the test. The 3 includes .notdef.
  EXPECT_NE(run.transcript.find("\nhead...done.\nCFF ... (3 glyphs) done.\nhhea...done.\n"), std::string::npos)
      << run.transcript;
  EXPECT_NE(dir.Read("out.mf").find("beginchar(66,"), std::string::npos);
}

// A collection whose second face has CFF outlines.
TEST(CffRun, CollectionFace) {
  test::TempDir dir;
  // The first face is another font, so reading face 0 by mistake would not print the CFF line
  // checked below.
  Bytes collection = test::CollectionOf({test::SmallFont(), test::CffFontFile(TwoGlyphs())});
  dir.Write("font.otf", collection);
  dir.Write("export.ttc", std::string("66 66\n"));
  BufferConsole console;
  std::string name = std::filesystem::relative(dir.Path("font.otf")).string();
  std::string out = std::filesystem::relative(dir.Path("out.mf")).string();
  // Faces are numbered from 0. RunOn has no place for further options, so the command is spelled
  // out here.
  int status = RunKorvel({"korvel", name, out, "-TTC", dir.Path("export.ttc"), "-FACE", "1"}, console);
  EXPECT_EQ(status, 0) << console.text();
  EXPECT_NE(console.text().find("\nCFF ... (3 glyphs) done.\n"), std::string::npos) << console.text();
  EXPECT_NE(dir.Read("out.mf").find("beginchar(66,"), std::string::npos);
}

// A text font measures ink and the x-height (no OS/2 here) from the
// outlines: A and B of different advances are not monospaced.
TEST(CffRun, TextFontMeasuresTheOutlines) {
  CffContents contents;
  contents.charStrings.assign(57, CharString().Op(endchar));  // glyph 56 is "x" (U+0041 + 55 = U+0078)
  contents.charStrings[1] = CharString().Do({0, 0}, rmoveto).Do({500, 0, 0, 700}, rlineto).Op(endchar);
  contents.charStrings[2] = CharString().Do({0, 0}, rmoveto).Do({400, 0, 0, 700}, rlineto).Op(endchar);
  contents.charStrings[56] = CharString().Do({0, 0}, rmoveto).Do({0, 450, 200, 0, 0, -450}, rrcurveto).Op(endchar);
  std::vector<uint16_t> advances(57, 600);
  // Glyph 2 (B) gets 500 where the others have 600; with equal advances the font would count as
  // monospaced.
  advances[2] = 500;
  test::TempDir dir;
  dir.Write("font.otf", test::CffFontWithTable(test::CffTableBytes(contents), 57, advances));
  // Each line pairs a character code with a Unicode value, here in hexadecimal after the $: code
  // 120 is $78, the "x" at glyph 56.
  dir.Write("export.ttc", std::string("65 $41\n66 $42\n120 $78\n"));
  BufferConsole console;
  std::string name = std::filesystem::relative(dir.Path("font.otf")).string();
  std::string out = std::filesystem::relative(dir.Path("out.mf")).string();
  ASSERT_EQ(RunKorvel({"korvel", name, out, "-TTC", dir.Path("export.ttc"), "-TEXT"}, console), 0) << console.text();
  std::string mf = dir.Read("out.mf");
  // The arch's top: 3/4 of its controls' height of 450, 337.5, rounded up.
  EXPECT_NE(mf.find("font_x_height 3.3800u#;"), std::string::npos) << mf.substr(mf.find("font_size"));
  EXPECT_NE(mf.find("font_normal_stretch 1.6667u#;"), std::string::npos) << mf.substr(mf.find("font_size"));
}

TEST(CffRun, RefusalsAndFailures) {
  test::TempDir dir;
  std::string name = std::filesystem::relative(dir.Path("font.otf")).string();
  Bytes table = test::CffTableBytes(TwoGlyphs());

  // The table holds 3 charstrings while maxp is told 4.
  RunResult run = RunOn(dir, test::CffFontWithTable(table, 4));
  EXPECT_EQ(run.status, 1);
  // The newline after "CFF ..." matters: the unfinished progress line must be ended before the
  // error is printed.
  EXPECT_TRUE(run.transcript.ends_with("CFF ...\nERROR: CFF table and maxp disagree on the number of glyphs "
                                       "in font file " + name + "!\n")) << run.transcript;

  Bytes cff2 = test::CffFontWithTable(table, 3);
  // The first table record follows the 12-byte file header. Only its tag changes, so the refusal
  // depends on the tag and not on the table's contents.
  std::copy_n("CFF2", 4, cff2.begin() + 12);  // the first record's tag
  run = RunOn(dir, cff2);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.transcript.ends_with("\nERROR: CFF2 outlines are not supported in font file " + name + "!\n"))
      << run.transcript;

  // Glyph 2 (B) damaged: refused with no output file and no scratch file;
  // the damage of a glyph that is not exported does not matter.
  CffContents damaged = TwoGlyphs();
  // The rlineto has one argument where it needs two.
  damaged.charStrings[2] = CharString().Do({0, 0}, rmoveto).Do({10}, rlineto).Op(endchar);
  run = RunOn(dir, test::CffFontFile(damaged));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.transcript.ends_with("\nERROR: damaged outline of glyph 2 in font file " + name + "!\n"))
      << run.transcript;
  // These checks must come before the run below, which succeeds in the same directory and would
  // leave an out.mf behind.
  EXPECT_FALSE(dir.Exists("out.mf"));
  EXPECT_FALSE(dir.Exists("out.exp"));
  // Only A is exported, so B's charstring does not stop the conversion.
  EXPECT_EQ(RunOn(dir, test::CffFontFile(damaged), "65 65\n").status, 0);

  Bytes file = test::CffFontFile(TwoGlyphs());
  run = RunOn(dir, test::Truncated(file, file.size() - 30));
  // A file that ends too early is a read error with status 100, unlike the refusals above, which
  // exit with 1.
  EXPECT_EQ(run.status, 100) << run.transcript;
}

// A read outside the CFF table names it, and when a charstring is read
// (its INDEX offsets run backwards or past the INDEX) the glyph.
TEST(CffRun, AFailedReadNamesTheTableAndTheGlyph) {
  test::TempDir dir;
  Bytes table = test::CffTableBytes(TwoGlyphs());
  Bytes cut = test::CffFontWithTable(table, 3);
  ASSERT_EQ(std::string(cut.begin() + 12, cut.begin() + 16), "CFF ");
  // A record holds tag, checksum, offset and length, four bytes each, so this is the high byte of
  // the length.
  cut[12 + 12] = 0x7f;  // the table's recorded length, past the end of the file
  RunResult run = RunOn(dir, cut);
  EXPECT_EQ(run.status, 100) << run.transcript;
  EXPECT_NE(run.transcript.find("\nCFF ...Runtime error 100 at 0x"), std::string::npos) << run.transcript;
  // No charstring was being read yet, so the message stops at the table's name.
  EXPECT_TRUE(run.transcript.ends_with("\nin table CFF\n\n")) << run.transcript;

  const CffIndex index = test::LoadCff(test::CffFontWithTable(table, 3)).cff.charStrings;
  // Entries g and g + 1 of the offset array bound glyph g. Entry 2 is therefore both the start of
  // glyph 2 and the end of glyph 1, and one change damages both.
  uint8_t* start = &table[index.offsetArray + 2 * index.offSize];  // glyph 2's first offset
  const uint32_t end = LoadUN(start + index.offSize, index.offSize);
  // Writes end + 1 high byte first. Glyph 2 now starts after its own end, and glyph 1 ends one
  // byte past the INDEX, since glyph 2 is the last.
  for (unsigned k = 0; k < index.offSize; ++k) start[k] = static_cast<uint8_t>((end + 1) >> (8 * (index.offSize - 1 - k)));
  // The list names a single glyph each time, so the glyph reported is the one whose bounds failed
  // and not merely the first exported.
  for (int g : {1, 2}) {
    run = RunOn(dir, test::CffFontWithTable(table, 3), std::to_string(64 + g) + " " + std::to_string(64 + g) + "\n");
    EXPECT_EQ(run.status, 100) << run.transcript;
    EXPECT_TRUE(run.transcript.ends_with("\nin table CFF, glyph " + std::to_string(g) + "\n\n")) << run.transcript;
  }
}

TEST(CffScratch, CubicRecordKeepsFractionsAndTheBox) {
  // A contour of a line and a curve whose second control lies on its end.
  CubicOutline outline;
  outline.StartContour(0, 0);
  outline.AddLine(100 << 16, 0x8000);  // y 0.5
  // The curve ends on the contour's start, so no closing line is added to the record.
  outline.AddCurve(100 << 16, 64 << 16, 0, 0, 0, 0);
  OutlineBox box = BoxOf(outline);
  // The curve rises above both its ends: its top is at 28.59.
  EXPECT_EQ(box.xMin, 0);
  EXPECT_EQ(box.yMin, 0);
  EXPECT_EQ(box.xMax, 100);
  // The top of 28.59 rounds up to 29, so the box encloses the curve. The end points and the
  // control at 64 would have given 1 or 64.
  EXPECT_EQ(box.yMax, 29);
  std::string text;
  AppendCharacterRecord(text, 65, HorMetric{600, 5}, GlyphBox{box.xMin, box.yMin, box.xMax, box.yMax}, 1, -10,
                        [&](OutlineSink& sink) { DrawCubicOutline(outline, sink); });
  // x is placed at 2 (x - xMin + lsb); the curve is cut at t = 63/64.
  EXPECT_EQ(text,
            " 65\n 1200 58 20\n  1\n  3\n"
            "   10 0 10 0 210 1 210 1\n"
            "   210 1 210 126.015625 16.201171875 3.937744140625 10.14495849609375 0.092288970947265625\n"
            "   10.14495849609375 0.092288970947265625 10.048828125 0.03125 10 0 10 0\n\n");
}

}  // namespace
}  // namespace korvel
