// What every fuzz target shares: a private folder for the files of a run,
// and the check that a run ended in one of the ways the program defines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::fuzz {

// A folder of this process under /dev/shm (or the temporary folder), made on
// first use, named relative to the working folder: a command-line word that
// begins with '/' is an option.
const std::string& RunFolder();
std::string InRunFolder(const std::string& name);

void WriteFile(const std::string& name, const uint8_t* data, size_t size);
void WriteFile(const std::string& name, const std::string& text);

// Runs the converter in-process on the font and export list (names in the
// run folder) and aborts unless the run ended in a defined way: status 0 after
// a complete run, status 1 after a last line that begins "ERROR:", or status
// N with "Runtime error N at 0x" for one of the run-time error numbers.
// options are added to the command line.
void RunAndCheck(const std::string& fontName, const std::string& listName,
                 const std::vector<std::string>& options = {});

// Aborts, showing the transcript, unless the outcome is a defined one.
void AbortUnlessDefined(int status, const std::string& transcript);

// The same check on a finished run; returns an empty text when the outcome
// is a defined one, otherwise what is wrong with it.
std::string UndefinedOutcome(int status, const std::string& transcript);

}  // namespace korvel::fuzz
