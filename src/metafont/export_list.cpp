#include "metafont/export_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "system/files.h"
#include "system/limits.h"
#include "system/text.h"
#include "system/unicode.h"

namespace korvel {
namespace {

// The first CR or LF from begin, or end.
const char* LineEnd(const char* begin, const char* end) {
  const void* lf = std::memchr(begin, '\n', static_cast<size_t>(end - begin));
  const char* stop = lf ? static_cast<const char*>(lf) : end;
  const void* cr = std::memchr(begin, '\r', static_cast<size_t>(stop - begin));
  return cr ? static_cast<const char*>(cr) : stop;
}

// Lines of a text file ending in LF, CR or CR LF, each cut to its first
// 255 characters.
class LineReader {
 public:
  explicit LineReader(InputFile& file) : file_(file) {}

  // False at the end of the file when no character of a new line is left.
  // The characters up to the line end are taken from the buffer at once.
  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    while (Peek() >= 0) {
      any = true;
      const char* begin = buffer_.data() + position_;
      const char* end = buffer_.data() + size_;
      const char* stop = LineEnd(begin, end);
      const size_t length = static_cast<size_t>(stop - begin);
      line.append(begin, std::min(length, kMaxExportLineLength - line.size()));
      position_ += length;
      if (stop == end) continue;  // the line goes on in the next block
      if (Get() == '\r' && Peek() == '\n') Get();
      return true;
    }
    return any;
  }

  void Close() { file_.Close(); }

 private:
  int Peek() {
    if (position_ == size_) {
      size_ = file_.Read(buffer_.data(), buffer_.size());
      position_ = 0;
      if (size_ == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[position_]);
  }
  int Get() {
    int c = Peek();
    if (c >= 0) ++position_;
    return c;
  }

  InputFile& file_;
  std::array<char, kExportListBufferSize> buffer_{};
  size_t size_ = 0;
  size_t position_ = 0;
};

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

// v right-aligned in width columns, as "%*u" writes it.
char* WritePadded(char* out, unsigned v, size_t width) {
  char digits[10];
  size_t n = 0;
  do {
    digits[sizeof digits - ++n] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t k = n; k < width; ++k) *out++ = ' ';
  std::memcpy(out, digits + sizeof digits - n, n);
  return out + n;
}

char* WriteText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The character of the entry's Unicode value in UTF-8; a blank for a value
// that shows nothing or would upset the terminal: a control, a surrogate, a
// noncharacter, a default-ignorable character (bidirectional controls
// among them) and the line and paragraph separators.
char* WriteShownCharacter(char* out, uint32_t unicode) {
  if (IsControl(unicode) || IsSurrogate(unicode) || IsNoncharacter(unicode) || IsDefaultIgnorableCodePoint(unicode) ||
      unicode == 0x2028 || unicode == 0x2029) {
    *out++ = ' ';
    return out;
  }
  return WriteUtf8(out, unicode);
}

// Room for the longest echo: "CHAR: 255 (" two characters ")   UNICODE: "
// 1114111+1114111 "   GLYPH: " 65535+65535.
using EchoText = std::array<char, 96>;

std::string_view EntryEcho(const ExportEntry& entry, EchoText& text) {
  char* out = WriteText(text.data(), "CHAR: ");
  out = WriteText(WritePadded(out, entry.code, 3), " (");
  out = WriteShownCharacter(out, entry.unicode);
  if (entry.IsPair()) out = WriteShownCharacter(out, entry.secondUnicode);
  out = WritePadded(WriteText(out, ")   UNICODE: "), entry.unicode, 5);
  if (entry.IsPair()) out = WritePadded(WriteText(out, "+"), entry.secondUnicode, 0);
  out = WritePadded(WriteText(out, "   GLYPH: "), entry.glyph, 5);
  if (entry.IsPair()) out = WritePadded(WriteText(out, "+"), entry.secondGlyph, 0);
  return {text.data(), static_cast<size_t>(out - text.data())};
}

}  // namespace

namespace {

// The number of ParseNumberWord, unreduced; 0 for a malformed one.
uint64_t NumberValue(std::string_view text) {
  text = FirstWord(text);
  size_t i = 0;
  while (i < text.size() && text[i] == '\t') ++i;
  if (i < text.size() && text[i] == '+') ++i;
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  }
  if (i == text.size()) return 0;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned digit = static_cast<unsigned>(DigitValue(text[i]));
    if (digit >= base) return 0;
    value = value * base + digit;
    if (value > 4294967295u) return 0;
  }
  return value;
}

}  // namespace

