#include "font/glyphs.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>

#include "font/table_directory.h"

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

constexpr int kMaxPasses = 11;
constexpr int64_t kMaxAssembledContours = 32767;
constexpr int64_t kMaxAssembledPoints = 65535;

// Bytes one coordinate of a point takes, by its flags.
uint64_t CoordinateBytes(uint8_t flags, uint8_t shortBit, uint8_t sameBit) {
  if (flags & shortBit) return 1;
  return (flags & sameBit) ? 0 : 2;
}

// Reads the end points of n contours and returns the number of points: one
// more than the largest end point, whatever their order. When endPts is
// given, it receives -1 followed by the end points.
uint32_t ReadEndPoints(FontReader& reader, int n, std::vector<int32_t>* endPts) {
  FontReader block(std::span<const uint8_t>(reader.Take(uint64_t{2} * n), size_t{2} * n));
  if (endPts) {
    endPts->reserve(n + 1);
    endPts->push_back(-1);
  }
  uint32_t numPoints = 0;
  for (int k = 0; k < n; ++k) {
    uint16_t end = block.U16();
    if (endPts) endPts->push_back(end);
    numPoints = std::max<uint32_t>(numPoints, uint32_t{end} + 1);
  }
  return numPoints;
}

// Reads the flags of numPoints points and calls run(flags, count) for each
// flag byte and the points it covers. A repeat that runs past the last point
// stops there; its count byte is still read.
// The flags are scanned over the bytes left in the file in one tight loop
// (a glyph can have 65536 of them), with the same outcome as reading them
// one by one: running out of bytes is a read past the end.
template <typename Run>
void ReadFlagRuns(FontReader& reader, uint32_t numPoints, Run run) {
  const uint64_t start = reader.Position();
  const uint64_t available = reader.Remaining();
  const uint8_t* bytes = reader.Take(available);
  uint64_t used = 0;
  auto next = [&]() -> uint8_t {
    if (used == available) RaiseFatal(kReadFault);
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
}

// Passes over everything of a simple glyph after its header, exactly as
// decoding it would read it, and returns its number of points.
uint32_t PassOverSimpleGlyph(FontReader& reader, int n) {
  uint32_t numPoints = ReadEndPoints(reader, n, nullptr);
  reader.Skip(reader.U16());  // instructions
  uint64_t coordinateBytes = 0;
  ReadFlagRuns(reader, numPoints, [&](uint8_t flags, uint32_t count) {
    coordinateBytes += count * (CoordinateBytes(flags, kXShort, kXSame) +
                                CoordinateBytes(flags, kYShort, kYSame));
  });
  reader.Skip(coordinateBytes);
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

void ReadGlyph(FontReader& reader, LoadedFont& font, uint64_t glyf, uint32_t i) {
  GlyphOutline& glyph = font.glyphs[i];
  glyph = GlyphOutline{glyph.offset};
  if (font.glyphs[i + 1].offset == glyph.offset) return;  // empty
  reader.Seek(glyf + glyph.offset);
  glyph.numberOfContours = reader.S16();
  glyph.xMin = reader.S16();
  glyph.yMin = reader.S16();
  glyph.xMax = reader.S16();
  glyph.yMax = reader.S16();
  if (glyph.numberOfContours >= 0) {
    glyph.numPoints = PassOverSimpleGlyph(reader, glyph.numberOfContours);
    return;
  }
  glyph.composite = true;
  glyph.firstComponent = static_cast<uint32_t>(font.components.size());
  GlyphComponent component;
  do {
    component = ReadComponent(reader);
    font.components.push_back(component);
  } while (component.flags & kMoreComponents);
  glyph.numComponents = static_cast<uint32_t>(font.components.size()) - glyph.firstComponent;
}

std::span<const GlyphComponent> ComponentsOf(const LoadedFont& font, const GlyphOutline& glyph) {
  return std::span<const GlyphComponent>(font.components)
      .subspan(glyph.firstComponent, glyph.numComponents);
}

// A component naming a glyph beyond the font stands for an empty glyph.
const GlyphOutline* ComponentGlyph(const LoadedFont& font, const GlyphComponent& c) {
  return c.glyphIndex < font.maxp.numGlyphs ? &font.glyphs[c.glyphIndex] : nullptr;
}

// Assembles a composite whose components are all ready. Sums too large for
// a glyph leave it unassembled.
void Assemble(const LoadedFont& font, GlyphOutline& glyph) {
  int64_t contours = 0, points = 0;
  for (const GlyphComponent& c : ComponentsOf(font, glyph)) {
    if (const GlyphOutline* part = ComponentGlyph(font, c)) {
      contours += part->numberOfContours;
      points += part->numPoints;
    }
  }
  if (contours > kMaxAssembledContours || points > kMaxAssembledPoints) return;
  glyph.numberOfContours = static_cast<int16_t>(contours);
  glyph.numPoints = static_cast<uint32_t>(points);
}

// Returns true when some composite still waits for a component.
bool AssemblyPass(LoadedFont& font) {
  bool pending = false;
  for (uint32_t i = 0; i < font.maxp.numGlyphs; ++i) {
    GlyphOutline& glyph = font.glyphs[i];
    if (glyph.numberOfContours >= 0) continue;
    bool ready = std::ranges::all_of(ComponentsOf(font, glyph), [&](const GlyphComponent& c) {
      const GlyphOutline* part = ComponentGlyph(font, c);
      return !part || part->numberOfContours >= 0;
    });
    if (ready) {
      Assemble(font, glyph);
    } else {
      pending = true;
    }
  }
  return pending;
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


// Decodes a simple glyph from the font bytes.
GlyphShape DecodeSimpleGlyph(const LoadedFont& font, const GlyphOutline& glyph) {
  FontReader reader(font.bytes);
  reader.Seek(uint64_t{RequireTable(font, "glyf").offset} + glyph.offset + 10);
  GlyphShape shape;
  uint32_t numPoints = ReadEndPoints(reader, glyph.numberOfContours, &shape.endPts);
  reader.Skip(reader.U16());
  shape.points.reserve(numPoints);
  ReadFlagRuns(reader, numPoints, [&](uint8_t flags, uint32_t count) {
    shape.points.insert(shape.points.end(), count, OutlinePoint{flags, 0, 0});
  });
  ReadCoordinates(reader, shape.points, kXShort, kXSame, &OutlinePoint::x);
  ReadCoordinates(reader, shape.points, kYShort, kYSame, &OutlinePoint::y);
  return shape;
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

// One step of placing a component's points: its transform, then its offset,
// held in 16 bits. Offsets of untransformed components nested in it are
// added to its own: in 16 bits the sum is the same as adding them in turn.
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

// The glyph a component draws when it draws anything: a simple glyph or an
// assembled composite with contours. Empty glyphs, glyphs beyond the font
// and composites left unassembled add nothing.
const GlyphOutline* DrawnGlyph(const LoadedFont& font, uint16_t g) {
  if (g >= font.maxp.numGlyphs || g >= font.glyphs.size()) return nullptr;
  const GlyphOutline& glyph = font.glyphs[g];
  return glyph.numberOfContours > 0 ? &glyph : nullptr;
}

// The placements from the outermost component down to the one being walked,
// with the untransformed ones folded into the step inside them.
class PlacementChain {
 public:
  void Enter(const GlyphComponent& c) {
    Placement step{TransformOf(c), static_cast<uint16_t>(c.dx), static_cast<uint16_t>(c.dy)};
    if (!steps_.empty() && steps_.back().t.identity) {
      folded_.push_back(steps_.back());
      step.dx = static_cast<uint16_t>(step.dx + steps_.back().dx);
      step.dy = static_cast<uint16_t>(step.dy + steps_.back().dy);
      steps_.back() = step;
    } else {
      folded_.push_back(std::nullopt);
      steps_.push_back(step);
    }
  }
  void Leave() {
    if (folded_.back()) {
      steps_.back() = *folded_.back();
    } else {
      steps_.pop_back();
    }
    folded_.pop_back();
  }
  // Innermost component first, as each composite places its pieces.
  OutlinePoint Apply(OutlinePoint p) const {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) p = Place(p, *step);
    return p;
  }

 private:
  std::vector<Placement> steps_;
  std::vector<std::optional<Placement>> folded_;  // per component entered
};

void AppendPiece(const LoadedFont& font, const GlyphOutline& simple, const PlacementChain& chain,
                 GlyphShape& shape) {
  const GlyphShape piece = DecodeSimpleGlyph(font, simple);
  const int32_t before = static_cast<int32_t>(shape.points.size());
  for (size_t k = 1; k < piece.endPts.size(); ++k) shape.endPts.push_back(piece.endPts[k] + before);
  for (const OutlinePoint& p : piece.points) shape.points.push_back(chain.Apply(p));
}

// Walks the components of a composite depth first, with a stack of its own:
// nesting can be as deep as the font has composites (a chain of links each
// coming after the glyph it names is assembled in one pass). Only the result
// is kept, so memory stays within the 65535 points an assembled glyph can
// have, however many links repeat them.
GlyphShape BuildComposite(const LoadedFont& font, const GlyphOutline& glyph) {
  GlyphShape shape;
  shape.endPts.reserve(glyph.numberOfContours + 1);
  shape.endPts.push_back(-1);
  shape.points.reserve(glyph.numPoints);
  struct Level {
    std::span<const GlyphComponent> components;
    size_t next = 0;
  };
  std::vector<Level> levels = {{ComponentsOf(font, glyph)}};
  PlacementChain chain;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.components.size()) {
      levels.pop_back();
      if (!levels.empty()) chain.Leave();
      continue;
    }
    const GlyphComponent& c = level.components[level.next++];
    const GlyphOutline* part = DrawnGlyph(font, c.glyphIndex);
    if (!part) continue;
    chain.Enter(c);
    if (part->composite) {
      levels.push_back({ComponentsOf(font, *part)});
      continue;
    }
    AppendPiece(font, *part, chain, shape);
    chain.Leave();
  }
  return shape;
}

}  // namespace

