// What the program needs to know of Unicode values: which ones are no
// character to show or to list, and their UTF-8 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel {

// U+D800 to U+DFFF: halves of UTF-16 pairs, never characters of their own.
bool IsSurrogate(uint32_t unicode);
// U+FDD0 to U+FDEF and the last two values of every plane (U+FFFE, U+FFFF,
// U+1FFFE, ...): values Unicode keeps from ever being characters.
bool IsNoncharacter(uint32_t unicode);
// The C0 and C1 controls and DEL (U+0000 to U+001F, U+007F to U+009F).
bool IsControl(uint32_t unicode);
// Unicode's Default_Ignorable_Code_Point: characters with no visible form
// of their own (joiners, bidirectional controls, variation selectors,
// tags, ...).
bool IsDefaultIgnorableCodePoint(uint32_t unicode);

// The UTF-8 form of a Unicode scalar value (not a surrogate, at most
// U+10FFFF): written at out (returning its end) or appended.
constexpr size_t kMaxUtf8Length = 4;
char* WriteUtf8(char* out, uint32_t unicode);
void AppendUtf8(std::string& out, uint32_t unicode);

}  // namespace korvel
