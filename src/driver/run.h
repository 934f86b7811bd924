// One run of the converter, from the command line to the exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/command_line.h"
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

// A font loaded once for several conversions of it (korvel-subfonts): the
// font, its text-font tables read when the conversions make text fonts, and
// what its load wrote to the console, which each conversion's transcript
// repeats. Conversions only read it, so they may run on several threads.
struct SharedFont {
  std::string name;  // the input name the runs over it give
  LoadedFont font;
  std::string loadTranscript;
};

// Loads the font of a run with these settings as that run would (the face
// asked for; the text-font tables for -TEXT). A failure is raised as in
// the run.
void LoadSharedFont(const RunSettings& settings, SharedFont& shared);

// The same run over a font already loaded: the checks are made as always,
// then the load's transcript is written and the font taken from shared,
// whose name is the run's input name.
int RunKorvel(const std::vector<std::string>& words, Console& console, const SharedFont& shared);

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
