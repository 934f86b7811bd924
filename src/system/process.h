// Running another program of the TeX installation: by fork and exec with
// an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace korvel {

struct ToolResult {
  bool started = false;  // false: the program was not found or could not be run
  int status = -1;       // its exit status; -1 when it did not exit normally
  std::string output;    // what it wrote to standard output
};

// Runs words[0] (looked up in PATH) with the words as its arguments, input
// from /dev/null, standard error discarded, and waits for it.
ToolResult RunTool(const std::vector<std::string>& words);

}  // namespace korvel
