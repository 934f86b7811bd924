// Text helpers of the platform layer.
#include "system/text.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(UpperCaseText, TurnsOnlyAsciiLettersUp) {
  EXPECT_EQ(UpperCaseText("export.ttc"), "EXPORT.TTC");
  EXPECT_EQ(UpperCaseText("a1-z\xe9\xff{"), "A1-Z\xe9\xff{");
}

}  // namespace
}  // namespace korvel
