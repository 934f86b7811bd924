// A small TrueType builder for test fixtures: big-endian table bytes, a
// table directory with any tag, offset and length, and raw bytes anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::test {

using Bytes = std::vector<uint8_t>;

// Appends big-endian fields.
class BigEndian {
 public:
  BigEndian& U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); return *this; }
  BigEndian& U16(uint32_t v) { U8(v >> 8); return U8(v); }
  BigEndian& S16(int32_t v) { return U16(static_cast<uint16_t>(v)); }
  BigEndian& U32(uint32_t v) { U16(v >> 16); return U16(v); }
  BigEndian& Tag(const std::string& tag) {
    for (int i = 0; i < 4; ++i) U8(i < static_cast<int>(tag.size()) ? static_cast<uint8_t>(tag[i]) : ' ');
    return *this;
  }
  BigEndian& Append(const Bytes& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); return *this; }
  BigEndian& Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); return *this; }
  size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  operator const Bytes&() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A font file of tables laid out after the directory, each padded to four
// bytes. Records can be given explicit offsets or lengths to build broken
// directories.
class FontBuilder {
 public:
  struct Table {
    std::string tag;
    Bytes data;
    int64_t offset = -1;  // -1: where the layout puts it
    int64_t length = -1;  // -1: the data's size
  };

  FontBuilder& Add(const std::string& tag, const Bytes& data) {
    tables_.push_back({tag, data});
    return *this;
  }
  Table& Last() { return tables_.back(); }
  // Declares this many tables in the offset table instead of the true count.
  FontBuilder& DeclareTables(int count) { declared_ = count; return *this; }

  Bytes Build() const;

 private:
  std::vector<Table> tables_;
  int declared_ = -1;
};

// A TrueType collection ('ttcf', version 1.0) of these fonts, each as Build
// makes it, placed one after the other with its table offsets moved to
// count from the start of the file. declaredFaces -1: their count.
Bytes CollectionOf(const std::vector<Bytes>& faces, int64_t declaredFaces = -1);

// Puts raw bytes at an offset, growing the file when needed.
void Patch(Bytes& file, size_t offset, const Bytes& bytes);
// Cuts the file to its first size bytes.
Bytes Truncated(const Bytes& file, size_t size);

}  // namespace korvel::test
