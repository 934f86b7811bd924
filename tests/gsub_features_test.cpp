// The GSUB features of -FEATURE on built tables: the lookups a feature
// lists in the chosen script and language system, each substitution type
// and format, the order of application, and every refusal.
#include "font/layout/gsub_features.h"

#include <gtest/gtest.h>

#include <map>

#include "font/layout/layout.h"
#include "font/sfnt/table_directory.h"
#include "support/layout_tables.h"
#include "system/fatal_error.h"

namespace korvel {
namespace {

using test::AlternateSubstFormat1;
using test::Bytes;
using test::ExtensionSubtable;
using test::LayoutTable;
using test::SingleSubstFormat1;
using test::SingleSubstFormat2;

// Builds the bytes of a font and reads its table directory from them. The head table is 54 zero
// bytes; std::nullopt leaves GSUB out altogether, which is a different case from a damaged GSUB.
// The file name set here is the one the expected refusal lines quote.
LoadedFont FontWith(const std::optional<Bytes>& gsub) {
  LoadedFont font;
  font.fileName = "f.ttf";
  test::FontBuilder builder;
  builder.Add("head", Bytes(54, 0));
  if (gsub) builder.Add("GSUB", *gsub);
  font.bytes = builder.Build();
  FontReader reader(font.bytes);
  BufferConsole listing;
  ReadTableDirectory(reader, font, listing);
  // No maxp table is built, so the glyph count is set by hand. Glyph 999 is then the last valid
  // one, and a substitute of 1000 lies just past the end.
  font.maxp.numGlyphs = 1000;
  return font;
}

// An empty langSys leaves the tag and text of the request unset, which asks for the default
// language system. ParseFeatureList and ParseLangSysTag throw on bad text, and since a Request
// argument is evaluated before the call it is passed to, such a refusal is not caught inside
// Refusal() below.
FeatureRequest Request(const std::string& features, const std::string& langSys = "") {
  FeatureRequest request;
  request.features = ParseFeatureList(features);
  if (!langSys.empty()) {
    request.langSysTag = ParseLangSysTag(langSys);
    request.langSysText = langSys;
  }
  return request;
}

// The refusal's line, or "" when the features were read.
std::string Refusal(const std::optional<Bytes>& gsub, const FeatureRequest& request) {
  // The function has the name of the exception class and hides it in this namespace, so the
  // handlers have to spell out korvel::Refusal.
  LoadedFont font = FontWith(gsub);
  try {
    ReadGsubFeatures(font, request);
  } catch (const korvel::Refusal& refusal) {
    return refusal.line();
  }
  return "";
}

// A glyph that keeps its own number has no entry in drawn, so an empty map means that nothing was
// substituted.
struct Outcome {
  std::map<uint16_t, uint16_t> drawn;  // of glyphs 1 to 9
  std::vector<std::string> lines;      // the feature lines, each feature counted over glyphs 1 to 9
};

// Runs the features over glyphs 1 to 9 one glyph at a time. A refusal is not caught here and fails
// the test that called.
Outcome Apply(const Bytes& gsub, const FeatureRequest& request) {
  LoadedFont font = FontWith(gsub);
  ReadGsubFeatures(font, request);
  Outcome outcome;
  std::vector<uint32_t> replaced(request.features.size(), 0);
  for (uint16_t glyph = 1; glyph <= 9; ++glyph) {
    // Fresh flags for this glyph, one per requested feature, in the order of the request.
    std::vector<bool> by(request.features.size(), false);
    uint16_t drawn = SubstitutedGlyph(font, glyph, &by);
    if (drawn != glyph) outcome.drawn[glyph] = drawn;
    // A flag adds 0 or 1, so a glyph counts once for a feature even when several of its lookups
    // changed it on the way, as with 2 -> 3 -> 4 under ss02 below.
    for (size_t i = 0; i < by.size(); ++i) replaced[i] += by[i];
  }
  for (size_t i = 0; i < replaced.size(); ++i) {
    outcome.lines.push_back(FeatureLine(font.gsubFeatures.features[i], replaced[i]));
  }
  return outcome;
}

using Drawn = std::map<uint16_t, uint16_t>;

// Worked values: delta -3 on glyph 5 is 5 + 65533 = 65538, which wraps to 2. With salt:3, glyph 2
// has a single alternate and stays as it is. With salt:2 the single substitution ignores the
// number (1 -> 6) and the alternate one takes its second entry (2 -> 31). In the case of two
// subtables, glyph 1 becomes 5 and does not go on to 6, because a lookup substitutes a glyph once.
TEST(GsubFeatures, EachSubstitutionTypeAndFormat) {
  const struct {
    const char* what;
    std::vector<test::LookupData> lookups;
    const char* features;
    Drawn drawn;
  } cases[] = {
      {"single, format 1: a delta", {{1, {SingleSubstFormat1({1, 3}, 100)}}}, "smcp", {{1, 101}, {3, 103}}},
      {"single, format 1: a delta wraps modulo 65536", {{1, {SingleSubstFormat1({5}, -3)}}}, "smcp", {{5, 2}}},
      {"single, format 2", {{1, {SingleSubstFormat2({2, 4}, {20, 40})}}}, "smcp", {{2, 20}, {4, 40}}},
      {"single, format 2: a coverage index past the substitutes substitutes nothing",
       {{1, {SingleSubstFormat2({2, 4}, {20})}}}, "smcp", {{2, 20}}},
      {"single: a substitute beyond the font's glyphs is not taken",
       {{1, {SingleSubstFormat2({2, 4}, {20, 1000})}}}, "smcp", {{2, 20}}},
      {"alternate: the first", {{3, {AlternateSubstFormat1({1, 2}, {{11, 12, 13}, {21}})}}}, "salt",
       {{1, 11}, {2, 21}}},
      {"alternate: tag:N takes alternate N", {{3, {AlternateSubstFormat1({1, 2}, {{11, 12, 13}, {21}})}}},
       "salt:3", {{1, 13}}},
      {"extension of single and alternate",
       {{7, {ExtensionSubtable(1, SingleSubstFormat1({1}, 5))}},
        {7, {ExtensionSubtable(3, AlternateSubstFormat1({2}, {{30, 31}}))}}},
       "salt:2", {{1, 6}, {2, 31}}},
      {"the first subtable that covers a glyph decides",
       {{1, {SingleSubstFormat2({1}, {5}), SingleSubstFormat1({1, 2, 5}, 1)}}}, "smcp", {{1, 5}, {2, 3}, {5, 6}}},
      {"an unknown format covers nothing", {{1, {Bytes{0, 3, 0, 6, 0, 0, 0, 1, 0, 1}}}}, "smcp", {}},
  };
  for (const auto& c : cases) {
    // The table's feature carries only the four-letter tag; the request below keeps the full text
    // with its ":N".
    std::string tag = std::string(c.features).substr(0, 4);
    EXPECT_EQ(Apply(LayoutTable(tag, c.lookups), Request(c.features)).drawn, c.drawn) << c.what;
  }
}

// Lookups 0 (1 -> 2), 1 (2 -> 3) and 2 (3 -> 4), the features naming them
// in another order: applied in lookup-list order, each once.
TEST(GsubFeatures, LookupsApplyInLookupListOrderNotTheOrderGiven) {
  Bytes gsub = LayoutTable({{"latn", {0, 1}}}, {{"ss02", {2, 1}}, {"ss01", {0, 0}}},
                           {{1, {SingleSubstFormat1({1}, 1)}}, {1, {SingleSubstFormat1({2}, 1)}},
                            {1, {SingleSubstFormat1({3}, 1)}}});
  Outcome outcome = Apply(gsub, Request("ss02,ss01"));
  // Glyph 1 passes through all three lookups, 1 -> 2 -> 3 -> 4. Had ss02 been applied first as
  // requested, glyph 1 would have stopped at 2.
  EXPECT_EQ(outcome.drawn, (Drawn{{1, 4}, {2, 4}, {3, 4}}));
  // ss02 has a part in glyphs 1, 2 and 3, ss01 only in glyph 1, which counts for both. The lines
  // follow the request, and lookup 0, listed twice by ss01, counts as one.
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{"Feature ss02: 2 lookups, 3 glyphs replaced.",
                                                     "Feature ss01: 1 lookup, 1 glyph replaced."}));
  // ss02 alone: 2 -> 3 -> 4, 3 -> 4; glyph 1 stays.
  EXPECT_EQ(Apply(gsub, Request("ss02")).drawn, (Drawn{{2, 4}, {3, 4}}));
}

