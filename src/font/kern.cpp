#include "font/kern.h"

namespace korvel {

void ReadKern(FontReader&, LoadedFont&, Console&) {}  // TODO: not built yet

}  // namespace korvel
