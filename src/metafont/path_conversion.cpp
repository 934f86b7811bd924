#include "metafont/path_conversion.h"

#include <algorithm>
#include <cmath>

#include "metafont/number_text.h"

namespace korvel {
namespace {

const ExtendedReal kHundred(100.0);

// A scratch value in u#: the division made in extended precision, the
// result kept as a double.
double Scaled(const ExtendedReal& v, const WriterState& state) { return ToPoints(v, state).ToDouble(); }

double ScaledShifted(const ExtendedReal& v, const WriterState& state, double shift) {
  return (ToPoints(v, state) + ExtendedReal(shift)).ToDouble();
}

bool SamePoint(const double (&v)[8], int p, int q) {
  return v[2 * p] == v[2 * q] && v[2 * p + 1] == v[2 * q + 1];
}

// A segment (start, first control, second control, end) as it is drawn, in
// scratch units. A quadratic from A through C to B arrives as A, C, B, B and
// gets the controls of the same curve as a cubic; a straight line (A, A, B, B
// or A, B, B, B) gets its controls at its thirds, which METAFONT rounds like
// a line rather than like a curve; anything else is drawn as read.
void DrawnSegment(const double (&read)[8], ExtendedReal (&drawn)[8]) {
  const bool secondOnEnd = SamePoint(read, 2, 3);
  const bool straight = secondOnEnd && (SamePoint(read, 0, 1) || SamePoint(read, 1, 3));
  for (int i = 0; i < 8; ++i) drawn[i] = ExtendedReal(read[i]);
  const ExtendedReal two(2.0), three(3.0);
  for (int i = 0; i < 2; ++i) {
    const ExtendedReal a(read[i]), c(read[2 + i]), b(read[6 + i]);
    if (straight) {
      // 2 (b - a) / 3 is exactly twice the rounded third: doubling is exact.
      const ExtendedReal third = (b - a) / three;
      drawn[2 + i] = a + third;
      drawn[4 + i] = a + two * third;
    } else if (secondOnEnd) {  // A, C, B, B: a quadratic
      drawn[2 + i] = a + two * (c - a) / three;
      drawn[4 + i] = b + two * (c - b) / three;
    }
  }
}

char* WritePoint(char* text, double x, double y) {
  *text++ = '(';
  text = WriteReal(text, x);
  *text++ = ',';
  text = WriteReal(text, y);
  *text++ = ')';
  return text;
}

void AppendPoint(std::string& out, double x, double y) {
  char text[2 * kMaxRealText + 3];
  out.append(text, static_cast<size_t>(WritePoint(text, x, y) - text));
}

// One segment's line, "(x,y)c(a,b,c,d)" from its start point and its two
// controls, written whole and appended at once.
void AppendSegmentLine(std::string& out, const double (&v)[6]) {
  char text[6 * kMaxRealText + 16];
  char* end = WritePoint(text, v[0], v[1]);
  *end++ = 'c';
  *end++ = '(';
  for (int i = 2; i < 6; ++i) {
    if (i > 2) *end++ = ',';
    end = WriteReal(end, v[i]);
  }
  *end++ = ')';
  *end++ = '\n';
  out.append(text, static_cast<size_t>(end - text));
}

}  // namespace

std::string FormatPoint(double x, double y) {
  std::string text;
  AppendPoint(text, x, y);
  return text;
}

void ConvertContour(RecordReader& scratch, std::string& out, const WriterState& state, double yShift) {
  int64_t segments = scratch.ReadInteger();
  // A contour with no segments (one without points) draws nothing.
  if (segments > 0) out.append(" neg ");
  ExtendedReal last[2];
  for (int64_t s = 0; s < segments; ++s) {
    double v[8];
    scratch.ReadReals(v, 8);
    ExtendedReal drawn[8];
    DrawnSegment(v, drawn);
    // A segment's end is written only as the last point of the path, so
    // only the last one is scaled.
    double written[6];
    for (int i = 0; i < 6; i += 2) {
      written[i] = Scaled(drawn[i], state);
      written[i + 1] = ScaledShifted(drawn[i + 1], state, yShift);
    }
    AppendSegmentLine(out, written);
    last[0] = drawn[6];
    last[1] = drawn[7];
  }
  if (segments > 0) {
    AppendPoint(out, Scaled(last[0], state), ScaledShifted(last[1], state, yShift));
    out.append("..cycle;\n");
  }
}

namespace {

// The largest absolute coordinate of one contour record as written: y is
// shifted up by the depth.
double MeasureContour(RecordReader& scratch, double depth) {
  int64_t segments = scratch.ReadInteger();
  double largest = 0;
  for (int64_t s = 0; s < segments; ++s) {
    double v[8];
    scratch.ReadReals(v, 8);
    for (int i = 0; i < 8; i += 2) {
      largest = std::max({largest, std::fabs(v[i]), std::fabs(v[i + 1] + depth)});
    }
  }
  return largest;
}

}  // namespace

void MeasureCharacter(RecordReader& scratch, WriterState& state) {
  scratch.ReadInteger();  // code
  double w = scratch.ReadReal();
  double rawHeight = scratch.ReadReal();
  double height = (ExtendedReal(rawHeight) / kHundred).ToDouble();
  double d = scratch.ReadReal();
  int64_t contours = scratch.ReadInteger();
  if (height > state.maxHeight) state.maxHeight = height;
  // beginchar holds the width, height + depth and -depth.
  state.tfmWidth = std::max(state.tfmWidth, std::fabs(w));
  state.tfmHeight = std::max(state.tfmHeight, std::fabs(rawHeight + d));
  state.tfmDepth = std::max(state.tfmDepth, std::fabs(d));
  double largest = std::max({std::fabs(w), std::fabs(rawHeight + d), std::fabs(d)});
  for (int64_t k = 0; k < contours; ++k) largest = std::max(largest, MeasureContour(scratch, d));
  state.maxLength = std::max(state.maxLength, largest);
}

void WriteCharacter(RecordReader& scratch, std::string& out, const WriterState& state, Console& console,
                    double italicCorrection) {
  unsigned code = static_cast<uint8_t>(scratch.ReadInteger());
  double w = Scaled(ExtendedReal(scratch.ReadReal()), state);
  double h = Scaled(ExtendedReal(scratch.ReadReal()), state);
  double d = Scaled(ExtendedReal(scratch.ReadReal()), state);
  int64_t contours = scratch.ReadInteger();
  std::string codeText;
  AppendInteger(codeText, code);
  console.Write(" [" + codeText);
  out.append("beginchar(").append(codeText).push_back(',');
  AppendReal(out, w);
  out.append("u#,");
  AppendReal(out, ExtendedReal(h) + ExtendedReal(d));
  out.append("u#,");
  AppendReal(out, -d);
  out.append("u#);\n");
  if (italicCorrection > 0) {
    out.append("charic:=");
    AppendReal(out, Scaled(ExtendedReal(italicCorrection), state));
    out.append("u#;\n");
  }
  for (int64_t k = 0; k < contours; ++k) ConvertContour(scratch, out, state, d);
  // Ink wherever the winding number is not 0: the font's nonzero fill, with
  // contours of either direction and their overlaps all ink.
  out.append("cull currentpicture dropping (0,0);\nendchar;\n\n");
  console.Write("]");
}

}  // namespace korvel
