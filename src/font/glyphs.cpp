#include "font/glyphs.h"

namespace korvel {

// TODO: not built yet
void ReadGlyphLocations(FontReader&, LoadedFont&) {}
void ReadGlyphOutlines(FontReader&, LoadedFont&, Console&) {}
GlyphShape MaterialiseGlyph(const LoadedFont&, uint16_t) { return {}; }

}  // namespace korvel
