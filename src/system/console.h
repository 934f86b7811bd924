// The console: every message of a run goes through here to standard output.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

class Console {
 public:
  virtual ~Console() = default;

  // Writes the text; a failed write is run-time error 101 (for a buffered
  // console, at the latest when it is flushed).
  void Write(std::string_view text);
  // Writes the text and a line end.
  void Line(std::string_view text);
  // Hands everything written so far to its destination. The run flushes
  // before each step that can take long, at the end and before a report.
  virtual void Flush() {}
  // True while the last text written did not end with a line end.
  bool LineOpen() const { return lineOpen_; }

 protected:
  virtual void Emit(std::string_view text) = 0;

 private:
  bool lineOpen_ = false;
};

// Standard output (or another descriptor: standard error), written with
// write(2) in blocks of at most kConsoleBlockSize bytes: a transcript of
// hundreds of lines costs a few system calls, not one per line.
class StdoutConsole : public Console {
 public:
  explicit StdoutConsole(int fd = 1);
  void Flush() override;

 protected:
  void Emit(std::string_view text) override;

 private:
  int fd_;
  std::string buffer_;
};

// Collects the transcript in memory (tests, fuzzing, benchmarks).
class BufferConsole : public Console {
 public:
  const std::string& text() const { return text_; }

 protected:
  void Emit(std::string_view text) override { text_ += text; }

 private:
  std::string text_;
};

}  // namespace korvel
