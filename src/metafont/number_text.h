// The text of the numbers the writer puts in its files: reals with exactly
// four decimals, rounded half away from zero on the exact binary value, and
// plain decimal integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "metafont/extended_real.h"
#include "system/limits.h"

namespace korvel {

// Appends v with four decimals. A negative value, minus zero included, keeps
// its "-" even when it rounds to zero. Every double is exactly an
// ExtendedReal and gives the same text as either.
void AppendReal(std::string& out, const ExtendedReal& v);
void AppendReal(std::string& out, double v);
// Writes the text of v at text, which has room for kMaxRealText
// characters (kMaxExtendedText for an ExtendedReal), and returns the end;
// the characters of that room past the end may be changed.
char* WriteReal(char* text, double v);
char* WriteReal(char* text, const ExtendedReal& v);

void AppendInteger(std::string& out, int64_t v);
// Writes the digits of v (with "-" when negative) at text, which has room
// for 20 characters, and returns the end.
char* WriteInteger(char* text, int64_t v);

// Appends whole + fraction / 2^fractionBits (fraction below 2^fractionBits,
// at most 60 bits), with "-" when negative, exactly: every decimal it has,
// no trailing zeros, no "." for a whole number.
void AppendExactBinary(std::string& out, bool negative, uint64_t whole, uint64_t fraction, int fractionBits);

std::string RealText(const ExtendedReal& v);
std::string RealText(double v);

}  // namespace korvel
