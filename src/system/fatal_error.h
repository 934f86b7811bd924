// Fatal failures and refusals: the two ways a run ends before it completes.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace korvel {

// Run-time error numbers. Every fatal failure carries one of them, and it
// becomes the exit status of the process.
enum ErrorNumber : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadFault = 100,  // a read past the end of a file, or a failed read
  kWriteFault = 101,
  kBadNumber = 106,  // a scratch file token that is not a number
  kNoMemory = 203,
};

// The call chain of the point where a failure was raised, as offsets into
// the executable (so that addr2line names the functions).
std::vector<uint32_t> CaptureLocations();

// A failure that stops the run with "Runtime error N at 0x...". Raised only
// through RaiseFatal, caught and reported in one place (RunKorvel).
class FatalError : public std::exception {
 public:
  FatalError(int number, std::vector<uint32_t> locations, std::string place = {})
      : number_(number), locations_(std::move(locations)), place_(std::move(place)) {}
  int number() const { return number_; }
  const std::vector<uint32_t>& locations() const { return locations_; }
  // Where in the font a failed read was ("in table glyf, glyph 812"), or
  // empty.
  const std::string& place() const { return place_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int number_;
  std::vector<uint32_t> locations_;
  std::string place_;
};

[[noreturn]] void RaiseFatal(int number);

// What a failed operation of the file system becomes. This is the one place
// that maps errno values to error numbers:
//   ENOENT                                   -> 2   file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP             -> 3   path not found
//   EMFILE, ENFILE                           -> 4   too many open files
//   ENOMEM                                   -> 203 no memory left
//   any other errno of an open, create,
//   close or erase (EACCES, EPERM, EROFS,
//   EISDIR, ETXTBSY, ...)                    -> 5   access denied
//   any other errno of a read                -> 100
//   any other errno of a write (ENOSPC, ...) -> 101
enum class FileOperation { kOpen, kRead, kWrite };
int ErrorNumberFromErrno(int err, FileOperation operation);
[[noreturn]] void RaiseFromErrno(int err, FileOperation operation);

// Allocation failure with the call chain of the failed allocation. Thrown by
// the new-handler that InstallOutOfMemoryHandler sets; reported as error 203.
class OutOfMemory : public std::bad_alloc {
 public:
  explicit OutOfMemory(std::vector<uint32_t> locations) : locations_(std::move(locations)) {}
  const std::vector<uint32_t>& locations() const { return locations_; }

 private:
  std::vector<uint32_t> locations_;
};
void InstallOutOfMemoryHandler();

// The report of a fatal failure: "Runtime error N at 0x........", up to ten
// location lines, the place line when there is one, and an empty line.
std::string FatalReport(int number, const std::vector<uint32_t>& locations, const std::string& place = {});

// A refusal: an "ERROR: ..." line and exit status 1. The console line in
// progress, if any, is ended first.
class Refusal : public std::exception {
 public:
  explicit Refusal(std::string line) : line_(std::move(line)) {}
  const std::string& line() const { return line_; }
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  std::string line_;
};

}  // namespace korvel
