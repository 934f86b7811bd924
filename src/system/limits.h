// Every number the converter works within that does not come from the font
// file, each with the reason it has the value it has. Sizes read from the
// file (counts, lengths, offsets) are never capped here: storage is sized
// from them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

// Texts.
// Every command-line word and derived name the run keeps is cut to this.
constexpr size_t kMaxTextLength = 255;
// An export list line, and the console line echoing a comment, is cut to this.
constexpr size_t kMaxExportLineLength = 255;
// The export list is read through a buffer of this many bytes.
constexpr size_t kExportListBufferSize = 4096;
// The longest text of a double: a sign, 309 digits and five places.
constexpr size_t kMaxRealText = 320;
// The longest text of an ExtendedReal: a sign, 4933 digits and five places.
constexpr size_t kMaxExtendedText = 4944;

// Files.
// Output files are written in blocks of this size: few system calls, little memory.
constexpr size_t kOutputBufferSize = size_t{1} << 16;
// Standard output is written in blocks of at most this size: a transcript
// of hundreds of lines in a few system calls.
constexpr size_t kConsoleBlockSize = size_t{1} << 16;
// The scratch and METAFONT texts are handed to their file once they pass
// this size: a few more system calls, and a quarter of the fresh pages a
// 64 KiB text would touch (each costs more than a call).
constexpr size_t kFlushSize = size_t{1} << 14;
// The character records kept in memory reserve room for this many 16-bit
// units, a value each mostly (8 MiB of address space, of which only the
// pages written are used): the records of a run of thousands of characters
// are never moved.
constexpr size_t kRecordUnitsReserved = size_t{1} << 22;
// The segments of a contour wait for its count in a buffer reserved for this
// many (4.5 KiB): a real contour never grows it.
constexpr size_t kContourSegmentsReserved = 64;
// The scratch file is read back in chunks of this size; no token is longer.
constexpr size_t kScratchChunkSize = size_t{1} << 16;

// Glyph assembly (glyf).
// The component records are stored in room reserved once for as many as
// the composites' bytes can hold, but for at most this many (20 MiB of
// address space): Droid Sans Fallback has 54632, and a file of empty
// composites padded with junk costs no more than this; records past it
// grow the storage as they are read.
constexpr size_t kComponentRecordsReserved = size_t{1} << 20;
// Composites are assembled in this many passes over the glyphs: deeper
// nesting (no real font comes near it) stays unassembled.
constexpr int kMaxAssemblyPasses = 11;
// An assembled composite holds at most as many contours as a glyph header can declare.
constexpr int64_t kMaxAssembledContours = 32767;
// An assembled composite holds at most as many points as the format can number.
constexpr int64_t kMaxAssembledPoints = 65535;
// Building one glyph may transform at most this many points in all: a
// 65535-point glyph through 1000 levels of components, far beyond any real
// font.
constexpr uint64_t kMaxTransformedPoints = uint64_t{1} << 26;
// Flags are scanned glyph by glyph until the bytes scanned pass twice the
// file and this much more; past that an index answers every scan (only a
// hostile font gets there).
constexpr uint64_t kFlagScanSlack = uint64_t{1} << 17;

// Variable fonts.
// An item variation store sums at most this many region terms in a run: a
// real font's advances and kerning need thousands, and a store whose
// subtables all point at one long row must not cost minutes.
constexpr uint64_t kMaxVariationTerms = uint64_t{1} << 24;
// Varying one glyph may take at most this many steps (points times the
// tuples that apply): a real glyph takes thousands.
constexpr uint64_t kMaxVariedPointSteps = uint64_t{1} << 23;

