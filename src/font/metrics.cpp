#include "font/metrics.h"

namespace korvel {

// TODO: not built yet
void ReadMaxp(FontReader&, LoadedFont&) {}
void ReadHead(FontReader&, LoadedFont&) {}
void ReadHhea(FontReader&, LoadedFont&) {}
void ReadHmtx(FontReader&, LoadedFont&) {}
void ReadPclt(FontReader&, LoadedFont&, Console&) {}

}  // namespace korvel
