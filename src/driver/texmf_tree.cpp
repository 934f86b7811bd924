/*
 * Locates a TeX tree, writes a family's files into it and erases what they replace. WriteFolder
 * carries the main flow: MakeFolders, then ReplaceFile for each file, then EraseFilesExcept, so
 * nothing is erased until all the new files are in place. Writing reports failure by false or a
 * Refusal, while erasing is silent and passes over what it cannot open. No state is kept between
 * calls; kpsewhich and the file system are asked anew.
 */
#include "driver/texmf_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "system/fatal_error.h"
#include "system/process.h"

namespace korvel {
namespace {

std::string KpseVariable(const char* name) {
  ToolResult result = RunTool({"kpsewhich", "-var-value", name});
  if (!result.started || result.status != 0) return "";
  std::string value = result.output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

bool IsFolder(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/" and "a" gives ".". Since "/" and "."
// give themselves, a loop climbing the parents can tell when it has reached the top.
std::string Parent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The names are gathered before the caller acts on them, so erasing cannot disturb the reading of
// the folder. A folder that cannot be opened gives no names.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool IsRegularFile(const std::string& path) {
  struct stat s;
  return lstat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

void EraseFilesEndingIn(const std::string& folder, const std::string& ending) {
  for (const std::string& name : Entries(folder)) {
    const std::string path = folder + "/" + name;
    // The length test comes first because the subtraction would wrap around for a name shorter
    // than the ending.
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0 &&
        IsRegularFile(path)) {
      unlink(path.c_str());
    }
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string DefaultTexmfTree() {
  std::string tree = KpseVariable("TEXMFHOME");
  if (!tree.empty()) return tree;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/texmf" : "";
}

std::string TexmfVarTree() { return KpseVariable("TEXMFVAR"); }

bool CanWriteUnder(const std::string& folder) {
  std::string path = folder.empty() ? "." : folder;
  while (!IsFolder(path)) {
    struct stat s;
    if (lstat(path.c_str(), &s) == 0) return false;  // a file stands where a folder must be
    const std::string parent = Parent(path);
    if (parent == path) return false;
    path = parent;
  }
  // Making an entry in a folder takes both write and search permission.
  return access(path.c_str(), W_OK | X_OK) == 0;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty() || IsFolder(folder)) return true;
  const std::string parent = Parent(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  // Another process may make the folder after the test above; EEXIST is then success, provided a
  // folder stands there.
  return mkdir(folder.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(folder));
}

bool ReplaceFile(const std::string& name, const std::string& text) {
  const size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // The temporary file lies in the same folder because rename cannot cross file systems.
  std::string temporary = folder + "/." + base + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; an installed file is as readable as
  // any the user makes.
  const mode_t mask = umask(0);
  umask(mask);
  // A umask of 022 gives mode 0644. The data is synced before the rename, so that name does not
  // come to stand for a file whose contents were never stored.
  bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // close stands first so that it runs even when writing has failed.
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), name.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void EraseFilesExcept(const std::string& folder, const std::set<std::string>& keep) {
  for (const std::string& name : Entries(folder)) {
    const std::string path = folder + "/" + name;
    if (!keep.contains(name) && IsRegularFile(path)) unlink(path.c_str());
  }
}

void EraseGeneratedFonts(const std::string& tree, const std::string& family) {
  const std::string below = "/public/korvel/" + family;
  EraseFilesEndingIn(tree + "/fonts/tfm" + below, ".tfm");
  const std::string pk = tree + "/fonts/pk";
  for (const std::string& mode : Entries(pk)) EraseFilesEndingIn(pk + "/" + mode + below, "pk");
}

std::string SourceFolder(const std::string& tree, const std::string& family) {
  return tree + "/fonts/source/public/korvel/" + family;
}

std::string TexFolder(const std::string& tree, const std::string& family) {
  return tree + "/tex/latex/korvel/" + family;
}

void WriteFolder(const std::string& tree, const std::string& folder, const std::map<std::string, std::string>& files) {
  if (!MakeFolders(folder)) throw Refusal("ERROR: cannot write to " + tree + "!");
  std::set<std::string> names;
  for (const auto& [name, text] : files) {
    if (!ReplaceFile(folder + "/" + name, text)) throw Refusal("ERROR: cannot write to " + tree + "!");
    names.insert(name);
  }
  // Reached only when every file was replaced. An empty files map therefore clears the folder of
  // regular files.
  EraseFilesExcept(folder, names);
}

void EraseFamilyFonts(const std::string& tree, const std::string& family) {
  EraseGeneratedFonts(tree, family);
  const std::string var = TexmfVarTree();
  // An empty tree would turn the paths below into ones starting at the root, such as /fonts/tfm.
  if (!var.empty()) EraseGeneratedFonts(var, family);
}

bool RefreshFileDatabase(const std::string& tree) {
  if (access((tree + "/ls-R").c_str(), F_OK) != 0) return true;
  ToolResult result = RunTool({"mktexlsr", tree});
  return result.started && result.status == 0;
}

}  // namespace korvel
