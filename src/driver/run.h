// One run of the converter, from the command line to the exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "font/sfnt/collection.h"
#include "font/sfnt/load_sequence.h"
#include "font/loaded_font.h"
#include "system/console.h"
#include "system/files.h"

namespace korvel {

// words[0] is the program name as invoked. Every end of the run, a fatal
// failure included, comes back here as the exit status: nothing inside
// exits the process, so a run can be made in-process.
int RunKorvel(const std::vector<std::string>& words, Console& console);

// Runs a step of the program and turns each way it can stop (a fatal
// failure, a refusal, no memory) into its report and exit status.
int RunReportingFailures(Console& console, const std::function<int()>& run);

// Reads the font file whole and reads its tables (ReadFontTables, on the
// face asked for, in a collection).
void LoadFont(const std::string& name, LoadedFont& font, Console& console, const FaceRequest& face = {},
              const InstanceRequest& instance = {});
// The same for a font file already open; name is the name it is known by.
void LoadFont(InputFile& file, const std::string& name, LoadedFont& font, Console& console,
              const FaceRequest& face = {}, const InstanceRequest& instance = {});

}  // namespace korvel
