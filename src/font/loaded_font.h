// Everything the table readers take from the font file, in one value that
// the driver fills during the load and the METAFONT writer then only reads.
// Records mirror the file formats and keep the format's field names. Tables
// that mirror a sequence of file records are held 0-based: record k of the
// file (counted from 1) is element k - 1. Tables indexed by glyph index
// (hmtx, glyphs) are indexed by it directly. Every table is sized from the
// file's own counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "system/files.h"

namespace korvel {

struct TableRecord {
  std::array<char, 4> tag{};  // as in the file
  uint32_t checkSum = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

struct TableDirectory {
  uint32_t sfntVersion = 0;
  int16_t numTables = 0;
  uint16_t searchRange = 0;
  uint16_t entrySelector = 0;
  uint16_t rangeShift = 0;
  std::vector<TableRecord> records;
};

// The header of a TrueType collection ('ttcf').
struct TtcHeader {
  std::array<char, 4> ttcTag{};  // as in the file
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
  uint32_t numFonts = 0;
  std::vector<uint32_t> tableDirectoryOffsets;  // from the start of the file, one per face
};

struct CmapHeader {
  uint16_t version = 0;
  uint16_t numberTables = 0;
};

struct CmapEncodingRecord {
  uint16_t platformID = 0;
  uint16_t encodingID = 0;
  uint32_t subtableOffset = 0;
};

struct CmapFormat4 {
  uint16_t format = 0;
  uint16_t length = 0;
  uint16_t language = 0;
  uint16_t segCountX2 = 0;
  uint16_t searchRange = 0;
  uint16_t entrySelector = 0;
  uint16_t rangeShift = 0;
  uint16_t segCount = 0;  // segCountX2 / 2, as the readers take it
  // Segment i of the file (from 1) is element i - 1 of each array.
  std::vector<uint16_t> endCode;
  std::vector<uint16_t> startCode;
  std::vector<uint16_t> idDelta;  // applied modulo 65536
  std::vector<uint16_t> idRangeOffset;
  // The entries the subtable supplied; slot j (from 1) is element j - 1.
  std::vector<uint16_t> glyphIdArray;
};

struct CmapGroup {
  uint32_t startCharCode = 0;
  uint32_t endCharCode = 0;
  uint32_t startGlyphID = 0;
};

// Codes start to end of a format-12 map go to glyphAtStart + (code - start).
struct CmapRange {
  uint32_t start = 0;
  uint32_t end = 0;
  uint64_t glyphAtStart = 0;
};

struct CmapFormat12 {
  uint16_t format = 0;
  uint16_t reserved = 0;
  uint32_t length = 0;
  uint32_t language = 0;
  uint32_t numGroups = 0;
  std::vector<CmapGroup> groups;  // group k of the file (from 1) is element k - 1
};

struct MaxpTable {
  uint32_t version = 0;
  uint16_t numGlyphs = 0;
  uint16_t maxPoints = 0, maxContours = 0, maxCompositePoints = 0, maxCompositeContours = 0;
  uint16_t maxZones = 0, maxTwilightPoints = 0, maxStorage = 0, maxFunctionDefs = 0;
  uint16_t maxInstructionDefs = 0, maxStackElements = 0, maxSizeOfInstructions = 0;
  uint16_t maxComponentElements = 0, maxComponentDepth = 0;
};

struct HeadTable {
  uint32_t version = 0, fontRevision = 0, checkSumAdjustment = 0, magicNumber = 0;
  uint16_t flags = 0;
  uint16_t unitsPerEm = 0;
  std::array<uint8_t, 8> created{}, modified{};  // raw
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint16_t macStyle = 0, lowestRecPPEM = 0;
  int16_t fontDirectionHint = 0;
  int16_t indexToLocFormat = 0;
  int16_t glyphDataFormat = 0;
};

struct HheaTable {
  uint32_t version = 0;
  int16_t ascender = 0, descender = 0, lineGap = 0;
  uint16_t advanceWidthMax = 0;
  int16_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0;
  int16_t caretSlopeRise = 0, caretSlopeRun = 0;
  std::array<uint16_t, 5> reserved{};  // raw
  int16_t metricDataFormat = 0;
  uint16_t numberOfHMetrics = 0;
};

struct HorMetric {
  uint16_t advanceWidth = 0;
  int16_t lsb = 0;
};

struct PcltTable {
  uint32_t version = 0, fontNumber = 0;
  uint16_t pitch = 0, xHeight = 0, style = 0, typeFamily = 0, capHeight = 0, symbolSet = 0;
  std::array<uint8_t, 16> typeface{};            // raw
  std::array<uint8_t, 8> characterComplement{};  // raw
  std::array<uint8_t, 6> fileName{};             // raw
  uint8_t strokeWeight = 0, widthType = 0, serifStyle = 0, reserved = 0;  // raw
};

// The post table's header; the glyph names that may follow are not read.
struct PostTable {
  uint32_t version = 0;
  int32_t italicAngle = 0;  // 16.16 fixed point, degrees counter-clockwise from the vertical
  int16_t underlinePosition = 0, underlineThickness = 0;
  uint32_t isFixedPitch = 0;
  uint32_t minMemType42 = 0, maxMemType42 = 0, minMemType1 = 0, maxMemType1 = 0;
};

// The OS/2 table up to the fields of version 4. Fields past the table's own
// length (an older version) stay 0.
struct Os2Table {
  uint16_t version = 0;
  int16_t xAvgCharWidth = 0;
  uint16_t usWeightClass = 0, usWidthClass = 0, fsType = 0;
  int16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
  int16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0, ySuperscriptYOffset = 0;
  int16_t yStrikeoutSize = 0, yStrikeoutPosition = 0, sFamilyClass = 0;
  std::array<uint8_t, 10> panose{};  // raw
  uint32_t ulUnicodeRange1 = 0, ulUnicodeRange2 = 0, ulUnicodeRange3 = 0, ulUnicodeRange4 = 0;
  std::array<uint8_t, 4> achVendID{};  // raw
  uint16_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
  int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
  uint16_t usWinAscent = 0, usWinDescent = 0;
  uint32_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;  // version 1
  int16_t sxHeight = 0, sCapHeight = 0;                 // version 2
  uint16_t usDefaultChar = 0, usBreakChar = 0, usMaxContext = 0;
};

struct OutlinePoint {
  uint8_t flags = 0;  // bit 0 set: on-curve
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

// A component record; its scales, which few records have, are kept apart.
struct GlyphComponent {
  uint16_t flags = 0;
  uint16_t glyphIndex = 0;
  int16_t dx = 0, dy = 0;
};

// The scales of the component record `record` (in LoadedFont::components).
struct ComponentScales {
  uint32_t record = 0;
  int16_t xScale = 0, yScale = 0, scale01 = 0, scale10 = 0;  // 2.14 as read; a single scale is both xScale and yScale
};

// One glyph: its contour count as its header gives it, and what the load
// works out from its data. Its location and the box of its header are read
// again from loca and glyf where they are needed (GlyphData), and so are
// the end points and the points themselves, for the glyphs that are drawn
// (MaterialiseGlyph): no font, however many glyphs or points it declares,
// is held in memory more than once. A font has one of these for every
// glyph: they are kept to 12 bytes.
struct GlyphOutline {
  int16_t numberOfContours = 0;  // as in the header: negative for a composite, 0 for an empty glyph
  int16_t contours = 0;  // of its outline once ready: a composite's sum over its components
  uint32_t numPoints : 30 = 0;  // likewise; a simple glyph's is one more than its largest end point
  bool composite : 1 = false;   // not empty, and its outline comes from its components
  bool ready : 1 = false;       // its outline is known: empty, simple, or a composite assembled
  uint32_t firstComponent = 0;  // a composite's first record in LoadedFont::components
};
static_assert(sizeof(GlyphOutline) == 12);

// A glyph's contours and points, as the glyph table defines them.
struct GlyphShape {
  std::vector<int32_t> endPts;  // endPts[0] = -1; endPts[k] = last point of contour k
  std::vector<OutlinePoint> points;
};

struct KernHeader {
  uint16_t version = 0;
  uint16_t subtableCount = 0;
};

struct KernPair {
  uint16_t left = 0;
  uint16_t right = 0;
  int16_t value = 0;
};

struct KernSubtable {
  uint16_t version = 0;
  uint16_t length = 0;
  uint16_t coverage = 0;
  uint16_t nPairs = 0;
  uint16_t searchRange = 0, entrySelector = 0, rangeShift = 0;
  std::vector<KernPair> pairs;  // version-0 subtables only, in file order
};

// A kerning amount between two glyphs, in font units (kern or GPOS).
struct GlyphPairKern {
  uint16_t left = 0;
  uint16_t right = 0;
  int32_t value = 0;
};

// A ligature substitution of GSUB.
struct GlyphLigature {
  std::vector<uint16_t> components;  // two or more, in the order they are typed
  uint16_t ligature = 0;
};

// The header of GPOS and GSUB (version 1.0 and 1.1 alike).
struct LayoutHeader {
  uint16_t majorVersion = 0, minorVersion = 0;
  uint16_t scriptListOffset = 0, featureListOffset = 0, lookupListOffset = 0;
};

// One subtable of a lookup of GPOS or GSUB, an extension subtable taken as
// the subtable it wraps. Offsets here and below count from the start of the
// table (GPOS or GSUB), not from the subtable that holds them.
struct LayoutSubtable {
  uint16_t lookupType = 0;
  uint32_t offset = 0;
};

struct LayoutLookup {
  uint16_t lookupIndex = 0;  // in the lookup list (the first that names this lookup table)
  uint32_t repeats = 1;      // how many of the feature's lookups are this one table
  std::vector<uint16_t> lookupIndices;  // all of them, increasing (lookupIndex first)
  uint16_t lookupType = 0;
  uint16_t lookupFlag = 0;
  std::vector<LayoutSubtable> subtables;  // in file order, each subtable once
};

// A pair adjustment subtable (GPOS lookup type 2) whose every part has been
// found inside the table. Only the first glyph's XAdvance is used.
struct PairPosSubtable {
  uint32_t offset = 0;
  uint16_t posFormat = 0;  // 1: pairs of glyphs, 2: pairs of classes
  uint32_t coverageOffset = 0;  // 0: nothing covered
  uint16_t valueFormat1 = 0;
  uint16_t valueFormat2 = 0;
  std::vector<uint32_t> pairSetOffsets;  // format 1; 0: an empty set
  uint32_t classDef1Offset = 0;  // format 2; 0: every glyph in class 0
  uint32_t classDef2Offset = 0;
  uint16_t class1Count = 0;
  uint16_t class2Count = 0;
  uint32_t class1RecordsOffset = 0;  // where the class1Count x class2Count matrix starts
};

struct GposLookup {
  uint16_t lookupIndex = 0;
  uint32_t repeats = 1;  // its amounts count this many times
  std::vector<uint32_t> subtables;  // into GposTable::pairPos: formats 1 and 2, in file order
};

// The kern feature's pair adjustments, read when the kern table gives no
// pairs: the header as the file gives it, and what the load found.
// Unusable: absent, or an offset or count leads outside the table.
struct GposTable {
  LayoutHeader header;
  bool usable = false;
  uint32_t offset = 0;  // of the table in the file
  uint32_t length = 0;
  std::vector<GposLookup> lookups;  // in lookup-list order
  std::vector<PairPosSubtable> pairPos;  // each subtable the lookups name, once
};

// A ligature substitution subtable (GSUB lookup type 4) whose every part
// has been found inside the table; another format covers nothing.
struct LigatureSubstSubtable {
  uint16_t substFormat = 0;
  uint32_t coverageOffset = 0;
  std::vector<uint32_t> ligatureSetOffsets;  // 0: an empty set
};

// The ligature substitutions of a text font: liga's and, with -FEATURE,
// those of the requested features.
// Unusable: absent, or an offset or count leads outside the table.
struct GsubTable {
  bool usable = false;
  uint32_t offset = 0;  // of the table in the file
  uint32_t length = 0;
  std::vector<LigatureSubstSubtable> substs;  // in lookup-list order, then file order
};

// A single or alternate substitution subtable of GSUB (lookup type 1 or 3,
// or an extension of one) whose every part has been found inside the table.
struct SingleSubstSubtable {
  uint16_t lookupType = 0;   // 1: single, 3: alternate
  uint16_t substFormat = 0;  // type 1: 1 (a delta) or 2 (substitutes); type 3: 1
  uint32_t offset = 0;       // alternate set offsets count from here
  uint32_t coverageOffset = 0;  // 0: nothing covered
  int16_t deltaGlyphID = 0;     // type 1, format 1
  uint16_t count = 0;           // glyphCount or alternateSetCount
  uint32_t arrayOffset = 0;     // where substituteGlyphIDs or alternateSetOffsets start
};

// A lookup of the requested features that substitutes single glyphs.
struct FeatureLookup {
  uint16_t lookupIndex = 0;
  uint16_t alternate = 1;  // of an alternate substitution, counted from 1
  std::vector<uint32_t> subtables;  // into GsubFeatures::singles, in file order
  std::vector<uint16_t> features;   // the requested features (their numbers) that list it
};

// One feature of -FEATURE as the font has it.
struct FeatureFound {
  std::string text;      // as given: the tag, or tag:N
  uint32_t tag = 0;
  uint32_t lookups = 0;     // lookups applied: single, alternate and ligature substitutions
  uint32_t passedOver = 0;  // lookups of other types (contextual, chaining, multiple)
};

// The substitutions of the features asked for with -FEATURE, read from
// GSUB under the chosen script and language system.
struct GsubFeatures {
  bool requested = false;
  uint32_t offset = 0;  // of the GSUB table in the file
  uint32_t length = 0;
  uint32_t langSysTag = 0;  // 0: the script's default language system
  std::vector<FeatureFound> features;  // in the order given
  std::vector<FeatureLookup> lookups;  // in lookup-list order
  std::vector<SingleSubstSubtable> singles;  // each subtable the lookups name, once
  std::vector<uint16_t> ligatureLookups;  // lookup indices of their ligature substitutions, increasing
};

// An INDEX of the CFF table: count elements whose data lies between
// offsets that count from 1. Positions are from the start of the CFF table.
struct CffIndex {
  uint16_t count = 0;
  uint8_t offSize = 0;
  uint32_t offsetArray = 0;  // where the count + 1 offsets start
  uint32_t dataBase = 0;     // offset 1 is the byte after this position
  uint32_t end = 0;          // just past the INDEX
};

// What the charstring interpreter needs of the CFF table: the table's place
// in the file, the charstrings, the global subroutines and, per Font DICT
// (one for a name-keyed font), the local subroutines.
struct CffFont {
  uint32_t tableOffset = 0;  // in the file
  uint32_t tableLength = 0;  // as far as the file holds it
  CffIndex charStrings;
  CffIndex globalSubrs;
  std::vector<CffIndex> localSubrs;  // per Font DICT
  bool cidKeyed = false;
  std::vector<uint8_t> fdSelect;  // CID-keyed: the Font DICT of each glyph
  uint32_t charset = 0;           // Top DICT charset operand: 0 ISOAdobe, else an offset
};

// Variable fonts. Axis values in the font's user units are 16.16 fixed
// point; normalised values are F2DOT14 (1.0 is 16384).
struct VariationAxis {
  std::array<char, 4> axisTag{};  // as in the file
  int32_t minValue = 0, defaultValue = 0, maxValue = 0;  // 16.16
  uint16_t flags = 0;
  uint16_t axisNameID = 0;
};

struct NamedInstance {
  uint16_t subfamilyNameID = 0;
  uint16_t flags = 0;
  std::vector<int32_t> coordinates;  // 16.16, one per axis
  uint16_t postScriptNameID = 0xFFFF;  // 0xFFFF: none given
  std::string subfamilyName;   // from the name table, UTF-8; empty when it has none
  std::string postScriptName;  // likewise
};

struct FvarTable {
  uint16_t majorVersion = 0, minorVersion = 0;
  uint16_t axesArrayOffset = 0, reserved = 0;
  uint16_t axisCount = 0, axisSize = 0, instanceCount = 0, instanceSize = 0;
  std::vector<VariationAxis> axes;
  std::vector<NamedInstance> instances;
};

struct AxisValueMap {
  int16_t fromCoordinate = 0, toCoordinate = 0;  // F2DOT14
};

// avar version 1: one segment map per axis.
struct AvarTable {
  uint16_t majorVersion = 0, minorVersion = 0, reserved = 0, axisCount = 0;
  std::vector<std::vector<AxisValueMap>> segmentMaps;
};

// The gvar header and its shared tuples; each glyph's variation data is
// read when the glyph is built.
struct GvarTable {
  uint16_t majorVersion = 0, minorVersion = 0;
  uint16_t axisCount = 0, sharedTupleCount = 0;
  uint32_t sharedTuplesOffset = 0;
  uint16_t glyphCount = 0, flags = 0;
  uint32_t glyphVariationDataArrayOffset = 0;
  std::vector<int16_t> sharedTuples;  // sharedTupleCount x axisCount, F2DOT14
  uint64_t offset = 0;                // of the table in the file
};

struct HvarTable {
  uint16_t majorVersion = 0, minorVersion = 0;
  uint32_t itemVariationStoreOffset = 0;
  uint32_t advanceWidthMappingOffset = 0, lsbMappingOffset = 0, rsbMappingOffset = 0;
  uint64_t offset = 0;  // of the table in the file
};

struct MvarValueRecord {
  std::array<char, 4> valueTag{};
  uint16_t deltaSetOuterIndex = 0, deltaSetInnerIndex = 0;
};

struct MvarTable {
  uint16_t majorVersion = 0, minorVersion = 0, reserved = 0;
  uint16_t valueRecordSize = 0, valueRecordCount = 0, itemVariationStoreOffset = 0;
  std::vector<MvarValueRecord> valueRecords;
  uint64_t offset = 0;  // of the table in the file
};

// What the load found of a variable font and, when an instance was asked
// for, the instance. Without one, nothing but fvar is read.
struct FontVariations {
  bool fvarFound = false;
  FvarTable fvar;
  bool avarFound = false;
  AvarTable avar;
  bool instanced = false;                 // an instance was asked for (-AXIS, -INSTANCE)
  std::vector<int32_t> userCoordinates;   // 16.16, one per axis, clamped to the axis
  std::vector<int16_t> normalised;        // F2DOT14, one per axis
  bool gvarFound = false;
  GvarTable gvar;
  bool hvarFound = false;
  HvarTable hvar;
  bool mvarFound = false;
  MvarTable mvar;
  uint64_t gdefVariationStore = 0;  // in the file; 0: GDEF has none
};

struct LoadedFont {
  std::string fileName;        // as named on the command line
  FileBytes bytes;             // the whole font file

