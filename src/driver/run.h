// One run of the converter, from the command line to the exit status.
#pragma once

#include <string>
#include <vector>

#include "system/console.h"

namespace korvel {

// words[0] is the program name as invoked. Every end of the run, a fatal
// failure included, comes back here as the exit status: nothing inside
// exits the process, so a run can be made in-process.
int RunKorvel(const std::vector<std::string>& words, Console& console);

}  // namespace korvel