TEST(GsubFeatures, ContextualLookupsArePassedOverAndCounted) {
  Bytes chaining = {0, 3, 0, 0};                   // type 6, format 3: never read
  // The lookup's own type is 7; that it is contextual shows only in the type field of the
  // extension.
  Bytes contextual = ExtensionSubtable(5, {0, 3});  // type 5 behind an extension
  Bytes gsub = LayoutTable("smcp", {{1, {SingleSubstFormat1({1}, 10)}},
                                    {6, {chaining}},
                                    {7, {contextual}},
                                    {4, {test::LigatureSubstFormat1({{{1, 2}, 12}})}}});
  Outcome outcome = Apply(gsub, Request("smcp"));
  EXPECT_EQ(outcome.drawn, (Drawn{{1, 11}}));
  // The two lookups passed over are the chaining one and the wrapped contextual one. The ligature
  // lookup is counted with the single substitution among the first two, though it replaces no
  // glyph by itself.
  EXPECT_EQ(outcome.lines,
            std::vector<std::string>{"Feature smcp: 2 lookups, 1 glyph replaced, 2 lookups passed over."});
  // Apply() does not hand back its font, so the table is read again to see that the ligature
  // lookup was recorded by its index in the lookup list, 3.
  LoadedFont font = FontWith(gsub);
  ReadGsubFeatures(font, Request("smcp"));
  EXPECT_EQ(font.gsubFeatures.ligatureLookups, std::vector<uint16_t>{3});
}

