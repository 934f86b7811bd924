// Character records of the scratch file turned into METAFONT characters:
// a first pass that measures, a second that writes beginchar blocks whose
// contours are neg paths of c segments.
#pragma once

#include <string>

#include "metafont/coordinate_text.h"
#include "metafont/records.h"
#include "metafont/segment_text.h"
#include "metafont/writer_state.h"
#include "system/console.h"

namespace korvel {

// First pass, one character record: raises maxHeight to its H / 100 and
// maxLength to the largest absolute value its block will hold (width,
// height, depth, outline points, in scratch units).
void MeasureCharacter(RecordReader& scratch, WriterState& state);

// Second pass: character records written as beginchar blocks at the scale
// of one WriterState, which must outlive the writer.
class CharacterWriter {
 public:
  explicit CharacterWriter(const WriterState& state);

  // One character record: appends its block and an empty line to out, and
  // echoes " [code]" on the console. An italic correction above 0 (in
  // scratch units) is set as the character's charic.
  void Write(RecordReader& scratch, std::string& out, Console& console, double italicCorrection = 0);

 private:
  // A character's shift, for either way of writing its segments.
  struct Shifts {
    CoordinateText::Shift points;
    SegmentText::Shift segments;
  };
  // One contour record: appends its path, its y values shifted up.
  void WriteContour(RecordReader& scratch, std::string& out, const Shifts& shifts);
  // The line of a segment of whole values, at text.
  char* WriteWholeSegment(char* text, const int16_t* values, const Shifts& shifts) const;

  CoordinateText points_;
  SegmentText segments_;
};

}  // namespace korvel
