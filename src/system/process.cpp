/*
 * Runs a program found through PATH, collects its standard output and waits for it to end, with
 * its input and error output tied to /dev/null. A second pipe tells a failed exec apart from a
 * program that ran and failed.
 */
#include "system/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace korvel {

ToolResult RunTool(const std::vector<std::string>& words) {
  ToolResult result;
  if (words.empty()) return result;
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  int started[2];  // closed on exec: a byte arrives only when exec failed
  if (pipe(pipeFds) != 0) return result;
  if (pipe2(started, O_CLOEXEC) != 0) {
    close(pipeFds[0]), close(pipeFds[1]);
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(pipeFds[1], 1);
    dup2(null, 2);
    close(pipeFds[0]);
    close(started[0]);
    execvp(argv[0], argv.data());
    const char failed = 1;
    (void)!write(started[1], &failed, 1);
    // Unlike exit, this does not flush stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held these write ends, its reads would never see the end.
  close(pipeFds[1]);
  close(started[1]);
  if (pid < 0) {
    close(pipeFds[0]), close(started[0]);
    return result;
  }
  char buffer[4096];
  // Drained before waitpid, since a child blocked on a full pipe would never exit.
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  char failed = 0;
  ssize_t n;
  while ((n = read(started[0], &failed, 1)) < 0 && errno == EINTR) {
  }
  close(started[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.started = n == 0;
  // A program killed by a signal leaves status at its initial value.
  if (result.started && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace korvel
