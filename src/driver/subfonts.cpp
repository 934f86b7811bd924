#include "driver/subfonts.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "driver/charmap.h"
#include "driver/run.h"
#include "driver/texmf_tree.h"
#include "system/text.h"
#include "system/fatal_error.h"
#include "system/files.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

struct SubfontsCommand {
  std::string font;
  std::string prefix;                // may hold a folder: the files go there
  std::vector<std::string> options;  // for every conversion, as given
  unsigned jobs = 0;                 // 0: the processors
  bool textFonts = true;
  std::string texmf;                 // empty: nothing installed
};

unsigned JobsFromText(const std::string& text) {
  unsigned jobs = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || jobs > 4096) throw Refusal("ERROR: invalid -j " + text + "!");
    jobs = jobs * 10 + unsigned(c - '0');
  }
  if (jobs == 0) throw Refusal("ERROR: invalid -j " + text + "!");
  return jobs;
}

// The font and the prefix are the first two words, as they always were;
// the options of this program are taken out of the rest.
bool ParseSubfontsCommand(const std::vector<std::string>& words, SubfontsCommand& command) {
  if (words.size() < 3) return false;
  command.font = words[1];
  command.prefix = words[2];
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool hasValue = i + 1 < words.size();
    if (word == "-j" && hasValue) {
      command.jobs = JobsFromText(words[++i]);
    } else if (word.size() > 2 && word.compare(0, 2, "-j") == 0) {
      command.jobs = JobsFromText(word.substr(2));
    } else if (word == "--texmf" && hasValue) {
      command.texmf = words[++i];
    } else if (UpperCaseText(word) == "-NOTEXT") {
      command.textFonts = false;
    } else {
      command.options.push_back(word);
    }
  }
  return true;
}

// A block's conversion, as a run of korvel would be given it.
std::vector<std::string> ConversionWords(const SubfontsCommand& command, const std::string& name) {
  std::vector<std::string> words = {"korvel", command.font, name + ".mf", "-TTC", name + ".ttc"};
  if (command.textFonts) words.push_back("-TEXT");
  words.insert(words.end(), command.options.begin(), command.options.end());
  return words;
}

struct Block {
  uint32_t high = 0;  // the values U+high00 to U+highFF
  std::string name;   // prefix and the block number in lower-case hexadecimal
  std::string list;   // the export list's text
  size_t characters = 0;
};

// Block XX holds U+XX00 to U+XXFF, each under the code of its low byte.
std::vector<Block> BlocksOf(const std::vector<uint32_t>& codes, const std::string& prefix) {
  std::vector<Block> blocks;
  char line[64];
  for (uint32_t code : codes) {
    if (blocks.empty() || blocks.back().high != code >> 8) {
      Block block;
      block.high = code >> 8;
      std::snprintf(line, sizeof line, "%02x", unsigned(block.high));
      block.name = prefix + line;
      std::snprintf(line, sizeof line, ";;Unicode U+%04X to U+%04X\n", unsigned(block.high << 8),
                    unsigned(block.high << 8 | 0xFF));
      block.list = line;
      blocks.push_back(std::move(block));
    }
    std::snprintf(line, sizeof line, "%u $%04X\n", unsigned(code & 0xFF), unsigned(code));
    blocks.back().list += line;
    ++blocks.back().characters;
  }
  return blocks;
}

void WriteTextFile(const std::string& name, const std::string& text) {
  OutputFile file(name);
  file.Write(text);
  file.Close();
}

struct BlockResult {
  bool done = false;
  bool skipped = false;  // not converted: an earlier block failed
  bool leftOut = false;  // only blanks: nothing to scale by
  int status = 0;
  std::string transcript;
};

bool IsLastLine(const std::string& text, const std::string& line) {
  const std::string ending = "\n" + line + "\n";
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The last `count` lines of the text, as tail -n gives them.
std::string LastLines(const std::string& text, int count) {
  size_t start = text.size();
  if (start > 0 && text.back() == '\n') --start;
  while (count > 0 && start > 0) {
    --start;
    if (text[start] == '\n' && --count == 0) return text.substr(start + 1);
  }
  return text;
}

// Converts one block: its transcript goes to NAME.out, except for a block
// of blanks only, which is left out with its list.
void ConvertBlock(const SubfontsCommand& command, const SharedFont& shared, const Block& block,
                  BlockResult& result) {
  BufferConsole transcript;
  result.status = RunKorvel(ConversionWords(command, block.name), transcript, shared);
  result.transcript = transcript.text();
  try {
    if (result.status == 1 && IsLastLine(result.transcript, "ERROR: no exported character has a height!")) {
      result.leftOut = true;
      EraseFile(block.name + ".ttc");
    } else {
      WriteTextFile(block.name + ".out", result.transcript);
    }
  } catch (const FatalError& failure) {
    result.status = failure.number();
  }
}

// Converts the blocks on `jobs` threads, taking them in order; once one
// fails, no further one is started. report is called for each block in
// order as soon as it and every block before it are done; it returns false
// to stop.
void ConvertBlocks(const SubfontsCommand& command, const SharedFont& shared, const std::vector<Block>& blocks,
                   unsigned jobs, const std::function<bool(const Block&, const BlockResult&)>& report) {
  std::vector<BlockResult> results(blocks.size());
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;
  bool failed = false;
  auto work = [&] {
    for (;;) {
      size_t index;
      bool skip;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (next == blocks.size()) return;
        index = next++;
        skip = failed;
      }
      BlockResult result;
      result.skipped = skip;
      if (!skip) ConvertBlock(command, shared, blocks[index], result);
      std::lock_guard<std::mutex> lock(mutex);
      if (result.status != 0 && !result.leftOut) failed = true;
      result.done = true;
      results[index] = std::move(result);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(work);
  for (size_t i = 0; i < blocks.size(); ++i) {
    BlockResult result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return results[i].done; });
      result = std::move(results[i]);
    }
    if (result.skipped || !report(blocks[i], result)) break;
  }
  for (std::thread& thread : threads) thread.join();
}