// smcp in the Turkish language system and in Cyrillic, not in the default
// Latin one; onum in the default one.
TEST(GsubFeatures, TheFeaturesOfTheChosenScriptAndLanguageSystem) {
  // Two features share the tag smcp but add different deltas, so glyph 1 tells which was used: 11
  // for feature 0, 31 for feature 2.
  std::vector<test::FeatureData> features = {{"smcp", {0}}, {"onum", {1}}, {"smcp", {2}}};
  std::vector<test::LookupData> lookups = {{1, {SingleSubstFormat1({1}, 10)}}, {1, {SingleSubstFormat1({2}, 20)}},
                                           {1, {SingleSubstFormat1({1}, 30)}}};
  test::ScriptData cyrillic{"cyrl", {2}};
  test::ScriptData latin{"latn", {1}, {{"TRK ", {0, 1}}}};
  Bytes gsub = LayoutTable({cyrillic, latin}, features, lookups);
  // Cyrillic has smcp, but once latn is chosen no other script is searched.
  EXPECT_EQ(Refusal(gsub, Request("smcp")), "ERROR: font file f.ttf has no feature smcp!");
  EXPECT_EQ(Apply(gsub, Request("onum")).drawn, (Drawn{{2, 22}}));
  EXPECT_EQ(Apply(gsub, Request("smcp,onum", "TRK")).drawn, (Drawn{{1, 11}, {2, 22}}));
  // A language system the script lacks is refused; it does not fall back to the default one, which
  // does have onum.
  EXPECT_EQ(Refusal(gsub, Request("onum", "NLD")), "ERROR: font file f.ttf has no language system NLD!");
  // Without latn, DFLT; without either, the first script.
  Bytes dflt = LayoutTable({cyrillic, {"DFLT", {0}}}, features, lookups);
  // DFLT wins although cyrl is listed before it: 1 + 10 = 11, where cyrl would give 31.
  EXPECT_EQ(Apply(dflt, Request("smcp")).drawn, (Drawn{{1, 11}}));
  Bytes first = LayoutTable({cyrillic, {"grek", {0}}}, features, lookups);
  EXPECT_EQ(Apply(first, Request("smcp")).drawn, (Drawn{{1, 31}}));
  // A script without a default language system has no features there.
  test::ScriptData noDefault{"latn", {}, {{"TRK ", {0}}}, false};
  // The Turkish system has smcp, but it is not used in place of the absent default.
  EXPECT_EQ(Refusal(LayoutTable({noDefault}, features, lookups), Request("smcp")),
            "ERROR: font file f.ttf has no feature smcp!");
}