  TtcHeader ttcHeader;  // a collection's; left empty for a single font
  TableDirectory directory;

  CmapHeader cmapHeader;
  std::vector<CmapEncodingRecord> cmapEncodings;
  CmapFormat4 cmapFormat4;
  bool cmapLoaded = false;  // found by the load: a format-4 map was loaded
  CmapFormat12 cmapFormat12;
  bool cmapFormat12Loaded = false;   // found by the load: a format-12 map was loaded
  // Found by the load: the groups as ranges apart, in code order, each code
  // taken from the first group in file order that covers it.
  std::vector<CmapRange> cmapFormat12Ranges;

  MaxpTable maxp;
  HeadTable head;
  HheaTable hhea;
  std::vector<HorMetric> hmtx;  // max(numGlyphs, numberOfHMetrics, 1) slots
  PcltTable pclt;
  bool pcltFound = false;
  // Read for text fonts only (-TEXT); both tables are optional.
  PostTable post;
  bool postFound = false;
  Os2Table os2;
  bool os2Found = false;

  std::vector<GlyphOutline> glyphs;  // numGlyphs records, at least one; none when the outlines are CFF
  bool cffOutlines = false;  // outlines from the CFF table, not glyf
  CffFont cff;
  // Every component record of glyf once, in reading order. A glyph's
  // records are a run that ends at the first record without "more
  // components"; glyphs that start inside a run already read share its
  // rest, so a record is followed by componentNext[k] (components.size()
  // after the last one of a run). Where runs are shared,
  // componentNextDrawn[k] is the first record from k on whose glyph draws
  // contours (set after the assembly); where every run is a composite's
  // own, it is empty and a composite walks its run.
  std::vector<GlyphComponent> components;
  std::vector<ComponentScales> componentScales;  // of the records with a scale, in record order
  std::vector<uint32_t> componentNext;
  std::vector<uint32_t> componentNextDrawn;

  KernHeader kernHeader;
  std::vector<KernSubtable> kernSubtables;

  GposTable gpos;  // read only when the kern table gives no pairs
  GsubTable gsub;  // the ligatures, read for text fonts only

  FontVariations variations;
  GsubFeatures gsubFeatures;  // read only with -FEATURE
};

}  // namespace korvel
