/*
 * Reads glyph boxes and metrics from a font through FreeType and rasterises single glyphs into
 * black and white pixel images. The constructor fills boxes_ and metrics_, one entry per glyph,
 * from the raw tables or from loaded outlines, and an instance with axis values overwrites both.
 * FreeTypeShift derives from them how far FreeType moved an outline sideways, and RenderGlyph
 * takes that shift out again before it samples the shape. Glyph loads share the face's one glyph
 * slot, even in const methods, so a caller must take what it needs from the slot before anything
 * loads another glyph.
 */
#include "truetype_glyphs.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_BITMAP_H
#include FT_BBOX_H
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "font/sfnt/byte_order.h"

namespace korvel::roundtrip {

namespace {

uint16_t U16(const std::vector<uint8_t>& t, size_t at) {
  // The last valid offset is size - 2: in a table of 4 bytes, 2 is read and 3 throws.
  if (at + 2 > t.size()) throw std::runtime_error("font table too short");
  return LoadU16(t.data() + at);
}

uint32_t U32(const std::vector<uint8_t>& t, size_t at) {
  if (at + 4 > t.size()) throw std::runtime_error("font table too short");
  return LoadU32(t.data() + at);
}

int16_t S16(const std::vector<uint8_t>& t, size_t at) { return static_cast<int16_t>(U16(t, at)); }

// Subpixels per pixel and direction in the rendering; odd, so that one
// subpixel has its centre on the pixel's centre.
constexpr long kSubpixels = 15;

}  // namespace

TrueTypeFont::TrueTypeFont(const std::string& path, const std::vector<AxisValue>& axes) {
  if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
  if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
    FT_Done_FreeType(library_);
    throw std::runtime_error("FreeType cannot open " + path);
  }
  const auto head = Table("head");
  const auto hhea = Table("hhea");
  const auto hmtx = Table("hmtx");
  const unsigned numGlyphs = static_cast<unsigned>(face_->num_glyphs);
  const unsigned numberOfHMetrics = U16(hhea, 34);
  boxes_.resize(numGlyphs);
  FT_ULong glyfLength = 0;
  // With no buffer and length 0 the call only reports the table's length, so an error here means
  // that the font has no glyf table and its boxes must come from outlines.
  cubic_ = FT_Load_Sfnt_Table(face_, FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &glyfLength) != 0;
  if (cubic_) {
    for (unsigned g = 0; g < numGlyphs; ++g) boxes_[g] = OutlineBox(g);
  }
  const auto loca = cubic_ ? std::vector<uint8_t>() : Table("loca");
  const auto glyf = cubic_ ? std::vector<uint8_t>() : Table("glyf");
  const bool longOffsets = S16(head, 50) != 0;
  for (unsigned g = 0; g < numGlyphs && !cubic_; ++g) {
    // Short loca entries hold half the byte offset, so a stored 50 means byte 100. A glyph ends
    // where the next one starts, which is why loca has one entry more than there are glyphs.
    const size_t start = longOffsets ? U32(loca, 4 * g) : 2u * U16(loca, 2 * g);
    const size_t end = longOffsets ? U32(loca, 4 * g + 4) : 2u * U16(loca, 2 * g + 2);
    if (end <= start) continue;  // empty glyph: no header, box 0
    GlyphBox& box = boxes_[g];
    box.numberOfContours = S16(glyf, start);
    box.xMin = S16(glyf, start + 2);
    box.yMin = S16(glyf, start + 4);
    box.xMax = S16(glyf, start + 6);
    box.yMax = S16(glyf, start + 8);
  }
  metrics_.resize(numGlyphs);
  for (unsigned g = 0; g < numGlyphs; ++g) {
    // Glyphs past the last full hmtx record share its advance and have only a bearing, stored
    // after the records. With 3 records, glyph 5 takes its advance from byte 8 and its bearing
    // from byte 4 * 3 + 2 * 2 = 16.
    const unsigned slot = std::min(g, numberOfHMetrics - 1);
    metrics_[g].advanceWidth = U16(hmtx, 4 * slot);
    metrics_[g].lsb = g < numberOfHMetrics ? S16(hmtx, 4 * g + 2)
                                           : S16(hmtx, 4 * numberOfHMetrics + 2 * (g - numberOfHMetrics));
  }
  // Must come last: it replaces the default instance's values and relies on boxes_ and metrics_
  // having their final size.
  if (!axes.empty()) ReadInstance(axes);
}

