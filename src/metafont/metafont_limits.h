// What METAFONT makes of the numbers the writer puts in its file: every
// number below 4096, every character dimension below 2048 pt, and the
// resolutions at which the file's lengths stay inside METAFONT's pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "metafont/extended_real.h"

namespace korvel {

// v as the file holds it (four decimals), in ten-thousandths; negative for
// a negative v.
int64_t WrittenTenThousandths(const ExtendedReal& v);
int64_t WrittenTenThousandths(double v);

// The largest absolute value of the numbers written in text, in
// ten-thousandths; 0 when it holds none.
int64_t LargestNumberIn(std::string_view text);

// The value METAFONT reads for a written number of that many
// ten-thousandths, in units of 2^-16 (its own rounding of the decimals).
int64_t ScaledOfWritten(int64_t tenThousandths);

// The highest whole resolution, up to ceiling dpi, at which a written
// length of that many ten-thousandths of a point stays inside METAFONT's
// pixel limit, counted as METAFONT counts it: the pixels per point of
// mode_setup (the resolution over 72.27), times the length.
int HighestResolution(int64_t lengthTenThousandths, int ceiling);

}  // namespace korvel
