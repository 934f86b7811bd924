/*
 * Turns POSIX file calls into C++ objects and helpers whose failures mostly leave as a FatalError
 * numbered from errno. Opening, reading and closing go through OpenOrRaise, ReadSome and
 * CloseOrRaise, while the probing functions answer null or false when an open fails. Output
 * gathers in a buffer, passes through WriteOut, which counts what reached the file, and that count
 * decides where an older, longer file is cut. Callers end with Close, since the destructors drop
 * errors.
 */
#include "system/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {
namespace {

int OpenOrRaise(const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFromErrno(errno, FileOperation::kOpen);
  return fd;
}

// Makes one successful read, which may be short, so callers needing more must loop. A capacity of
// 0 would return 0 and pass for the end of the file.
size_t ReadSome(int fd, char* buffer, size_t capacity) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, capacity);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) RaiseFromErrno(errno, FileOperation::kRead);
  }
}

void CloseOrRaise(int fd, FileOperation operation) {
  // EINTR is not retried: Linux has released the descriptor by then, and a second close could hit
  // another file's.
  if (::close(fd) != 0 && errno != EINTR) RaiseFromErrno(errno, operation);
}

// Does not raise on a path that cannot be resolved: it falls back to tidying the name as text.
std::filesystem::path Resolved(const std::string& name) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(name, error);
  if (error) return std::filesystem::path(name).lexically_normal();
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  return resolved;
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& name) {
  InputFile file(name);
  std::vector<uint8_t> bytes = file.ReadToEnd();
  file.Close();
  return bytes;
}

FileBytes::FileBytes(std::vector<uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // The pointers are taken before owned is moved from; handing over the shared_ptr leaves the
  // vector where it is.
  data_ = owned->data();
  size_ = owned->size();
  owner_ = std::move(owned);
}

FileBytes FileBytes::Mapped(const void* address, size_t size) {
  FileBytes bytes;
  // The deleter keeps the mapped size, so the whole mapping is released even after resize has
  // shortened the view.
  bytes.owner_ = std::shared_ptr<const void>(address, [size](const void* at) {
    ::munmap(const_cast<void*>(at), size);
  });
  bytes.data_ = static_cast<const uint8_t*>(address);
  bytes.size_ = size;
  bytes.mapped_ = true;
  return bytes;
}

void FileBytes::resize(size_t size) {
  // A larger size is ignored. Copies made earlier keep their own length.
  if (size < size_) size_ = size;
}

std::unique_ptr<InputFile> InputFile::TryOpen(const std::string& name) {
  if (name.empty()) return nullptr;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  // A folder opens without error under O_RDONLY, so only fstat can tell it apart.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    CloseOrRaise(fd, FileOperation::kOpen);
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

std::vector<uint8_t> InputFile::ReadToEnd() {
  const int fd = fd_;
  struct stat info {};
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // One byte more than the file holds, so that the read that finds the end
  // needs no larger buffer.
  std::vector<uint8_t> bytes(regular ? static_cast<size_t>(info.st_size) + 1 : size_t{1} << 16);
  size_t used = 0;
  for (;;) {
    // A full buffer must grow before the read, or its zero capacity would look like the end. A
    // pipe's buffer goes from 65536 to 131072 bytes and on.
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t got = ReadSome(fd, reinterpret_cast<char*>(bytes.data() + used), bytes.size() - used);
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  return bytes;
}

FileBytes InputFile::MapOrReadToEnd() {
  struct stat info {};
  // design: [font-mapped] (docs/design.md)
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      ::lseek(fd_, 0, SEEK_CUR) == 0) {
    // An empty file does not get here, since mmap refuses a length of 0; nor does a pipe, on which
    // lseek fails.
    const size_t size = static_cast<size_t>(info.st_size);
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (address != MAP_FAILED) return FileBytes::Mapped(address, size);
  }
  return FileBytes(ReadToEnd());
}

std::string ReadFileRange(const std::string& name, uint64_t offset, size_t length) {
  int fd = OpenOrRaise(name, O_RDONLY);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) RaiseFromErrno(errno, FileOperation::kRead);
  std::string text(length, '\0');
  for (size_t used = 0; used < length;) {
    size_t got = ReadSome(fd, text.data() + used, length - used);
    // Seeking past the end succeeds, so a file that is too short shows only here, as a read of 0
    // bytes.
    if (got == 0) RaiseFatal(kReadFault);
    used += got;
  }
  CloseOrRaise(fd, FileOperation::kOpen);
  return text;
}

