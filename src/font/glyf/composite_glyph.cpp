#include "font/glyf/composite_glyph.h"

#include <algorithm>
#include <optional>

#include "system/limits.h"

namespace korvel {
namespace {

constexpr uint16_t kAnyScale = kHaveScale | kHaveXYScale | kHaveTwoByTwo;

// The fixed fields and the arguments are each taken with one check: the
// load reads every component of the font. c and s are as value-initialised;
// the record's flags tell whether it has scales to keep.
void ReadComponent(FontReader& reader, GlyphComponent& c, ComponentScales& s) {
  const uint8_t* head = reader.Take(4);
  c.flags = LoadU16(head);
  c.glyphIndex = LoadU16(head + 2);
  if (c.flags & kArgsAreWords) {
    const uint8_t* args = reader.Take(4);
    c.dx = LoadS16(args);
    c.dy = LoadS16(args + 2);
  } else {
    const uint8_t* args = reader.Take(2);
    c.dx = static_cast<int8_t>(args[0]);
    c.dy = static_cast<int8_t>(args[1]);
  }
  // design: [composite-transform] (docs/design.md)
  // Only the first of the three scale forms present counts.
  if (c.flags & kHaveScale) {
    s.xScale = s.yScale = reader.S16();
  } else if (c.flags & kHaveXYScale) {
    s.xScale = reader.S16();
    s.yScale = reader.S16();
  } else if (c.flags & kHaveTwoByTwo) {
    s.xScale = reader.S16();
    s.scale01 = reader.S16();
    s.scale10 = reader.S16();
    s.yScale = reader.S16();
  }
}

// Records are known by their place in the file, whichever glyph's view
// reads them.
uint64_t FilePosition(const FontReader& reader) { return reader.Start() + reader.Position(); }

}  // namespace

// The places of the records read so far, found by reading them again: the
// records one glyph read follow each other from its header on, and each
// such stretch is read once, from the first glyph that starts with it.
void ComponentRuns::Index(uint32_t glyphs) {
  const uint32_t records = static_cast<uint32_t>(font_.components.size());
  at_.reserve(records);
  for (uint32_t g = 0; g < glyphs; ++g) {
    const GlyphOutline& glyph = font_.glyphs[g];
    const uint32_t first = glyph.firstComponent;
    // A glyph whose first record follows another in its stretch joined it.
    if (!glyph.composite || first >= records || (first > 0 && font_.componentNext[first - 1] == first)) continue;
    FontReader reader = glyf_.At(loca_.Offset(g), g);
    reader.Seek(kGlyphHeaderSize);
    if (!at_.emplace(FilePosition(reader), first).second) continue;  // read before
    for (uint32_t k = first; k + 1 < records && font_.componentNext[k] == k + 1; ++k) {
      GlyphComponent passed;
      ComponentScales scales;
      ReadComponent(reader, passed, scales);
      at_.emplace(FilePosition(reader), k + 1);
    }
  }
}

uint32_t ComponentRuns::Find(uint64_t position, uint32_t glyphs) {
  if (!indexed_) {
    indexed_ = true;
    Index(glyphs);
  }
  auto known = at_.find(position);
  return known == at_.end() ? kNoRecord : known->second;
}

void ReadComposite(FontReader& reader, LoadedFont& font, ComponentRuns& runs, GlyphOutline& glyph) {
  const uint32_t first = static_cast<uint32_t>(font.components.size());
  const uint32_t glyphs = static_cast<uint32_t>(&glyph - font.glyphs.data());
  const bool mayMeet = runs.MayMeet(FilePosition(reader));
  uint32_t joined = kNoRecord;  // the record read before that this run runs into
  for (bool more = true; more;) {
    const uint64_t position = FilePosition(reader);
    if (mayMeet && (joined = runs.Find(position, glyphs)) != kNoRecord) break;
    const uint32_t record = static_cast<uint32_t>(font.components.size());
    runs.Add(position, record);
    // A record cut short stops the load, so it is read where it is kept.
    GlyphComponent& component = font.components.emplace_back();
    ComponentScales scales{record};
    ReadComponent(reader, component, scales);
    if (component.flags & kAnyScale) font.componentScales.push_back(scales);
    more = (component.flags & kMoreComponents) != 0;
    font.componentNext.push_back(more ? record + 1 : kNoRecord);
  }
  const bool read = font.components.size() > first;
  if (joined != kNoRecord && read) font.componentNext.back() = joined;
  glyph.firstComponent = read ? first : joined;
}

namespace {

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
  explicit RecordSkips(const std::vector<uint32_t>& next) : next_(next), skip_(next.size() + 1) { Restart(); }
  // Every record leads to itself again, for a walk with a new passable.
  void Restart() {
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
  // FirstStop, after which k leads straight to its stop.
  template <typename Passable>
  void Settle(uint32_t k, Passable passable) {
    skip_[k] = FirstStop(k, passable);
  }
  // Where each record leads, the end of the records included.
  std::vector<uint32_t> Skips() && { return std::move(skip_); }

 private:
  const std::vector<uint32_t>& next_;
  std::vector<uint32_t> skip_;
};

// The sums over a run's rest of its glyphs' contours and points, each
// worked out once, when every glyph it names is ready.
class RunSums {
 public:
  explicit RunSums(const LoadedFont& font) : font_(font), sums_(font.components.size() + 1, kUnknown) {
    sums_.back() = 0;
  }
  // The contours and points, or nothing when they are more than a glyph may hold.
  std::optional<std::pair<int32_t, uint32_t>> From(uint32_t first) {
    walked_.clear();
    for (uint32_t k = first; sums_[k] == kUnknown; k = font_.componentNext[k]) walked_.push_back(k);
    for (auto r = walked_.rbegin(); r != walked_.rend(); ++r) {
      const uint32_t rest = sums_[font_.componentNext[*r]];
      const GlyphOutline* part = ComponentGlyph(font_, font_.components[*r]);
      sums_[*r] = part ? Added(rest, *part) : rest;
    }
    const uint32_t sum = sums_[first];
    if (sum == kTooLarge) return std::nullopt;
    return std::pair<int32_t, uint32_t>{static_cast<int32_t>(sum >> 16), sum & 0xFFFF};
  }

