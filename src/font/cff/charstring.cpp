#include "font/cff/charstring.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "font/cff/cff.h"
#include "system/fatal_error.h"
#include "system/limits.h"

namespace korvel {
namespace {

enum Operator {
  kHstem = 1, kVstem = 3, kVmoveto = 4, kRlineto = 5, kHlineto = 6, kVlineto = 7,
  kRrcurveto = 8, kCallsubr = 10, kReturn = 11, kEscape = 12, kEndchar = 14,
  kHstemhm = 18, kHintmask = 19, kCntrmask = 20, kRmoveto = 21, kHmoveto = 22,
  kVstemhm = 23, kRcurveline = 24, kRlinecurve = 25, kVvcurveto = 26, kHhcurveto = 27,
  kShortint = 28, kCallgsubr = 29, kVhcurveto = 30, kHvcurveto = 31,
};
enum EscapedOperator { kDotsection = 0, kHflex = 34, kFlex = 35, kHflex1 = 36, kFlex1 = 37 };

// design: [cff-interpreter] (docs/design.md)
// A damaged charstring refuses the run, naming the exported glyph (the
// accented character when one of its parts is damaged).
[[noreturn]] void RefuseDamaged(const LoadedFont& font, uint16_t reported) {
  throw Refusal("ERROR: damaged outline of glyph " + std::to_string(reported) + " in font file " +
                font.fileName + "!");
}

// design: [cff-segment-budget] (docs/design.md)
// A glyph drawing more segments than a TrueType glyph can have points is
// refused before the output exists: a fan-out of subroutines draws
// millions of lines from a few hundred bytes.
[[noreturn]] void RefuseTooComplex(const LoadedFont& font, uint16_t reported) {
  throw Refusal("ERROR: glyph " + std::to_string(reported) + " in font file " + font.fileName +
                " is too complex to convert!");
}

int32_t SubrBias(uint32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

class Interpreter {
 public:
  Interpreter(const LoadedFont& font, uint16_t glyph, uint16_t reported, std::span<const uint8_t> table,
              const CffIndex& local, CffFixed dx, CffFixed dy, CubicOutline& out, uint64_t& segments,
              uint64_t& steps)
      : font_(font), glyph_(glyph), reported_(reported), table_(table), local_(local), dx_(dx), dy_(dy),
        out_(out), segments_(segments), stepsTotal_(steps) {}

  // Runs a glyph's charstring; returns the accented character's operands
  // when it ends with the four-argument endchar.
  bool Run(std::span<const uint8_t> code, CffFixed (&seac)[4]) {
    struct AddSteps {
      uint64_t& steps;
      uint64_t& total;
      ~AddSteps() { total += steps; }
    } add{steps_, stepsTotal_};
    Execute(code, 0);
    if (!ended_) Damaged();
    CloseContour();
    for (int i = 0; i < 4; ++i) seac[i] = seac_[i];
    return hasSeac_;
  }

 private:
  [[noreturn]] void Damaged() const { RefuseDamaged(font_, reported_); }
  void Push(CffFixed v) {
    if (count_ == kMaxArguments) Damaged();
    stack_[count_++] = v;
  }
  void Need(int n) const {
    if (count_ < n) Damaged();
  }
  // The width, when the first stack-clearing operator has one argument more
  // than it takes, is dropped: the advance comes from hmtx.
  void TakeWidth(bool hasWidth) {
    if (!widthSeen_ && hasWidth) {
      for (int i = 1; i < count_; ++i) stack_[i - 1] = stack_[i];
      --count_;
    }
    widthSeen_ = true;
  }

  void MoveTo(CffFixed dx, CffFixed dy) {
    CloseContour();
    x_ += dx;
    y_ += dy;
    started_ = false;
  }
  // Every segment counts against the budget of the exported glyph, whose
  // parts (an accented character's) share it.
  void CountSegment() {
    if (++segments_ > kMaxCharStringSegments) RefuseTooComplex(font_, reported_);
  }
  void StartIfNeeded() {
    if (started_) return;
    out_.StartContour(x_ + dx_, y_ + dy_);
    startX_ = x_;
    startY_ = y_;
    started_ = true;
  }
  void LineTo(CffFixed dx, CffFixed dy) {
    CountSegment();
    StartIfNeeded();
    x_ += dx;
    y_ += dy;
    out_.AddLine(x_ + dx_, y_ + dy_);
  }
  void CurveTo(CffFixed dxa, CffFixed dya, CffFixed dxb, CffFixed dyb, CffFixed dxc, CffFixed dyc) {
    CountSegment();
    StartIfNeeded();
    const CffFixed x1 = x_ + dxa, y1 = y_ + dya;
    const CffFixed x2 = x1 + dxb, y2 = y1 + dyb;
    x_ = x2 + dxc;
    y_ = y2 + dyc;
    out_.AddCurve(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_, x_ + dx_, y_ + dy_);
  }
  // design: [cff-contours] (docs/design.md)
  // A contour ends where it started: a last point elsewhere is joined to
  // the start by a line. The current point stays the last point drawn: the
  // next moveto is relative to it.
  void CloseContour() {
    if (!started_) return;
    if (x_ != startX_ || y_ != startY_) {
      const CffFixed lastX = x_, lastY = y_;
      LineTo(startX_ - x_, startY_ - y_);
      x_ = lastX;
      y_ = lastY;
    }
    started_ = false;
  }

  void Stems() {
    TakeWidth(count_ % 2 != 0);
    stems_ += static_cast<uint32_t>(count_ / 2);
  }

  void Execute(std::span<const uint8_t> code, int depth) {
    size_t at = 0;
    auto next = [&]() -> uint8_t {
      if (at >= code.size()) Damaged();
      return code[at++];
    };
    while (at < code.size()) {
      ++steps_;
      uint8_t b0 = code[at++];
      if (b0 >= 32) {
        if (b0 <= 246) {
          Push(CffFixed{b0 - 139} << kCffFixedBits);
        } else if (b0 <= 250) {
          Push(CffFixed{(b0 - 247) * 256 + next() + 108} << kCffFixedBits);
        } else if (b0 <= 254) {
          Push(CffFixed{-(b0 - 251) * 256 - next() - 108} << kCffFixedBits);
        } else {
          if (code.size() - at < 4) Damaged();
          Push(static_cast<int32_t>(LoadU32(&code[at])));
          at += 4;
        }
        continue;
      }
      if (b0 == kShortint) {
        if (code.size() - at < 2) Damaged();
        const int16_t v = LoadS16(&code[at]);
        at += 2;
        Push(CffFixed{v} << kCffFixedBits);
        continue;
      }
      if (++operators_ > kMaxCharStringOperators) Damaged();
      if (b0 == kCallsubr || b0 == kCallgsubr) {
        Need(1);
        const CffIndex& subrs = b0 == kCallsubr ? local_ : font_.cff.globalSubrs;
        int64_t number = ((stack_[--count_] + 0x8000) >> kCffFixedBits) + SubrBias(subrs.count);
        if (number < 0 || number >= subrs.count || depth + 1 > kMaxSubrNesting) {
          Damaged();
        }
        Execute(CffIndexElement(table_, subrs, static_cast<uint32_t>(number), glyph_), depth + 1);
        if (ended_) return;
        continue;
      }
      if (b0 == kReturn) {
        if (depth == 0) Damaged();
        return;
      }
      if (b0 == kEndchar) {
        TakeWidth(count_ == 1 || count_ == 5);
        if (count_ >= 4) {
          hasSeac_ = true;
          for (int i = 0; i < 4; ++i) seac_[i] = stack_[i];
        }
        ended_ = true;
        return;
      }
      if (b0 == kHintmask || b0 == kCntrmask) {
        Stems();  // arguments before a mask are vertical stems
        count_ = 0;
        const size_t maskBytes = (size_t{stems_} + 7) / 8;
        if (maskBytes > code.size() - at) Damaged();
        at += maskBytes;
        continue;
      }
      if (b0 == kEscape) {
        Escaped(next());
      } else {
        Operate(b0);
      }
      count_ = 0;
    }
    // A subroutine may end without return; a glyph must end with endchar.
  }

  void Operate(uint8_t op) {
    const CffFixed* a = stack_;
    switch (op) {
      case kHstem: case kVstem: case kHstemhm: case kVstemhm: Stems(); break;
      case kRmoveto: TakeWidth(count_ > 2); Need(2); MoveTo(a[0], a[1]); break;
      case kHmoveto: TakeWidth(count_ > 1); Need(1); MoveTo(a[0], 0); break;
      case kVmoveto: TakeWidth(count_ > 1); Need(1); MoveTo(0, a[0]); break;
      case kRlineto:
        Need(2);
        for (int i = 0; i + 2 <= count_; i += 2) LineTo(a[i], a[i + 1]);
        break;
      case kHlineto: case kVlineto: {
        Need(1);
        bool horizontal = op == kHlineto;
        for (int i = 0; i < count_; ++i, horizontal = !horizontal) {
          horizontal ? LineTo(a[i], 0) : LineTo(0, a[i]);
        }
        break;
      }
      case kRrcurveto:
        Need(6);
        for (int i = 0; i + 6 <= count_; i += 6) CurveTo(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
        break;
      case kRcurveline: {
        Need(8);
        int i = 0;
        for (; i + 6 <= count_ - 2; i += 6) CurveTo(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
        LineTo(a[i], a[i + 1]);
        break;
      }
      case kRlinecurve: {
        Need(8);
        int i = 0;
        for (; i + 2 <= count_ - 6; i += 2) LineTo(a[i], a[i + 1]);
        CurveTo(a[i], a[i + 1], a[i + 2], a[i + 3], a[i + 4], a[i + 5]);
        break;
      }
      case kHhcurveto: case kVvcurveto: {
        Need(4);
        int i = count_ % 2;
        CffFixed first = i ? a[0] : 0;
        for (; i + 4 <= count_; i += 4, first = 0) {
          if (op == kHhcurveto) {
            CurveTo(a[i], first, a[i + 1], a[i + 2], a[i + 3], 0);
          } else {
            CurveTo(first, a[i], a[i + 1], a[i + 2], 0, a[i + 3]);
          }
        }
        break;
      }
      case kHvcurveto: case kVhcurveto: {
        Need(4);
        bool horizontal = op == kHvcurveto;
        for (int i = 0; i + 4 <= count_; i += 4, horizontal = !horizontal) {
          CffFixed last = count_ - i == 5 ? a[i + 4] : 0;
          if (horizontal) {
            CurveTo(a[i], 0, a[i + 1], a[i + 2], last, a[i + 3]);
          } else {
            CurveTo(0, a[i], a[i + 1], a[i + 2], a[i + 3], last);
          }
        }
        break;
      }
      default: Damaged();  // reserved
    }
  }

  // The flex family, drawn as its two curves; dotsection is passed over.
  // The arithmetic and storage operators are refused.
  void Escaped(uint8_t op) {
    const CffFixed* a = stack_;
    switch (op) {
      case kDotsection: break;
      case kFlex:
        Need(13);
        CurveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        CurveTo(a[6], a[7], a[8], a[9], a[10], a[11]);
        break;
      case kHflex:
        Need(7);
        CurveTo(a[0], 0, a[1], a[2], a[3], 0);
        CurveTo(a[4], 0, a[5], -a[2], a[6], 0);
        break;
      case kHflex1:
        Need(9);
        CurveTo(a[0], a[1], a[2], a[3], a[4], 0);
        CurveTo(a[5], 0, a[6], a[7], a[8], -(a[1] + a[3] + a[7]));
        break;
      case kFlex1: {
        Need(11);
        CffFixed dx = a[0] + a[2] + a[4] + a[6] + a[8];
        CffFixed dy = a[1] + a[3] + a[5] + a[7] + a[9];
        CurveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
        if ((dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy)) {
          CurveTo(a[6], a[7], a[8], a[9], a[10], -dy);
        } else {
          CurveTo(a[6], a[7], a[8], a[9], -dx, a[10]);
        }
        break;
      }
      default: Damaged();
    }
  }

  const LoadedFont& font_;
  uint16_t glyph_;  // whose charstring runs
  uint16_t reported_;
  std::span<const uint8_t> table_;
  const CffIndex& local_;
  CffFixed dx_, dy_;  // where the outline is placed (an accent's offset)
  CubicOutline& out_;
  uint64_t& segments_;  // drawn so far for the exported glyph
  uint64_t& stepsTotal_;  // numbers and operators run so far for the exported glyph
  uint64_t steps_ = 0;

  CffFixed stack_[kMaxArguments] = {};
  int count_ = 0;
  uint32_t stems_ = 0;
  uint32_t operators_ = 0;
  bool widthSeen_ = false;
  bool ended_ = false;
  CffFixed x_ = 0, y_ = 0;
  bool started_ = false;
  CffFixed startX_ = 0, startY_ = 0;
  bool hasSeac_ = false;
  CffFixed seac_[4] = {};
};

const CffIndex& LocalSubrsOf(const LoadedFont& font, uint16_t g, uint16_t reported) {
  const CffFont& cff = font.cff;
  uint32_t fd = cff.cidKeyed ? (g < cff.fdSelect.size() ? cff.fdSelect[g] : 0xffffffffu) : 0;
  if (fd >= cff.localSubrs.size()) RefuseDamaged(font, reported);
  return cff.localSubrs[fd];
}

// Runs glyph g's charstring placed at (dx, dy) into out; returns whether it
// ended as an accented character, with the operands in seac.
bool RunGlyph(const LoadedFont& font, uint16_t g, uint16_t reported, CffFixed dx, CffFixed dy,
              CubicOutline& out, CharStringWork& work, uint64_t& segments, CffFixed (&seac)[4]) {
  std::span<const uint8_t> table = CffTableBytes(font);
  std::span<const uint8_t> code = CffIndexElement(table, font.cff.charStrings, g, g);
  Interpreter interpreter(font, g, reported, table, LocalSubrsOf(font, g, reported), dx, dy, out, segments,
                          work.steps);
  return interpreter.Run(code, seac);
}

// The glyph the Standard Encoding names for an accented character's code.
uint16_t GlyphOfStandardCode(const LoadedFont& font, CffFixed code, uint16_t reported) {
  int64_t c = code >> kCffFixedBits;
  if (c < 0 || c > 255 || (code & 0xffff) != 0) RefuseDamaged(font, reported);
  uint16_t sid = StandardEncodingStringId(static_cast<uint8_t>(c));
  int32_t g = sid == 0 ? -1 : CffGlyphOfStringId(font, sid);
  if (g < 0 || static_cast<uint32_t>(g) >= font.cff.charStrings.count) RefuseDamaged(font, reported);
  return static_cast<uint16_t>(g);
}

void ConsiderExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
  double a = p1 - p0, b = p2 - p1, c = p3 - p2;
  double qa = a - 2 * b + c, qb = 2 * (b - a), qc = a;
  double roots[2];
  int n = 0;
  if (std::fabs(qa) < kFlatDerivative) {
    if (qb != 0) roots[n++] = -qc / qb;
  } else {
    double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      double s = std::sqrt(disc);
      roots[n++] = (-qb + s) / (2 * qa);
      roots[n++] = (-qb - s) / (2 * qa);
    }
  }
  for (int i = 0; i < n; ++i) {
    double t = roots[i];
    if (!(t > 0 && t < 1)) continue;
    double u = 1 - t;
    double v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

double Units(CffFixed v) { return static_cast<double>(v) / 65536.0; }

// A curve lies within the hull of its points: with both controls inside the
// box so far (which holds its ends), it cannot widen the box, and its
// extremes need no roots. Below kExactHullUnits the roots' values would
// stray from the box by far less than kBoxRoundingNoise, so the rounded box
// is the same either way.
bool ControlsWithin(CffFixed c1, CffFixed c2, CffFixed lo, CffFixed hi) {
  constexpr CffFixed kLimit = static_cast<CffFixed>(kExactHullUnits) << kCffFixedBits;
  return c1 >= lo && c1 <= hi && c2 >= lo && c2 <= hi && lo > -kLimit && hi < kLimit;
}

}  // namespace

void InterpretCharString(const LoadedFont& font, uint16_t g, CubicOutline& outline, CharStringWork* work) {
  outline.Clear();
  CffFixed seac[4];
  uint64_t segments = 0;
  CharStringWork own;
  CharStringWork& done = work ? *work : own;
  if (RunGlyph(font, g, g, 0, 0, outline, done, segments, seac)) {
    uint16_t base = GlyphOfStandardCode(font, seac[2], g);
    uint16_t accent = GlyphOfStandardCode(font, seac[3], g);
    CffFixed nested[4];
    // The parts of an accented character are plain glyphs.
    if (RunGlyph(font, base, g, 0, 0, outline, done, segments, nested) ||
        RunGlyph(font, accent, g, seac[0], seac[1], outline, done, segments, nested)) {
      RefuseDamaged(font, g);
    }
  }
}

CubicOutline InterpretCharString(const LoadedFont& font, uint16_t g, CharStringWork* work) {
  CubicOutline outline;
  InterpretCharString(font, g, outline, work);
  return outline;
}

void CubicOutline::StartContour(CffFixed x, CffFixed y) {
  contours_.push_back({static_cast<uint32_t>(points_.size()), static_cast<uint32_t>(lines_.size())});
  points_.push_back({x, y});
}

void CubicOutline::AddLine(CffFixed x, CffFixed y) {
  lines_.push_back(1);
  points_.push_back({x, y});
}

void CubicOutline::AddCurve(CffFixed x1, CffFixed y1, CffFixed x2, CffFixed y2, CffFixed x3, CffFixed y3) {
  lines_.push_back(0);
  points_.insert(points_.end(), {{x1, y1}, {x2, y2}, {x3, y3}});
}

void CubicOutline::Clear() {
  points_.clear();
  lines_.clear();
  contours_.clear();
}

OutlineBox BoxOf(const CubicOutline& outline) {
  // The segments' ends exactly, and apart from them the extremes of the
  // curves that may pass beyond them.
  bool any = false;
  CffFixed xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double xLow = HUGE_VAL, yLow = HUGE_VAL, xHigh = -HUGE_VAL, yHigh = -HUGE_VAL;
  for (size_t c = 0; c < outline.ContourCount(); ++c) {
    outline.ForEachSegment(c, [&](const CubicSegment& s) {
      if (!any) {
        xMin = xMax = s.x[0];
        yMin = yMax = s.y[0];
        any = true;
      }
      for (int k : {0, 3}) {
        xMin = std::min(xMin, s.x[k]);
        xMax = std::max(xMax, s.x[k]);
        yMin = std::min(yMin, s.y[k]);
        yMax = std::max(yMax, s.y[k]);
      }
      if (s.line) return;
      if (!ControlsWithin(s.x[1], s.x[2], xMin, xMax)) {
        ConsiderExtremes(Units(s.x[0]), Units(s.x[1]), Units(s.x[2]), Units(s.x[3]), xLow, xHigh);
      }
      if (!ControlsWithin(s.y[1], s.y[2], yMin, yMax)) {
        ConsiderExtremes(Units(s.y[0]), Units(s.y[1]), Units(s.y[2]), Units(s.y[3]), yLow, yHigh);
      }
    });
  }
  if (!any) return {};
  // The extremes of curves are computed in floating point: a value within
  // rounding noise of a whole unit is that unit.
  return {static_cast<int64_t>(std::floor(std::min(Units(xMin), xLow) + kBoxRoundingNoise)),
          static_cast<int64_t>(std::floor(std::min(Units(yMin), yLow) + kBoxRoundingNoise)),
          static_cast<int64_t>(std::ceil(std::max(Units(xMax), xHigh) - kBoxRoundingNoise)),
          static_cast<int64_t>(std::ceil(std::max(Units(yMax), yHigh) - kBoxRoundingNoise))};
}

void DrawCubicOutline(const CubicOutline& outline, OutlineSink& sink) {
  for (size_t c = 0; c < outline.ContourCount(); ++c) {
    sink.BeginContour();
    outline.ForEachSegment(c, [&](const CubicSegment& s) {
      const FacePoint from{s.x[0], s.y[0]}, to{s.x[3], s.y[3]};
      if (s.line) {
        sink.Line(from, to);
      } else {
        sink.Cubic(from, {s.x[1], s.y[1]}, {s.x[2], s.y[2]}, to);
      }
    });
    sink.EndContour();
  }
}

uint16_t StandardEncodingStringId(uint8_t code) {
  static const std::array<uint16_t, 256> kTable = [] {
    std::array<uint16_t, 256> t{};
    for (int c = 32; c <= 126; ++c) t[c] = static_cast<uint16_t>(c - 31);
    const uint16_t upper[][2] = {
        {161, 96},  {162, 97},  {163, 98},  {164, 99},  {165, 100}, {166, 101}, {167, 102},
        {168, 103}, {169, 104}, {170, 105}, {171, 106}, {172, 107}, {173, 108}, {174, 109},
        {175, 110}, {177, 111}, {178, 112}, {179, 113}, {180, 114}, {182, 115}, {183, 116},
        {184, 117}, {185, 118}, {186, 119}, {187, 120}, {188, 121}, {189, 122}, {191, 123},
        {193, 124}, {194, 125}, {195, 126}, {196, 127}, {197, 128}, {198, 129}, {199, 130},
        {200, 131}, {202, 132}, {203, 133}, {205, 134}, {206, 135}, {207, 136}, {208, 137},
        {225, 138}, {227, 139}, {232, 140}, {233, 141}, {234, 142}, {235, 143}, {241, 144},
        {245, 145}, {248, 146}, {249, 147}, {250, 148}, {251, 149},
    };
    for (const auto& [c, sid] : upper) t[c] = sid;
    return t;
  }();
  return kTable[code];
}

}  // namespace korvel
