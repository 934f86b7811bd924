/*
 * Prepares signals and memory handling for the process, then returns RunSubfonts' status as its
 * own.
 */
#include <csignal>
#include <string>
#include <vector>

#include "driver/subfonts.h"
#include "system/allocator.h"
#include "system/console.h"
#include "system/fatal_error.h"

int main(int argc, char** argv) {
  // Writing to a closed pipe now fails with EPIPE instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  korvel::TuneAllocator();
  korvel::InstallOutOfMemoryHandler();
  std::vector<std::string> words(argv, argv + argc);
  korvel::StdoutConsole out;
  korvel::StdoutConsole errors(2);
  return korvel::RunSubfonts(words, out, errors);
}
