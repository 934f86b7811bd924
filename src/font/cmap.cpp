#include "font/cmap.h"

namespace korvel {

void ReadCmap(FontReader&, LoadedFont&) {}  // TODO: not built yet
uint16_t GlyphIndexOf(const LoadedFont&, uint16_t) { return 65535; }

}  // namespace korvel
