/*
 * Opens the named file or derives the kerning ligtable, then hands over to the program's own
 * functions, so a test needs one call.
 */
#include "support/by_name.h"

#include "metafont/number_text.h"
#include "system/files.h"

namespace korvel {

void ExportFont(const GlyphFace& face, const ExportOptions& options, Console& console) {
  InputFile exportList(options.exportListName);
  // The extra InputFile argument selects the other overload; without it this function would call
  // itself.
  ExportFont(face, options, exportList, console);
}

std::vector<ExportEntry> ReadExportList(const GlyphFace& face, const std::string& name, Console& console) {
  InputFile file(name);
  return ReadExportList(face, name, file, console);
}

void LoadFont(const std::string& name, LoadedFont& font, Console& console, const LoadRequest& request) {
  InputFile file(name);
  LoadFont(file, name, font, console, request);
}

void AppendLigtable(std::string& out, const GlyphFace& face, const std::vector<ExportEntry>& entries,
                    const WriterState& state) {
  AppendLigtableStatements(out, KernLigtable(face, entries), state);
}

std::string FormatPoint(double x, double y) {
  // AppendReal extends the text in place, so these calls must stay in the order of the written
  // point.
  std::string text = "(";
  AppendReal(text, x);
  text.push_back(',');
  AppendReal(text, y);
  text.push_back(')');
  return text;
}

}  // namespace korvel
