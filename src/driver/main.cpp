#include <string>
#include <vector>

#include "driver/run.h"
#include "system/console.h"
#include "system/fatal_error.h"

int main(int argc, char** argv) {
  korvel::InstallOutOfMemoryHandler();
  std::vector<std::string> words(argv, argv + argc);
  korvel::StdoutConsole console;
  return korvel::RunKorvel(words, console);
}
