// The whole-process yardstick of bench/process.sh: opens a font with
// FreeType and loads every glyph unscaled, in turn, as a program that reads
// the whole font once would.
//
//   freetype_load <font file> [face]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <font file> [face]\n", argv[0]);
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return 1;
  if (FT_New_Face(library, argv[1], argc > 2 ? std::atol(argv[2]) : 0, &face) != 0) return 1;
  long points = 0;
  for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) == 0) {
      points += face->glyph->outline.n_points;
    }
  }
  std::printf("%ld glyphs, %ld points\n", face->num_glyphs, points);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
