#include "metafont/path_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "metafont/coordinate_scale.h"
#include "metafont/number_text.h"

namespace korvel {
namespace {

const ExtendedReal kHundred(100.0);

// A scratch value in u#: the division made in extended precision, the
// result kept as a double.
double Scaled(const ExtendedReal& v, const WriterState& state) { return ToPoints(v, state).ToDouble(); }

bool SamePoint(const double (&v)[8], int p, int q) {
  return v[2 * p] == v[2 * q] && v[2 * p + 1] == v[2 * q + 1];
}

// The start and the two controls of a segment (start, first control,
// second control, end) as it is drawn, x and y of each, in u#. A quadratic
// from A through C to B arrives as A, C, B, B and gets the controls of the
// same curve as a cubic; a straight line (A, A, B, B or A, B, B, B) gets its
// controls at its thirds, which METAFONT rounds like a line rather than
// like a curve; anything else is drawn as read.
void DrawSegment(const CoordinateScale& scale, const double (&read)[8], const CoordinateScale::Shift& shift,
                 double (&drawn)[6]) {
  using enum Derivation;
  scale.ScaledPoint<kAsRead>(&read[0], nullptr, shift, &drawn[0]);
  const bool secondOnEnd = SamePoint(read, 2, 3);
  if (secondOnEnd && (SamePoint(read, 0, 1) || SamePoint(read, 1, 3))) {
    scale.ScaledPoint<kFirstThird>(&read[0], &read[6], shift, &drawn[2]);
    scale.ScaledPoint<kSecondThird>(&read[0], &read[6], shift, &drawn[4]);
  } else if (secondOnEnd) {
    scale.ScaledPoint<kQuadraticControl>(&read[0], &read[2], shift, &drawn[2]);
    scale.ScaledPoint<kQuadraticControl>(&read[6], &read[2], shift, &drawn[4]);
  } else {
    scale.ScaledPoint<kAsRead>(&read[2], nullptr, shift, &drawn[2]);
    scale.ScaledPoint<kAsRead>(&read[4], nullptr, shift, &drawn[4]);
  }
}

// The largest absolute coordinate of one contour record as written: y is
// shifted up by the depth.
double MeasureContour(RecordReader& scratch, double depth) {
  int64_t segments = scratch.ReadInteger();
  double largest = 0;
  for (int64_t s = 0; s < segments; ++s) {
    double v[8];
    scratch.ReadReals(v, 8);
    for (int i = 0; i < 8; i += 2) {
      largest = std::max(std::max(largest, std::fabs(v[i])), std::fabs(v[i + 1] + depth));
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

CharacterWriter::CharacterWriter(const WriterState& state) : state_(state), scale_(state) {}

void CharacterWriter::WriteContour(RecordReader& scratch, std::string& out, double yShift) {
  const int64_t segments = scratch.ReadInteger();
  // A contour with no segments (one without points) draws nothing.
  if (segments <= 0) return;
  out.append(" neg ");
  const CoordinateScale::Shift shift = CoordinateScale::ShiftOf(yShift);
  char line[6 * kMaxRealText + 16];
  double read[8];
  for (int64_t s = 0; s < segments; ++s) {
    scratch.ReadReals(read, 8);
    // "(x,y)c(a,b,c,d)": the start point and the two controls. A segment's
    // end is written only as the last point of the path.
    double drawn[6];
    DrawSegment(scale_, read, shift, drawn);
    char* end = line;
    *end++ = '(';
    end = WriteReal(end, drawn[0]);
    *end++ = ',';
    end = WriteReal(end, drawn[1]);
    std::memcpy(end, ")c(", 3);
    end = WriteReal(end + 3, drawn[2]);
    *end++ = ',';
    end = WriteReal(end, drawn[3]);
    *end++ = ',';
    end = WriteReal(end, drawn[4]);
    *end++ = ',';
    end = WriteReal(end, drawn[5]);
    std::memcpy(end, ")\n", 2);
    end += 2;
    out.append(line, static_cast<size_t>(end - line));
  }
  double last[2];
  scale_.ScaledPoint<Derivation::kAsRead>(&read[6], nullptr, shift, last);
  char* end = line;
  *end++ = '(';
  end = WriteReal(end, last[0]);
  *end++ = ',';
  end = WriteReal(end, last[1]);
  std::memcpy(end, ")..cycle;\n", 10);
  out.append(line, static_cast<size_t>(end + 10 - line));
}

void CharacterWriter::Write(RecordReader& scratch, std::string& out, Console& console, double italicCorrection) {
  unsigned code = static_cast<uint8_t>(scratch.ReadInteger());
  double w = Scaled(ExtendedReal(scratch.ReadReal()), state_);
  double h = Scaled(ExtendedReal(scratch.ReadReal()), state_);
  double d = Scaled(ExtendedReal(scratch.ReadReal()), state_);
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
    AppendReal(out, Scaled(ExtendedReal(italicCorrection), state_));
    out.append("u#;\n");
  }
  for (int64_t k = 0; k < contours; ++k) WriteContour(scratch, out, d);
  // Ink wherever the winding number is not 0: the font's nonzero fill, with
  // contours of either direction and their overlaps all ink.
  out.append("cull currentpicture dropping (0,0);\nendchar;\n\n");
  console.Write("]");
}

}  // namespace korvel
