// The order in which a font's tables are read, which of them a font may
// lack, and the reading of them all.
#pragma once

#include <string_view>

#include "font/layout/gsub_features.h"
#include "font/sfnt/collection.h"
#include "font/variations/instance.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// What a load reads: the face of a collection; whether the font is
// converted as a text font, for which post, OS/2 and GSUB are read too
// (all optional, without a progress line; a damaged GSUB gets one); the
// instance of a variable font (-AXIS, -INSTANCE); the GSUB features of
// -FEATURE, read last (their ligatures too for a text font, whose flag the
// load sets).
struct LoadRequest {
  FaceRequest face;
  bool textFont = false;
  InstanceRequest instance;
  FeatureRequest features;
};

// Reads the table directory (of the face asked for, in a collection) and
// runs every table reader the request needs in order, each on a view of
// its own table, with the progress transcript from "Tables:" to "Font
// loaded, N glyphs."; with an instance asked for, the variation tables are
// read too and the transcript names the instance before "Font loaded".
// Then it reads the features asked for.
void ReadFontTables(LoadedFont& font, Console& console, const LoadRequest& request = {});

// The axes and named instances of a variable font (fvar, with the names
// they give), read without a progress line; nothing for a font without fvar.
void ReadVariationAxes(LoadedFont& font);

}  // namespace korvel