uint16_t ParseNumberWord(std::string_view text) { return static_cast<uint16_t>(NumberValue(text)); }

uint32_t ParseUnicodeWord(std::string_view text) {
  uint64_t value = NumberValue(text);
  return value <= kLastUnicode ? static_cast<uint32_t>(value) : 0;
}

uint32_t ParseHexWord(std::string_view text) {
  text = FirstWord(text);
  uint32_t value = 0;
  bool tooLarge = false;
  for (char c : text) {
    int digit = DigitValue(c);
    if (digit > 15) return 0;
    value = value << 4 | static_cast<uint32_t>(digit);
    if (value > kLastUnicode) {
      tooLarge = true;  // the digits after it must still be valid
      value = 0;
    }
  }
  return tooLarge ? 0 : value;
}

namespace {

uint32_t ParseValueWord(std::string_view word) {
  return !word.empty() && word[0] == '$' ? ParseHexWord(word.substr(1)) : ParseUnicodeWord(word);
}

}  // namespace

ExportEntry ParseEntryLine(std::string_view line) {
  ExportEntry entry;
  size_t blank = line.find(' ');
  if (!line.empty() && line[0] == '`') {
    entry.code = line.size() > 1 ? static_cast<uint8_t>(line[1]) : 0;
  } else if (blank != std::string_view::npos) {
    entry.code = static_cast<uint8_t>(ParseNumberWord(line.substr(0, blank)));
  }
  std::string_view rest = blank == std::string_view::npos ? line : line.substr(blank + 1);
  rest = FirstWord(rest);
  // A "+" after the first digit joins two values; one in front is a sign.
  size_t sign = rest.find_first_not_of('\t');
  if (sign != std::string_view::npos && rest[sign] == '+') ++sign;
  const size_t plus = sign == std::string_view::npos ? sign : rest.find('+', sign + 1);
  if (plus != std::string_view::npos) {
    entry.unicode = ParseValueWord(rest.substr(0, plus));
    entry.secondUnicode = entry.unicode != 0 ? ParseValueWord(rest.substr(plus + 1)) : 0;
    if (entry.secondUnicode == 0) entry.unicode = 0;  // malformed, as before
    return entry;
  }
  entry.unicode = ParseValueWord(rest);
  return entry;
}

std::vector<ExportEntry> SingleGlyphEntries(const std::vector<ExportEntry>& entries) {
  std::vector<ExportEntry> single;
  for (const ExportEntry& entry : entries) {
    if (!entry.IsPair()) single.push_back(entry);
  }
  return single;
}

namespace {

void AnnounceList(const std::string& name, Console& console) {
  console.Line("");
  console.Line("Loading " + UpperCaseText(name) + "...");
}

std::vector<ExportEntry> ReadEntries(const GlyphFace& face, InputFile& file, Console& console) {
  std::vector<ExportEntry> entries;
  LineReader reader(file);
  std::string line;
  EchoText echo;
  while (reader.Next(line) && !line.empty()) {
    if (line.size() >= 2 && line[0] == ';' && line[1] == ';') {
      console.Line(("REM: " + line.substr(2)).substr(0, kMaxExportLineLength));
      continue;
    }
    ExportEntry entry = ParseEntryLine(line);
    entry.glyph = face.DrawnGlyphOf(entry.unicode);
    if (entry.IsPair()) entry.secondGlyph = face.DrawnGlyphOf(entry.secondUnicode);
    console.Line(EntryEcho(entry, echo));
    entries.push_back(entry);
  }
  reader.Close();
  for (const std::string& feature : face.FeatureLines()) console.Line(feature);
  return entries;
}

}  // namespace

std::vector<ExportEntry> ReadExportList(const GlyphFace& face, const std::string& name, InputFile& file,
                                        Console& console) {
  AnnounceList(name, console);
  return ReadEntries(face, file, console);
}

std::vector<int> CodesOfGlyphs(const std::vector<ExportEntry>& entries) {
  size_t size = 0;
  for (const ExportEntry& entry : entries) size = std::max<size_t>(size, size_t{entry.glyph} + 1);
  std::vector<int> codes(size, -1);
  for (const ExportEntry& entry : entries) codes[entry.glyph] = entry.code;
  return codes;
}

int CodeOf(const std::vector<int>& codes, uint16_t glyph) { return glyph < codes.size() ? codes[glyph] : -1; }

}  // namespace korvel
