/*
 * Derives the list of folders from the path of the running executable, without checking that they
 * exist; the list is empty when that path cannot be read.
 */
#include "system/installed_files.h"

#include <algorithm>
#include <filesystem>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Compares whole path components, so /a/builder is not inside /a/build, while a folder is inside
// itself.
bool IsInside(const fs::path& file, const fs::path& folder) {
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return end == folder.end();
}

}  // namespace

std::vector<std::string> ExportListFolders() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  std::vector<std::string> folders;
  // For /usr/bin/korvel this gives /usr/share/korvel/encodings.
  folders.push_back((executable.parent_path().parent_path() / "share/korvel/encodings").string());
#if defined(KORVEL_BUILD_DIR) && defined(KORVEL_SOURCE_DIR)
  fs::path build = fs::weakly_canonical(KORVEL_BUILD_DIR, error);
  // The second call sets error anew, hence the second test.
  if (!error && IsInside(fs::weakly_canonical(executable, error), build) && !error) {
    folders.push_back((fs::path(KORVEL_SOURCE_DIR) / "encodings").string());
  }
#endif
  return folders;
}

}  // namespace korvel
