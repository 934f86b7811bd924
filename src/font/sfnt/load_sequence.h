// The order in which a font's tables are read, which of them a font may
// lack, and the reading of them all.
#pragma once

#include <string_view>

#include "font/sfnt/collection.h"
#include "font/variations/instance.h"
#include "font/loaded_font.h"
#include "system/console.h"

namespace korvel {

// Reads the table directory (of the face asked for, in a collection) and
// runs every table reader in order, each on a view of its own table, with
// the progress transcript from "Tables:" to "Font loaded, N glyphs.". With
// an instance asked for, the variation tables are read too and the
// transcript names the instance before "Font loaded".
void ReadFontTables(LoadedFont& font, Console& console, const FaceRequest& face = {},
                    const InstanceRequest& instance = {});

// The axes and named instances of a variable font (fvar, with the names
// they give), read without a progress line; nothing for a font without fvar.
void ReadVariationAxes(LoadedFont& font);

// The tables only a text font (-TEXT) uses, post and OS/2, read without a
// progress line; both are optional.
void ReadTextFontTables(LoadedFont& font);

// Runs the one step of the load that reads the table tagged tag, without
// its progress text, as the load runs it: a table a font may lack is
// noted, one it needs is refused. The directory must have been read.
void ReadTable(LoadedFont& font, std::string_view tag, Console& console);

}  // namespace korvel
