/*
 * Keeps the files of a fuzz run in a folder of the process, runs the converter on them inside the
 * process and aborts when a run ends in an undefined way. InRunFolder puts a bare name under
 * RunFolder, so that WriteFile and RunAndCheck meet on the same file; the font and the list must
 * be written before the run. RunAndCheck passes the status and the console transcript to
 * UndefinedOutcome, whose empty answer means a defined end; any other answer goes to Abort with
 * the transcript.
 */
#include "fuzz_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/run.h"
#include "system/console.h"

namespace korvel::fuzz {

const std::string& RunFolder() {
  // The lambda runs on the first call, so the folder is made once and later calls return the same
  // text. The name is relative to the working folder of that moment; a change of folder afterwards
  // would make it point elsewhere.
  static const std::string folder = [] {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path own = base / ("korvel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(own);
    // std::atexit takes a plain function, which can capture nothing, so the path is static. It is
    // constructed before the handler is registered and so is still alive when the handler runs.
    // std::abort runs no such handler: the input files of an aborted run stay in the folder.
    static const std::filesystem::path made = own;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::relative(own).string();
  }();
  return folder;
}

std::string InRunFolder(const std::string& name) { return RunFolder() + "/" + name; }

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(InRunFolder(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

void WriteFile(const std::string& name, const std::string& text) {
  WriteFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The report of a fatal failure ends the transcript: "Runtime error N at 0x"
// and eight digits, up to ten location lines, for a failed read in a table
// the line naming it ("in table glyf, glyph 812"), an empty line.
bool EndsWithReport(const std::string& transcript, int number) {
  std::string head = "Runtime error " + std::to_string(number) + " at 0x";
  // The last header counts, since the transcript may hold the same words earlier.
  size_t at = transcript.rfind(head);
  if (at == std::string::npos) return false;
  std::string rest = transcript.substr(at + head.size());
  auto hex8 = [&](size_t from) {
    if (rest.size() < from + 8) return false;
    for (size_t k = from; k < from + 8; ++k) {
      if (!IsHexDigit(rest[k])) return false;
    }
    return true;
  };
  if (!hex8(0) || rest.size() < 9 || rest[8] != '\n') return false;
  size_t pos = 9;
  for (int lines = 0; lines <= 10 && rest.compare(pos, 4, "  0x") == 0; ++lines) {
    // A location line is 13 characters: the four of the prefix, eight digits from pos + 4 and the
    // line end at pos + 12.
    if (!hex8(pos + 4) || rest.size() < pos + 13 || rest[pos + 12] != '\n') return false;
    pos += 13;
  }
  if (rest.compare(pos, 9, "in table ") == 0) {
    const size_t end = rest.find('\n', pos);
    if (end == std::string::npos) return false;
    pos = end + 1;
  }
  return rest.substr(pos) == "\n";
}

}  // namespace

std::string UndefinedOutcome(int status, const std::string& transcript) {
  switch (status) {
    case 0:
      return "";
    case 1: {
      std::string text = transcript;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // With no line end left, rfind gives npos and npos + 1 wraps to 0, so the whole text is the
      // last line.
      std::string last = text.substr(text.rfind('\n') + 1);
      return last.starts_with("ERROR:") ? "" : "status 1 without a last ERROR: line";
    }
    case 2: case 3: case 4: case 5: case 100: case 101: case 106: case 203:
      if (EndsWithReport(transcript, status)) return "";
      return "status " + std::to_string(status) + " without its report at the end";
    default:
      return "status " + std::to_string(status) + " is no defined outcome";
  }
}

[[noreturn]] void Abort(const std::string& wrong, const std::string& transcript) {
  std::fprintf(stderr, "undefined outcome: %s\n--- transcript ---\n%s\n", wrong.c_str(), transcript.c_str());
  std::abort();
}

void RunAndCheck(const std::string& fontName, const std::string& listName,
                 const std::vector<std::string>& options) {
  BufferConsole console;
  std::vector<std::string> words = {"korvel", InRunFolder(fontName), InRunFolder("out.mf"), "-TTC",
                                    InRunFolder(listName), "-EXP", InRunFolder("out.exp")};
  words.insert(words.end(), options.begin(), options.end());
  int status = RunKorvel(words, console);
  std::string wrong = UndefinedOutcome(status, console.text());
  // A complete run leaves a whole METAFONT file.
  if (wrong.empty() && status == 0) {
    std::ifstream in(InRunFolder("out.mf"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.ends_with("end;\n")) wrong = "status 0 without a whole METAFONT file";
  }
  if (!wrong.empty()) Abort(wrong, console.text());
}

void AbortUnlessDefined(int status, const std::string& transcript) {
  const std::string wrong = UndefinedOutcome(status, transcript);
  if (!wrong.empty()) Abort(wrong, transcript);
}

}  // namespace korvel::fuzz
