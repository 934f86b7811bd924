// korvel-latex's model of a family: names through the letters-and-digits
// filter, each face's series and shape, the family's kind, the grouping of
// fonts into families and the substitutions of the .fd files.
#include <gtest/gtest.h>

#include <set>

#include "driver/latex_install.h"
#include "driver/latex_names.h"
#include "driver/nfss.h"
#include "driver/run.h"
#include "driver/ts1_subset.h"
#include "font/sfnt/load_sequence.h"
#include "support/family_font.h"
#include "support/glyph_tables.h"
#include "support/variation_tables.h"
#include "system/console.h"

namespace korvel {
namespace {

using test::FamilyFontParts;

// Builds a LoadedFont from bytes in memory by the two reading steps in the order they need:
// ReadFontTables first, then ReadTextFontTables on the same font. Messages go to a local
// BufferConsole and are dropped. The file name is the same for every font, so tests that depend on
// file names pass their own list to the function under test.
LoadedFont Load(const test::Bytes& file) {
  LoadedFont font;
  font.fileName = "family.ttf";
  font.bytes = file;
  BufferConsole console;
  ReadFontTables(font, console);
  ReadTextFontTables(font);
  return font;
}

// The filter works on bytes and has to leave nothing that TeX or a path would read as syntax.
// Capitals become lower case, and a UTF-8 letter goes as a whole rather than losing its accent:
// the two bytes of the accented e vanish, so that name becomes caf2.
TEST(LatexNamesTest, OnlyLettersAndDigitsReachAName) {
  const struct {
    const char* text;
    const char* filtered;
  } cases[] = {
      {"Noto Serif", "notoserif"},       {"../../x", "x"},         {"}\\input{/etc/passwd}", "inputetcpasswd"},
      {"DejaVu Sans Mono", "dejavusansmono"}, {"Caf\xC3\xA9 2", "caf2"}, {"%\n\\endinput", "endinput"},
      {"---", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LettersAndDigits(c.text), c.filtered) << c.text;
  EXPECT_EQ(PackageName("Noto Serif"), "korvel-notoserif");
  // A name with nothing left after the filter gives an empty package name and not a bare
  // "korvel-", so a caller can tell that there is no usable name.
  EXPECT_EQ(PackageName(" - "), "");
  for (const char* good : {"ns", "korvel-ns", "a1-b2"}) EXPECT_TRUE(IsPackageName(good)) << good;
  // Each entry breaks one rule: a capital, a digit or hyphen in front, a space, a slash, a brace.
  // The last is 25 lower-case letters, refused for its length alone.
  for (const char* bad : {"", "Ns", "1ns", "-ns", "n s", "n/s", "n}s", "abcdefghijklmnopqrstuvwxy"}) {
    EXPECT_FALSE(IsPackageName(bad)) << bad;
  }
}

TEST(LatexNamesTest, FontNamesAreShortAndApart) {
  EXPECT_EQ(FontName("korvel-notoserif", "b", "it", "T1"), "korvel-notoserif-b-it-t1");
  // Joined plainly, each of these names would take 42 characters. The two families differ in their
  // last letter alone, so shortening by a mere cut of the family's end could give both fonts one
  // name.
  const std::string a = FontName("korvel-averyverylongfamilyname", "ubux", "it", "TS1");
  const std::string b = FontName("korvel-averyverylongfamilynamf", "ubux", "it", "TS1");
  EXPECT_LE(a.size(), kMaxFontNameLength);
  EXPECT_LE(b.size(), kMaxFontNameLength);
  EXPECT_NE(a, b);
  // The 12 characters of series, shape and encoding must survive whole, so any shortening has to
  // come out of the family's part.
  EXPECT_EQ(a.substr(a.size() - 12), "-ubux-it-ts1");
}

TEST(NfssTest, SeriesAndShapeOfEachFace) {
  // Returns a change that sets the weight alone. The inner lambda captures w by value because it
  // is called later, from the table, when the outer call's argument is gone.
  auto weight = [](uint16_t w) { return [w](FamilyFontParts& p) { p.weight = w; }; };
  const struct {
    const char* what;
    std::function<void(FamilyFontParts&)> change;
    const char* series;
    const char* shape;
  } cases[] = {
      {"regular", [](FamilyFontParts&) {}, "m", "n"},
      {"100", weight(100), "ul", "n"}, {"200", weight(200), "el", "n"}, {"300", weight(300), "l", "n"},
      {"500", weight(500), "mb", "n"}, {"600", weight(600), "sb", "n"}, {"700", weight(700), "b", "n"},
      {"800", weight(800), "eb", "n"}, {"900", weight(900), "ub", "n"}, {"350 rounds up", weight(350), "m", "n"},
      {"1000", weight(1000), "ub", "n"}, {"0", weight(0), "m", "n"}, {"7, in hundreds", weight(7), "b", "n"},
      {"condensed", [](FamilyFontParts& p) { p.width = 3; }, "c", "n"},
      {"bold condensed", [](FamilyFontParts& p) { p.width = 3, p.weight = 700; }, "bc", "n"},
      {"bold extended", [](FamilyFontParts& p) { p.width = 7, p.weight = 700; }, "bx", "n"},
      {"ultra-expanded light", [](FamilyFontParts& p) { p.width = 9, p.weight = 300; }, "lux", "n"},
      {"width 0", [](FamilyFontParts& p) { p.width = 0; }, "m", "n"},
      {"italic flag", [](FamilyFontParts& p) { p.fsSelection = 1; }, "m", "it"},
      {"oblique flag", [](FamilyFontParts& p) { p.fsSelection = 1 | 0x200; }, "m", "sl"},
      {"angle alone", [](FamilyFontParts& p) { p.italicAngle = -12 * 65536; }, "m", "it"},
      {"bold italic", [](FamilyFontParts& p) { p.fsSelection = 0x21, p.weight = 700; }, "b", "it"},
      {"no OS/2: head.macStyle, which says bold", [](FamilyFontParts& p) { p.os2 = false; }, "b", "n"},
  };
  // Fresh parts for each case keep one case's change out of the next. The style is read back from
  // a built font, so the cases cover the reading of the tables as well as the choice of codes.
  for (const auto& c : cases) {
    FamilyFontParts parts;
    c.change(parts);
    const FaceStyle style = StyleOf(Load(test::FamilyFont(parts)));
    // The series is the weight's code followed by the width's, with a normal part left out: 700
    // and 3 give bc, 300 and 9 give lux, 400 and 3 give c alone. When both are normal the code is
    // m.
    EXPECT_EQ(SeriesCode(style.weight, style.width), c.series) << c.what;
    EXPECT_EQ(style.shape, c.shape) << c.what;
  }
}

TEST(NfssTest, AnInstanceTakesItsSeriesAndShapeFromItsAxes) {
  test::VariableFontParts parts;
  parts.glyphs = {{}, test::SimpleGlyphFromContours({{{1, 0, 0}, {1, 0, 100}, {1, 100, 0}}}, {0, 0, 100, 100})};
  // Each axis gives its least, default and greatest value. Instance coordinates follow this order,
  // so {400, 100, 0, 0} is the default of all four axes.
  parts.axes = {{"wght", 100, 400, 900}, {"wdth", 50, 100, 200}, {"slnt", -10, 0, 0}, {"ital", 0, 0, 1}};
  parts.instances = {{256, {400, 100, 0, 0}}};
  parts.names = {{256, "Regular"}};
  const test::Bytes file = test::VariableFont(parts);
  const struct {
    const char* axes;
    const char* series;
    const char* shape;
  } cases[] = {
      {"wght=100", "ul", "n"},          {"wght=650", "b", "n"},        {"wght=400,wdth=75", "c", "n"},
      {"wght=700,wdth=125", "bx", "n"}, {"wdth=60", "ec", "n"},        {"wdth=200", "ux", "n"},
      {"slnt=-10", "m", "sl"},          {"ital=1", "m", "it"},         {"slnt=-10,ital=1", "m", "it"},
      {"ital=0.4", "m", "n"},
  };
  // Load cannot serve here because it passes no InstanceRequest, and the axis values must be known
  // while the tables are read. The weight 650 rounds up to 700, hence b. The width axis is a
  // percentage: 75 gives c, 125 the x of bx, 60 gives ec. An ital of 1 wins over a slant, while
  // 0.4 is still upright.
  for (const auto& c : cases) {
    LoadedFont font;
    font.fileName = "var.ttf";
    font.bytes = file;
    BufferConsole console;
    InstanceRequest request;
    request.axesGiven = true;
    request.axes = ParseAxisSettings(c.axes);
    ReadFontTables(font, console, {}, request);
    ReadTextFontTables(font);
    const FaceStyle style = StyleOf(font);
    EXPECT_EQ(SeriesCode(style.weight, style.width), c.series) << c.axes;
    EXPECT_EQ(style.shape, c.shape) << c.axes;
  }
  // Without an instance the font's own tables decide: this one's head says bold.
  const FaceStyle plain = StyleOf(Load(file));
  EXPECT_EQ(SeriesCode(plain.weight, plain.width), "b");
}

TEST(NfssTest, KindOfTheFamily) {
  const struct {
    const char* what;
    std::function<void(FamilyFontParts&)> change;
    FamilyKind kind;
  } cases[] = {
      {"serif", [](FamilyFontParts&) {}, FamilyKind::kRoman},
      {"fixed pitch", [](FamilyFontParts& p) { p.fixedPitch = 1; }, FamilyKind::kTypewriter},
      {"class 8", [](FamilyFontParts& p) { p.familyClass = 0x0801; }, FamilyKind::kSans},
      {"PANOSE 11", [](FamilyFontParts& p) { p.panoseSerif = 11; }, FamilyKind::kSans},
      {"PANOSE 14", [](FamilyFontParts& p) { p.panoseSerif = 14; }, FamilyKind::kRoman},
  };
  // The class sits in the high byte of familyClass, so 0x0801 is class 8 with subclass 1. PANOSE
  // serif style 11 counts as sans but 14 does not, which marks an upper end to the range of sans
  // styles.
  for (const auto& c : cases) {
    FamilyFontParts parts;
    c.change(parts);
    EXPECT_EQ(KindOf(Load(test::FamilyFont(parts))), c.kind) << c.what;
  }
}

TEST(NfssTest, FontsGroupByTypographicFamilyElseFamilyElseFileName) {
  FamilyFontParts regular, bold, other, unnamed;
  regular.family = "Test Serif";
  bold.family = "Test Serif Bold";  // as old fonts name their faces
  bold.typographicFamily = "Test Serif";
  other.family = "Other";
  unnamed.names = false;
  const LoadedFont fonts[] = {Load(test::FamilyFont(regular)), Load(test::FamilyFont(bold)),
                              Load(test::FamilyFont(other)), Load(test::FamilyFont(unnamed))};
  // The two lists run in parallel: the file name at an index belongs to the font at that index.
  // Families come out in the order of their first font, and Family::fonts holds indexes into these
  // lists. The bold font joins family 0 through its typographic name, although its plain family
  // name differs.
  std::vector<Family> families = GroupFamilies({&fonts[0], &fonts[1], &fonts[2], &fonts[3]},
                                               {"a.ttf", "b.ttf", "c.ttf", "dir/My Font-1.ttf"});
  ASSERT_EQ(families.size(), 3u);
  EXPECT_EQ(families[0].package, "korvel-testserif");
  EXPECT_EQ(families[0].fonts, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(families[1].package, "korvel-other");
  // With no name table the name comes from the file: the directory and extension go, then the
  // filter turns "My Font-1" into myfont1.
  EXPECT_EQ(families[2].package, "korvel-myfont1");

  FamilyFontParts hostile;
  hostile.family = "}\\input{x}";
  const LoadedFont font = Load(test::FamilyFont(hostile));
  // The package name is written into TeX code, where a brace or backslash from the font would act
  // as syntax. Only inputx is left of this family name.
  EXPECT_EQ(GroupFamilies({&font}, {"h.ttf"})[0].package, "korvel-inputx");
  hostile.family = "\xE6\x98\x8E\xE6\x9C\x9D";  // no ASCII at all, nor in the file name
  const LoadedFont nameless = Load(test::FamilyFont(hostile));
  // The file name "-.ttf" filters to nothing too, so no source of a name remains. The whole
  // grouping is refused instead of producing a package without a name.
  EXPECT_THROW(GroupFamilies({&nameless}, {"-.ttf"}), Refusal);
}

TEST(NfssTest, TwoFacesOnOneShapeKeepTheFirst) {
  BufferConsole console;
  std::vector<FamilyFace> kept =
      KeptFaces({{"a.ttf", {400, 5, "n"}}, {"b.ttf", {700, 5, "n"}}, {"c.ttf", {400, 5, "n"}}}, console);
  // The order of the input decides: a.ttf stays because it comes before c.ttf, and b.ttf moves no
  // further than index 1.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].file, "b.ttf");
  EXPECT_EQ(console.text(), "WARNING: c.ttf and a.ttf are both m/n; a.ttf is installed.\n");
}

TEST(NfssTest, EveryWeightAndShapeFindsAFace) {
  const std::vector<ShapeDeclaration> d =
      ShapeDeclarations({{{400, 5, "n"}, "f-m-n"}, {{400, 5, "it"}, "f-m-it"}, {{700, 5, "n"}, "f-b-n"}});
  // Gives an empty declaration when the pair is absent, so a missing entry shows up as a failed
  // comparison.
  auto find = [&](const std::string& series, const std::string& shape) -> ShapeDeclaration {
    for (const ShapeDeclaration& s : d) {
      if (s.series == series && s.shape == shape) return s;
    }
    return {};
  };
  // Declarations of real faces come first, in the order given, with a font and no substitute. The
  // rest are the reverse: no font, but a series/shape to use instead.
  EXPECT_EQ(d[0], (ShapeDeclaration{"m", "n", "f-m-n", ""}));
  EXPECT_EQ(find("b", "n").font, "f-b-n");
  const struct {
    const char* series;
    const char* shape;
    const char* to;
  } substitutions[] = {
      {"m", "sl", "m/it"}, {"m", "sc", "m/n"},  {"b", "it", "b/n"}, {"b", "sl", "b/n"},  {"bx", "n", "b/n"},
      {"bx", "it", "b/n"}, {"ul", "it", "m/it"}, {"l", "n", "m/n"},  {"mb", "n", "m/n"}, {"sb", "n", "b/n"},
      {"ub", "n", "b/n"},
  };
  // A series that has any face keeps to it, even at the cost of the shape: b/it becomes b/n and
  // not m/it. A series without faces moves to the nearest weight and then looks for the shape
  // there, so ul/it finds m/it, mb goes to m and sb to b. Here bx has no face of its own and
  // follows b.
  for (const auto& s : substitutions) {
    EXPECT_EQ(find(s.series, s.shape), (ShapeDeclaration{s.series, s.shape, "", s.to})) << s.series << "/" << s.shape;
  }
  // Without small capitals of their own, scit and scsl are the italic.
  EXPECT_EQ(find("m", "scit"), (ShapeDeclaration{"m", "scit", "", "m/it"}));
  EXPECT_EQ(find("b", "scsl"), (ShapeDeclaration{"b", "scsl", "", "b/n"}));
  // 9 weights x 6 shapes, and bx in 6 shapes; each series and shape once.
  EXPECT_EQ(d.size(), 60u);
  std::set<std::pair<std::string, std::string>> once;
  for (const ShapeDeclaration& s : d) EXPECT_TRUE(once.insert({s.series, s.shape}).second) << s.series << s.shape;

  // A family of only an italic: the upright shapes take it.
  EXPECT_EQ(ShapeDeclarations({{{400, 5, "it"}, "f-m-it"}})[1], (ShapeDeclaration{"ul", "n", "", "m/it"}));
  // A family with extended faces declares bx as its own width.
  const std::vector<ShapeDeclaration> wide = ShapeDeclarations({{{400, 7, "n"}, "f-x-n"}});
  // Nine weights in six shapes make 54. At this width bx is already the series of weight 700, so
  // the six extra bx entries of the count above are not added.
  EXPECT_EQ(wide.size(), 54u);
}

// Small capitals of the upright and the italic: each small-caps shape
// stands in for the others before a shape without them.
TEST(NfssTest, SmallCapsShapesStandInForEachOther) {
  const std::vector<ShapeDeclaration> d = ShapeDeclarations({{{400, 5, "n"}, "f-m-n"}, {{400, 5, "sc"}, "f-m-sc"},
                                                             {{400, 5, "it"}, "f-m-it"},
                                                             {{400, 5, "scit"}, "f-m-scit"},
                                                             {{700, 5, "n"}, "f-b-n"}});
  auto find = [&](const std::string& series, const std::string& shape) -> ShapeDeclaration {
    for (const ShapeDeclaration& s : d) {
      if (s.series == series && s.shape == shape) return s;
    }
    return {};
  };
  EXPECT_EQ(find("m", "scit").font, "f-m-scit");
  const struct {
    const char* series;
    const char* shape;
    const char* to;
  } substitutions[] = {
      {"m", "scsl", "m/scit"}, {"l", "sc", "m/sc"}, {"b", "sc", "b/n"}, {"b", "scit", "b/n"}, {"bx", "scsl", "b/n"},
  };
  // Weight still comes before shape: b/sc takes b/n although m/sc exists. The light series has no
  // face at all, so l/sc moves to m and finds real small capitals there. Within m, scsl prefers
  // scit to plain sc.
  for (const auto& s : substitutions) {
    EXPECT_EQ(find(s.series, s.shape), (ShapeDeclaration{s.series, s.shape, "", s.to})) << s.series << "/" << s.shape;
  }
}

TEST(Ts1SubsetTest, TheSubEncodingThatGoesWrongLeast) {
  std::set<int> all;
  for (int code = 0; code < 256; ++code) all.insert(code);
  // A higher number asks fewer symbols of the family: 0 when it has every code, 9 when it has
  // none.
  EXPECT_EQ(Ts1Subset(all), 0);
  EXPECT_EQ(Ts1Subset({}), 9);
  EXPECT_EQ(Ts1Rank(191), 8);  // the euro
  EXPECT_EQ(Ts1Rank(169), 0);  // the copyright sign: always the family's
  // Every symbol of rank 3 and above, but none of rank 2: LaTeX takes the
  // rank-2 ones elsewhere.
  std::set<int> common;
  for (int code = 0; code < 256; ++code) {
    if (Ts1Rank(code) != 2) common.insert(code);
  }
  // A lower number would make LaTeX look in this family for rank-2 symbols it lacks, and a higher
  // one would send LaTeX elsewhere for symbols it has.
  EXPECT_EQ(Ts1Subset(common), 2);
}

}  // namespace
}  // namespace korvel
