// The ligtable of a METAFONT file: kerns and ligatures by left character.
#pragma once

#include <cstdint>
#include <vector>

namespace korvel {

// One step of a ligtable statement: "R kern K" (K from a kerning value in
// font units, scaled like every kern), or "R =: C" for a ligature.
struct LigtableStep {
  int right = 0;
  int32_t kern = 0;
  bool ligature = false;
  int result = 0;  // the ligature's code
};

struct LigtableStatement {
  int left = 0;
  std::vector<LigtableStep> steps;
};

struct Ligtable {
  std::vector<LigtableStatement> statements;  // in the order they are written
  bool closed = false;  // the closing ";" line is written even with no statement
};

}  // namespace korvel
