// Running the built program, and the temporary folders the runs work in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/font_builder.h"

namespace korvel::test {

struct ProgramResult {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string output;  // everything it wrote to standard output
  std::string errors;  // everything it wrote to standard error
  long peakKilobytes = 0;  // the largest resident set the program reached
};

struct RunOptions {
  std::string stdoutPath;     // set: standard output goes to this file, not collected
  bool asUnprivileged = false;  // run as user and group 65534 (when started as root)
  bool stdoutClosed = false;     // the program starts with file descriptor 1 closed
  bool stdoutReaderGone = false;  // standard output is a pipe whose reading end is closed
  size_t stdoutReadLimit = 0;  // set: the pipe's reader takes this many bytes, then closes its end
  uint64_t addressSpaceLimit = 0;  // bytes; 0: no limit
  std::string program;  // the executable to run; empty: korvel
};

// Runs the korvel executable in folder cwd. words[0] is the program name as
// invoked (argv[0]).
ProgramResult RunProgram(const std::vector<std::string>& words, const std::string& cwd,
                         const RunOptions& options = {});

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) const;
  void Write(const std::string& name, const Bytes& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFileText(const std::string& path);

// The executable of that name in a folder of PATH (an empty entry is the
// working folder), or "" when there is none.
std::string FindProgram(const std::string& name);

}  // namespace korvel::test
