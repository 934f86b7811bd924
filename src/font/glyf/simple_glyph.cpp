#include "font/glyf/simple_glyph.h"

#include <algorithm>
#include <array>

#include "system/limits.h"

namespace korvel {
namespace {


// Bytes one coordinate of a point takes, by its flags.
constexpr uint64_t CoordinateBytes(uint8_t flags, uint8_t shortBit, uint8_t sameBit) {
  if (flags & shortBit) return 1;
  return (flags & sameBit) ? 0 : 2;
}

// Reads the end points of n contours (taken with one check) and calls
// visit(end) for each, in file order.
template <typename Visit>
void ForEachEndPoint(FontReader& reader, int n, Visit visit) {
  const uint8_t* at = reader.Take(uint64_t{2} * n);
  for (int k = 0; k < n; ++k) visit(LoadU16(at + 2 * k));
}

// The number of points: one more than the largest end point, whatever their order.
uint32_t PointCountOf(uint16_t end, uint32_t numPoints) { return std::max<uint32_t>(numPoints, uint32_t{end} + 1); }

// Passes over the end points of n contours and returns the number of points.
uint32_t CountPoints(FontReader& reader, int n) {
  uint32_t numPoints = 0;
  ForEachEndPoint(reader, n, [&](uint16_t end) { numPoints = PointCountOf(end, numPoints); });
  return numPoints;
}

// Reads the end points of n contours into endPts, after its -1, and returns
// the number of points.
uint32_t ReadEndPoints(FontReader& reader, int n, std::vector<int32_t>& endPts) {
  const uint8_t* at = reader.Take(uint64_t{2} * n);
  endPts.resize(size_t(n) + 1);
  endPts[0] = -1;
  uint32_t numPoints = 0;
  for (int k = 0; k < n; ++k) {
    endPts[k + 1] = LoadU16(at + 2 * k);
    numPoints = PointCountOf(static_cast<uint16_t>(endPts[k + 1]), numPoints);
  }
  return numPoints;
}

// Calls run(flags, count) for each flag record of numPoints points in
// bytes; past `available` bytes the read fails, unless kChecked is false
// and the flags cannot get that far. Returns the bytes used.
template <bool kChecked, typename Run>
uint64_t FlagRunsIn(FontReader& reader, const uint8_t* bytes, uint64_t available, uint32_t numPoints, Run run) {
  uint64_t used = 0;
  auto next = [&]() -> uint8_t {
    if (kChecked && used == available) reader.Fail();
    return bytes[used++];
  };
  uint32_t j = 0;
  while (j < numPoints) {
    uint8_t flags = next();
    uint32_t count = 1;
    if (flags & kRepeat) count += std::min<uint32_t>(next(), numPoints - 1 - j);
    run(flags, count);
    j += count;
  }
  return used;
}

// design: [glyf-repeat] (docs/design.md)
// Reads the flags of numPoints points and calls run(flags, count) for each
// flag byte and the points it covers. A repeat that runs past the last point
// stops there; its count byte is still read.
// The flags are scanned over the bytes left in the file in one tight loop
// (a glyph can have 65536 of them), with the same outcome as reading them
// one by one: running out of bytes is a read past the end. A point takes
// at most two flag bytes, so with that many left no byte needs a check.
// Returns the number of flag bytes read.
template <typename Run>
uint64_t ReadFlagRuns(FontReader& reader, uint32_t numPoints, Run run) {
  const uint64_t start = reader.Position();
  const uint64_t available = reader.Remaining();
  const uint8_t* bytes = reader.Take(available);
  const uint64_t used = available / 2 >= numPoints ? FlagRunsIn<false>(reader, bytes, available, numPoints, run)
                                                   : FlagRunsIn<true>(reader, bytes, available, numPoints, run);
  reader.Seek(start + used);
  return used;
}

// The coordinate bytes of a point for each flag byte, looked up: the load
// scans every flag of the font.
constexpr std::array<uint8_t, 256> kPointCoordinateBytes = [] {
  std::array<uint8_t, 256> bytes{};
  for (unsigned flags = 0; flags < 256; ++flags) {
    bytes[flags] = static_cast<uint8_t>(CoordinateBytes(static_cast<uint8_t>(flags), kXShort, kXSame) +
                                        CoordinateBytes(static_cast<uint8_t>(flags), kYShort, kYSame));
  }
  return bytes;
}();

uint64_t PointCoordinateBytes(uint8_t flags) { return kPointCoordinateBytes[flags]; }

// The x bytes of a point for each flag byte, and its y bytes 32 bits up:
// the sums of both for a glyph's points (131072 bytes at most each) take
// one look-up and one product per flag record.
constexpr std::array<uint64_t, 256> kPointAxisBytes = [] {
  std::array<uint64_t, 256> bytes{};
  for (unsigned flags = 0; flags < 256; ++flags) {
    const uint8_t f = static_cast<uint8_t>(flags);
    bytes[flags] = CoordinateBytes(f, kXShort, kXSame) | CoordinateBytes(f, kYShort, kYSame) << 32;
  }
  return bytes;
}();

// Where the flags and coordinates of a glyph end, scanned flag by flag; a
// read past the end is run-time error 100.
FlagScanEnd ScanFlags(FontReader& reader, uint32_t numPoints) {
  uint64_t coordinateBytes = 0;
  const uint64_t used = ReadFlagRuns(reader, numPoints, [&](uint8_t flags, uint32_t count) {
    coordinateBytes += count * PointCoordinateBytes(flags);
  });
  return {reader.Position(), coordinateBytes, used};
}

}  // namespace

// The flag records of a stretch of the file seen from every byte: the
// record that starts there (a flag byte and, with the repeat bit, a count
// byte) is followed by the record at next. Records form chains towards the
// end of the file, and flags starting anywhere follow one chain, so sums
// from each record to the chain's end answer any glyph's scan; jump pointers
// (each record keeps one more link, to an earlier record of its chain,
// chosen so that any record is reached in a logarithmic number of steps)
// find where its points run out.
FlagIndex::FlagIndex(std::span<const uint8_t> file, uint64_t from)
    : file_(file), from_(from), nodes_(file.size() - from + 1) {
  const uint32_t root = static_cast<uint32_t>(nodes_.size() - 1);
  nodes_[root] = {root, root, 0, 0, 0, 0};
  for (uint64_t at = file.size(); at-- > from;) {
    Node& node = nodes_[at - from];
    const uint8_t flags = file[at];
    uint64_t after = at + 1;
    node.points = 1;
    if (flags & kRepeat) {
      if (after == file.size()) {  // the count byte is missing: reading it fails
        node = {root, root, 0, 0, 0, 0};
        continue;
      }
      node.points += file[after++];
    }
    node.parent = after == file.size() ? root : static_cast<uint32_t>(after - from);
    const Node& parent = nodes_[node.parent];
    node.depth = parent.depth + 1;
    const Node& up = nodes_[parent.jump];
    node.jump = parent.depth - up.depth == up.depth - nodes_[up.jump].depth ? up.jump : node.parent;
    node.pointsToEnd = node.points + parent.pointsToEnd;
    node.bytesToEnd = node.points * PointCoordinateBytes(flags) + parent.bytesToEnd;
  }
}

FlagScanEnd FlagIndex::Scan(uint64_t start, uint32_t numPoints, const ReadPlace& place) const {
  if (numPoints == 0) return {start, 0, 0};
  if (start >= file_.size() || start < from_) RaiseReadFault(place);
  const Node& first = nodes_[start - from_];
  if (first.pointsToEnd < numPoints) RaiseReadFault(place);  // the file ends first
  // The record where the count is reached: the first along the chain whose
  // points bring the sum from the start to numPoints.
  auto reached = [&](uint32_t k) {
    return first.pointsToEnd - nodes_[k].pointsToEnd + nodes_[k].points >= numPoints;
  };
  uint32_t k = static_cast<uint32_t>(start - from_);
  while (!reached(k)) k = reached(nodes_[k].jump) ? nodes_[k].parent : nodes_[k].jump;
  const Node& last = nodes_[k];
  const uint64_t before = first.pointsToEnd - last.pointsToEnd;
  const uint8_t flags = file_[from_ + k];
  const uint64_t end = from_ + k + ((flags & kRepeat) ? 2 : 1);
  const uint64_t coordinateBytes =
      first.bytesToEnd - last.bytesToEnd + (numPoints - before) * PointCoordinateBytes(flags);
  return {end, coordinateBytes, end - start};
}

EndPointIndex::EndPointIndex(std::span<const uint8_t> file, uint64_t from) : file_(file), from_(from) {
  for (uint64_t parity = 0; parity < 2; ++parity) {
    std::vector<uint16_t>& blocks = blockMax_[parity];
    for (uint64_t at = from + parity; at + 2 <= file.size(); at += 2) {
      const uint64_t word = (at - from - parity) / 2;
      if (word % kBlockWords == 0) blocks.push_back(0);
      blocks.back() = std::max(blocks.back(), WordAt(at));
    }
  }
}

uint32_t EndPointIndex::PointCount(uint64_t start, uint32_t n, const ReadPlace& place) const {
  if (start < from_ || start > file_.size() || uint64_t{2} * n > file_.size() - start) RaiseReadFault(place);
  if (n == 0) return 0;
  const uint64_t parity = (start - from_) % 2;
  const uint64_t first = (start - from_ - parity) / 2, end = first + n;  // words [first, end)
  uint32_t largest = 0;
  uint64_t word = first;
  auto at = [&](uint64_t w) { return from_ + parity + 2 * w; };
  for (; word < end && word % kBlockWords != 0; ++word) largest = std::max<uint32_t>(largest, WordAt(at(word)));
  for (; word + kBlockWords <= end; word += kBlockWords) {
    largest = std::max<uint32_t>(largest, blockMax_[parity][word / kBlockWords]);
  }
  for (; word < end; ++word) largest = std::max<uint32_t>(largest, WordAt(at(word)));
  return largest + 1;
}

// design: [glyf-order] (docs/design.md)
FlagScanEnd FlagScanner::Scan(FontReader& reader, uint32_t numPoints) {
  if (PastBudget()) {
    if (!flagIndex_) flagIndex_.emplace(file_, glyf_);
    // The index counts in the file's bytes, the reader from its glyph.
    FlagScanEnd end = flagIndex_->Scan(FilePosition(reader), numPoints, reader.Place());
    reader.Seek(end.flagsEnd - reader.Start());
    return end;
  }
  FlagScanEnd end = ScanFlags(reader, numPoints);
  scanned_ += end.flagBytes;
  return end;
}

// design: [glyf-endpoints-budget] (docs/design.md)
// End-point arrays that overlap the glyphs after them (65535 headers of
// 32767 contours each) count against the flag scan's budget.
uint32_t FlagScanner::CountPoints(FontReader& reader, int n) {
  if (PastBudget()) return IndexedPointCount(reader, n);
  scanned_ += uint64_t{2} * n;
  return korvel::CountPoints(reader, n);
}

uint32_t FlagScanner::IndexedPointCount(FontReader& reader, int n) {
  if (!endPointIndex_) endPointIndex_.emplace(file_, glyf_);
  const uint32_t numPoints = endPointIndex_->PointCount(FilePosition(reader), n, reader.Place());
  reader.Skip(uint64_t{2} * n);
  return numPoints;
}

// Checks that the file holds everything of a simple glyph after its header,
// failing as decoding it would, and returns its number of points.
uint32_t PassOverSimpleGlyph(FontReader& reader, FlagScanner& flags, int n) {
  uint32_t numPoints = flags.CountPoints(reader, n);
  reader.Skip(reader.U16());  // instructions
  // A point takes at most two flag bytes (a repeat of none) and four
  // coordinate bytes: when that much is left in the file the scan cannot
  // run out, and it would decide nothing else.
  if (reader.Remaining() / kMostBytesPerPoint >= numPoints) return numPoints;
  reader.Skip(flags.Scan(reader, numPoints).coordinateBytes);
  return numPoints;
}

void SimpleGlyphPoints::Start(FontReader& reader, int n) {
  const uint32_t numPoints = ReadEndPoints(reader, n, endPts_);
  reader.Skip(reader.U16());  // instructions
  flags_.resize(numPoints);
  uint8_t* flag = flags_.data();
  uint64_t axisBytes = 0;
  ReadFlagRuns(reader, numPoints, [&](uint8_t flags, uint32_t count) {
    flag = count == 1 ? (*flag = flags, flag + 1) : std::fill_n(flag, count, flags);
    axisBytes += count * kPointAxisBytes[flags];
  });
  // Each axis is taken with one check: the flags tell how many bytes it has.
  first_.x = reader.Take(axisBytes & UINT32_MAX);
  first_.y = reader.Take(axisBytes >> 32);
  placed_ = false;
}

OutlinePoint SimpleGlyphPoints::Peek(Cursor at, uint32_t k) const {
  OutlinePoint p = Next(at);
  while (at.next <= k) p = Next(at);
  return p;
}

void DecodeSimpleGlyph(FontReader& reader, int n, GlyphShape& shape, SimpleGlyphPoints& decoder) {
  decoder.Start(reader, n);
  shape.endPts = decoder.EndPoints();
  shape.points.resize(decoder.Count());
  SimpleGlyphPoints::Cursor at = decoder.First();
  for (OutlinePoint& p : shape.points) p = decoder.Next(at);
}

void DecodeSimpleGlyph(FontReader& reader, int n, GlyphShape& shape) {
  SimpleGlyphPoints decoder;
  DecodeSimpleGlyph(reader, n, shape, decoder);
}

GlyphShape DecodeSimpleGlyph(FontReader& reader, int n) {
  GlyphShape shape;
  DecodeSimpleGlyph(reader, n, shape);
  return shape;
}

}  // namespace korvel