void TrueTypeFont::ReadInstance(const std::vector<AxisValue>& axes) {
  std::vector<FT_Fixed> design;
  // FreeType wants 16.16 fixed point, so 1.5 becomes 98304. Only the values are passed on, so they
  // must stand in the order of the font's axes.
  for (const AxisValue& axis : axes) design.push_back(std::lround(axis.value * 65536));
  if (FT_Set_Var_Design_Coordinates(face_, static_cast<FT_UInt>(design.size()), design.data()) != 0)
    throw std::runtime_error("FreeType cannot set the instance");
  varied_ = true;
  for (unsigned g = 0; g < boxes_.size(); ++g) {
    if (FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
      throw std::runtime_error("FreeType cannot load glyph " + std::to_string(g));
    const FT_Outline& outline = face_->glyph->outline;
    GlyphBox box;
    box.numberOfContours = static_cast<int16_t>(outline.n_contours);
    for (int i = 0; i < outline.n_points; ++i) {
      const FT_Vector& p = outline.points[i];
      const int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
      // The first point seeds the box; otherwise the initial 0 would count as a point, and a glyph
      // from 50 to 80 would get xMin 0. Off-curve control points count too, unlike in OutlineBox.
      box.xMin = i == 0 ? x : std::min(box.xMin, x);
      box.yMin = i == 0 ? y : std::min(box.yMin, y);
      box.xMax = i == 0 ? x : std::max(box.xMax, x);
      box.yMax = i == 0 ? y : std::max(box.yMax, y);
    }
    boxes_[g] = box;
    // FreeType's outline has its origin at 0: the bearing is its left edge.
    metrics_[g] = {static_cast<uint16_t>(face_->glyph->metrics.horiAdvance), box.xMin};
  }
}

TrueTypeFont::~TrueTypeFont() {
  // The face goes first, because closing the library also destroys the faces it still holds.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

// Asks for the length first, then reads the whole table into a buffer of that size. The tag must
// have four characters.
std::vector<uint8_t> TrueTypeFont::Table(const char* tag) const {
  const FT_ULong ftTag = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face_, ftTag, 0, nullptr, &length) != 0)
    throw std::runtime_error(std::string("font has no ") + tag + " table");
  std::vector<uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(face_, ftTag, 0, bytes.data(), &length) != 0)
    throw std::runtime_error(std::string("cannot read the ") + tag + " table");
  return bytes;
}

// An unmapped character gives glyph 0, and so does an index outside boxes_, so the result can
// index the per-glyph arrays of a font that has glyphs.
unsigned TrueTypeFont::GlyphOf(uint32_t unicode) const {
  const unsigned glyph = FT_Get_Char_Index(face_, unicode);
  return glyph < boxes_.size() ? glyph : 0;
}

