/*
 * Turns a face request into the file offset of the table directory to read. SelectFace tells the
 * two kinds of file apart by their first four bytes: a single font gives offset 0, while a
 * collection has its header read first, since its font count bounds the choice. Both paths check
 * the request through ChosenFace.
 */
#include "font/sfnt/collection.h"

#include <algorithm>
#include <optional>

#include "system/fatal_error.h"

namespace korvel {
namespace {

// A decimal face number; nothing for any other text.
std::optional<uint64_t> FaceNumber(const std::string& text) {
  // Twelve digits at most keep value far below the 64-bit limit, so it cannot wrap; leading zeros
  // count towards the twelve.
  if (text.empty() || text.size() > 12) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

uint64_t ChosenFace(const LoadedFont& font, const FaceRequest& request, uint64_t faces) {
  if (faces == 0) throw Refusal("ERROR: font file " + font.fileName + " holds no fonts!");
  std::optional<uint64_t> face = request.given ? FaceNumber(request.text) : 0;
  if (!face || *face >= faces) {
    throw Refusal("ERROR: font file " + font.fileName + " holds " + std::to_string(faces) +
                  " fonts; -FACE must be 0 to " + std::to_string(int64_t(faces) - 1) + "!");
  }
  return *face;
}

}  // namespace

bool IsCollection(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "ttcf");
}

void ReadCollectionHeader(FontReader& reader, LoadedFont& font) {
  TtcHeader& header = font.ttcHeader;
  reader.Seek(0);
  const uint8_t* tag = reader.Take(4);
  std::copy(tag, tag + 4, header.ttcTag.begin());
  header.majorVersion = reader.U16();
  header.minorVersion = reader.U16();
  header.numFonts = reader.U32();
  // The offsets are read as a block first, so that a count beyond the file
  // fails before anything is reserved for it.
  reader.Take(uint64_t{header.numFonts} * 4);
  // The block read moved past the offsets, so this returns to the first one: 4 bytes of tag, 4 of
  // version and 4 of count come before it.
  reader.Seek(12);
  header.tableDirectoryOffsets.resize(header.numFonts);
  for (uint32_t& offset : header.tableDirectoryOffsets) offset = reader.U32();
}

// design: [collection] (docs/design.md)
uint64_t SelectFace(FontReader& reader, LoadedFont& font, const FaceRequest& request, Console& console) {
  if (!IsCollection(font.bytes)) {
    // Called only for its refusal: with one face, no request or 0 passes, and 1 is refused.
    ChosenFace(font, request, 1);
    return 0;
  }
  ReadCollectionHeader(reader, font);
  const uint32_t faces = font.ttcHeader.numFonts;
  uint64_t face = ChosenFace(font, request, faces);
  console.Line("Collection of " + std::to_string(faces) + " fonts, face " + std::to_string(face) + ".");
  return font.ttcHeader.tableDirectoryOffsets[face];
}

}  // namespace korvel
