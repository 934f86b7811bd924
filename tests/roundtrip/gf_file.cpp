/*
 * Turns the bytes of a GF file into one bitmap per character. ReadGfFile loads the whole file into
 * a ByteCursor, checks the preamble and then reads command by command; at each character's opening
 * command it takes the box and hands the same cursor to PaintCharacter, which consumes everything
 * through the closing eoc. Both share that one read position, so operands must be taken in file
 * order. The postamble ends the reading, and malformed input throws std::runtime_error.
 */
#include "gf_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "font/sfnt/byte_order.h"

namespace korvel::roundtrip {

namespace {

// GF command bytes.
constexpr int kPaint1 = 64;
constexpr int kBoc = 67;
constexpr int kBoc1 = 68;
constexpr int kEoc = 69;
constexpr int kSkip0 = 70;
constexpr int kSkip1 = 71;
constexpr int kNewRow0 = 74;
constexpr int kNewRow164 = 238;
constexpr int kXxx1 = 239;
constexpr int kYyy = 243;
constexpr int kNoOp = 244;
constexpr int kCharLoc = 245;
constexpr int kCharLoc0 = 246;
constexpr int kPre = 247;
constexpr int kPost = 248;
constexpr int kGfId = 131;

class ByteCursor {
 public:
  explicit ByteCursor(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  size_t Position() const { return pos_; }

  uint32_t Unsigned(int count) {
    if (pos_ + count > bytes_.size()) throw std::runtime_error("GF file ends inside a command");
    const uint32_t value = LoadUN(bytes_.data() + pos_, count);
    pos_ += count;
    return value;
  }
  int32_t Signed4() { return static_cast<int32_t>(Unsigned(4)); }
  void Skip(uint32_t count) {
    if (pos_ + count > bytes_.size()) throw std::runtime_error("GF file ends inside a special");
    pos_ += count;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Paints the rows of one character, from just after its boc up to its eoc.
void PaintCharacter(ByteCursor& in, PixelImage& ch) {
  const int width = ch.Width();
  // All pixels start white, so only black runs are stored below; an empty box has width or height
  // 0 and gives no pixels.
  ch.black.assign(static_cast<size_t>(width) * ch.Height(), 0);
  int m = ch.minM;
  int n = ch.maxN;
  bool black = false;
  auto paint = [&](uint32_t count) {
    if (black) {
      // Only black runs are checked against the box, since white ones store nothing. The sum is
      // taken in 64 bits so that a long run cannot overflow it.
      if (n < ch.minN || n > ch.maxN || m < ch.minM || m + static_cast<int64_t>(count) - 1 > ch.maxM)
        throw std::runtime_error("GF paint outside the character box");
      for (uint32_t i = 0; i < count; ++i)
        ch.black[static_cast<size_t>(ch.maxN - n) * width + (m - ch.minM + i)] = 1;
    }
    m += static_cast<int>(count);
    // The colour flips even after a run of length 0, which is how a row can change colour without
    // moving.
    black = !black;
  };
  for (;;) {
    const int op = static_cast<int>(in.Unsigned(1));
    if (op < kPaint1) {
      paint(op);
    } else if (op < kBoc) {
      // The opcode gives the operand's size: 64 is followed by a one-byte run length, 65 by two
      // bytes, 66 by three.
      paint(in.Unsigned(op - kPaint1 + 1));
    } else if (op == kEoc) {
      return;
    } else if (op >= kSkip0 && op < kNewRow0) {
      // An operand counts the blank rows passed over: after opcode 71, a byte of 2 moves down 3
      // rows. The new row starts white at the left edge.
      n -= op == kSkip0 ? 1 : static_cast<int>(in.Unsigned(op - kSkip1 + 1)) + 1;
      m = ch.minM;
      black = false;
    } else if (op >= kNewRow0 && op <= kNewRow164) {
      n -= 1;
      // The opcode itself holds the leading white run: 80 starts the next row with 6 white pixels,
      // then black.
      m = ch.minM + (op - kNewRow0);
      black = true;
    } else if (op >= kXxx1 && op < kYyy) {
      in.Skip(in.Unsigned(op - kXxx1 + 1));
    } else if (op == kYyy) {
      in.Skip(4);
    } else if (op != kNoOp) {
      throw std::runtime_error("unexpected GF command " + std::to_string(op) +
                               " inside a character");
    }
  }
}

}  // namespace

bool PixelImage::At(int m, int n) const {
  // An empty box fails this test for every pixel, so its empty vector is never indexed.
  if (m < minM || m > maxM || n < minN || n > maxN) return false;
  return black[static_cast<size_t>(maxN - n) * Width() + (m - minM)] != 0;
}

long PixelImage::InkCount() const {
  long count = 0;
  for (uint8_t b : black) count += b;
  return count;
}

GfFile ReadGfFile(const std::string& path) {
  ByteCursor in(ReadBytes(path));
  if (in.Unsigned(1) != kPre || in.Unsigned(1) != kGfId)
    throw std::runtime_error(path + " is not a GF file");
  in.Skip(in.Unsigned(1));
  GfFile file;
  for (;;) {
    if (in.AtEnd()) throw std::runtime_error("GF file has no postamble");
    const int op = static_cast<int>(in.Unsigned(1));
    if (op == kBoc || op == kBoc1) {
      PixelImage ch;
      if (op == kBoc) {
        ch.code = in.Signed4();
        in.Skip(4);  // back pointer
        ch.minM = in.Signed4();
        ch.maxM = in.Signed4();
        ch.minN = in.Signed4();
        ch.maxN = in.Signed4();
      } else {
        ch.code = static_cast<int32_t>(in.Unsigned(1));
        const int delM = static_cast<int>(in.Unsigned(1));
        ch.maxM = static_cast<int>(in.Unsigned(1));
        const int delN = static_cast<int>(in.Unsigned(1));
        ch.maxN = static_cast<int>(in.Unsigned(1));
        ch.minM = ch.maxM - delM;
        ch.minN = ch.maxN - delN;
      }
      PaintCharacter(in, ch);
      // The remainder of a negative code is negative in C++, hence the second step: -56 becomes
      // 200. A later character with the same key replaces the earlier one.
      const int32_t key = ((ch.code % 256) + 256) % 256;
      file.characters[key] = std::move(ch);
    } else if (op >= kXxx1 && op < kYyy) {
      in.Skip(in.Unsigned(op - kXxx1 + 1));
    } else if (op == kYyy) {
      in.Skip(4);
    } else if (op == kNoOp) {
    } else if (op == kPost) {
      in.Skip(4);  // pointer to the last boc
      // Fixed-point values: the design size has 20 fraction bits, the two resolutions below have
      // 16.
      file.designSize = static_cast<double>(in.Signed4()) / (1 << 20);
      in.Skip(4);  // checksum
      file.hppp = static_cast<double>(in.Signed4()) / 65536.0;
      file.vppp = static_cast<double>(in.Signed4()) / 65536.0;
      return file;
    } else {
      throw std::runtime_error("unexpected GF command " + std::to_string(op) + " at byte " +
                               std::to_string(in.Position() - 1));
    }
  }
}

}  // namespace korvel::roundtrip
