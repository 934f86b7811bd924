// The console: every message of a run goes through here to standard output.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

class Console {
 public:
  virtual ~Console() = default;

  // Writes the text at once; a failed write is run-time error 101.
  void Write(std::string_view text);
  // Writes the text and a line end, in one write.
  void Line(std::string_view text);
  // True while the last text written did not end with a line end.
  bool LineOpen() const { return lineOpen_; }

 protected:
  virtual void Emit(std::string_view text) = 0;

 private:
  bool lineOpen_ = false;
};

// Standard output, written with write(2) so that nothing waits in a buffer.
class StdoutConsole : public Console {
 protected:
  void Emit(std::string_view text) override;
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
