// File access for the run: whole-file reads, chunked text input, buffered
// output, and the checks the driver makes before it starts. Every failure
// after the checks is fatal, with the error number of its errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Reads the whole file (opened for reading only).
std::vector<uint8_t> ReadWholeFile(const std::string& name);

// The bytes of a whole file, read-only: a mapping of the file where the
// system can make one, else bytes read into memory. Copies share the bytes.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(std::vector<uint8_t> bytes);  // NOLINT: bytes already in memory stand for a file
  // A mapping of size bytes at address, unmapped when the last copy goes.
  static FileBytes Mapped(const void* address, size_t size);

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  bool mapped() const { return mapped_; }
  // Keeps the first size bytes only (size at most size()): the bytes of a
  // file cut there.
  void resize(size_t size);

 private:
  std::shared_ptr<const void> owner_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

// length bytes of the file from offset on; a file that ends before is a
// read past the end.
std::string ReadFileRange(const std::string& name, uint64_t offset, size_t length);

// A file read from the start in chunks.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  // The file opened for reading, or nothing when it cannot be opened or is
  // a folder. The run's checks open its inputs this way and read them from
  // what they opened, so that a pipe works as well as a file.
  static std::unique_ptr<InputFile> TryOpen(const std::string& name);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to capacity bytes; 0 only at the end of the file.
  size_t Read(char* buffer, size_t capacity);
  void Close();
  // Reads everything from the current position to the end.
  std::vector<uint8_t> ReadToEnd();
  // The whole file, for a regular file not yet read from mapped (MAP_PRIVATE,
  // read-only), else read as ReadToEnd reads it. The mapping outlives Close.
  FileBytes MapOrReadToEnd();

 private:
  explicit InputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A file opened for writing, created with permissions 0666 less the umask;
// an existing file (or what a link names) is written over and, when closed,
// cut to what was written. Writes are buffered; Close flushes and reports a
// failure.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // flushes what it can: a stopped run leaves what it wrote

  void Write(std::string_view text);
  // Hands everything written so far to the file.
  void Flush();
  void Close();

 private:
  void WriteOut(std::string_view text);

  int fd_ = -1;
  uint64_t oldSize_ = 0;  // of a regular file as opened: bytes left past what is written are cut
  uint64_t written_ = 0;
  std::string buffer_;
};

// True when the file can be opened for reading and is not a directory.
bool CanOpen(const std::string& name);
// True when the file could be created: a new file is made exclusively and
// erased again at once; an existing file is opened for reading and writing,
// without truncation, and left as it was.
bool CanCreate(const std::string& name);
// True when both names denote the same file: the same device and inode when
// both exist, or the same absolute normalised path with symbolic links
// resolved as far as they exist.
bool SameFile(const std::string& a, const std::string& b);

void EraseFile(const std::string& name);

}  // namespace korvel
