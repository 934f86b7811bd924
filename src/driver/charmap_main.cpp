/*
 * Starts the character map program: it prepares signals and memory handling, then returns the
 * status RunCharmap gives.
 */
#include <csignal>
#include <string>
#include <vector>

#include "driver/charmap.h"
#include "system/allocator.h"
#include "system/console.h"
#include "system/fatal_error.h"

int main(int argc, char** argv) {
  // With the signal ignored, output to a closed pipe fails as an ordinary write error instead of
  // killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  korvel::TuneAllocator();
  korvel::InstallOutOfMemoryHandler();
  std::vector<std::string> words(argv, argv + argc);
  korvel::StdoutConsole console;
  return korvel::RunCharmap(words, console);
}
