// Where the export lists that come with the program are found.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// The folders to look in for an export list named without a folder: the
// installed share/korvel/encodings beside the bin folder of the running
// executable and, for a program run from its build folder, the source
// tree's encodings/. Found from the executable itself, not the environment.
std::vector<std::string> ExportListFolders();

}  // namespace korvel
