// Times two commands as whole processes, in turn, by the processor time
// (user + system) each child used, and prints the median of each and the
// ratio of the first to the second. Standard output of both goes to
// /dev/null; each runs in the working folder it was started from.
//
//   process_cpu REPETITIONS COMMAND_A... -- COMMAND_B...
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Processor seconds of one run; the run must exit with status 0.
double RunOnce(const std::vector<char*>& argv) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "process_cpu: %s ended with status %d\n", argv[0], status);
    std::exit(1);
  }
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s REPETITIONS COMMAND_A... -- COMMAND_B...\n", argv[0]);
    return 2;
  }
  int repetitions = std::atoi(argv[1]);
  std::vector<char*> a, b;
  int i = 2;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) a.push_back(argv[i]);
  for (++i; i < argc; ++i) b.push_back(argv[i]);
  a.push_back(nullptr);
  b.push_back(nullptr);
  std::vector<double> timesA, timesB;
  for (int r = 0; r < repetitions; ++r) {
    timesA.push_back(RunOnce(a));
    timesB.push_back(RunOnce(b));
  }
  double medianA = Median(timesA), medianB = Median(timesB);
  std::printf("%.2f %.2f %.2f\n", medianA * 1000, medianB * 1000, medianA / medianB);
  return 0;
}
