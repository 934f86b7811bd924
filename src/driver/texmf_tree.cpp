#include "driver/texmf_tree.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "system/fatal_error.h"

extern char** environ;

namespace korvel {
namespace fs = std::filesystem;

void InstallIntoTree(const std::string& tree, const std::string& folder, const std::vector<std::string>& files) {
  const auto refuse = [&] { throw Refusal("ERROR: cannot write to " + tree + "!"); };
  std::error_code error;
  const fs::path target = fs::path(tree) / folder;
  fs::create_directories(target, error);
  if (error) refuse();
  std::set<std::string> names;
  for (const std::string& file : files) {
    const fs::path name = fs::path(file).filename();
    const fs::path temporary = target / ("." + name.string() + ".new");
    fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(temporary, target / name, error);
    if (error) {
      fs::remove(temporary, error);
      refuse();
    }
    names.insert(name.string());
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(target, error)) {
    if (entry.is_regular_file() && !names.count(entry.path().filename().string())) fs::remove(entry.path(), error);
  }
}

void RefreshFileDatabase(const std::string& tree) {
  if (!fs::exists(fs::path(tree) / "ls-R")) return;
  std::string program = "mktexlsr";
  std::string folder = tree;
  char* argv[] = {program.data(), folder.data(), nullptr};
  // Its progress would mix with the program's own transcript.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "mktexlsr", &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace korvel
