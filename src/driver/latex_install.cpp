/*
 * Converts font files into LaTeX families and installs them in a TEXMF tree. Run checks the tree
 * and the export lists, loads the fonts, groups them by family name, has MakeFamily turn each
 * family into texts held in memory, and calls Install once all of them are made. MakeFamily
 * chooses the faces, finds the distinct figure styles and converts the faces for each encoding.
 * Conversions share the loaded fonts: each one sets the font's gsubFeatures and clears them when
 * it is done, so they must run one after another. Refusals leave Run as exceptions and end up in
 * RunReportingFailures.
 */
#include "driver/latex_install.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "driver/latex_files.h"
#include "driver/latex_names.h"
#include "driver/run.h"
#include "driver/texmf_tree.h"
#include "driver/tounicode.h"
#include "driver/ts1_subset.h"
#include "font/glyph_face.h"
#include "font/layout/gsub_features.h"
#include "font/sfnt/load_sequence.h"
#include "font/tables/name.h"
#include "metafont/export_font.h"
#include "metafont/export_list.h"
#include "metafont/text_font.h"
#include "system/fatal_error.h"
#include "system/files.h"
#include "system/installed_files.h"

namespace korvel {
namespace {

constexpr const char* kVersion = "korvel-latex 1.9";
// Spelled in upper case, because EncodingList raises each word before it compares.
constexpr const char* kEncodings[] = {"T1", "TS1", "OT1"};

// Changes ASCII letters only, whatever the locale is.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<std::string> EncodingList(const std::string& text) {
  std::vector<std::string> list;
  size_t start = 0;
  // For "t1,ts1" the pieces start at 0 and 3; the second has no comma after it, so the end of the
  // text, 6, closes it, and the next start, 7, ends the loop. An empty piece, as in "T1,", is
  // refused as an unknown encoding.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string encoding = Upper(text.substr(start, comma - start));
    bool known = false;
    for (const char* e : kEncodings) known = known || encoding == e;
    if (!known) throw Refusal("ERROR: unknown encoding " + encoding + " (T1, TS1 or OT1)!");
    // A repeated encoding is listed once, at its first place, since MakeFamily converts the whole
    // family anew for each entry.
    bool listed = false;
    for (const std::string& e : list) listed = listed || e == encoding;
    if (!listed) list.push_back(encoding);
    start = comma + 1;
  }
  return list;
}

