#include "metafont/export_font.h"

namespace korvel {

void ExportFont(const LoadedFont&, const ExportOptions&, Console&) {}  // TODO: not built yet

}  // namespace korvel