InputFile::InputFile(const std::string& name) : fd_(OpenOrRaise(name, O_RDONLY)) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InputFile::Read(char* buffer, size_t capacity) { return ReadSome(fd_, buffer, capacity); }

void InputFile::Close() {
  int fd = fd_;
  // Cleared before closing, so that the destructor does not close the descriptor again when
  // CloseOrRaise raises.
  fd_ = -1;
  CloseOrRaise(fd, FileOperation::kOpen);
}

OutputFile::OutputFile(const std::string& name) : fd_(OpenOrRaise(name, O_WRONLY | O_CREAT, 0666)) {
  // design: [output-overwritten] (docs/design.md)
  // An existing file is written over from its start and cut to the new
  // length at the end, not truncated first: its pages and blocks are
  // reused, and a file truncated and rewritten at once is written out by
  // the file system as it is closed, in the run's own time.
  struct stat info {};
  // For a pipe or device oldSize_ stays 0, so ftruncate is never tried on it.
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) oldSize_ = static_cast<uint64_t>(info.st_size);
  buffer_.reserve(kOutputBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    // The run is already stopping; what could not be written is lost.
  }
  // A stopped run leaves what it wrote and nothing of the old file.
  if (written_ < oldSize_) (void)::ftruncate(fd_, static_cast<off_t>(written_));
  ::close(fd_);
}

// Keeps the buffer within its reserved 65536 bytes. With 60000 waiting, a text of 6000 would make
// 66000, so the buffer is flushed first and the text then starts a new one. A text of 20000 goes
// straight out if nothing waits, but is appended after 100 waiting bytes to keep the order.
void OutputFile::Write(std::string_view text) {
  // A large text goes out straight from the caller's memory when nothing
  // waits before it: copied first, it would only touch more pages.
  if (buffer_.empty() && text.size() >= kOutputBufferSize / 4) return WriteOut(text);
  if (buffer_.size() + text.size() > kOutputBufferSize) {
    Flush();
    if (text.size() > kOutputBufferSize) return WriteOut(text);
  }
  buffer_.append(text);
}

void OutputFile::Flush() {
  std::string_view rest = buffer_;
  try {
    WriteOut(rest);
  } catch (...) {
    // Part of the buffer may already be in the file; dropping it keeps the destructor's Flush from
    // writing those bytes twice.
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void OutputFile::WriteOut(std::string_view rest) {
  while (!rest.empty()) {
    ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that returns 0 is treated as a full disk, error 101, instead of looping without
    // progress.
    if (written <= 0) RaiseFromErrno(written < 0 ? errno : ENOSPC, FileOperation::kWrite);
    rest.remove_prefix(static_cast<size_t>(written));
    // Counted after each partial write, so the length is right even if a later one fails.
    written_ += static_cast<uint64_t>(written);
  }
}

void OutputFile::Close() {
  // Must come first, as written_ is final only after it: 10 bytes written over an old 25 leave a
  // file of 10.
  Flush();
  if (written_ < oldSize_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
    RaiseFromErrno(errno, FileOperation::kWrite);
  }
  int fd = fd_;
  fd_ = -1;
  CloseOrRaise(fd, FileOperation::kWrite);
}

bool CanOpen(const std::string& name) {
  if (name.empty()) return false;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool usable = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  CloseOrRaise(fd, FileOperation::kOpen);
  return usable;
}

bool CanCreate(const std::string& name) {
  if (name.empty()) return false;
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    CloseOrRaise(fd, FileOperation::kOpen);
    // O_EXCL guarantees that this call made the file, so nothing older is erased.
    EraseFile(name);
    return true;
  }
  // A link to a missing target also gives EEXIST; the open below, without O_CREAT, then fails and
  // the answer is false.
  if (errno != EEXIST) return false;
  fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  CloseOrRaise(fd, FileOperation::kOpen);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat infoA {}, infoB {};
  // stat follows links, so hard and symbolic links to one file count as the same.
  if (::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0) {
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
  }
  return Resolved(a) == Resolved(b);
}

void EraseFile(const std::string& name) {
  if (::unlink(name.c_str()) != 0) RaiseFromErrno(errno, FileOperation::kOpen);
}

}  // namespace korvel
