/*
 * Chooses a TS1 sub-encoding number by trying each one from 0 to 9 against a fixed table of ranks
 * and counting the symbols it would get wrong. Codes absent from the table have rank 0 and do not
 * affect the choice.
 */
#include "driver/ts1_subset.h"

#include <utility>

namespace korvel {
namespace {

// As LaTeX's textcomp support ranks them (ranks 2 to 9; others are 0).
constexpr std::pair<int, int> kRanks[] = {
    {0, 2},   {1, 2},   {2, 2},   {3, 2},   {4, 2},   {5, 2},   {6, 2},   {7, 2},   {8, 2},   {9, 2},
    {10, 2},  {11, 2},  {12, 2},  {21, 9},  {22, 9},  {24, 4},  {25, 4},  {26, 2},  {27, 2},  {28, 2},
    {29, 2},  {32, 8},  {45, 2},  {47, 7},  {48, 2},  {49, 2},  {50, 2},  {51, 2},  {52, 2},  {53, 2},
    {54, 2},  {55, 2},  {56, 2},  {57, 2},  {60, 3},  {61, 7},  {62, 3},  {77, 2},  {79, 2},  {87, 7},
    {91, 2},  {93, 2},  {94, 4},  {95, 4},  {96, 2},  {98, 2},  {99, 2},  {100, 2}, {108, 2}, {109, 2},
    {110, 2}, {126, 2}, {127, 2}, {128, 2}, {129, 2}, {130, 2}, {131, 2}, {134, 9}, {137, 9}, {138, 2},
    {139, 2}, {140, 6}, {141, 4}, {142, 4}, {143, 2}, {144, 2}, {145, 2}, {146, 4}, {147, 2}, {148, 8},
    {149, 8}, {150, 4}, {152, 2}, {153, 2}, {154, 2}, {155, 5}, {156, 2}, {157, 5}, {158, 2}, {159, 2},
    {160, 2}, {161, 2}, {164, 6}, {168, 2}, {171, 2}, {173, 2}, {175, 2}, {178, 9}, {179, 9}, {180, 2},
    {181, 7}, {184, 2}, {185, 9}, {187, 2}, {191, 8},
};

}  // namespace

int Ts1Rank(int code) {
  for (const auto& [c, rank] : kRanks) {
    if (c == code) return rank;
  }
  return 0;
}

int Ts1Subset(const std::set<int>& codes) {
  int best = 0, fewest = -1;
  for (int n = 0; n <= 9; ++n) {
    int wrong = 0;
    for (const auto& [code, rank] : kRanks) {
      const bool has = codes.contains(code);
      // A symbol ranked above n is expected in the family, so lacking it is wrong; at n or below,
      // having it is. With no codes at all, 9 leaves none wrong.
      if (rank > n ? !has : has) ++wrong;
    }
    // Strictly fewer keeps the lowest n on a tie: a family with every listed code gets 0, not 1.
    if (fewest < 0 || wrong < fewest) best = n, fewest = wrong;
  }
  return best;
}

}  // namespace korvel