// One feature named 15000 times by the language system, listing one lookup
// 15000 times, whose 3000 extension subtables wrap one subtable: read and
// counted once.
TEST(GsubFeatures, RepeatedNamesCountOnce) {
  const uint32_t n = 3000;
  std::vector<Bytes> extensions;
  for (uint32_t k = 0; k < n; ++k) {
    test::BigEndian record;
    // An extension offset counts from the start of its own 8-byte record. Record k begins 8k bytes
    // after the first and the shared subtable 8n after it, leaving 8(n - k): 24000 for the first
    // record, 8 for the last. This needs the records to lie back to back in the table.
    record.U16(1).U16(1).U32(8 * (n - k));  // to the subtable after the last record
    extensions.push_back(record.bytes());
  }
  Bytes single = SingleSubstFormat1({1}, 10);
  // Appended to the last record, the shared subtable lands exactly where the offsets point.
  extensions.back().insert(extensions.back().end(), single.begin(), single.end());
  // Following every name would mean 15000 x 15000 x 3000 subtable visits, so repeats have to be
  // dropped while reading for this test to finish in reasonable time.
  Bytes gsub = LayoutTable({{"latn", std::vector<uint16_t>(15000, 0)}}, {{"smcp", std::vector<uint16_t>(15000, 0)}},
                           {{7, extensions}});
  LoadedFont font = FontWith(gsub);
  ReadGsubFeatures(font, Request("smcp"));
  ASSERT_EQ(font.gsubFeatures.lookups.size(), 1u);
  EXPECT_EQ(font.gsubFeatures.features[0].lookups, 1u);
  // Each extension is its own subtable, but all wrap one: kept once.
  EXPECT_EQ(font.gsubFeatures.lookups[0].subtables.size(), 1u);
  EXPECT_EQ(SubstitutedGlyph(font, 1), 11);
}

