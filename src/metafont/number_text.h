// The text of the numbers the writer puts in its files: reals with exactly
// four decimals, rounded half away from zero on the exact binary value, and
// plain decimal integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/limits.h"

namespace korvel {

// Appends v with four decimals. A negative value, minus zero included, keeps
// its "-" even when it rounds to zero. Every double is exactly a long double
// and gives the same text in either width.
void AppendReal(std::string& out, long double v);
void AppendReal(std::string& out, double v);
// Writes the text of v at text, which has room for kMaxRealText
// characters, and returns the end.
char* WriteReal(char* text, double v);

void AppendInteger(std::string& out, int64_t v);
// Writes the digits of v (with "-" when negative) at text, which has room
// for 20 characters, and returns the end.
char* WriteInteger(char* text, int64_t v);

// Appends numerator / 2^fractionBits exactly: every decimal it has, no
// trailing zeros, no "." for a whole number, "-" when negative.
void AppendExactBinary(std::string& out, __int128 numerator, int fractionBits);

std::string RealText(long double v);
std::string RealText(double v);

}  // namespace korvel
