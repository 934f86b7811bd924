// Writes every hostile font of the test support, with its export list, to
// a folder, to time or fuzz with: <folder>/<name>.ttf and <name>.ttc, and
// <name>.run, the program and the options of its run on one line.
//   make_hostile_fonts <folder>
#include <cstdio>
#include <fstream>

#include "support/hostile_fonts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hostile_fonts <folder>\n");
    return 2;
  }
  for (const korvel::test::HostileFont& f : korvel::test::HostileFonts()) {
    const std::string stem = std::string(argv[1]) + "/" + f.name;
    std::ofstream(stem + ".ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.font.data()), static_cast<std::streamsize>(f.font.size()));
    std::ofstream(stem + ".ttc", std::ios::binary) << f.exportList;
    std::ofstream run(stem + ".run", std::ios::binary);
    run << f.program;
    for (const std::string& option : f.options) run << ' ' << option;
    run << '\n';
    std::printf("%s.ttf: %zu bytes, %s\n", f.name.c_str(), f.font.size(), f.what.c_str());
  }
  return 0;
}
