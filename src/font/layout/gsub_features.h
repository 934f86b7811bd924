// The GSUB features asked for with -FEATURE: which lookups they list in the
// chosen script and language system, and the glyph they draw for another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font/loaded_font.h"

namespace korvel {

// One item of -FEATURE: a feature tag and, for its alternate
// substitutions, the alternate taken (counted from 1).
struct FeatureSetting {
  std::string text;  // as given
  uint32_t tag = 0;
  uint16_t alternate = 1;
};

struct FeatureRequest {
  std::vector<FeatureSetting> features;  // none: GSUB is read for ligatures only, as always
  uint32_t langSysTag = 0;  // -LANG; 0: the script's default language system
  std::string langSysText;
  bool ligatures = false;  // a text font: the ligature lookups are read too
};

// "smcp,onum,salt:2": tags of four characters of 0x20 to 0x7E, each
// optionally with ":N" (N from 1 to 65535), separated by commas; a tag given
// twice counts once, its last N counting. Refuses an item that is not one:
// "ERROR: invalid feature T!".
std::vector<FeatureSetting> ParseFeatureList(std::string_view text);

// A -LANG value: one to four characters of 0x20 to 0x7E, padded with blanks
// as language system tags are ("TRK" is "TRK "). Refuses any other:
// "ERROR: invalid language system T!".
uint32_t ParseLangSysTag(std::string_view text);

// Reads the lookups of the requested features into font.gsubFeatures (and,
// for a text font, checks the ligature lookups the text font will read).
// Refuses a GSUB that is damaged where it is read, a language system the
// chosen script lacks and a feature its language system lacks. Nothing is
// read without requested features.
void ReadGsubFeatures(LoadedFont& font, const FeatureRequest& request);

// Whether the font's GSUB lists the feature in the chosen script's default
// language system (false without GSUB, or for a damaged one).
bool HasGsubFeature(const LoadedFont& font, std::string_view tag);

// The glyph drawn for glyph: every lookup of the requested features applied
// in lookup-list order, the first subtable that covers the glyph deciding.
// replacedBy (one flag per requested feature) marks the features whose
// lookups changed it.
uint16_t SubstitutedGlyph(const LoadedFont& font, uint16_t glyph, std::vector<bool>* replacedBy = nullptr);

// "Feature smcp: 2 lookups, 26 glyphs replaced." (", 1 lookup passed over"
// before the point when there are such).
std::string FeatureLine(const FeatureFound& feature, uint32_t replaced);

}  // namespace korvel
