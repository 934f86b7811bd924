/*
 * Classifies Unicode values by range tests and writes them as UTF-8, with one constant table as
 * the only shared data. The classifiers take any 32-bit value, but WriteUtf8 checks nothing, so
 * surrogates and values past U+10FFFF must be ruled out before it is called.
 */
#include "system/unicode.h"

namespace korvel {
namespace {

struct Range {
  uint32_t first, last;
};

// Default_Ignorable_Code_Point of Unicode's DerivedCoreProperties.txt.
constexpr Range kDefaultIgnorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

}  // namespace

bool IsSurrogate(uint32_t unicode) { return unicode >= 0xD800 && unicode <= 0xDFFF; }

bool IsNoncharacter(uint32_t unicode) {
  // The mask drops the plane and bit 0, so one comparison catches both U+1FFFE and U+1FFFF.
  return (unicode >= 0xFDD0 && unicode <= 0xFDEF) || ((unicode & 0xFFFE) == 0xFFFE && unicode <= 0x10FFFF);
}

bool IsControl(uint32_t unicode) { return unicode <= 0x1F || (unicode >= 0x7F && unicode <= 0x9F); }

bool IsDefaultIgnorableCodePoint(uint32_t unicode) {
  // The early return depends on the table staying sorted: U+0041 stops at the first entry, U+200C
  // is found at the seventh.
  for (const Range& range : kDefaultIgnorable) {  // in rising order
    if (unicode < range.first) return false;
    if (unicode <= range.last) return true;
  }
  return false;
}

// Needs room for up to kMaxUtf8Length bytes and adds no zero byte. U+20AC gives E2 82 AC.
char* WriteUtf8(char* out, uint32_t unicode) {
  auto continuation = [&](int shift) { *out++ = static_cast<char>(0x80 | ((unicode >> shift) & 0x3F)); };
  if (unicode < 0x80) {
    *out++ = static_cast<char>(unicode);
  } else if (unicode < 0x800) {
    *out++ = static_cast<char>(0xC0 | (unicode >> 6));
    continuation(0);
  } else if (unicode < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (unicode >> 12));
    continuation(6);
    continuation(0);
  } else {
    *out++ = static_cast<char>(0xF0 | (unicode >> 18));
    continuation(12);
    continuation(6);
    continuation(0);
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t unicode) {
  char bytes[kMaxUtf8Length];
  out.append(bytes, static_cast<size_t>(WriteUtf8(bytes, unicode) - bytes));
}

}  // namespace korvel
