// Fuzz target: the input is an export list, run against a fixed small font
// with kerning pairs.
#include <cstddef>
#include <cstdint>

#include "fuzz_run.h"
#include "support/small_font.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const korvel::test::Bytes font = korvel::test::SmallFont();
  korvel::fuzz::WriteFile("font.ttf", font.data(), font.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvel::fuzz::WriteFile("export.ttc", data, size);
  korvel::fuzz::RunAndCheck("font.ttf", "export.ttc");
  return 0;
}