// The CJK package's font definition of the family: \begin{CJK}{UTF8}{NAME}
// takes its subfonts NAMExx, and the bold series the same ones made bold.
std::string CjkFontDefinition(const std::string& family) {
  return "\\ProvidesFile{c70" + family + ".fd}\n"
         "\\DeclareFontFamily{C70}{" + family + "}{\\hyphenchar \\font\\m@ne}\n"
         "\\DeclareFontShape{C70}{" + family + "}{m}{n}{<-> CJK * " + family + "}{}\n"
         "\\DeclareFontShape{C70}{" + family + "}{bx}{n}{<-> CJKb * " + family + "}{\\CJKbold}\n";
}

// The sources and the font definition into the tree, as korvel-latex
// installs a family: each folder holds what this install made.
void Install(const std::string& tree, const std::string& family, const std::vector<std::string>& sources,
             const std::map<std::string, std::string>& tex, Console& out) {
  if (!CanWriteUnder(tree)) throw Refusal("ERROR: cannot write to " + tree + "!");
  std::map<std::string, std::string> files;
  for (const std::string& source : sources) {
    const std::vector<uint8_t> text = ReadWholeFile(source);
    files[fs::path(source).filename().string()] = std::string(text.begin(), text.end());
  }
  WriteFolder(tree, SourceFolder(tree, family), files);
  WriteFolder(tree, TexFolder(tree, family), tex);
  EraseFamilyFonts(tree, family);
  if (!RefreshFileDatabase(tree)) out.Line("WARNING: mktexlsr " + tree + " failed; run it yourself.");
}

int Subfonts(const std::vector<std::string>& words, Console& out, Console& errors) {
  SubfontsCommand command;
  RunSettings settings;
  const std::string program = words.empty() ? "korvel-subfonts" : words[0];
  bool usable = ParseSubfontsCommand(words, command);
  if (usable) {
    // Every conversion loads the font as this one does: the face, and the
    // text-font tables, are the same for all.
    const std::vector<std::string> conversion = ConversionWords(command, command.prefix);
    usable = ParseCommandLine(std::vector<std::string>(conversion.begin() + 1, conversion.end()), settings);
  }
  if (usable && !settings.eraseScratch) {
    // Conversions that run at once cannot share one scratch file; without
    // -EXP each keeps its records in memory.
    throw Refusal("ERROR: korvel-subfonts keeps no scratch file; -EXP cannot be given!");
  }
  if (!usable) {
    errors.Line("usage: " + program + " <font file> <prefix> [-j N] [-NOTEXT] [--texmf DIR] [korvel options]");
    return 2;
  }
  if (!CanOpen(command.font)) throw Refusal("ERROR: cannot open input file " + command.font + "!");
  SharedFont shared;
  LoadSharedFont(settings, shared);
  const std::vector<Block> blocks = BlocksOf(CharacterCodes(shared.font), command.prefix);
  for (const Block& block : blocks) WriteTextFile(block.name + ".ttc", block.list);

  unsigned jobs = command.jobs != 0 ? command.jobs : std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(blocks.size(), 1)));
  int made = 0;
  int status = 0;
  std::vector<std::string> sources;
  ConvertBlocks(command, shared, blocks, jobs, [&](const Block& block, const BlockResult& result) {
    if (result.leftOut) {
      out.Line(block.name + ": no character with a height, left out");
    } else if (result.status != 0) {
      out.Write(LastLines(result.transcript, 3));
      out.Flush();
      errors.Line("subfonts: " + block.name + ".mf failed (status " + std::to_string(result.status) + "), see " +
                  block.name + ".out");
      status = 1;
      return false;
    } else {
      ++made;
      sources.push_back(block.name + ".mf");
      out.Line(block.name + ".mf: " + std::to_string(block.characters) + " characters");
    }
    out.Flush();
    return true;
  });
  if (status != 0) return status;

  const fs::path prefix(command.prefix);
  const std::string family = prefix.filename().string();
  const std::string definitionName = "c70" + family + ".fd";
  const std::string definition = CjkFontDefinition(family);
  WriteTextFile((prefix.parent_path() / definitionName).string(), definition);
  if (!command.texmf.empty()) Install(command.texmf, family, sources, {{definitionName, definition}}, out);
  out.Line(std::to_string(made) + " subfonts");
  return 0;
}

}  // namespace

int RunSubfonts(const std::vector<std::string>& words, Console& out, Console& errors) {
  const int status = RunReportingFailures(out, [&] { return Subfonts(words, out, errors); });
  errors.Flush();
  return status;
}

}  // namespace korvel