// The last resort of GroupFamilies for a family name. "fonts/Foo.Bar.otf" gives "Foo.Bar"; a name
// whose only point comes first, such as ".otf", is kept whole.
std::string StemOfFile(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// What a run-time error of the conversion stands for, in the refusal line.
std::string FailureText(const FatalError& failure) {
  static const std::map<int, std::string> meanings = {
      {2, "file not found"}, {3, "path not found"}, {5, "access denied"},
      {100, "read past the end of the file"}, {101, "a write failed"},
      {106, "the scratch file was damaged"}, {203, "no memory left"},
  };
  auto it = meanings.find(failure.number());
  std::string text = "run-time error " + std::to_string(failure.number());
  // A number outside the table is still reported, just without a meaning in parentheses.
  if (it != meanings.end()) text += " (" + it->second + ")";
  if (!failure.place().empty()) text += " " + failure.place();
  return text;
}

// Runs a step of korvel on one font; a refusal or a run-time error becomes
// the refusal of the font's family, with korvel's reason and the font's name.
void OnFont(const std::string& file, const std::string& what, const std::function<void()>& step) {
  std::string reason;
  try {
    step();
    return;
  } catch (const Refusal& refusal) {
    reason = refusal.line();
    // The prefix of 7 characters and the closing mark are taken off here because the new line adds
    // its own. With the reason "ERROR: bad table!" the result reads "ERROR: X not installed: bad
    // table in font file a.ttf!".
    if (reason.rfind("ERROR: ", 0) == 0) reason.erase(0, 7);
    if (!reason.empty() && reason.back() == '!') reason.pop_back();
  } catch (const FatalError& failure) {
    reason = FailureText(failure);
  }
  // The name is added only when the reason does not contain it already. Exceptions other than the
  // two kinds caught above pass through unchanged.
  if (reason.find(file) == std::string::npos) reason += " in font file " + file;
  throw Refusal("ERROR: " + what + ": " + reason + "!");
}

// A private folder for korvel's scratch and METAFONT files, erased at the end.
class WorkFolder {
 public:
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = folder + "/korvel-latex.XXXXXX";
    // mkdtemp writes the final name over the X characters in place, hence the writable buffer, and
    // creates the folder for the current user alone.
    if (!mkdtemp(pattern.data())) throw Refusal("ERROR: cannot make a temporary folder in " + folder + "!");
    path_ = pattern;
  }
  ~WorkFolder() {
    // rmdir removes only an empty folder, so the files must go first. This also runs when a caught
    // refusal unwinds Run. Hand the object on by reference: the destructor of a copy would erase
    // the folder while the original still uses it.
    EraseFilesExcept(path_, {});
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ExportListPath(const std::string& encoding) {
  const std::string name = Lower(encoding) + ".ttc";
  // The first folder that has the list wins. Run calls this early just for its refusal, and the
  // conversions call it again for the path.
  for (const std::string& folder : ExportListFolders()) {
    if (CanOpen(folder + "/" + name)) return folder + "/" + name;
  }
  throw Refusal("ERROR: cannot open TTC file " + name + "!");
}

// Kept behind a unique_ptr, so that moving it from one list to another leaves its address, and the
// pointers to its font, unchanged.
struct InputFont {
  std::string file;  // as given; for an instance of a variable font, with the instance's name
  std::string path;  // the file read
  LoadedFont font;
};

// An instance of a variable font asked for by its axis values, which name
// it whatever names the font gives.
InstanceRequest RequestOf(const FvarTable& fvar, const NamedInstance& instance) {
  InstanceRequest request;
  request.axesGiven = true;
  // Axis and coordinate are paired by position, and the shorter list ends the loop. Axes wght and
  // wdth with coordinates 700 and 100 ask for wght 700 and wdth 100.
  for (size_t k = 0; k < fvar.axes.size() && k < instance.coordinates.size(); ++k) {
    request.axes.push_back({fvar.axes[k].axisTag, instance.coordinates[k], UserValueText(instance.coordinates[k])});
  }
  return request;
}

std::unique_ptr<InputFont> LoadFace(const std::string& file, const std::string& label,
                                    const InstanceRequest& instance = {}) {
  // The label is what messages and MakeFamily know the face by, while the path names the file that
  // is opened. For instances of a variable font several labels share one path.
  auto input = std::make_unique<InputFont>();
  input->file = label;
  input->path = file;
  std::unique_ptr<InputFile> opened = InputFile::TryOpen(file);
  if (!opened) throw Refusal("ERROR: cannot open input file " + file + "!");
  OnFont(file, "cannot read font file " + file, [&] {
    // The progress lines of the load go into a buffer that is dropped at the end of the step.
    BufferConsole transcript;
    LoadFont(*opened, file, input->font, transcript, {}, instance);
    ReadTextFontTables(input->font);
  });
  return input;
}

// design: [instance-faces] (docs/design.md)
// A font and, for a variable font with named instances, one face per
// instance instead: each a series and shape of its family.
std::vector<std::unique_ptr<InputFont>> LoadInputs(const std::string& file) {
  std::vector<std::unique_ptr<InputFont>> inputs;
  // The font is first loaded without an instance, since its axes and named instances are known
  // only after a load. If it has no named instances, this face is the result.
  inputs.push_back(LoadFace(file, file));
  LoadedFont& font = inputs.front()->font;
  // Fonts with CFF outlines return before the variation axes are looked at, so they give one face.
  if (font.cffOutlines) return inputs;
  OnFont(file, "cannot read font file " + file, [&] { ReadVariationAxes(font); });
  // This has to be a copy: clearing the list below destroys the font that owns the table, and the
  // reference to that font must not be used after that.
  const FvarTable fvar = font.variations.fvar;
  if (fvar.instances.empty()) return inputs;
  inputs.clear();
  for (const NamedInstance& instance : fvar.instances) {
    const std::string name = instance.subfamilyName.empty() ? "instance" : instance.subfamilyName;
    inputs.push_back(LoadFace(file, file + " (" + name + ")", RequestOf(fvar, instance)));
  }
  return inputs;
}

// One font installed: a face in one encoding.
struct InstalledFont {
  std::string name;
  std::string encoding;
  std::string metafont;                 // the .mf file
  std::vector<ExportEntry> characters;  // the characters it has
};

// The features a font is converted with; none asked for, none read.
FeatureRequest Features(const std::vector<FeatureSetting>& settings) {
  FeatureRequest request;
  request.features = settings;
  // Ligatures are asked for even when the feature list is empty.
  request.ligatures = true;
  return request;
}

InstalledFont Convert(InputFont& input, const std::string& package, const std::string& encoding,
                      const std::string& name, const std::string& list,
                      const std::vector<FeatureSetting>& features, const WorkFolder& work) {
  InstalledFont installed{name, encoding, "", {}};
  // The exporter works through files, so its output goes to the work folder under the font's name
  // and is read back below.
  const ExportOptions options{.exportListName = list,
                              .scratchName = work.path() + "/" + name + ".exp",
                              .outputName = work.path() + "/" + name + ".mf",
                              .textFont = true};
  OnFont(input.file, package + " not installed", [&] {
    BufferConsole transcript;
    // The features must be in the font before the face is made from it, because the face is what
    // the export and the character list draw with.
    ReadGsubFeatures(input.font, Features(features));
    const GlyphFace face(input.font);
    ExportFont(face, options, transcript);
    // The list is read a second time to learn which characters were written; the ToUnicode map and
    // the TS1 code set are built from this result.
    installed.characters = DrawablePairsOnly(face, WrittenEntries(ReadExportList(face, list, transcript)));
    // The same font is converted again for other encodings, figures and small capitals, so the
    // features of this conversion must not stay behind.
    input.font.gsubFeatures = GsubFeatures();
  });
  const std::vector<uint8_t> bytes = ReadWholeFile(options.outputName);
  installed.metafont.assign(bytes.begin(), bytes.end());
  // Once the text is in memory the file is no longer needed, so the work folder does not grow with
  // the number of fonts. The scratch file is erased only if the export left one.
  EraseFile(options.outputName);
  if (CanOpen(options.scratchName)) EraseFile(options.scratchName);
  return installed;
}

std::vector<FeatureSetting> WithFeatures(std::vector<FeatureSetting> settings, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    // The tags go after the settings already there. The list is taken by value, so the caller's
    // own list stays as it was and can be extended again for the next style.
    std::vector<FeatureSetting> more = ParseFeatureList(tag);
    settings.insert(settings.end(), more.begin(), more.end());
  }
  return settings;
}

// The small-caps shape of a face's shape, as NFSS names them.
std::string SmallCapsShape(const std::string& shape) {
  if (shape == "it") return "scit";
  if (shape == "sl") return "scsl";
  // The upright shape n, and any shape not named above, becomes sc.
  return "sc";
}

// The TS1 list with the old-style figures at codes 48 to 57, where LaTeX's
// \oldstylenums takes them from: the digits, drawn with onum.
std::string Ts1ListWithFigures(const WorkFolder& work) {
  std::string text = ";; old-style figures: the digits, drawn with the font's onum\n";
  for (int digit = 0; digit <= 9; ++digit) {
    // Digit 3 gives the line "51 $0033": code 48 + 3 and the Unicode value of the character 3.
    text += std::to_string(48 + digit) + " $003" + std::to_string(digit) + "\n";
  }
  const std::vector<uint8_t> list = ReadWholeFile(ExportListPath("TS1"));
  text.append(list.begin(), list.end());
  // The name is fixed, so each call writes the file anew; the caller converts with it straight
  // away.
  const std::string path = work.path() + "/ts1-figures.ttc";
  if (!ReplaceFile(path, text)) throw Refusal("ERROR: cannot write to " + work.path() + "!");
  return path;
}

// A figure style the family is installed in: the NFSS family, the
// features that make it, and the package options (osf, lf, tab, prop and
// their pairs, "" for none) that choose it.
struct FigureFamily {
  std::string family;
  std::vector<std::string> tags;
  std::vector<std::string> keys;
};

// The digits the features draw in each face.
std::vector<uint16_t> DrawnDigits(const std::string& package, std::vector<InputFont*>& fonts,
                                  const std::vector<FeatureSetting>& features) {
  // Ten glyph numbers per face, in the order of the fonts, so four faces give 40. Two results can
  // be compared as whole vectors only when they were made from the same fonts in the same order.
  std::vector<uint16_t> digits;
  for (InputFont* input : fonts) {
    OnFont(input->file, package + " not installed", [&] {
      ReadGsubFeatures(input->font, Features(features));
      const GlyphFace face(input->font);
      for (uint32_t digit = '0'; digit <= '9'; ++digit) digits.push_back(face.DrawnGlyphOf(digit));
      // Cleared as in Convert, so that the next set of features starts from a plain font.
      input->font.gsubFeatures = GsubFeatures();
      return 0;
    });
  }
  return digits;
}

// The figure families of the options each face's font has features for:
// old-style (onum) or lining (lnum), tabular (tnum) or proportional
// (pnum). Options whose digits come out as those of a family already made
// choose that family (lf in a font whose default figures are lining).
std::vector<FigureFamily> FigureFamilies(const std::string& package, std::vector<InputFont*>& fonts,
                                         const std::vector<FeatureSetting>& extra) {
  struct Choice {
    const char* key;
    const char* tag;
  };
  // All nine pairs are tried, with the pair of empty keys first. That one needs no feature, so the
  // first family made is the font's default figures, and it bears the package's own name.
  const Choice figures[] = {{"", nullptr}, {"osf", "onum"}, {"lf", "lnum"}};
  const Choice spacings[] = {{"", nullptr}, {"tab", "tnum"}, {"prop", "pnum"}};
  std::vector<FigureFamily> families;
  std::vector<std::vector<uint16_t>> digits;
  for (const Choice& figure : figures) {
    for (const Choice& spacing : spacings) {
      std::vector<std::string> tags;
      for (const char* tag : {figure.tag, spacing.tag}) {
        if (tag != nullptr) tags.push_back(tag);
      }
      bool has = true;
      for (const std::string& tag : tags) {
        // One face without the feature rules the option out, since the family would have faces
        // whose figures do not follow it.
        for (const InputFont* input : fonts) has = has && HasGsubFeature(input->font, tag);
      }
      if (!has) continue;
      // The hyphen goes in only between two parts: osf and tab give "osf-tab", osf alone "osf",
      // tab alone "tab". StyText builds the same keys in TeX.
      const std::string key =
          std::string(figure.key) + (*figure.key && *spacing.key ? "-" : "") + spacing.key;
      std::vector<uint16_t> drawn = DrawnDigits(package, fonts, WithFeatures(extra, tags));
      // families and digits grow together, so a position in one is valid in the other. If lnum
      // draws the digits of the default, "lf" is added to the keys of family 0 and no further
      // fonts are made for it.
      auto same = std::find(digits.begin(), digits.end(), drawn);
      if (same != digits.end()) {
        families[static_cast<size_t>(same - digits.begin())].keys.push_back(key);
        continue;
      }
      families.push_back({key.empty() ? package : package + "-" + key, tags, {key}});
      digits.push_back(std::move(drawn));
    }
  }
  return families;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // The date is taken in UTC, so the time zone of the machine has no part in it.
  gmtime_r(&now, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y/%m/%d", &utc);
  return text;
}

// Everything one family writes, by folder and file name.
struct FamilyFiles {
  std::string package;
  std::vector<FamilyFace> faces;
  // Both maps go from file name to content. Install writes them to different folders, so METAFONT
  // sources must stay apart from what TeX reads.
  std::map<std::string, std::string> sources;  // NAME.mf
  std::map<std::string, std::string> tex;      // .fd, .sty, NAME.cmap
};

// The TS1 fonts of the family, once for all its figure families: every
// symbol the font has, and the old-style figures of onum where it has them.
std::vector<InstalledShape> MakeTs1Fonts(FamilyFiles& files, const std::vector<InputFont*>& faceFonts,
                                         const LatexSettings& settings, const WorkFolder& work,
                                         std::set<int>& ts1Codes) {
  std::vector<InstalledShape> shapes;
  bool first = true;
  for (size_t k = 0; k < files.faces.size(); ++k) {
    const FamilyFace& face = files.faces[k];
    // faceFonts runs parallel to files.faces: entry k is the loaded font of face k.
    InputFont& input = *faceFonts[k];
    // The name uses the package and not a figure family, because all figure families share these
    // fonts.
    const std::string name = FontName(files.package, SeriesCode(face.style.weight, face.style.width),
                                      face.style.shape, "TS1");
    const bool figures = HasGsubFeature(input.font, "onum");
    // The list with the figures and the onum feature go together: without onum, codes 48 to 57
    // would be filled with the font's default digits.
    InstalledFont font = Convert(input, files.package, "TS1", name,
                                 figures ? Ts1ListWithFigures(work) : ExportListPath("TS1"),
                                 figures ? WithFeatures(settings.features, {"onum"}) : settings.features, work);
    files.sources[name + ".mf"] = std::move(font.metafont);
    files.tex[name + ".cmap"] = ToUnicodeCMap(name, font.characters);
    shapes.push_back({face.style, name});
    std::set<int> codes;
    for (const ExportEntry& entry : font.characters) codes.insert(entry.code);
    if (first) ts1Codes = codes;
    // Leaves the codes that all faces so far have. If the first face has 36 and 162 and the second
    // only 36, the set ends as 36; for the first face itself this removes nothing.
    std::erase_if(ts1Codes, [&](int code) { return !codes.contains(code); });
    first = false;
  }
  return shapes;
}

// The text fonts (T1, OT1) of one figure family: each face, and its small
// capitals (smcp) where the font has them.
std::vector<InstalledShape> MakeTextFonts(FamilyFiles& files, const std::vector<InputFont*>& faceFonts,
                                          const FigureFamily& figures, const std::string& encoding,
                                          const LatexSettings& settings, const WorkFolder& work) {
  std::vector<InstalledShape> shapes;
  // The user's features come first and those of the figure style after them.
  const std::vector<FeatureSetting> features = WithFeatures(settings.features, figures.tags);
  for (size_t k = 0; k < files.faces.size(); ++k) {
    const FamilyFace& face = files.faces[k];
    InputFont& input = *faceFonts[k];
    const std::string series = SeriesCode(face.style.weight, face.style.width);
    std::vector<std::pair<std::string, std::vector<FeatureSetting>>> shapesOfFace = {{face.style.shape, features}};
    if (HasGsubFeature(input.font, "smcp")) {
      // Small capitals add smcp to the features of the figure style, so they keep its digits. An
      // italic face thus gives two fonts, it and scit.
      shapesOfFace.push_back({SmallCapsShape(face.style.shape), WithFeatures(features, {"smcp"})});
    }
    for (const auto& [shape, withFeatures] : shapesOfFace) {
      // The figure family is part of the name, which keeps the sources and maps of different
      // figure styles apart in the shared maps.
      const std::string name = FontName(figures.family, series, shape, encoding);
      InstalledFont font = Convert(input, files.package, encoding, name, ExportListPath(encoding), withFeatures, work);
      files.sources[name + ".mf"] = std::move(font.metafont);
      files.tex[name + ".cmap"] = ToUnicodeCMap(name, font.characters);
      // Just the shape differs from the face's own style, so small capitals are declared under the
      // same weight and width.
      FaceStyle style = face.style;
      style.shape = shape;
      shapes.push_back({style, name});
    }
  }
  return shapes;
}

FamilyFiles MakeFamily(const Family& family, const std::vector<std::unique_ptr<InputFont>>& inputs,
                       const LatexSettings& settings, const WorkFolder& work, Console& console) {
  FamilyFiles files{family.package, {}, {}, {}};
  std::vector<FamilyFace> given;
  for (size_t index : family.fonts) given.push_back({inputs[index]->file, StyleOf(inputs[index]->font)});
  // Two faces of one style would get the same font name, so the repeated ones are dropped before
  // anything is converted.
  files.faces = KeptFaces(given, console);
  auto inputOf = [&](const FamilyFace& face) -> InputFont& {
    for (size_t index : family.fonts) {
      if (inputs[index]->file == face.file) return *inputs[index];
    }
    // The faces were made from these same inputs and carry their labels, so reaching this means
    // that a label was changed on the way.
    throw std::logic_error("face without its font");
  };
  std::vector<InputFont*> faceFonts;
  for (const FamilyFace& face : files.faces) faceFonts.push_back(&inputOf(face));
  // The family's kind is its upright medium face's, else its first face's.
  const FamilyFace* main = &files.faces.front();
  for (const FamilyFace& face : files.faces) {
    if (face.style == FaceStyle{400, 5, "n"}) main = &face;
  }
  const FamilyKind kind = KindOf(inputOf(*main).font);
  const std::string date = Today();
  const std::vector<FigureFamily> figureFamilies = FigureFamilies(files.package, faceFonts, settings.features);
  std::set<int> ts1Codes;
  std::vector<InstalledShape> ts1Shapes;
  for (const std::string& encoding : settings.encodings) {
    // Made once, ahead of the loop over the figure families, so that the TS1 .fd file of each of
    // them points to the same fonts. This also fills ts1Codes for the package below.
    if (encoding == "TS1") ts1Shapes = MakeTs1Fonts(files, faceFonts, settings, work, ts1Codes);
    for (const FigureFamily& figures : figureFamilies) {
      FdFile fd{encoding, figures.family, date, kind == FamilyKind::kTypewriter, {}};
      fd.shapes = ShapeDeclarations(encoding == "TS1" ? ts1Shapes
                                                      : MakeTextFonts(files, faceFonts, figures, encoding, settings, work));
      // One .fd file per pair of encoding and figure family: two encodings and three families give
      // six.
      files.tex[FdFileName(encoding, figures.family)] = FdText(fd);
    }
  }
  StyFile sty{files.package, date, kind, "", false, 0, {}};
  for (const FigureFamily& figures : figureFamilies) {
    // Several keys can lead to one family, so the package gets a pair for each key and not for
    // each family.
    for (const std::string& key : figures.keys) sty.figureFamilies.push_back({key, figures.family});
  }
  // T1 is looked for first, so it becomes the text encoding even for --encodings OT1,T1. With TS1
  // alone the field stays empty and the package does not load fontenc.
  for (const char* text : {"T1", "OT1"}) {
    for (const std::string& encoding : settings.encodings) {
      if (sty.textEncoding.empty() && encoding == text) sty.textEncoding = text;
    }
  }
  for (const std::string& encoding : settings.encodings) sty.ts1 = sty.ts1 || encoding == "TS1";
  // Without TS1 the set is empty, and StyText does not use the result because sty.ts1 is false.
  sty.ts1Subset = Ts1Subset(ts1Codes);
  files.tex[files.package + ".sty"] = StyText(sty);
  return files;
}

void Install(const std::string& tree, const FamilyFiles& family, Console& console) {
  // The sources can outnumber the faces reported below: a face may have one for each encoding,
  // each figure family and its small capitals.
  WriteFolder(tree, SourceFolder(tree, family.package), family.sources);
  WriteFolder(tree, TexFolder(tree, family.package), family.tex);
  EraseFamilyFonts(tree, family.package);
  std::string faces;
  for (const FamilyFace& face : family.faces) {
    faces += (faces.empty() ? "" : ", ") + SeriesCode(face.style.weight, face.style.width) + "/" + face.style.shape;
  }
  console.Line(family.package + ": " + std::to_string(family.faces.size()) + " faces (" + faces + ")");
  console.Line("  " + SourceFolder(tree, family.package) + "/ (" + std::to_string(family.sources.size()) +
               " METAFONT sources)");
  console.Line("  " + TexFolder(tree, family.package) + "/ (.fd files, the package, ToUnicode maps)");
  console.Line("  use it with \\usepackage{" + family.package + "}");
}

int Run(const std::vector<std::string>& words, Console& console) {
  const std::string invocation = words.empty() ? "korvel-latex" : words[0];
  // The program name is left off, and a word list without even that is treated as having no words.
  const LatexSettings settings =
      ParseLatexCommandLine(std::vector<std::string>(words.begin() + (words.empty() ? 0 : 1), words.end()));
  if (settings.help) {
    console.Write(LatexUsageText(invocation));
    return 0;
  }
  if (settings.version) {
    console.Line(kVersion);
    return 0;
  }
  // Missing fonts print the same text as --help but with status 1, so that a script can tell the
  // two apart.
  if (settings.fonts.empty()) {
    console.Write(LatexUsageText(invocation));
    return 1;
  }
  const std::string tree = settings.texmf.empty() ? DefaultTexmfTree() : settings.texmf;
  if (tree.empty()) throw Refusal("ERROR: no TEXMF tree is known: name one with --texmf!");
  if (!CanWriteUnder(tree)) throw Refusal("ERROR: cannot write to " + tree + "!");
  // The paths are dropped here. The call serves to refuse a missing list before time goes into
  // loading and converting fonts.
  for (const std::string& encoding : settings.encodings) ExportListPath(encoding);

  std::vector<std::unique_ptr<InputFont>> inputs;
  for (const std::string& file : settings.fonts) {
    // One file can give several inputs, one for each named instance.
    for (auto& input : LoadInputs(file)) inputs.push_back(std::move(input));
  }
  std::vector<const LoadedFont*> fonts;
  std::vector<std::string> files;
  for (const auto& input : inputs) {
    fonts.push_back(&input->font);
    files.push_back(input->path);
  }
  // A family holds positions in these lists, so inputs must keep its order until MakeFamily has
  // used them.
  std::vector<Family> families = GroupFamilies(fonts, files);
  if (!settings.name.empty()) {
    // One name for several families would make them write the same files, so it is refused.
    if (families.size() > 1) {
      throw Refusal("ERROR: --name names one family; the fonts make " + std::to_string(families.size()) + "!");
    }
    families.front().package = settings.name;
  }
  // Every family is converted before anything is written: a font that
  // cannot be converted leaves the tree as it was.
  WorkFolder work;
  std::vector<FamilyFiles> made;
  for (const Family& family : families) made.push_back(MakeFamily(family, inputs, settings, work, console));
  for (const FamilyFiles& family : made) Install(tree, family, console);
  // The files are in place by now, so a failed refresh gives a warning and the status stays 0.
  if (!RefreshFileDatabase(tree)) console.Line("WARNING: mktexlsr " + tree + " failed; run it yourself.");
  return 0;
}

}  // namespace

LatexSettings ParseLatexCommandLine(const std::vector<std::string>& words) {
  LatexSettings settings;
  bool options = true;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // An empty word and a lone hyphen count as font names, and so does each word after "--", which
    // lets a file name start with a hyphen.
    if (!options || word.empty() || word[0] != '-' || word == "-") {
      settings.fonts.push_back(word);
      continue;
    }
    if (word == "--") {
      options = false;
      continue;
    }
    const size_t equals = word.find('=');
    // Without an equals sign the position is npos, and substr gives the whole word.
    const std::string option = word.substr(0, equals);
    // Accepts both "--name=foo" and "--name foo". The second form moves the loop's own counter
    // past the value, so an option must call this once at most.
    auto value = [&]() -> std::string {
      if (equals != std::string::npos) return word.substr(equals + 1);
      if (i + 1 == words.size()) throw Refusal("ERROR: option " + option + " needs a value!");
      return words[++i];
    };
    if (option == "--help" || option == "-h") {
      settings.help = true;
    } else if (option == "--version") {
      settings.version = true;
    } else if (option == "--texmf") {
      settings.texmf = value();
      // An empty folder is refused because Run takes an empty setting as a request for the default
      // tree.
      if (settings.texmf.empty()) throw Refusal("ERROR: option --texmf needs a folder!");
    } else if (option == "--name") {
      settings.name = value();
      if (!IsPackageName(settings.name)) {
        throw Refusal("ERROR: --name takes 1 to 24 lower-case letters, digits and hyphens, starting with a letter!");
      }
    } else if (option == "--encodings") {
      // The list replaces the one held so far, so the last --encodings decides.
      settings.encodings = EncodingList(value());
    } else if (option == "--features") {
      settings.features = ParseFeatureList(value());
    } else {
      throw Refusal("ERROR: unknown option " + word + "!");
    }
  }
  return settings;
}

