// LaTeX's TS1 sub-encodings: a family declares a number N, and every text
// symbol LaTeX ranks at N or below is taken from the default family
// instead of the family's own TS1 font.
#pragma once

#include <set>

namespace korvel {

// The rank LaTeX gives the symbol of a TS1 code; 0 for a symbol it always
// takes from the family.
int Ts1Rank(int code);

// The sub-encoding that serves a family best whose TS1 fonts all have the
// given codes: the N for which the fewest symbols go wrong (one the family
// lacks but is asked for, one it has but is taken from elsewhere), the
// lowest of several as good.
int Ts1Subset(const std::set<int>& codes);

}  // namespace korvel