 private:
  // A sum in 32 bits, its contours above its points, each within what an
  // assembled glyph may hold; a sum past either is kTooLarge for good.
  static constexpr uint32_t kTooLarge = uint32_t{1} << 31;
  static constexpr uint32_t kUnknown = UINT32_MAX;
  static_assert(kMaxAssembledContours < (int64_t{1} << 15) && kMaxAssembledPoints < (int64_t{1} << 16));
  static uint32_t Added(uint32_t sum, const GlyphOutline& part) {
    if (sum == kTooLarge) return sum;
    const int64_t contours = int64_t{sum >> 16} + part.contours;
    const int64_t points = int64_t{sum & 0xFFFF} + part.numPoints;
    if (contours > kMaxAssembledContours || points > kMaxAssembledPoints) return kTooLarge;
    return static_cast<uint32_t>(contours << 16 | points);
  }
  const LoadedFont& font_;
  std::vector<uint32_t> sums_;
  std::vector<uint32_t> walked_;  // records whose sums are being worked out
};

// Assembles a composite whose components are all ready. Sums too large for
// a glyph leave it unassembled.
void Assemble(GlyphOutline& glyph, RunSums& sums) {
  const auto sum = sums.From(glyph.firstComponent);
  if (!sum) return;
  glyph.contours = static_cast<int16_t>(sum->first);
  glyph.numPoints = sum->second;
  glyph.ready = true;
}

// Passes over the composites that wait, in glyph order, each offered to
// assemble, which leaves it not ready while a component is not ready (or
// its sums are too large): it waits for the next pass.
template <typename Assembler>
void AssembleInPasses(LoadedFont& font, Assembler assemble) {
  std::vector<uint32_t> waiting;  // after the first pass
  for (uint32_t i = 0; i < font.maxp.numGlyphs; ++i) {
    GlyphOutline& glyph = font.glyphs[i];
    if (glyph.ready) continue;  // every glyph not ready is a composite
    assemble(glyph);
    if (!glyph.ready) waiting.push_back(i);
  }
  for (int pass = 2; pass <= kMaxAssemblyPasses && !waiting.empty(); ++pass) {
    size_t kept = 0;
    for (const uint32_t i : waiting) {
      assemble(font.glyphs[i]);
      if (!font.glyphs[i].ready) waiting[kept++] = i;
    }
    waiting.resize(kept);
  }
}

// Whether every run is a block of records of its own, read by one
// composite and walked by it alone, as in every font but a made one: each
// record is followed by the next one until the last, and there are as many
// runs as composites (a glyph starting inside records read before, or
// sharing a composite's data, reads no run of its own).
bool RunsAreOwn(const LoadedFont& font) {
  const uint32_t end = static_cast<uint32_t>(font.components.size());
  uint64_t runs = 0, composites = 0;
  for (uint32_t k = 0; k < end; ++k) {
    if (font.componentNext[k] == end) {
      ++runs;
    } else if (font.componentNext[k] != k + 1) {
      return false;
    }
  }
  for (const GlyphOutline& glyph : font.glyphs) composites += glyph.composite;
  return runs == composites;
}

// Assembles a composite whose run is its own by walking it: no other
// composite walks those records.
void AssembleOwnRun(const LoadedFont& font, GlyphOutline& glyph) {
  int64_t contours = 0, points = 0;
  for (uint32_t k = glyph.firstComponent; k != font.components.size(); k = font.componentNext[k]) {
    const GlyphOutline* part = ComponentGlyph(font, font.components[k]);
    if (!part) continue;
    if (!part->ready) return;
    contours += part->contours;
    points += part->numPoints;
  }
  if (contours > kMaxAssembledContours || points > kMaxAssembledPoints) return;
  glyph.contours = static_cast<int16_t>(contours);
  glyph.numPoints = static_cast<uint32_t>(points);
  glyph.ready = true;
}

// The skips that find them are the answer: each record's skip is set to
// its first record that draws.
void FindDrawnComponents(LoadedFont& font, RecordSkips&& drawn) {
  drawn.Restart();
  for (uint32_t k = 0; k < font.components.size(); ++k) {
    drawn.Settle(k, [&](uint32_t r) { return DrawnGlyph(font, font.components[r].glyphIndex) == nullptr; });
  }
  font.componentNextDrawn = std::move(drawn).Skips();
  font.componentNextDrawn.pop_back();
}

}  // namespace

// design: [composite-runs] (docs/design.md)
// Runs of their own are walked, each by its composite alone. Where runs are
// shared, a walk passes over records whose glyphs are ready for good and
// the sums of a run's rest are kept, so that a record is looked at a
// bounded number of times however many composites run through it; the
// passes decide the same either way.
void AssembleComposites(LoadedFont& font) {
  const uint32_t end = static_cast<uint32_t>(font.components.size());
  // The end of every run, now that all records are read.
  std::ranges::replace(font.componentNext, kNoRecord, end);
  if (RunsAreOwn(font)) {
    AssembleInPasses(font, [&](GlyphOutline& glyph) { AssembleOwnRun(font, glyph); });
    return;  // no composite walks another's records to the ones that draw
  }
  auto isReady = [&](uint32_t k) {
    const GlyphOutline* part = ComponentGlyph(font, font.components[k]);
    return !part || part->ready;
  };
  // The assembly's skips are used again to find the drawn records, and its
  // sums are let go before.
  RecordSkips skips(font.componentNext);
  {
    RunSums sums(font);
    AssembleInPasses(font, [&](GlyphOutline& glyph) {
      if (skips.FirstStop(glyph.firstComponent, isReady) == end) Assemble(glyph, sums);
    });
  }
  FindDrawnComponents(font, std::move(skips));
}

const GlyphOutline* DrawnGlyph(const LoadedFont& font, uint16_t g) {
  if (g >= font.maxp.numGlyphs || g >= font.glyphs.size()) return nullptr;
  const GlyphOutline& glyph = font.glyphs[g];
  return glyph.contours > 0 ? &glyph : nullptr;
}

Transform TransformOf(const LoadedFont& font, uint32_t record) {
  if (!(font.components[record].flags & kAnyScale)) return {};
  const auto s = std::ranges::lower_bound(font.componentScales, record, {}, &ComponentScales::record);
  return {false, s->xScale, s->scale01, s->scale10, s->yScale};
}

}  // namespace korvel
