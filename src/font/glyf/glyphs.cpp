#include "font/glyf/glyphs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "font/sfnt/table_directory.h"
#include "font/variations/glyph_variations.h"

namespace korvel {
namespace {

// Simple glyph point flags.
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSame = 0x10;  // with kXShort: the byte is positive
constexpr uint8_t kYSame = 0x20;  // with kYShort: the byte is positive

// Component flags.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

constexpr uint32_t kNoRecord = UINT32_MAX;

// Bytes one coordinate of a point takes, by its flags.
constexpr uint64_t CoordinateBytes(uint8_t flags, uint8_t shortBit, uint8_t sameBit) {
  if (flags & shortBit) return 1;
  return (flags & sameBit) ? 0 : 2;
}

// Reads the end points of n contours and calls visit(end) for each, in file order.
template <typename Visit>
void ForEachEndPoint(FontReader& reader, int n, Visit visit) {
  FontReader block(std::span<const uint8_t>(reader.Take(uint64_t{2} * n), size_t{2} * n));
  for (int k = 0; k < n; ++k) visit(block.U16());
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
  endPts.reserve(n + 1);
  endPts.push_back(-1);
  uint32_t numPoints = 0;
  ForEachEndPoint(reader, n, [&](uint16_t end) {
    endPts.push_back(end);
    numPoints = PointCountOf(end, numPoints);
  });
  return numPoints;
}

// design: [glyf-repeat] (docs/design.md)
// Reads the flags of numPoints points and calls run(flags, count) for each
// flag byte and the points it covers. A repeat that runs past the last point
// stops there; its count byte is still read.
// The flags are scanned over the bytes left in the file in one tight loop
// (a glyph can have 65536 of them), with the same outcome as reading them
// one by one: running out of bytes is a read past the end. Returns the
// number of flag bytes read.
template <typename Run>
uint64_t ReadFlagRuns(FontReader& reader, uint32_t numPoints, Run run) {
  const uint64_t start = reader.Position();
  const uint64_t available = reader.Remaining();
  const uint8_t* bytes = reader.Take(available);
  uint64_t used = 0;
  auto next = [&]() -> uint8_t {
    if (used == available) reader.Fail();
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

}  // namespace

// Where the flags and coordinates of a glyph end, scanned flag by flag.
FlagScanEnd ScanFlags(FontReader& reader, uint32_t numPoints) {
  uint64_t coordinateBytes = 0;
  const uint64_t used = ReadFlagRuns(reader, numPoints, [&](uint8_t flags, uint32_t count) {
    coordinateBytes += count * PointCoordinateBytes(flags);
  });
  return {reader.Position(), coordinateBytes, used};
}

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

namespace {

// Scans the flags of the glyphs one by one while that stays within a few
// times the file's size; glyphs whose flags run over the data of the glyphs
// after them (a hostile font, never a real one) would make that quadratic,
// so past it every scan is answered by an index of the file's flag records.
// design: [glyf-order] (docs/design.md)
class FlagScanner {
 public:
  FlagScanner(std::span<const uint8_t> file, uint64_t glyf) : file_(file), glyf_(std::min<uint64_t>(glyf, file.size())) {}

  // Scans from the position of a glyph's reader and moves it past the flags.
  FlagScanEnd Scan(FontReader& reader, uint32_t numPoints) {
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
  // Passes over the end points of n contours and returns the number of
  // points; end-point arrays that overlap the glyphs after them (65535
  // headers of 32767 contours each) count against the same budget.
  uint32_t CountPoints(FontReader& reader, int n) {
    if (PastBudget()) {
      if (!endPointIndex_) endPointIndex_.emplace(file_, glyf_);
      const uint32_t numPoints = endPointIndex_->PointCount(FilePosition(reader), n, reader.Place());
      reader.Skip(uint64_t{2} * n);
      return numPoints;
    }
    scanned_ += uint64_t{2} * n;
    return korvel::CountPoints(reader, n);
  }

 private:
  bool PastBudget() const { return scanned_ > 2 * file_.size() + kFlagScanSlack; }
  static uint64_t FilePosition(const FontReader& reader) { return reader.Start() + reader.Position(); }

  std::span<const uint8_t> file_;
  uint64_t glyf_;
  uint64_t scanned_ = 0;
  std::optional<FlagIndex> flagIndex_;
  std::optional<EndPointIndex> endPointIndex_;
};

// Passes over everything of a simple glyph after its header, exactly as
// decoding it would read it, and returns its number of points.
uint32_t PassOverSimpleGlyph(FontReader& reader, FlagScanner& flags, int n) {
  uint32_t numPoints = flags.CountPoints(reader, n);
  reader.Skip(reader.U16());  // instructions
  reader.Skip(flags.Scan(reader, numPoints).coordinateBytes);
  return numPoints;
}

GlyphComponent ReadComponent(FontReader& reader) {
  GlyphComponent c;
  c.flags = reader.U16();
  c.glyphIndex = reader.U16();
  if (c.flags & kArgsAreWords) {
    c.dx = reader.S16();
    c.dy = reader.S16();
  } else {
    c.dx = reader.S8();
    c.dy = reader.S8();
  }
  // design: [composite-transform] (docs/design.md)
  // Only the first of the three scale forms present counts.
  if (c.flags & kHaveScale) {
    c.scale = reader.S16();
  } else if (c.flags & kHaveXYScale) {
    c.xScale = reader.S16();
    c.yScale = reader.S16();
  } else if (c.flags & kHaveTwoByTwo) {
    c.xScale = reader.S16();
    c.scale01 = reader.S16();
    c.scale10 = reader.S16();
    c.yScale = reader.S16();
  }
  return c;
}

// design: [composite-runs] (docs/design.md)
// The component records already read, by their place in the file: a run
// is a chain of records, each followed by the next, so a glyph that starts
// at (or runs into) a record read before shares the rest of that run. In
// nearly every font each glyph starts after every record read before it,
// and the records are looked up only from the first glyph that does not.
class ComponentRuns {
 public:
  // Whether records read before may stand at or after this position.
  bool MayMeet(uint64_t position) const { return position < end_; }
  // The record read before at this position, or kNoRecord.
  uint32_t Find(uint64_t position) {
    if (!indexed_) {
      indexed_ = true;
      at_.reserve(positions_.size());
      for (uint32_t k = 0; k < positions_.size(); ++k) at_.emplace(positions_[k], k);
    }
    auto known = at_.find(position);
    return known == at_.end() ? kNoRecord : known->second;
  }
  void Add(uint64_t position, uint32_t record) {
    positions_.push_back(position);
    end_ = std::max(end_, position + 1);
    if (indexed_) at_.emplace(position, record);
  }

 private:
  std::vector<uint64_t> positions_;  // of each record
  uint64_t end_ = 0;                 // past the last of them
  bool indexed_ = false;
  std::unordered_map<uint64_t, uint32_t> at_;
};

// Records are known by their place in the file, whichever glyph's view
// reads them.
uint64_t FilePosition(const FontReader& reader) { return reader.Start() + reader.Position(); }

void ReadComposite(FontReader& reader, LoadedFont& font, ComponentRuns& runs, GlyphOutline& glyph) {
  const uint32_t first = static_cast<uint32_t>(font.components.size());
  const bool mayMeet = runs.MayMeet(FilePosition(reader));
  uint32_t joined = kNoRecord;  // the record read before that this run runs into
  for (bool more = true; more;) {
    if (mayMeet && (joined = runs.Find(FilePosition(reader))) != kNoRecord) break;
    runs.Add(FilePosition(reader), static_cast<uint32_t>(font.components.size()));
    GlyphComponent component = ReadComponent(reader);
    more = (component.flags & kMoreComponents) != 0;
    font.components.push_back(component);
    font.componentNext.push_back(more ? static_cast<uint32_t>(font.components.size()) : kNoRecord);
  }
  const bool read = font.components.size() > first;
  if (joined != kNoRecord && read) font.componentNext.back() = joined;
  glyph.firstComponent = read ? first : joined;
}

void ReadGlyph(const FontReader& glyf, LoadedFont& font, FlagScanner& flags, ComponentRuns& runs, uint32_t i) {
  GlyphOutline& glyph = font.glyphs[i];
  glyph = GlyphOutline{glyph.offset};
  glyph.ready = font.glyphs[i + 1].offset == glyph.offset;
  if (glyph.ready) return;  // empty
  FontReader reader = glyf.At(glyph.offset, i);
  glyph.numberOfContours = reader.S16();
  glyph.xMin = reader.S16();
  glyph.yMin = reader.S16();
  glyph.xMax = reader.S16();
  glyph.yMax = reader.S16();
  if (glyph.numberOfContours >= 0) {
    glyph.numPoints = PassOverSimpleGlyph(reader, flags, glyph.numberOfContours);
    glyph.contours = glyph.numberOfContours;
    glyph.ready = true;
    return;
  }
  glyph.composite = true;
  ReadComposite(reader, font, runs, glyph);
}

// design: [composite-parts] (docs/design.md)
// A component naming a glyph beyond the font stands for an empty glyph.
const GlyphOutline* ComponentGlyph(const LoadedFont& font, const GlyphComponent& c) {
  return c.glyphIndex < font.maxp.numGlyphs ? &font.glyphs[c.glyphIndex] : nullptr;
}

// Records that a walk along runs may pass over for good, each found once:
// skip[k] leads from record k to a later record of its run that has not
// been passed over yet (path halving keeps the ways short).
class RecordSkips {
 public:
  explicit RecordSkips(const std::vector<uint32_t>& next) : next_(next), skip_(next.size() + 1) {
    for (uint32_t k = 0; k < skip_.size(); ++k) skip_[k] = k;
  }
  // The first record from k on (the end of the records when none) for which
  // passable is false; passable must stay true once it is true.
  template <typename Passable>
  uint32_t FirstStop(uint32_t k, Passable passable) {
    const uint32_t end = static_cast<uint32_t>(next_.size());
    while (k != end) {
      if (skip_[k] != k) {
        const uint32_t on = skip_[k];
        skip_[k] = skip_[on];
        k = on;
      } else if (passable(k)) {
        skip_[k] = next_[k];
        k = next_[k];
      } else {
        break;
      }
    }
    return k;
  }

 private:
  const std::vector<uint32_t>& next_;
  std::vector<uint32_t> skip_;
};

// The sums over a run's rest of its glyphs' contours and points, each
// worked out once, when every glyph it names is ready.
class RunSums {
 public:
  explicit RunSums(const LoadedFont& font) : font_(font), sums_(font.components.size() + 1) {
    sums_.back() = {0, 0, true};
  }
  std::pair<int64_t, int64_t> From(uint32_t first) {
    walked_.clear();
    for (uint32_t k = first; !sums_[k].known; k = font_.componentNext[k]) walked_.push_back(k);
    for (auto r = walked_.rbegin(); r != walked_.rend(); ++r) {
      Sum sum = sums_[font_.componentNext[*r]];
      if (const GlyphOutline* part = ComponentGlyph(font_, font_.components[*r])) {
        sum.contours += part->contours;
        sum.points += part->numPoints;
      }
      sums_[*r] = sum;
    }
    return {sums_[first].contours, sums_[first].points};
  }

 private:
  struct Sum {
    int64_t contours = 0, points = 0;
    bool known = false;
  };
  const LoadedFont& font_;
  std::vector<Sum> sums_;
  std::vector<uint32_t> walked_;  // records whose sums are being worked out
};

// Assembles a composite whose components are all ready. Sums too large for
// a glyph leave it unassembled.
void Assemble(GlyphOutline& glyph, RunSums& sums) {
  const auto [contours, points] = sums.From(glyph.firstComponent);
  if (contours > kMaxAssembledContours || points > kMaxAssembledPoints) return;
  glyph.contours = static_cast<int32_t>(contours);
  glyph.numPoints = static_cast<uint32_t>(points);
  glyph.ready = true;
}

// Returns true when some composite still waits for a component. A record
// whose glyph is ready stays ready, so each is looked at until then only.
bool AssemblyPass(LoadedFont& font, RecordSkips& ready, RunSums& sums) {
  bool pending = false;
  const uint32_t end = static_cast<uint32_t>(font.components.size());
  auto isReady = [&](uint32_t k) {
    const GlyphOutline* part = ComponentGlyph(font, font.components[k]);
    return !part || part->ready;
  };
  for (uint32_t i = 0; i < font.maxp.numGlyphs; ++i) {
    GlyphOutline& glyph = font.glyphs[i];
    if (glyph.ready) continue;
    if (ready.FirstStop(glyph.firstComponent, isReady) == end) {
      Assemble(glyph, sums);
    } else {
      pending = true;
    }
  }
  return pending;
}

// The glyph a component draws when it draws anything: a simple glyph or an
// assembled composite with contours. Empty glyphs, glyphs beyond the font
// and composites left unassembled add nothing.
const GlyphOutline* DrawnGlyph(const LoadedFont& font, uint16_t g) {
  if (g >= font.maxp.numGlyphs || g >= font.glyphs.size()) return nullptr;
  const GlyphOutline& glyph = font.glyphs[g];
  return glyph.contours > 0 ? &glyph : nullptr;
}

void FindDrawnComponents(LoadedFont& font) {
  RecordSkips drawn(font.componentNext);
  font.componentNextDrawn.resize(font.components.size());
  for (uint32_t k = 0; k < font.components.size(); ++k) {
    font.componentNextDrawn[k] = drawn.FirstStop(
        k, [&](uint32_t r) { return DrawnGlyph(font, font.components[r].glyphIndex) == nullptr; });
  }
}

// One axis of a simple glyph: running sums held in 16 bits, so deltas past
// 32767 wrap.
void ReadCoordinates(FontReader& reader, std::vector<OutlinePoint>& points, uint8_t shortBit,
                     uint8_t sameBit, int16_t OutlinePoint::*axis) {
  uint16_t value = 0;
  for (OutlinePoint& p : points) {
    if (p.flags & shortBit) {
      uint8_t u = reader.U8();
      value = static_cast<uint16_t>((p.flags & sameBit) ? value + u : value - u);
    } else if (!(p.flags & sameBit)) {
      value = static_cast<uint16_t>(value + reader.U16());
    }
    p.*axis = static_cast<int16_t>(value);
  }
}


// A 2.14 value times a coordinate, back in font units: rounded to the
// nearest, halves away from zero.
int64_t ScaleRound(int32_t scale, int32_t coordinate) {
  int64_t p = int64_t{scale} * coordinate;
  return p >= 0 ? (p + 8192) >> 14 : -((-p + 8192) >> 14);
}

struct Transform {
  bool identity = true;
  int32_t xScale = 0, scale01 = 0, scale10 = 0, yScale = 0;
};

Transform TransformOf(const GlyphComponent& c) {
  if (c.flags & kHaveScale) return {false, c.scale, 0, 0, c.scale};
  if (c.flags & (kHaveXYScale | kHaveTwoByTwo)) {
    return {false, c.xScale, c.scale01, c.scale10, c.yScale};
  }
  return {};
}

// Placing a component's points: its transform, then its offset, held in 16
// bits.
struct Placement {
  Transform t;
  uint16_t dx = 0, dy = 0;
};

OutlinePoint Place(const OutlinePoint& p, const Placement& step) {
  int64_t x = p.x, y = p.y;
  if (!step.t.identity) {
    x = ScaleRound(step.t.xScale, p.x) + ScaleRound(step.t.scale10, p.y);
    y = ScaleRound(step.t.scale01, p.x) + ScaleRound(step.t.yScale, p.y);
  }
  return {p.flags, static_cast<int16_t>(static_cast<uint16_t>(x + step.dx)),
          static_cast<int16_t>(static_cast<uint16_t>(y + step.dy))};
}


void AppendPlaced(const GlyphShape& piece, const Placement& step, GlyphShape& shape) {
  const int32_t before = static_cast<int32_t>(shape.points.size());
  for (size_t k = 1; k < piece.endPts.size(); ++k) shape.endPts.push_back(piece.endPts[k] + before);
  for (const OutlinePoint& p : piece.points) shape.points.push_back(Place(p, step));
}

}  // namespace

void ReadGlyphLocations(FontReader table, LoadedFont& font) {
  const uint32_t records = uint32_t{font.maxp.numGlyphs} + 1;
  const bool shortForm = font.head.indexToLocFormat == 0;
  const size_t size = size_t{records} * (shortForm ? 2 : 4);
  FontReader block = table.Block(0, size);
  font.glyphs.assign(records, GlyphOutline{});
  for (GlyphOutline& glyph : font.glyphs) {
    glyph.offset = shortForm ? uint32_t{block.U16()} * 2 : block.U32();
  }
}

void ReadGlyphOutlines(FontReader glyf, LoadedFont& font, Console& console) {
  const uint32_t numGlyphs = font.maxp.numGlyphs;
  if (font.glyphs.size() < numGlyphs + 1) font.glyphs.resize(numGlyphs + 1);
  font.components.clear();
  font.componentNext.clear();
  font.componentNextDrawn.clear();
  FlagScanner flags(glyf.Bytes(), glyf.Start());
  ComponentRuns runs;
  // design: [glyf-shared] (docs/design.md)
  // Glyphs that share their data are read once: reading it again would give
  // the same glyph, and a font pointing thousands of glyphs at one large
  // outline would otherwise cost a full read for each.
  // Where the offsets never fall, as in nearly every font, a glyph that is
  // not empty ends before the next one starts, so none shares its data and
  // the lookup is left out.
  const bool ascending = std::is_sorted(font.glyphs.begin(), font.glyphs.begin() + numGlyphs + 1,
                                        [](const GlyphOutline& a, const GlyphOutline& b) { return a.offset < b.offset; });
  std::unordered_map<uint32_t, uint32_t> readAt;
  for (uint32_t i = 0; i < numGlyphs; ++i) {
    GlyphOutline& glyph = font.glyphs[i];
    const bool empty = font.glyphs[i + 1].offset == glyph.offset;
    if (ascending) {
      ReadGlyph(glyf, font, flags, runs, i);
      continue;
    }
    if (auto same = readAt.find(glyph.offset); !empty && same != readAt.end()) {
      glyph = font.glyphs[same->second];
      continue;
    }
    ReadGlyph(glyf, font, flags, runs, i);
    if (!empty) readAt.emplace(glyph.offset, i);
  }
  // The end of every run, now that all records are read.
  std::ranges::replace(font.componentNext, kNoRecord, static_cast<uint32_t>(font.components.size()));
  RecordSkips ready(font.componentNext);
  RunSums sums(font);
  for (int pass = 1; AssemblyPass(font, ready, sums) && pass < kMaxAssemblyPasses; ++pass) {
  }
  FindDrawnComponents(font);
  console.Write(" (" + std::to_string(numGlyphs) + " glyphs) ");
}


GlyphBuilder::GlyphBuilder(const LoadedFont& font) : font_(font) {
  if (font.variations.instanced && font.variations.gvarFound) variations_ = std::make_unique<GlyphVariations>(font);
}

GlyphBuilder::~GlyphBuilder() = default;

uint32_t VariationPointCount(const LoadedFont& font, uint16_t glyphIndex) {
  if (glyphIndex >= font.maxp.numGlyphs || glyphIndex >= font.glyphs.size()) return 0;
  const GlyphOutline& glyph = font.glyphs[glyphIndex];
  if (!glyph.composite) return glyph.numberOfContours > 0 ? glyph.numPoints : 0;
  uint32_t records = 0;
  for (uint32_t k = glyph.firstComponent; k < font.components.size(); k = font.componentNext[k]) ++records;
  return records;
}

// The points of a glyph (or a composite's offsets, as points) moved by
// their deltas at the instance, each rounded to a whole unit.
void GlyphBuilder::Vary(uint16_t glyphIndex, GlyphShape& shape) {
  std::vector<FixedPoint> original(shape.points.size() + kPhantomPoints);
  for (size_t j = 0; j < shape.points.size(); ++j) {
    original[j] = {Fixed{shape.points[j].x} * kFixedOne, Fixed{shape.points[j].y} * kFixedOne};
  }
  std::span<const int32_t> ends(shape.endPts);
  std::vector<FixedPoint> deltas = variations_->Deltas(glyphIndex, original, ends.subspan(ends.empty() ? 0 : 1));
  if (deltas.empty()) return;
  for (size_t j = 0; j < shape.points.size(); ++j) {
    OutlinePoint& p = shape.points[j];
    p.x = static_cast<int16_t>(static_cast<uint16_t>(p.x + RoundFixed(deltas[j].x)));
    p.y = static_cast<int16_t>(static_cast<uint16_t>(p.y + RoundFixed(deltas[j].y)));
  }
}

GlyphShape GlyphBuilder::Decode(const GlyphOutline& glyph) {
  if (!glyf_) glyf_ = TableView(font_, RequireTable(font_, "glyf"));
  FontReader reader = glyf_->At(glyph.offset, &glyph - font_.glyphs.data());
  reader.Seek(10);
  GlyphShape shape;
  uint32_t numPoints = ReadEndPoints(reader, glyph.numberOfContours, shape.endPts);
  reader.Skip(reader.U16());
  shape.points.reserve(numPoints);
  ReadFlagRuns(reader, numPoints, [&](uint8_t flags, uint32_t count) {
    shape.points.insert(shape.points.end(), count, OutlinePoint{flags, 0, 0});
  });
  ReadCoordinates(reader, shape.points, kXShort, kXSame, &OutlinePoint::x);
  ReadCoordinates(reader, shape.points, kYShort, kYSame, &OutlinePoint::y);
  if (variations_) Vary(static_cast<uint16_t>(&glyph - font_.glyphs.data()), shape);
  return shape;
}

uint32_t GlyphBuilder::DrawnFrom(uint32_t record) const {
  return record < font_.componentNextDrawn.size() ? font_.componentNextDrawn[record] : record;
}

// Depth first with a stack of its own (nesting can be as deep as the font
// has composites), each composite once, in the order the build needs them:
// every composite after the ones it is made of.
void GlyphBuilder::Plan(uint16_t glyphIndex, uint64_t limit) {
  if (seen_.empty()) {
    seen_.assign(font_.glyphs.size(), 0);
    uses_.assign(font_.glyphs.size(), 0);
  }
  ++epoch_;
  order_.clear();
  transformed_ = 0;
  struct Frame {
    uint16_t glyph;
    uint32_t record;
  };
  std::vector<Frame> stack = {{glyphIndex, DrawnFrom(font_.glyphs[glyphIndex].firstComponent)}};
  seen_[glyphIndex] = epoch_;
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.record == end) {
      order_.push_back(frame.glyph);
      transformed_ += font_.glyphs[frame.glyph].numPoints;
      if (transformed_ > limit) return;
      stack.pop_back();
      continue;
    }
    const uint16_t part = font_.components[frame.record].glyphIndex;
    frame.record = DrawnFrom(font_.componentNext[frame.record]);
    if (seen_[part] == epoch_) {
      ++uses_[part];
      continue;
    }
    seen_[part] = epoch_;
    uses_[part] = 1;
    const GlyphOutline& glyph = font_.glyphs[part];
    if (glyph.composite) stack.push_back({part, DrawnFrom(glyph.firstComponent)});
  }
}

uint64_t GlyphBuilder::TransformedPoints(uint16_t glyphIndex) {
  const GlyphOutline* glyph = DrawnGlyph(font_, glyphIndex);
  if (!glyph || !glyph->composite) return 0;
  Plan(glyphIndex, kMaxTransformedPoints);
  return transformed_;
}

// A composite from its built parts: every record of its run is a point of
// its variation data, and the offsets of those that draw are varied.
GlyphShape GlyphBuilder::Compose(uint16_t composite, std::unordered_map<uint16_t, GlyphShape>& built) {
  const GlyphOutline& outline = font_.glyphs[composite];
  const uint32_t end = static_cast<uint32_t>(font_.components.size());
  std::vector<OutlinePoint> offsets;
  if (variations_) {
    GlyphShape records;
    for (uint32_t k = outline.firstComponent; k != end; k = font_.componentNext[k]) {
      records.points.push_back({0, font_.components[k].dx, font_.components[k].dy});
    }
    Vary(composite, records);
    offsets = std::move(records.points);
  }
  GlyphShape shape;
  shape.endPts.reserve(outline.contours + 1);
  shape.endPts.push_back(-1);
  shape.points.reserve(outline.numPoints);
  auto place = [&](const GlyphComponent& c, int16_t dx, int16_t dy) {
    auto part = built.find(c.glyphIndex);
    if (part == built.end()) part = built.emplace(c.glyphIndex, Decode(font_.glyphs[c.glyphIndex])).first;
    AppendPlaced(part->second, {TransformOf(c), static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)}, shape);
    if (--uses_[c.glyphIndex] == 0) built.erase(part);
  };
  if (!variations_) {
    for (uint32_t k = DrawnFrom(outline.firstComponent); k != end; k = DrawnFrom(font_.componentNext[k])) {
      place(font_.components[k], font_.components[k].dx, font_.components[k].dy);
    }
    return shape;
  }
  uint32_t record = 0;  // of the run, drawing or not
  for (uint32_t k = outline.firstComponent; k != end; k = font_.componentNext[k], ++record) {
    if (DrawnFrom(k) == k) place(font_.components[k], offsets[record].x, offsets[record].y);
  }
  return shape;
}

// Each composite is built once from the built glyphs it is made of, and a
// glyph is let go as soon as the last composite that needs it is built: a
// point goes through each composite that holds it once.
GlyphShape GlyphBuilder::Build(uint16_t glyphIndex) {
  const GlyphOutline* glyph = DrawnGlyph(font_, glyphIndex);
  if (!glyph) return GlyphShape{{-1}, {}};  // empty, no contours, or a composite left unassembled
  if (!glyph->composite) return Decode(*glyph);
  Plan(glyphIndex, UINT64_MAX);
  std::unordered_map<uint16_t, GlyphShape> built;
  for (uint16_t composite : order_) built.emplace(composite, Compose(composite, built));
  return std::move(built.at(glyphIndex));
}

GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex) {
  return GlyphBuilder(font).Build(glyphIndex);
}

}  // namespace korvel
