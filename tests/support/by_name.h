// Shortcuts of the tests: the steps of a run with their files opened by
// name, and texts the writer makes inside larger ones.
#pragma once

#include <string>
#include <vector>

#include "driver/run.h"
#include "metafont/export_font.h"
#include "metafont/export_list.h"
#include "metafont/metafont_file.h"

namespace korvel {

// ExportFont with the export list opened by its name.
void ExportFont(const GlyphFace& face, const ExportOptions& options, Console& console);
// ReadExportList with the list opened by its name.
std::vector<ExportEntry> ReadExportList(const GlyphFace& face, const std::string& name, Console& console);
// LoadFont with the font opened by its name.
void LoadFont(const std::string& name, LoadedFont& font, Console& console, const LoadRequest& request = {});

// The kerning ligtable of the font (KernLigtable), written.
void AppendLigtable(std::string& out, const GlyphFace& face, const std::vector<ExportEntry>& entries,
                    const WriterState& state);

// "(x,y)" with four decimals each, as the path conversion writes a point.
std::string FormatPoint(double x, double y);

}  // namespace korvel
