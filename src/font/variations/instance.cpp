/*
 * Turns the text of an axis request into 16.16 coordinates for a variable font, and writes such
 * values back as text. ParseAxisSettings splits and checks the text without looking at a font;
 * ResolveInstance matches the settings with the font's axes and fills userCoordinates;
 * FinishInstance derives the normalised coordinates from those. So fvar must be read before
 * ResolveInstance, and ResolveInstance must run before FinishInstance. A malformed setting or an
 * unknown name or axis is thrown as a Refusal, while a setting outside its axis gives a warning.
 */
#include "font/variations/instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "font/variations/normalise.h"
#include "system/fatal_error.h"

namespace korvel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: sign, digits, point and digits; at least one digit.
bool IsDecimal(std::string_view text) {
  // digits counts both sides of the point together, so "5." and ".5" pass while "." and "-" do
  // not.
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // Text left over fails the test, which keeps exponents, hexadecimal numbers, "inf" and leading
  // blanks from strtod, which would accept them.
  return digits > 0 && i == text.size();
}

AxisSetting ParseSetting(std::string_view setting) {
  const size_t equals = setting.find('=');
  const auto refuse = [&] { return Refusal("ERROR: invalid axis setting " + std::string(setting) + "!"); };
  // The tag is what stands before the first '='; a second '=' falls into the value and fails
  // IsDecimal.
  if (equals == std::string_view::npos || equals == 0 || equals > 4) throw refuse();
  std::string_view tag = setting.substr(0, equals), value = setting.substr(equals + 1);
  if (!IsDecimal(value)) throw refuse();
  const double number = std::strtod(std::string(value).c_str(), nullptr);
  if (!(std::fabs(number) < 32768.0)) throw refuse();
  AxisSetting result;
  // The blanks let a short tag equal the font's four-byte tag when ResolveInstance compares them.
  result.tag.fill(' ');
  for (size_t k = 0; k < tag.size(); ++k) {
    if (tag[k] < 0x20 || tag[k] > 0x7E) throw refuse();
    result.tag[k] = tag[k];
  }
  // For example, 412.5 becomes 27033600.
  result.value = static_cast<int32_t>(std::lround(number * 65536.0));
  result.valueText = std::string(value);
  return result;
}

std::string TagText(const std::array<char, 4>& tag) {
  std::string text(tag.begin(), tag.end());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Names are compared without regard to case, blanks left out.
std::string NameKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == ' ') continue;
    // Only ASCII letters change case; other bytes must match exactly. "Semi Bold" and "semibold"
    // both give SEMIBOLD.
    key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return key;
}

const NamedInstance& FindInstance(const LoadedFont& font, const std::string& name) {
  const std::string key = NameKey(name);
  for (const NamedInstance& instance : font.variations.fvar.instances) {
    if (NameKey(instance.subfamilyName) == key) return instance;
  }
  std::string names;
  for (const NamedInstance& instance : font.variations.fvar.instances) {
    names += (names.empty() ? "" : ", ") + instance.subfamilyName;
  }
  throw Refusal("ERROR: font file " + font.fileName + " has no instance " + name + "; it has " + names + "!");
}

}  // namespace

std::vector<AxisSetting> ParseAxisSettings(std::string_view text) {
  std::vector<AxisSetting> settings;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // An empty piece goes to ParseSetting too and is refused there, so empty text, a doubled comma
    // or a comma at the end fails.
    settings.push_back(ParseSetting(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) return settings;
    start = comma + 1;
  }
}

std::string UserValueText(int32_t value) {
  char text[32];
  // The four decimals ensure a point, which stops the stripping of zeros: 700 goes from "700.0000"
  // to "700." to "700". Without the point its own zeros would be lost too.
  std::snprintf(text, sizeof text, "%.4f", value / 65536.0);
  std::string result(text);
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  // A tiny negative value such as -1/65536 prints as "-0.0000" and would end as "-0".
  if (result == "-0") result = "0";
  return result;
}

// Builds the coordinates in layers: the defaults, then the named instance, then the settings in
// the order given, so the later of two settings for one axis wins. instanced is set last, so a
// Refusal leaves it as it was.
std::vector<std::string> ResolveInstance(LoadedFont& font, const InstanceRequest& request) {
  FontVariations& v = font.variations;
  const std::vector<VariationAxis>& axes = v.fvar.axes;
  v.userCoordinates.resize(axes.size());
  for (size_t k = 0; k < axes.size(); ++k) v.userCoordinates[k] = axes[k].defaultValue;
  if (request.nameGiven) v.userCoordinates = FindInstance(font, request.name).coordinates;
  std::vector<std::string> warnings;
  for (const AxisSetting& setting : request.axes) {
    bool found = false;
    for (size_t k = 0; k < axes.size(); ++k) {
      if (axes[k].axisTag != setting.tag) continue;
      found = true;
      // The range is widened to hold the default, so low cannot exceed high, which std::clamp
      // requires.
      const int32_t low = std::min(axes[k].minValue, axes[k].defaultValue);
      const int32_t high = std::max(axes[k].maxValue, axes[k].defaultValue);
      const int32_t used = std::clamp(setting.value, low, high);
      if (used != setting.value) {
        warnings.push_back("WARNING: axis " + TagText(setting.tag) + " value " + setting.valueText + " is outside " +
                           UserValueText(low) + " to " + UserValueText(high) + "; " + UserValueText(used) +
                           " is used.");
      }
      v.userCoordinates[k] = used;
    }
    if (!found) {
      throw Refusal("ERROR: font file " + font.fileName + " has no axis " + TagText(setting.tag) + "!");
    }
  }
  // A named instance's coordinates outside its axes are clamped too.
  for (size_t k = 0; k < axes.size(); ++k) {
    // This pass gives no warning; values from the settings are already in range and stay as they
    // are.
    v.userCoordinates[k] = std::clamp(v.userCoordinates[k], std::min(axes[k].minValue, axes[k].defaultValue),
                                      std::max(axes[k].maxValue, axes[k].defaultValue));
  }
  v.instanced = true;
  return warnings;
}

std::string FinishInstance(LoadedFont& font) {
  FontVariations& v = font.variations;
  v.normalised = NormaliseCoordinates(v, v.userCoordinates);
  std::string line = "Instance:";
  for (size_t k = 0; k < v.fvar.axes.size(); ++k) {
    line += (k == 0 ? " " : ", ") + TagText(v.fvar.axes[k].axisTag) + " " + UserValueText(v.userCoordinates[k]);
  }
  return line + ".";
}

}  // namespace korvel