// Finds the x of the left phantom point, the glyph's origin before FreeType moves it to 0: xMin 50
// with bearing 30 gives 20. A composite, marked by a negative contour count, can inherit the point
// from a component; the depth limit ends a chain of components that refer to each other.
long TrueTypeFont::PhantomLeft(unsigned glyph, int depth) const {
  long left = static_cast<long>(Box(glyph).xMin) - Metric(glyph).lsb;
  if (Box(glyph).numberOfContours >= 0 || depth > 10) return left;
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE) != 0)
    throw std::runtime_error("FreeType cannot load glyph " + std::to_string(glyph));
  struct Component {
    FT_Int index;
    FT_Fixed xx;
  };
  // Collected before the recursion, which loads other glyphs into the same slot and so overwrites
  // the subglyph list.
  std::vector<Component> metricComponents;
  const FT_GlyphSlot slot = face_->glyph;
  for (FT_UInt i = 0; i < slot->num_subglyphs; ++i) {
    FT_Int index = 0, arg1 = 0, arg2 = 0;
    FT_UInt flags = 0;
    FT_Matrix matrix;
    FT_Get_SubGlyph_Info(slot, i, &index, &flags, &arg1, &arg2, &matrix);
    if ((flags & FT_SUBGLYPH_FLAG_USE_MY_METRICS) == 0) continue;
    metricComponents.push_back({index, matrix.xx});
  }
  // FreeType then takes the phantom point of the component that supplies the
  // metrics (the last one that does), through its scale but without its offset.
  for (const Component& c : metricComponents) {
    const long inner = PhantomLeft(static_cast<unsigned>(c.index), depth + 1);
    // The scale is 16.16, so an inner value of 20 with xx 32768 gives 10. Each pass overwrites
    // left, which lets the last component win.
    left = std::lround(static_cast<double>(inner) * c.xx / 65536.0);
  }
  return left;
}

// With the phantom point at 20, FreeType draws a left edge of 50 at 30; the shift is -20, and
// subtracting it restores 50. An instance needs none, since its bearings were set to the edges of
// the loaded outlines.
long TrueTypeFont::FreeTypeShift(unsigned glyph) const { return cubic_ || varied_ ? 0 : -PhantomLeft(glyph, 0); }

GlyphBox TrueTypeFont::OutlineBox(unsigned glyph) const {
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
    throw std::runtime_error("FreeType cannot load glyph " + std::to_string(glyph));
  FT_Outline& source = face_->glyph->outline;
  GlyphBox box;
  box.numberOfContours = static_cast<int16_t>(source.n_contours);
  if (source.n_points == 0) return box;
  // The exact box, curve extremes included, in 1/64 units and rounded
  // outward to whole units.
  FT_Outline outline;
  if (FT_Outline_New(face_->glyph->library, source.n_points, source.n_contours, &outline) != 0)
    throw std::runtime_error("no memory for an outline");
  FT_Outline_Copy(&source, &outline);
  for (int i = 0; i < outline.n_points; ++i) {
    outline.points[i].x *= 64;
    outline.points[i].y *= 64;
  }
  FT_BBox bbox;
  FT_Outline_Get_BBox(&outline, &bbox);
  FT_Outline_Done(face_->glyph->library, &outline);
  // Floor and ceil also round outward below zero: -10 / 64.0 gives -1 as a minimum, where integer
  // division would give 0.
  box.xMin = static_cast<int16_t>(std::floor(bbox.xMin / 64.0));
  box.yMin = static_cast<int16_t>(std::floor(bbox.yMin / 64.0));
  box.xMax = static_cast<int16_t>(std::ceil(bbox.xMax / 64.0));
  box.yMax = static_cast<int16_t>(std::ceil(bbox.yMax / 64.0));
  return box;
}

