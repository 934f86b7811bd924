// The run-time error a step of the converter stops with.
#pragma once

#include "system/fatal_error.h"

namespace korvel::test {

// The error number of the fatal failure the step raises, or 0 when it
// completes.
template <typename Step>
int FatalNumberOf(Step&& step) {
  try {
    step();
  } catch (const FatalError& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace korvel::test
