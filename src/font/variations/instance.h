// The instance of a variable font a run asks for (-AXIS, -INSTANCE), found
// among the font's axes and named instances.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

struct AxisSetting {
  std::array<char, 4> tag{};  // blanks after a shorter tag
  int32_t value = 0;          // 16.16, user units
  std::string valueText;      // as given
};

struct InstanceRequest {
  bool nameGiven = false;  // -INSTANCE
  std::string name;
  bool axesGiven = false;  // -AXIS
  std::vector<AxisSetting> axes;
  bool Given() const { return nameGiven || axesGiven; }
};

// The settings of an -AXIS value, "tag=value[,tag=value...]": a tag of one
// to four characters, a decimal number. A malformed one is refused:
// "ERROR: invalid axis setting W!".
std::vector<AxisSetting> ParseAxisSettings(std::string_view text);

// Sets the instance's user coordinates from the request, once fvar is
// read: the named instance's, then the axes named, each clamped to its
// axis. Refuses a name or an axis the font lacks. Returns the warnings of
// the values that were clamped.
std::vector<std::string> ResolveInstance(LoadedFont& font, const InstanceRequest& request);

// Normalises the instance's coordinates (after avar is read) and returns
// its transcript line, "Instance: wght 700, slnt -10.".
std::string FinishInstance(LoadedFont& font);

// A user value as the transcript writes it: up to four decimals, no
// trailing zeros ("700", "-10", "412.5").
std::string UserValueText(int32_t value);

}  // namespace korvel
