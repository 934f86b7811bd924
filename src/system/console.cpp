#include "system/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {

void Console::Write(std::string_view text) {
  if (text.empty()) return;
  Emit(text);
  lineOpen_ = text.back() != '\n';
}

void Console::Line(std::string_view text) {
  if (!text.empty()) Emit(text);
  Emit("\n");
  lineOpen_ = false;
}

namespace {

void WriteOut(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), std::min(text.size(), kConsoleBlockSize));
    if (written < 0) {
      if (errno == EINTR) continue;
      RaiseFatal(kWriteFault);
    }
    if (written == 0) RaiseFatal(kWriteFault);
    text.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

StdoutConsole::StdoutConsole(int fd) : fd_(fd) { buffer_.reserve(kConsoleBlockSize); }

void StdoutConsole::Emit(std::string_view text) {
  if (buffer_.size() + text.size() <= kConsoleBlockSize) {
    buffer_.append(text);
    return;
  }
  Flush();
  if (text.size() < kConsoleBlockSize) {
    buffer_.append(text);
  } else {
    WriteOut(fd_, text);
  }
}

void StdoutConsole::Flush() {
  // What a failed write could not hand over is dropped, so that the report
  // of the failure does not try to write it again.
  try {
    WriteOut(fd_, buffer_);
  } catch (...) {
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

}  // namespace korvel
