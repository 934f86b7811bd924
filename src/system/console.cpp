#include "system/console.h"

#include <unistd.h>

#include <cerrno>

#include "system/fatal_error.h"

namespace korvel {

void Console::Write(std::string_view text) {
  if (text.empty()) return;
  Emit(text);
  lineOpen_ = text.back() != '\n';
}

void Console::Line(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text).push_back('\n');
  Write(line);
}

void StdoutConsole::Emit(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseFatal(kWriteFault);
    }
    if (written == 0) RaiseFatal(kWriteFault);
    text.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace korvel
