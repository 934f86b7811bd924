/*
 * Runs a program in a child process and collects its output, errors, exit status and peak memory,
 * and provides the temporary folders and file helpers around such runs. Standard output comes
 * through a pipe that the parent drains before it waits, while standard error goes to a file in
 * the working folder that is read after the exit and then removed.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace korvel::test {
namespace {

// Everything the pipe delivers, or its first limit bytes when limit is set.
std::string Drain(int fd, size_t limit) {
  std::string text;
  char buffer[65536];
  ssize_t got;
  // The request shrinks to what is left of the limit, so no byte beyond it is taken: with a limit
  // of 100000 and a full first read of 65536, the next asks for at most 34464.
  while ((limit == 0 || text.size() < limit) &&
         (got = ::read(fd, buffer, limit == 0 ? sizeof buffer : std::min(sizeof buffer, limit - text.size()))) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& words, const std::string& cwd,
                         const RunOptions& options) {
  const std::string& stdoutPath = options.stdoutPath;
  std::string errPath = cwd + "/.stderr-capture";
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  int orphan[2] = {-1, -1};
  if (options.stdoutReaderGone) {
    // The reading end is closed before the fork, so neither process holds it and the child's
    // writes find no reader.
    if (::pipe(orphan) != 0) throw std::runtime_error("pipe");
    ::close(orphan[0]);
  }
  std::string program = options.program.empty() ? KORVEL_BINARY : options.program;
  // The unprivileged user may not reach the build folder (a checkout in a
  // folder only its owner may enter): it runs a copy in a folder of its own.
  std::optional<TempDir> reachable;
  // The copy must outlive the run; its folder is removed when the function returns. mkdtemp gives
  // the folder mode 0700, hence the chmod to let the other user in.
  if (options.asUnprivileged && ::geteuid() == 0) {
    reachable.emplace();
    const std::string copy = reachable->Path(std::filesystem::path(program).filename());
    std::filesystem::copy_file(program, copy);
    if (::chmod(reachable->path().c_str(), 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0) {
      throw std::runtime_error("chmod");
    }
    program = copy;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) _exit(127);
    // Opened without O_CREAT, so stdoutPath must name something that exists.
    int target = stdoutPath.empty() ? out[1] : ::open(stdoutPath.c_str(), O_WRONLY);
    if (options.stdoutReaderGone) target = orphan[1];
    ::dup2(target, 1);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    // Closed only after the error file is open; otherwise that open could be given descriptor 1.
    if (options.stdoutClosed) ::close(1);
    ::close(out[0]);
    // Rights are dropped after the folder is entered and the files are opened, which may need
    // them. Groups go before the user, since after setuid the process could no longer change them.
    if (options.asUnprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(126);
    }
    if (options.addressSpaceLimit != 0) {
      struct rlimit limit {options.addressSpaceLimit, options.addressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(127);
  }
  ::close(out[1]);
  if (options.stdoutReaderGone) ::close(orphan[1]);
  ProgramResult result;
  // Draining comes before waiting: a program that fills the pipe would block, and the wait would
  // never end.
  result.output = Drain(out[0], options.stdoutReadLimit);
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  result.peakKilobytes = usage.ru_maxrss;
  // A program killed by a signal gives -1. Setup failures in the child show as 125 (memory limit),
  // 126 (change of user) or 127 (folder or exec).
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.errors = ReadFileText(errPath);
  ::unlink(errPath.c_str());
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave folders without write permission behind.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& text) const {
  std::ofstream(Path(name), std::ios::binary) << text;
}

void TempDir::Write(const std::string& name, const Bytes& bytes) const {
  std::ofstream(Path(name), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const { return ReadFileText(Path(name)); }

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool TempDir::Exists(const std::string& name) const {
  struct stat info {};
  return ::lstat(Path(name).c_str(), &info) == 0;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace korvel::test
