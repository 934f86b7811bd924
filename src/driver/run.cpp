#include "driver/run.h"

#include <functional>
#include <stdexcept>

#include "driver/command_line.h"
#include "font/layout/gsub_features.h"
#include "font/sfnt/load_sequence.h"
#include "font/glyph_face.h"
#include "font/loaded_font.h"
#include "metafont/export_font.h"
#include "system/fatal_error.h"
#include "system/files.h"
#include "system/installed_files.h"

namespace korvel {
namespace {

constexpr const char* kBanner = "KORVEL: TrueType -> METAFONT converter, v1.9, :-)), 25.2.2000";

// The inputs as the checks opened them; the run reads them from here.
struct OpenInputs {
  std::unique_ptr<InputFile> font;
  std::unique_ptr<InputFile> exportList;
  std::string exportListPath;  // where the export list was found
};

// An export list named without a folder that is not in the working folder
// is looked for among the lists that come with the program.
std::unique_ptr<InputFile> OpenExportList(const std::string& name, std::string& path) {
  path = name;
  std::unique_ptr<InputFile> file = InputFile::TryOpen(name);
  if (file || name.empty() || name.find('/') != std::string::npos) return file;
  for (const std::string& folder : ExportListFolders()) {
    file = InputFile::TryOpen(folder + "/" + name);
    if (file) {
      path = folder + "/" + name;
      return file;
    }
  }
  return nullptr;
}

// design: [inputs-once] (docs/design.md)
OpenInputs CheckFiles(const RunSettings& settings) {
  OpenInputs inputs;
  inputs.font = InputFile::TryOpen(settings.inputName);
  if (!inputs.font) {
    throw Refusal("ERROR: cannot open input file " + settings.inputName + "!");
  }
  inputs.exportList = OpenExportList(settings.exportListName, inputs.exportListPath);
  if (!inputs.exportList) {
    throw Refusal("ERROR: cannot open TTC file " + settings.exportListName + "!");
  }
  // The output first: a scratch file (-EXP) is named after it and goes beside it.
  if (!CanCreate(settings.outputName)) {
    throw Refusal("ERROR: cannot create output file " + settings.outputName + "!");
  }
  if (!settings.eraseScratch && !CanCreate(settings.scratchName)) {
    throw Refusal("ERROR: cannot create temporary file " + settings.scratchName + "!");
  }
  return inputs;
}

// A file the run writes must not be one it reads or writes otherwise.
// Without -EXP there is no scratch file to compare.
void CheckNamesApart(const RunSettings& s, const std::string& exportListPath) {
  struct Pair {
    const char* written;
    const std::string& writtenName;
    const char* other;
    const std::string& otherName;
    bool scratch;  // a pair with the scratch file
  } pairs[] = {
      {"temporary", s.scratchName, "input", s.inputName, true},
      {"temporary", s.scratchName, "TTC", exportListPath, true},
      {"output", s.outputName, "input", s.inputName, false},
      {"output", s.outputName, "TTC", exportListPath, false},
      {"output", s.outputName, "temporary", s.scratchName, true},
  };
  for (const Pair& pair : pairs) {
    if (pair.scratch && s.eraseScratch) continue;
    if (SameFile(pair.writtenName, pair.otherName)) {
      throw Refusal(std::string("ERROR: ") + pair.written + " file " + pair.writtenName +
                    " would overwrite " + pair.other + " file " + pair.otherName + "!");
    }
  }
}

}  // namespace

void LoadFont(const std::string& name, LoadedFont& font, Console& console, const FaceRequest& face,
              const InstanceRequest& instance) {
  InputFile file(name);
  LoadFont(file, name, font, console, face, instance);
}

void LoadFont(InputFile& file, const std::string& name, LoadedFont& font, Console& console,
              const FaceRequest& face, const InstanceRequest& instance) {
  font.fileName = name;
  font.bytes = file.MapOrReadToEnd();
  file.Close();
  ReadFontTables(font, console, face, instance);
}

namespace {

void Export(const LoadedFont& font, const RunSettings& settings, InputFile& exportList, Console& console) {
  ExportOptions options{settings.exportListName, settings.scratchName, settings.outputName,
                        settings.designSize, settings.kerning, settings.textFont, !settings.eraseScratch};
  const GlyphFace face(font);
  ExportFont(face, options, exportList, console);
}

// The features of -FEATURE and the language system of -LANG, each refused
// before anything is read when it cannot be a tag.
FeatureRequest FeatureRequestOf(const RunSettings& settings) {
  FeatureRequest request;
  if (settings.featuresGiven) request.features = ParseFeatureList(settings.featureText);
  if (settings.langSysGiven) {
    request.langSysTag = ParseLangSysTag(settings.langSysText);
    request.langSysText = settings.langSysText;
  }
  request.ligatures = settings.textFont;
  return request;
}

// The load of the run: the font's tables, those of a text font, and the
// substitutions of the features asked for.
void PrepareFont(InputFile& file, const RunSettings& settings, const FeatureRequest& features, LoadedFont& font,
                 Console& console) {
  LoadFont(file, settings.inputName, font, console, {settings.faceGiven, settings.faceText}, settings.instance);
  if (settings.textFont) ReadTextFontTables(font);
  ReadGsubFeatures(font, features);
}

int Run(const std::vector<std::string>& words, Console& console, const SharedFont* shared) {
  console.Line(kBanner);
  RunSettings settings;
  std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
  if (!ParseCommandLine(rest, settings)) {
    console.Write(UsageText(words.empty() ? std::string_view() : std::string_view(words[0])));
    return 0;
  }
  if (!IsValidDesignSize(settings.designSize)) {
    throw Refusal("ERROR: invalid size " + settings.sizeText + "!");
  }
  const FeatureRequest features = FeatureRequestOf(settings);
  DeriveDefaultNames(settings);
  OpenInputs inputs = CheckFiles(settings);
  CheckNamesApart(settings, inputs.exportListPath);
  LoadedFont loaded;
  const LoadedFont* font = &loaded;
  if (shared) {
    console.Write(shared->loadTranscript);
    font = &shared->font;
  } else {
    PrepareFont(*inputs.font, settings, features, loaded, console);
  }
  console.Flush();
  Export(*font, settings, *inputs.exportList, console);
  return 0;
}

// Writes a report of a stopped run. Standard output may be what failed, so a
// failure to write the report changes nothing.
void ReportQuietly(Console& console, const std::string& text) {
  try {
    console.Write(text);
    console.Flush();
  } catch (const FatalError&) {
  }
}

}  // namespace

int RunReportingFailures(Console& console, const std::function<int()>& run) {
  try {
    const int status = run();
    console.Flush();
    return status;
  } catch (const FatalError& failure) {
    ReportQuietly(console, FatalReport(failure.number(), failure.locations(), failure.place()));
    return failure.number();
  } catch (const Refusal& refusal) {
    ReportQuietly(console, (console.LineOpen() ? "\n" : "") + refusal.line() + "\n");
    return 1;
  } catch (const OutOfMemory& failure) {
    ReportQuietly(console, FatalReport(kNoMemory, failure.locations()));
    return kNoMemory;
  } catch (const std::length_error&) {
    // A size beyond what any allocation can give.
    ReportQuietly(console, FatalReport(kNoMemory, CaptureLocations()));
    return kNoMemory;
  } catch (const std::bad_alloc&) {
    ReportQuietly(console, FatalReport(kNoMemory, CaptureLocations()));
    return kNoMemory;
  }
}

int RunKorvel(const std::vector<std::string>& words, Console& console) {
  return RunReportingFailures(console, [&] { return Run(words, console, nullptr); });
}

int RunKorvel(const std::vector<std::string>& words, Console& console, const SharedFont& shared) {
  return RunReportingFailures(console, [&] { return Run(words, console, &shared); });
}

void LoadSharedFont(const RunSettings& settings, SharedFont& shared) {
  const FeatureRequest features = FeatureRequestOf(settings);
  BufferConsole transcript;
  shared.name = settings.inputName;
  InputFile file(settings.inputName);
  PrepareFont(file, settings, features, shared.font, transcript);
  shared.loadTranscript = transcript.text();
}

}  // namespace korvel
