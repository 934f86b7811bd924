#include "metafont/path_conversion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "metafont/coordinate_text.h"
#include "metafont/number_text.h"

namespace korvel {
namespace {

const ExtendedReal kHundred(100.0);

// The room for a segment's line, or the last point's: six numbers of any
// size and the characters between them.
constexpr size_t kLineRoom = 6 * kMaxRealText + 16;
constexpr size_t kContourBlockSize = 4 * kLineRoom;
constexpr int64_t kSegmentsRead = 16;

// The error-free sum below needs every double operation rounded once.
constexpr bool kDoublesRoundOnce = FLT_EVAL_METHOD == 0;

// beginchar's height and depth, h + d summed in extended precision: the
// double sum when it is exact (Knuth's two-sum leaves no remainder), which
// the extended sum then is too, the sign of a zero included.
void AppendHeight(std::string& out, double h, double d) {
  const double sum = h + d, dPart = sum - h;
  if (kDoublesRoundOnce && (h - (sum - dPart)) + (d - dPart) == 0) return AppendReal(out, sum);
  AppendReal(out, ExtendedReal(h) + ExtendedReal(d));
}

// The lines of a contour, gathered and appended to the text a block at a
// time.
struct LineBlock {
  // Room for one more line: the lines so far are appended when it could
  // run past the block.
  char* Room(std::string& out) {
    if (end - text > static_cast<ptrdiff_t>(sizeof text - kLineRoom)) {
      out.append(text, static_cast<size_t>(end - text));
      end = text;
    }
    return end;
  }
  char text[kContourBlockSize];
  char* end = text;
};

bool SamePoint(const double* v, int p, int q) {
  return v[2 * p] == v[2 * q] && v[2 * p + 1] == v[2 * q + 1];
}

// H / 100, divided in extended precision and rounded to a double. A whole
// H below 2^53 is divided once in doubles instead: with 2^e at or below the
// quotient, a halfway point between doubles near it is an odd m times
// 2^(e-53), at (H 2^(53-e) - 100 m) 2^(e-53) / 100 from it, a whole
// numerator that is not 0 (a halfway point has 54 significant bits, H / 100
// where it is a binary fraction at most 53); that is at least
// 2^(e-60), farther than the extended quotient's error of at most
// 2^(e-64), so both round to the same double.
double HeightOf(double rawHeight) {
  const bool whole = std::fabs(rawHeight) < 0x1p53 && static_cast<double>(static_cast<int64_t>(rawHeight)) == rawHeight;
  if (kDoublesRoundOnce && whole && rawHeight != 0) return rawHeight / 100;
  return (ExtendedReal(rawHeight) / kHundred).ToDouble();
}

// The line of a segment (start, first control, second control, end) as it
// is drawn, "(x,y)c(a,b,c,d)": the start and the two controls, x and y of
// each, in u#; the end is written only as the last point of the path. A
// quadratic from A through C to B arrives as A, C, B, B and gets the
// controls of the same curve as a cubic; a straight line (A, A, B, B or A,
// B, B, B) gets its controls at its thirds, which METAFONT rounds like a line
// rather than like a curve; anything else is drawn as read.
char* WriteSegment(char* text, const CoordinateText& points, const double* read,
                   const CoordinateText::Shift& shift) {
  using enum Derivation;
  *text++ = '(';
  text = points.Write<kAsRead>(text, &read[0], nullptr, shift);
  std::memcpy(text, ")c(", 3);
  text += 3;
  const bool secondOnEnd = SamePoint(read, 2, 3);
  if (secondOnEnd && (SamePoint(read, 0, 1) || SamePoint(read, 1, 3))) {
    text = points.Write<kFirstThird>(text, &read[0], &read[6], shift);
    *text++ = ',';
    text = points.Write<kSecondThird>(text, &read[0], &read[6], shift);
  } else if (secondOnEnd) {
    text = points.Write<kQuadraticControl>(text, &read[0], &read[2], shift);
    *text++ = ',';
    text = points.Write<kQuadraticControl>(text, &read[6], &read[2], shift);
  } else {
    text = points.Write<kAsRead>(text, &read[2], nullptr, shift);
    *text++ = ',';
    text = points.Write<kAsRead>(text, &read[4], nullptr, shift);
  }
  std::memcpy(text, ")\n", 2);
  return text + 2;
}

}  // namespace

void MeasureCharacter(RecordReader& scratch, WriterState& state) {
  scratch.ReadInteger();  // code
  double w = scratch.ReadReal();
  double rawHeight = scratch.ReadReal();
  double height = HeightOf(rawHeight);
  double d = scratch.ReadReal();
  int64_t contours = scratch.ReadInteger();
  if (height > state.maxHeight) state.maxHeight = height;
  // beginchar holds the width, height + depth and -depth.
  state.tfmWidth = std::max(state.tfmWidth, std::fabs(w));
  state.tfmHeight = std::max(state.tfmHeight, std::fabs(rawHeight + d));
  state.tfmDepth = std::max(state.tfmDepth, std::fabs(d));
  const double largest = std::max({std::fabs(w), std::fabs(rawHeight + d), std::fabs(d)});
  state.maxLength = std::max({state.maxLength, largest, scratch.LargestContourValue(contours, d)});
}

CharacterWriter::CharacterWriter(const WriterState& state) : points_(state), segments_(state) {}

char* CharacterWriter::WriteWholeSegment(char* text, const int16_t* values, const Shifts& shifts) const {
  if (char* end = segments_.Write(text, values, shifts.segments)) [[likely]] return end;
  double read[8];
  for (int i = 0; i < 8; ++i) read[i] = values[i];
  return WriteSegment(text, points_, read, shifts.points);
}

void CharacterWriter::WriteContour(RecordReader& scratch, std::string& out, const Shifts& shifts) {
  const int64_t segments = scratch.ReadInteger();
  // A contour with no segments (one without points) draws nothing.
  if (segments <= 0) return;
  out.append(" neg ");
  LineBlock lines;
  // Segments of whole values are read a few at a time, any other one alone.
  int16_t values[8 * kSegmentsRead];
  double read[8];
  for (int64_t s = 0; s < segments;) {
    const auto count = static_cast<size_t>(std::min(segments - s, kSegmentsRead));
    const size_t whole = scratch.ReadWholeSegments(values, count);
    for (size_t k = 0; k < whole; ++k) lines.end = WriteWholeSegment(lines.Room(out), &values[8 * k], shifts);
    if (whole > 0) {
      read[6] = values[8 * whole - 2];
      read[7] = values[8 * whole - 1];
      s += static_cast<int64_t>(whole);
      continue;
    }
    scratch.ReadReals(read, 8);
    lines.end = WriteSegment(lines.Room(out), points_, read, shifts.points);
    ++s;
  }
  char* end = lines.Room(out);
  *end++ = '(';
  end = points_.Write<Derivation::kAsRead>(end, &read[6], nullptr, shifts.points);
  std::memcpy(end, ")..cycle;\n", 10);
  out.append(lines.text, static_cast<size_t>(end + 10 - lines.text));
}

void CharacterWriter::Write(RecordReader& scratch, std::string& out, Console& console, double italicCorrection) {
  unsigned code = static_cast<uint8_t>(scratch.ReadInteger());
  double metrics[4] = {0, 0, 0, italicCorrection};  // width, height, depth, italic correction
  scratch.ReadReals(metrics, 3);
  int64_t contours = scratch.ReadInteger();
  // In u#: the values as read, as a point's x and its y shifted by -0,
  // which changes no value (not even a zero's sign).
  double scaled[4];
  const CoordinateScale::Shift unshifted = CoordinateScale::ShiftOf(-0.0);
  points_.Scale().ScaledPoint<Derivation::kAsRead>(&metrics[0], nullptr, unshifted, &scaled[0]);
  points_.Scale().ScaledPoint<Derivation::kAsRead>(&metrics[2], nullptr, unshifted, &scaled[2]);
  const double w = scaled[0], h = scaled[1], d = scaled[2];
  std::string codeText;
  AppendInteger(codeText, code);
  console.Write(" [" + codeText);
  out.append("beginchar(").append(codeText).push_back(',');
  AppendReal(out, w);
  out.append("u#,");
  AppendHeight(out, h, d);
  out.append("u#,");
  AppendReal(out, -d);
  out.append("u#);\n");
  if (italicCorrection > 0) {
    out.append("charic:=");
    AppendReal(out, scaled[3]);
    out.append("u#;\n");
  }
  const Shifts shifts = {CoordinateText::ShiftOf(d), segments_.ShiftOf(d)};
  for (int64_t k = 0; k < contours; ++k) WriteContour(scratch, out, shifts);
  // Ink wherever the winding number is not 0: the font's nonzero fill, with
  // contours of either direction and their overlaps all ink.
  out.append("cull currentpicture dropping (0,0);\nendchar;\n\n");
  console.Write("]");
}

}  // namespace korvel