TEST(GsubFeatures, EachRefusal) {
  Bytes sound = LayoutTable("smcp", {{1, {SingleSubstFormat2({1}, {10})}}, {3, {AlternateSubstFormat1({2}, {{20}})}}});
  ASSERT_EQ(Refusal(sound, Request("smcp")), "");
  const std::string damaged = "ERROR: GSUB in font file f.ttf is damaged; -FEATURE cannot be applied!";
  const std::string missing = "ERROR: font file f.ttf has no feature c2sc!";
  EXPECT_EQ(Refusal(sound, Request("smcp,c2sc")), missing);
  // A font without GSUB gets the same line as one whose GSUB lacks the feature.
  EXPECT_EQ(Refusal(std::nullopt, Request("c2sc")), missing);
  // Where the first lookup's subtable and the second's alternate set lie.
  size_t lookupList = LoadU16(&sound[8]);
  // The offsets are followed as a reader would: lookup offsets start after the 2-byte count, a
  // lookup's first subtable offset is at byte 6, and so is the first set offset of an alternate
  // subtable.
  size_t first = lookupList + LoadU16(&sound[lookupList + 2]);
  size_t single = first + LoadU16(&sound[first + 6]);
  size_t second = lookupList + LoadU16(&sound[lookupList + 4]);
  size_t alternate = second + LoadU16(&sound[second + 6]);
  size_t set = alternate + LoadU16(&sound[alternate + 6]);
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } damages[] = {
      {"version 2", 1, 2},
      {"a glyphCount past the table", single + 4, 0x40},
      {"a coverage past the table", single + 2, 0xF0},
      {"an alternateCount past the table", set, 0x40},
      {"a lookup past the table", lookupList + 2, 0xF0},
  };
  // One byte is changed at a time. Except for the version, it is the high byte of a big-endian
  // 16-bit field, so 0x40 turns a count of 1 into 0x4001 = 16385, and 0xF0 moves an offset to
  // 61440 or beyond.
  for (const auto& d : damages) {
    Bytes broken = sound;
    broken[d.at] = d.value;
    EXPECT_EQ(Refusal(broken, Request("smcp")), damaged) << d.what;
  }
  Bytes extension = LayoutTable("smcp", {{7, {ExtensionSubtable(1, SingleSubstFormat1({1}, 1))}}});
  // The last 20 bytes are the 8-byte extension record and the 12 bytes of the subtable it wraps.
  // The 32-bit offset is at byte 4 of the record, so its high byte is 16 from the end.
  extension[extension.size() - 16] = 0x7F;  // the extension offset, far outside
  EXPECT_EQ(Refusal(extension, Request("smcp")), damaged);
  // A damaged lookup no feature asked for is not read.
  Bytes otherDamaged = LayoutTable({{"latn", {0, 1}}}, {{"smcp", {0}}, {"onum", {1}}},
                                   {{1, {SingleSubstFormat1({1}, 1)}}, {1, {Bytes{0, 2, 0, 6, 0x7F, 0}}}});
  EXPECT_EQ(Refusal(otherDamaged, Request("smcp")), "");
  // The same table is refused once onum is asked for: its subtable claims 0x7F00 substitutes and
  // ends right after the count.
  EXPECT_EQ(Refusal(otherDamaged, Request("onum")), damaged);
}

TEST(GsubFeatures, FeatureAndLanguageTexts) {
  std::vector<FeatureSetting> settings = ParseFeatureList("smcp,salt:2,onum,salt:3,ss 1");
  // Five entries give four settings, since the two salt entries merge. A space inside a tag is
  // accepted.
  ASSERT_EQ(settings.size(), 4u);
  EXPECT_EQ(settings[0].tag, TagOf("smcp"));
  EXPECT_EQ(settings[1].text, "salt:3");  // a tag given twice: its last N counts, in its first place
  EXPECT_EQ(settings[1].alternate, 3);
  EXPECT_EQ(settings[2].alternate, 1);
  EXPECT_EQ(settings[3].tag, TagOf("ss 1"));
  for (const char* text : {"smc", "smcpx", "smcp:0", "smcp:", "smcp:65536", "smcp:1x", "", "sm\x01p", "~~~\x7f"}) {
    EXPECT_THROW(ParseFeatureList(text), korvel::Refusal) << text;
    try {
      // Placed after a good entry, the bad one must be named alone in the message, not the whole
      // list. The empty text here stands for a trailing comma.
      ParseFeatureList(std::string("smcp,") + text);
    } catch (const korvel::Refusal& refusal) {
      EXPECT_EQ(refusal.line(), std::string("ERROR: invalid feature ") + text + "!");
    }
  }
  // The largest alternate number that fits 16 bits; 65536 is among the refused texts above.
  EXPECT_EQ(ParseFeatureList("salt:65535")[0].alternate, 65535);
  // Tags shorter than four characters are padded with spaces at the end.
  EXPECT_EQ(ParseLangSysTag("TRK"), TagOf("TRK "));
  EXPECT_EQ(ParseLangSysTag("IPPH"), TagOf("IPPH"));
  for (const char* text : {"", "ROMAN", "\t"}) {
    try {
      ParseLangSysTag(text);
      // Reached only if the text was accepted, which would otherwise pass unnoticed.
      ADD_FAILURE() << text;
    } catch (const korvel::Refusal& refusal) {
      EXPECT_EQ(refusal.line(), std::string("ERROR: invalid language system ") + text + "!");
    }
  }
}

}  // namespace
}  // namespace korvel