std::string LatexUsageText(const std::string& invocationName) {
  return "Usage: " + invocationName + " [options] FONT...\n"
         "Installs the fonts' families for LaTeX: METAFONT sources, .fd files and a package\n"
         "korvel-FAMILY, from which pdfTeX and TeX make their fonts on demand.\n"
         "\n"
         "  --texmf DIR         the TEXMF tree to install into (default: TEXMFHOME)\n"
         "  --name NAME         the package and NFSS family name (one family only)\n"
         "  --encodings LIST    of T1, TS1 and OT1, comma-separated (default: T1,TS1)\n"
         "  --features LIST     OpenType features for every face, comma-separated (ss01,salt:2)\n"
         "  --help              this text\n"
         "  --version           the program's version\n";
}

std::vector<Family> GroupFamilies(const std::vector<const LoadedFont*>& fonts,
                                  const std::vector<std::string>& files) {
  std::vector<Family> families;
  for (size_t k = 0; k < fonts.size(); ++k) {
    const FontNames names = ReadFontNames(*fonts[k]);
    // The typographic family comes first, then the plain family name, then the file name. Each is
    // tested through LettersAndDigits, so a name made of symbols alone is passed over like a
    // missing one.
    std::string package = PackageName(!LettersAndDigits(names.typographicFamily).empty() ? names.typographicFamily
                                      : !LettersAndDigits(names.family).empty()          ? names.family
                                                                                         : StemOfFile(files[k]));
    if (package.empty()) {
      throw Refusal("ERROR: the family name of font file " + files[k] +
                    " has no letters or digits; name the family with --name!");
    }
    // Fonts belong together when their package names are equal, even if the names in the fonts
    // differ in characters that PackageName drops. Families stay in the order of their first font.
    auto family = std::find_if(families.begin(), families.end(), [&](const Family& f) { return f.package == package; });
    if (family == families.end()) {
      families.push_back({package, {}});
      // push_back may move the elements, so the iterator from the search is set anew.
      family = families.end() - 1;
    }
    family->fonts.push_back(k);
  }
  return families;
}

std::vector<FamilyFace> KeptFaces(const std::vector<FamilyFace>& faces, Console& console) {
  std::vector<FamilyFace> kept;
  for (const FamilyFace& face : faces) {
    // The first face given for a style stays and later ones are reported and dropped, so the order
    // of the fonts on the command line decides. A list that is not empty keeps at least one face,
    // which MakeFamily relies on when it takes the front one.
    auto same = std::find_if(kept.begin(), kept.end(), [&](const FamilyFace& k) { return k.style == face.style; });
    if (same == kept.end()) {
      kept.push_back(face);
      continue;
    }
    console.Line("WARNING: " + face.file + " and " + same->file + " are both " +
                 SeriesCode(face.style.weight, face.style.width) + "/" + face.style.shape + "; " + same->file +
                 " is installed.");
  }
  return kept;
}

int RunKorvelLatex(const std::vector<std::string>& words, Console& console) {
  return RunReportingFailures(console, [&] { return Run(words, console); });
}

}  // namespace korvel
