#include "system/fatal_error.h"

#include <unwind.h>

#include <cerrno>
#include <cstdio>

#include "system/limits.h"

namespace korvel {
namespace {

}  // namespace
}  // namespace korvel

// Where the linker put the executable's image and the end of its code, in
// a static executable as in a dynamic one (the dynamic linker's own tables,
// which dladdr reads, exist only in the second).
extern "C" const char __executable_start;
extern "C" const char etext;

namespace korvel {
namespace {

// Load address of this executable.
uintptr_t OwnBase() { return reinterpret_cast<uintptr_t>(&__executable_start); }

// Frames outside the executable's code (shared libraries) have no meaning
// for addr2line -e korvel, so only our own frames are kept.
bool IsOwnFrame(void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  return at >= OwnBase() && at < reinterpret_cast<uintptr_t>(&etext);
}

[[noreturn]] void OutOfMemoryHandler() { throw OutOfMemory(CaptureLocations()); }

struct Frames {
  void** addresses;
  int count;
  int capacity;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* data) {
  Frames& frames = *static_cast<Frames*>(data);
  if (frames.count == frames.capacity) return _URC_END_OF_STACK;
  frames.addresses[frames.count++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
  return _URC_NO_REASON;
}

}  // namespace

std::vector<uint32_t> CaptureLocations() {
  void* frames[kMaxLocations + 4];
  // The return addresses of the calls in progress, from the unwinder the
  // program links anyway for its exceptions (the C library's backtrace
  // would load a shared copy of it at start-up); this function's first.
  Frames chain{frames, 0, kMaxLocations + 4};
  _Unwind_Backtrace(CollectFrame, &chain);
  const int count = chain.count;
  std::vector<uint32_t> locations;
  // The first own frame is this function and the next one the raiser
  // (RaiseFatal and kin): the failing location is the caller of the raiser.
  // Frames before them belong to the unwinder.
  int first = 0;
  while (first < count && !IsOwnFrame(frames[first])) ++first;
  for (int i = first + 2; i < count && static_cast<int>(locations.size()) < kMaxLocations; ++i) {
    if (!IsOwnFrame(frames[i])) continue;
    // A return address points past its call; one byte back lies inside it.
    uintptr_t offset = reinterpret_cast<uintptr_t>(frames[i]) - OwnBase() - 1;
    locations.push_back(static_cast<uint32_t>(offset));
  }
  return locations;
}

void RaiseFatal(int number) { throw FatalError(number, CaptureLocations()); }

int ErrorNumberFromErrno(int err, FileOperation operation) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case ENOMEM: return kNoMemory;
    default: break;
  }
  switch (operation) {
    case FileOperation::kRead: return kReadFault;
    case FileOperation::kWrite: return kWriteFault;
    case FileOperation::kOpen: break;
  }
  return kAccessDenied;
}

void RaiseFromErrno(int err, FileOperation operation) {
  throw FatalError(ErrorNumberFromErrno(err, operation), CaptureLocations());
}

void InstallOutOfMemoryHandler() {
  // The unwinder allocates on its first use; let it do so while memory is left.
  CaptureLocations();
  std::set_new_handler(OutOfMemoryHandler);
}

std::string FatalReport(int number, const std::vector<uint32_t>& locations, const std::string& place) {
  char line[32];
  std::snprintf(line, sizeof line, "%08X", locations.empty() ? 0u : locations.front());
  std::string report = "Runtime error " + std::to_string(number) + " at 0x" + line + "\n";
  for (uint32_t location : locations) {
    std::snprintf(line, sizeof line, "  0x%08X\n", location);
    report += line;
  }
  if (!place.empty()) report += place + "\n";
  report += "\n";
  return report;
}

}  // namespace korvel
