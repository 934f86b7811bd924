#include <csignal>
#include <string>
#include <vector>

#include "driver/run.h"
#include "system/allocator.h"
#include "system/console.h"
#include "system/fatal_error.h"

int main(int argc, char** argv) {
  // A pipe whose reader has gone (a pager that was quit) must fail the
  // write like any other failed write, not end the process by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  korvel::TuneAllocator();
  korvel::InstallOutOfMemoryHandler();
  std::vector<std::string> words(argv, argv + argc);
  korvel::StdoutConsole console;
  return korvel::RunKorvel(words, console);
}
