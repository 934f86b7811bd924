// The ToUnicode CMap of an installed font: what each character code
// stands for, so that text can be searched and copied from the PDF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metafont/export_list.h"

namespace korvel {

// The Unicode text of one character: its value, a ligature of the
// Alphabetic Presentation Forms (U+FB00 to U+FB06) as its letters ("fi"),
// a pair as both values; nothing for a default-ignorable character.
std::vector<uint32_t> UnicodeTextOf(const ExportEntry& entry);

// The CMap resource named name, one bfchar line per code that has a text
// (the last entry of a code counting), in code order, in blocks of 100.
std::string ToUnicodeCMap(const std::string& name, const std::vector<ExportEntry>& entries);

}  // namespace korvel
