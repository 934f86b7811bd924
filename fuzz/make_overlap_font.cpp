// Writes the slowest font to load that this folder knows of, to time the
// load with (for example /usr/bin/time build-fuzz/korvel overlap.ttf):
// glyphs whose headers follow one another 14 bytes apart, each declaring
// 61681 points, so that the flags of every glyph run over the headers of
// the glyphs after it. No two glyphs share their data, and each glyph's
// flags are decoded in full.
//   make_overlap_font <file> [glyphs]   (default 44000: a file under 1 MiB)
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/cmap_kern_tables.h"
#include "support/font_builder.h"
#include "support/glyph_tables.h"

using namespace korvel::test;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_overlap_font <file> [glyphs]\n");
    return 2;
  }
  const uint32_t count = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 44000;
  BigEndian glyf, loca;
  for (uint32_t i = 0; i < count; ++i) {
    loca.U32(14 * i);
    glyf.U16(1).U16(0).U16(0).U16(0).U16(0).U16(0xF0F0).U16(0);  // one contour, end point 61680
  }
  // Flags of short positive deltas and their coordinates for the last glyph.
  for (int k = 0; k < 190000; ++k) glyf.U8(0x36);
  loca.U32(static_cast<uint32_t>(glyf.size()));
  const Bytes font = FontBuilder()
      .Add("cmap", CmapTable({{3, 1, CmapFormat4Subtable({{65535, 65535, 1, 0}})}}))
      .Add("glyf", glyf).Add("head", HeadTableBytes(1, 1000)).Add("hhea", HheaTableBytes(1))
      .Add("hmtx", HmtxTableBytes({{1000, 0}})).Add("loca", loca)
      .Add("maxp", MaxpTableBytes(static_cast<uint16_t>(count))).Build();
  std::ofstream(argv[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  std::printf("%s: %zu bytes, %u glyphs\n", argv[1], font.size(), count);
  return 0;
}