PixelImage RenderGlyph(const TrueTypeFont& font, unsigned glyph, const Placement& placement) {
  FT_Face face = font.face();
  // Must precede the load below, because for a composite it loads glyphs into the same slot.
  const long shift = font.FreeTypeShift(glyph);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
    throw std::runtime_error("FreeType cannot load glyph " + std::to_string(glyph));
  PixelImage image;
  FT_Outline& source = face->glyph->outline;
  if (source.n_points == 0) return image;

  // The pixel box, from the exact coordinates.
  double xLow = 1e300, xHigh = -1e300, yLow = 1e300, yHigh = -1e300;
  // Control points suffice here: a curve stays within the hull of its control points, so the box
  // may be too large but does not cut the shape.
  for (int i = 0; i < source.n_points; ++i) {
    const double x = (static_cast<double>(source.points[i].x - shift) + placement.xOffset) * placement.pixelsPerUnit;
    const double y = (static_cast<double>(source.points[i].y) + placement.yOffset) * placement.pixelsPerUnit;
    xLow = std::min(xLow, x), xHigh = std::max(xHigh, x), yLow = std::min(yLow, y), yHigh = std::max(yHigh, y);
  }
  // One spare pixel on each side: xLow 2.3 gives minM 1, and xHigh 7.6 gives maxM 9.
  image.minM = static_cast<int>(std::floor(xLow)) - 1;
  image.maxM = static_cast<int>(std::ceil(xHigh)) + 1;
  image.minN = static_cast<int>(std::floor(yLow)) - 1;
  image.maxN = static_cast<int>(std::ceil(yHigh)) + 1;
  const int width = image.Width();
  const int height = image.Height();

  // FreeType takes coordinates in 1/64 pixel: an edge that lies within 1/128
  // pixel of a pixel centre would fall on the centre or on the wrong side of
  // it. So the outline is drawn kSubpixels times larger, each pixel split in
  // kSubpixels x kSubpixels, and the pixel takes the value of its middle
  // subpixel, whose centre is the pixel's centre (kSubpixels is odd).
  FT_Outline outline;
  FT_Library library = face->glyph->library;
  if (FT_Outline_New(library, source.n_points, source.n_contours, &outline) != 0)
    throw std::runtime_error("no memory for an outline");
  FT_Outline_Copy(&source, &outline);
  for (int i = 0; i < outline.n_points; ++i) {
    const double x = static_cast<double>(source.points[i].x - shift);
    const double y = static_cast<double>(source.points[i].y);
    // Computed from the unscaled source points, so that rounding happens only once. A point at
    // pixel position 3.5 with minM 1 becomes 2.5 * 15 * 64 = 2400, which is 37.5 subpixels, the
    // centre of subpixel 37.
    outline.points[i].x =
        std::lround(((x + placement.xOffset) * placement.pixelsPerUnit - image.minM) * kSubpixels * 64.0);
    outline.points[i].y =
        std::lround(((y + placement.yOffset) * placement.pixelsPerUnit - image.minN) * kSubpixels * 64.0);
  }
  // Plain centre sampling, as METAFONT fills: no dropout control.
  outline.flags = (outline.flags & ~FT_OUTLINE_EVEN_ODD_FILL) | FT_OUTLINE_IGNORE_DROPOUTS;

  const long fineWidth = width * kSubpixels;
  const long fineHeight = height * kSubpixels;
  // Eight subpixels to a byte, rounded up: 150 subpixels take 19 bytes.
  const long pitch = (fineWidth + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(pitch * fineHeight), 0);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = static_cast<unsigned>(fineHeight);
  bitmap.width = static_cast<unsigned>(fineWidth);
  // A positive pitch makes FreeType store the top row first.
  bitmap.pitch = static_cast<int>(pitch);
  bitmap.buffer = bits.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 2;
  // The error is kept until the outline is released, so a failed rendering does not leak it.
  const FT_Error error = FT_Outline_Get_Bitmap(library, &outline, &bitmap);
  FT_Outline_Done(library, &outline);
  if (error != 0) throw std::runtime_error("FreeType cannot render glyph " + std::to_string(glyph));

  // Row 0 of the bitmap is the top row, maxN, like the GF rows.
  image.black.assign(static_cast<size_t>(width) * height, 0);
  for (int row = 0; row < height; ++row) {
    const long fineRow = row * kSubpixels + kSubpixels / 2;
    for (int col = 0; col < width; ++col) {
      const long fineCol = col * kSubpixels + kSubpixels / 2;
      // The leftmost subpixel is the highest bit of its byte. Column 2 has its middle at subpixel
      // 2 * 15 + 7 = 37, which is byte 4, shifted right by 2.
      image.black[static_cast<size_t>(row) * width + col] =
          (bits[static_cast<size_t>(fineRow * pitch + fineCol / 8)] >> (7 - fineCol % 8)) & 1;
    }
  }
  return image;
}

}  // namespace korvel::roundtrip