void ReadGlyphLocations(FontReader& reader, LoadedFont& font) {
  reader.Seek(RequireTable(font, "loca").offset);
  const uint32_t records = uint32_t{font.maxp.numGlyphs} + 1;
  const bool shortForm = font.head.indexToLocFormat == 0;
  const size_t size = size_t{records} * (shortForm ? 2 : 4);
  FontReader block(std::span<const uint8_t>(reader.Take(size), size));
  font.glyphs.assign(records, GlyphOutline{});
  for (GlyphOutline& glyph : font.glyphs) {
    glyph.offset = shortForm ? uint32_t{block.U16()} * 2 : block.U32();
  }
}

void ReadGlyphOutlines(FontReader& reader, LoadedFont& font, Console& console) {
  const uint64_t glyf = RequireTable(font, "glyf").offset;
  const uint32_t numGlyphs = font.maxp.numGlyphs;
  if (font.glyphs.size() < numGlyphs + 1) font.glyphs.resize(numGlyphs + 1);
  font.components.clear();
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
      ReadGlyph(reader, font, glyf, i);
      continue;
    }
    if (auto same = readAt.find(glyph.offset); !empty && same != readAt.end()) {
      glyph = font.glyphs[same->second];
      continue;
    }
    ReadGlyph(reader, font, glyf, i);
    if (!empty) readAt.emplace(glyph.offset, i);
  }
  for (int pass = 1; AssemblyPass(font) && pass < kMaxPasses; ++pass) {
  }
  console.Write(" (" + std::to_string(numGlyphs) + " glyphs) ");
}

GlyphShape MaterialiseGlyph(const LoadedFont& font, uint16_t glyphIndex) {
  const GlyphOutline* glyph = DrawnGlyph(font, glyphIndex);
  if (!glyph) return GlyphShape{{-1}, {}};  // empty, no contours, or a composite left unassembled
  return glyph->composite ? BuildComposite(font, *glyph) : DecodeSimpleGlyph(font, *glyph);
}

}  // namespace korvel