// CFF.
// The argument stack of a charstring, and the operands of a DICT, as the format caps them.
constexpr int kMaxArguments = 48;
constexpr int kMaxDictOperands = 48;
// Subroutine calls nest at most this deep, as the format caps them.
constexpr int kMaxSubrNesting = 10;
// The most operators one glyph may run: a chain of subroutines can
// otherwise repeat work without end.
constexpr uint32_t kMaxCharStringOperators = 100000;
// The most segments one glyph may draw, its accented character's parts
// included: as many as a TrueType glyph can have points. The operator
// limit alone lets a glyph draw millions (a 48-argument rlineto draws 24
// lines, and subroutines repeat it).
constexpr uint64_t kMaxCharStringSegments = 65535;

// Export.
// The glyphs of one export, each counted once, draw at most as many points
// (TrueType) or segments (CFF) in all as half the font file's bytes, and
// at least this many: a font's outlines take a few bytes a point, so no
// export of real glyphs draws more than the font holds, while a small
// font's 256 characters of 256 points each still fit. Each point costs
// about 45 bytes of METAFONT and scratch file and 3 microseconds.
constexpr uint64_t kMinExportedSegmentBudget = uint64_t{1} << 16;
// The charstrings of one export run at most this many numbers and
// operators in all (a few tenths of a second): 256 glyphs of 65536 each,
// where real glyphs run a few thousand. Each may run 100000 operators of up
// to 48 numbers, so that 255 glyphs of one long subroutine would otherwise
// run over a billion.
constexpr uint64_t kMaxExportedCharStringSteps = uint64_t{1} << 24;

// Layout tables (GPOS, GSUB).
// A reader of a table's structure reads at most twice the table's size in
// words and this many more (a small table's script and feature lists).
constexpr uint64_t kLayoutReadSlack = uint64_t{1} << 16;
// The kern or liga feature may use at most this many distinct subtables:
// each costs a pass over every pair of exported glyphs, and real fonts use
// a handful (the installed fonts at most 4).
constexpr size_t kMaxLayoutSubtables = 256;

// The box of a CFF outline: curve extremes are found in floating point.
// A value within this of a whole unit is that unit...
constexpr double kBoxRoundingNoise = 1e-7;
// ...and a derivative whose squared term is below this is taken as linear.
constexpr double kFlatDerivative = 1e-12;
// Coordinates below this size (in font units) keep the rounding of a
// curve's computed extremes within a few 2^-28: far inside that noise.
constexpr double kExactHullUnits = 16777216.0;

// METAFONT.
// The largest whole number METAFONT holds: no number of the file may reach 4096.
constexpr double kMetafontLimit = 4095;
// TFM holds no character width, height or depth of 2048 pt or more.
constexpr double kTfmLimit = 2047;
// Printer's points per inch, turning a length limit into a resolution.
constexpr double kPointsPerInch = 72.27;
// The finest printer modes in use; a file that must stay below it is flagged.
constexpr double kHighestResolutionNeeded = 2400;
// METAFONT's numbers are multiples of 2^-16.
constexpr int64_t kScaledUnit = 65536;
// A point of a contour, in pixels, stays below 4095.5 ("Curve out of
// range"), and so does a character's width, height or depth times the
// pixels per point before beginchar rounds it ("Value is too large").
constexpr int64_t kMetafontPixelLimit = 4095 * kScaledUnit + kScaledUnit / 2;
// A resolution reached by magnifying a mode (mag = R / base) is base × mag
// with mag rounded to 2^-16: within base / 2 units of 2^-16 dpi of R. The
// resolution promised holds for every mode of up to 2400 dpi.
constexpr int64_t kMagnificationSlack = 2400 / 2;

// METAFONT's capacities for the ligtable (TeX Live's METAFONT stops with
// "capacity exceeded" beyond them): steps, kerns and ligatures together...
constexpr size_t kMaxLigtableSteps = 15000;
// ...and different kern amounts.
constexpr size_t kMaxKernAmounts = 2500;

// Design sizes (-SIZE) are at least this many points...
constexpr double kMinDesignSize = 1.0;
// ...and below this many: METAFONT takes no larger design size.
constexpr double kMaxDesignSize = 2048.0;

// Failure reports.
// A run-time error report lists at most this many code locations.
constexpr int kMaxLocations = 10;

}  // namespace korvel
