/*
 * Lays out tables behind a directory and edits finished files. Build computes the true layout
 * first and applies explicit offsets, lengths and counts only to the fields written, so the table
 * data stays in place. CollectionOf relies on that record layout to move the offsets of built
 * fonts.
 */
#include "support/font_builder.h"

#include <algorithm>

#include "font/sfnt/byte_order.h"

namespace korvel::test {

Bytes FontBuilder::Build() const {
  BigEndian out;
  uint16_t count = static_cast<uint16_t>(declared_ >= 0 ? declared_ : tables_.size());
  out.U32(0x00010000).U16(count).U16(0).U16(0).U16(0);
  uint32_t next = static_cast<uint32_t>(12 + 16 * tables_.size());
  std::vector<uint32_t> offsets;
  for (const Table& table : tables_) {
    offsets.push_back(next);
    // Rounds up to four bytes: 5 data bytes take up 8.
    next += static_cast<uint32_t>((table.data.size() + 3) & ~size_t{3});
  }
  for (size_t i = 0; i < tables_.size(); ++i) {
    const Table& table = tables_[i];
    // The checksum is written as zero.
    out.Tag(table.tag).U32(0);
    out.U32(table.offset >= 0 ? static_cast<uint32_t>(table.offset) : offsets[i]);
    out.U32(table.length >= 0 ? static_cast<uint32_t>(table.length) : static_cast<uint32_t>(table.data.size()));
  }
  for (const Table& table : tables_) {
    out.Append(table.data).Zeros(((table.data.size() + 3) & ~size_t{3}) - table.data.size());
  }
  return out.bytes();
}

Bytes CollectionOf(const std::vector<Bytes>& faces, int64_t declaredFaces) {
  BigEndian header;
  header.Tag("ttcf").U16(1).U16(0);
  header.U32(static_cast<uint32_t>(declaredFaces >= 0 ? declaredFaces : static_cast<int64_t>(faces.size())));
  size_t base = 12 + 4 * faces.size();
  std::vector<size_t> bases;
  for (const Bytes& face : faces) {
    bases.push_back(base);
    header.U32(static_cast<uint32_t>(base));
    base += (face.size() + 3) & ~size_t{3};
  }
  Bytes file = header.bytes();
  for (size_t k = 0; k < faces.size(); ++k) {
    Bytes face = faces[k];
    // The count comes from the face's own header, so it must not exceed the records the face
    // really holds.
    const size_t numTables = korvel::LoadU16(&face[4]);
    for (size_t t = 0; t < numTables; ++t) {
      // Records of 16 bytes follow a 12-byte header, with the offset 8 bytes in.
      const size_t field = 12 + 16 * t + 8;
      uint32_t offset = korvel::LoadU32(&face[field]);
      Patch(face, field, BigEndian().U32(offset + static_cast<uint32_t>(bases[k])));
    }
    // Growing the file to this base fills the gap after the previous face with zeros.
    Patch(file, bases[k], face);
  }
  return file;
}

// Overwrites rather than inserts, so later bytes keep their positions.
void Patch(Bytes& file, size_t offset, const Bytes& bytes) {
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

Bytes Truncated(const Bytes& file, size_t size) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(size, file.size())));
}

}  // namespace korvel::test
