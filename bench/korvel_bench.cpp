// Times the font load and a whole conversion against FreeType decoding the
// same font bytes, and prints the ratios. Every row of one font works on the
// same bytes in memory; the rows take turns within each repetition, so a
// machine that slows down for a while slows them all alike, and the median
// of the repetitions is reported.
//
//   korvel_bench [--repetitions N] [font.ttf ...]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "font/cff/charstring.h"
#include "font/glyf/glyph_builder.h"
#include "font/loaded_font.h"
#include "metafont/export_font.h"
#include "system/console.h"
#include "system/fatal_error.h"
#include "system/files.h"

namespace korvel {
namespace {

const char* const kDefaultFonts[] = {
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf",
    "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf",
};

// Keeps the points the rows touch alive, so that no decode is optimised away.
volatile int64_t pointSink = 0;

// The font load as a run makes it: table directory and every table reader.
// The font shares the bytes, so no row copies them.
void LoadFontTables(const FileBytes& bytes, LoadedFont& font) {
  font.fileName = "bench.ttf";
  font.bytes = bytes;
  BufferConsole console;
  ReadFontTables(font, console);
}

void KorvelLoad(const FileBytes& bytes) {
  LoadedFont font;
  LoadFontTables(bytes, font);
}

// The load, then every glyph's outline decoded and the composites built
// (for a CFF font: every charstring run).
void KorvelFullDecode(const FileBytes& bytes) {
  LoadedFont font;
  LoadFontTables(bytes, font);
  int64_t sum = 0;
  GlyphBuilder builder(font);
  for (uint32_t g = 0; g < font.maxp.numGlyphs; ++g) {
    if (font.cffOutlines) {
      const CubicOutline outline = InterpretCharString(font, static_cast<uint16_t>(g));
      for (size_t c = 0; c < outline.ContourCount(); ++c) {
        outline.ForEachSegment(c, [&](const CubicSegment& s) { sum += s.x[3] + s.y[3]; });
      }
      continue;
    }
    GlyphShape shape = builder.Build(static_cast<uint16_t>(g));
    for (const OutlinePoint& p : shape.points) sum += p.x + p.y + p.flags;
  }
  pointSink = pointSink + sum;
}

// The load and the export a run makes after it, the records in memory. The
// METAFONT file is erased, so that each repetition writes a new file as a
// first run in a folder does (truncating a file that has data makes the
// file system write it out at once).
void KorvelConversion(const FileBytes& bytes, const ExportOptions& options) {
  LoadedFont font;
  LoadFontTables(bytes, font);
  BufferConsole console;
  InputFile exportList(options.exportListName);
  ExportFont(GlyphFace(font), options, exportList, console);
  EraseFile(options.outputName);
}

void FreeTypeDecode(FT_Library library, const FileBytes& bytes) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
    std::fprintf(stderr, "FreeType cannot open the font\n");
    std::exit(2);
  }
  int64_t sum = 0;
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_Outline& outline = face->glyph->outline;
    for (int k = 0; k < outline.n_points; ++k) {
      sum += outline.points[k].x + outline.points[k].y + outline.tags[k];
    }
  }
  pointSink = pointSink + sum;
  FT_Done_Face(face);
}

// The processor time of this thread, system calls included: on a shared
// machine the wall clock also counts the time other processes were given.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
  double cpu;
  double wall;
};

Timing Measure(const std::function<void()>& work) {
  const double cpu = ThreadSeconds(), wall = WallSeconds();
  work();
  return {ThreadSeconds() - cpu, WallSeconds() - wall};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row {
  const char* name;
  std::function<void()> work;
  std::vector<double> cpu, wall;
};

void BenchFont(const std::string& path, int repetitions, FT_Library library,
               const std::filesystem::path& folder, const std::string& exportList) {
  const FileBytes bytes = ReadWholeFile(path);
  uint32_t numGlyphs = 0;
  {
    LoadedFont font;
    LoadFontTables(bytes, font);
    numGlyphs = font.maxp.numGlyphs;
    }
  ExportOptions options{exportList, (folder / "bench.exp").string(), (folder / "bench.mf").string(), 10.0,
                        true};
  std::vector<Row> rows = {
      {"1 load (every reader)", [&] { KorvelLoad(bytes); }, {}, {}},
      {"2 conversion (ascii.ttc)", [&] { KorvelConversion(bytes, options); }, {}, {}},
      {"3 FreeType decode", [&] { FreeTypeDecode(library, bytes); }, {}, {}},
      {"4 load + full decode", [&] { KorvelFullDecode(bytes); }, {}, {}},
  };
  for (Row& row : rows) row.work();  // warm-up: caches, allocator, page faults
  for (int r = 0; r < repetitions; ++r) {
    for (Row& row : rows) {
      Timing t = Measure(row.work);
      row.cpu.push_back(t.cpu);
      row.wall.push_back(t.wall);
    }
  }
  std::printf("%s: %zu bytes, %u glyphs, medians of %d (processor time; wall clock)\n", path.c_str(),
              bytes.size(), numGlyphs, repetitions);
  const double freetype = Median(rows[2].cpu), freetypeWall = Median(rows[2].wall);
  for (const Row& row : rows) {
    const double cpu = Median(row.cpu), wall = Median(row.wall);
    std::printf("  %-26s %9.3f ms %8.1f ns/glyph", row.name, cpu * 1e3, cpu * 1e9 / numGlyphs);
    if (&row != &rows[2]) {
      std::printf("  /3 = %.3f;  wall %9.3f ms  /3 = %.3f", cpu / freetype, wall * 1e3, wall / freetypeWall);
    } else {
      std::printf("            wall %9.3f ms", wall * 1e3);
    }
    std::printf("\n");
  }
}

int Main(int argc, char** argv) {
  int repetitions = 15;
  std::vector<std::string> fonts;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--repetitions" && i + 1 < argc) {
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else {
      fonts.push_back(word);
    }
  }
  if (fonts.empty()) fonts.assign(std::begin(kDefaultFonts), std::end(kDefaultFonts));

  std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::filesystem::path folder = pattern;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "FreeType cannot start\n");
    return 2;
  }
  int status = 0;
  try {
    for (const std::string& font : fonts) {
      BenchFont(font, repetitions, library, folder, KORVEL_SOURCE_DIR "/encodings/ascii.ttc");
    }
  } catch (const FatalError& failure) {
    std::fprintf(stderr, "run-time error %d\n", failure.number());
    status = 1;
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "%s\n", refusal.line().c_str());
    status = 1;
  }
  FT_Done_FreeType(library);
  std::filesystem::remove_all(folder);
  return status;
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) { return korvel::Main(argc, argv); }
