#include "editor/beam_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "notation/symbol_extents.h"
#include "store/chord_cursors.h"
#include "store/note_heads.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/staff_scanners.h"
#include "store/stem_groups.h"
#include "store/store_context.h"
#include "store/symbol_groups.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// Percentages of the staff height.
constexpr int kStemPercent = 90, kGraceStemPercent = 45;
constexpr int kBeamPercent = 13, kGraceBeamPercent = 7;
constexpr int kBeamGapPercent = 8, kGraceBeamGapPercent = 4;
// The head glyphs whose width puts an up stem's line right of its heads.
constexpr int kHeadGlyph = 13, kGraceHeadGlyph = 88;

constexpr int kStemBeamSidesByte = 20;   // high nibble: beams leaving to the left, low: to the right
constexpr int kBeamEndHeightsByte = 20;  // two signed 16-bit heights of a line the user dragged
constexpr uint8_t kSlopeFalling = 0x10;
constexpr uint8_t kSlopeRising = 0x20;
// A beam carried on to the next system reaches this far (page units) beyond its last stem.
constexpr int kContinuedBeamReach = 10;
// The steepest beam: half a unit of height for a unit of width.
constexpr double kMaxBeamSlope = 0.5;

int Percent(int p, int height) { return (p * height + 50) / 100; }

struct Member {
  int column = -1;
  int stem = -1;
  bool down = false;
  bool hasNotes = false;
  int step = 0;     // the highest note's step (turning an up stem down prefers the highest)
  int lowStep = 0;  // and the lowest note's
  int yDown = 0;    // where a down stem's length is measured from: its lowest note
  int yUp = 0;      // and an up stem's: its highest note, each on the staff it is shown on
  int x = 0;        // the stem line
  int beams = 0;    // the larger count of beams leaving it on either side
  uint8_t sides = 0;
  bool continued = false;  // the group goes on in the next system after this stem
};

// What a group's stems ask of a trial beam line: v = line y - required end for each stem; the
// line fits when no down stem's v is below an up stem's.
struct Fit {
  int min = INT_MAX;  // the smallest v of the down stems
  int max = INT_MIN;  // the largest v of the up stems
  std::vector<int> v;
  bool HasMin() const { return min != INT_MAX; }
  bool HasMax() const { return max != INT_MIN; }
};

class BeamGroupLayout {
 public:
  BeamGroupLayout(CStoreContext& context, int row, const CStaffGeometry& g, int mode)
      : m_context(context), m_row(row), m_g(g), m_mode(mode) {}

  // The members and the beam record of the group of `stem`; false when there is no group to
  // lay out.
  bool Gather(int stem);
  // Lays the group out; true when a stem was turned (only when `mayTurn`) and the group must
  // be laid out again.
  bool Run(bool mayTurn);
  const std::vector<Member>& Members() const { return m_members; }

 private:
  SymbolRecord* Record(int offset) const {
    StaffBlock* sb = m_context.GetScore() ? m_context.GetScore()->m_aRow[m_row].m_pStaff : nullptr;
    return sb ? reinterpret_cast<SymbolRecord*>(sb->RecordArea() + offset) : nullptr;
  }
  Fit Evaluate(int flatten) const;
  void EndLine();
  int Turnable(const Fit& fit) const;

  CStoreContext& m_context;
  int m_row;
  const CStaffGeometry& m_g;
  int m_mode;
  std::vector<Member> m_members;
  int m_beam = -1;
  bool m_grace = false;
  BeamMeasures m_m;
  int m_inner = 0, m_outer = 0;  // t and f: the group's lengths by its shortest value
  bool m_sideDown = false;       // the first stem points down
  // The line, the edge of the beam stack nearer the first stem's notes, and the rectangle.
  int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
  Rect m_rect;
};

bool BeamGroupLayout::Gather(int stem) {
  CStaffScanner scanner(&m_context, m_row);
  const int ownColumn = scanner.LastChordBefore(stem);
  const SymbolRecord* col = ownColumn >= 0 ? Record(ownColumn) : nullptr;
  m_grace = col && col->m_dwTag == kTagGraceColumn;
  m_m = BeamMeasures::ForStaff(m_g.m_nLogHeight, m_grace);
  CSymbolExtents extents;
  extents.Attach(&m_g);
  const int headWidth = extents.GetWidth(m_grace ? kGraceHeadGlyph : kHeadGlyph, 0);

  CBeamWalker walker(&m_context, m_row, stem, -1);
  for (int s = walker.First(m_grace ? kTagGraceColumn : kTagChordColumn); s >= 0; s = walker.Next()) {
    if (m_members.empty()) m_beam = walker.m_nRecord;
    const SymbolRecord* r = Record(s);
    if (!r || r->m_nLength < kStemRecordBytes) continue;
    Member m;
    m.column = walker.m_nColumn;
    m.stem = s;
    m.down = RecU8(r, kStemFlagsOffset) & kStemDown;
    m.hasNotes = walker.m_nFirstPosition >= 0;
    m.x = GetStemRecordX(r, headWidth, nullptr);
    m.sides = RecU8(r, kStemBeamSidesByte);
    m.beams = std::max(m.sides >> 4, m.sides & 0x0F);
    m.continued = RecU8(r, kStemBreakOffset) & 0x0F;
    if (m.hasNotes) {
      m.step = walker.m_nFirstPosition;
      m.lowStep = walker.m_nLastPosition;
      // A note shown on a neighbouring staff measures from there: a down stem looks below
      // first, an up stem above; a stem with no note on its own staff takes the other one.
      const int above = walker.OffsetToStaffAbove(), below = walker.OffsetToStaffBelow();
      const bool own = walker.HasOwnStaffNote();
      m.yDown = m_g.StepToY(m.lowStep, 0) + (below ? below : own ? 0 : above);
      m.yUp = m_g.StepToY(m.step, 0) + (above ? above : own ? 0 : below);
    }
    m_members.push_back(m);
  }
  if (m_members.empty() || m_beam < 0) return false;
  const SymbolRecord* beam = Record(m_beam);
  if (!beam || beam->m_dwTag != kTagBeam || beam->m_nLength < kBeamEndHeightsByte + 4) return false;
  const int level = RecU8(beam, kBeamLevelOffset) & 0x0F;
  if (level <= 1) return false;
  m_inner = m_m.Inner(level - 1);
  m_outer = m_m.Outer(level - 1);
  return true;
}

Fit BeamGroupLayout::Evaluate(int flatten) const {
  Fit fit;
  fit.v.assign(m_members.size(), 0);
  for (size_t i = 0; i < m_members.size(); ++i) {
    const Member& m = m_members[i];
    if (!m.hasNotes) continue;
    const int y = InterpolateY(m_x1, m_y1 + flatten, m_x2, m_y2 - flatten, m.x);
    if (m.down) {
      fit.v[i] = y - (m.yDown + (m_sideDown ? m_m.Inner(m.beams) : m_m.Outer(m.beams)));
      fit.min = std::min(fit.min, fit.v[i]);
    } else {
      fit.v[i] = y - (m.yUp - (m_sideDown ? m_m.Outer(m.beams) : m_m.Inner(m.beams)));
      fit.max = std::max(fit.max, fit.v[i]);
    }
  }
  return fit;
}

// The stem that turns to end a conflict the line could not resolve: preferring up, the down
// stem below the line whose top note is lowest; preferring down, the up stem above it whose
// bottom note is highest. -1 when none (or the mode turns nothing).
int BeamGroupLayout::Turnable(const Fit& fit) const {
  int chosen = -1;
  for (size_t i = 0; i < m_members.size(); ++i) {
    const Member& m = m_members[i];
    if (!m.hasNotes) continue;
    if (m_mode == kChordModePreferUp && m.down && fit.v[i] < fit.max &&
        (chosen < 0 || m.step < m_members[size_t(chosen)].step))
      chosen = int(i);
    if (m_mode == kChordModePreferDown && !m.down && fit.v[i] > fit.min &&
        (chosen < 0 || m.lowStep > m_members[size_t(chosen)].lowStep))
      chosen = int(i);
  }
  return chosen;
}

bool BeamGroupLayout::Run(bool mayTurn) {
  const Member& first = m_members.front();
  const Member& last = m_members.back();
  const int u = m_g.m_nLogUnit, K = m_m.thickness, D = m_m.gap;
  const int spread = m_outer - m_inner;  // f - t: the stack beyond the line
  m_sideDown = first.down;
  SymbolRecord* beam = Record(m_beam);

  int x1 = first.x, x2 = last.x + u;
  if (first.sides >> 4) x1 -= K;
  if (last.sides & 0x0F) x2 += K;

  int y1 = 0, y2 = 0;
  if (m_mode == kChordModeKeepBeam) {
    // The line as the record holds it: the heights the user dragged, else the far edge of
    // the stack that the rectangle and the first stem's direction give.
    const BeamLine line = RecordedBeamLine(beam, m_sideDown, m_m);
    y1 = line.y1;
    y2 = line.y2;
  } else {
    SetRecI16(beam, kBeamEndHeightsByte, 0);
    SetRecI16(beam, kBeamEndHeightsByte + 2, 0);
    y1 = m_sideDown ? first.yDown + m_inner : first.yUp - m_inner;
    if (last.down)
      y2 = last.yDown + (m_sideDown ? m_inner : m_outer);
    else
      y2 = last.yUp - (m_sideDown ? m_outer : m_inner);
  }
  const bool mixed = last.down != m_sideDown;

  // A line steeper than one half is flattened by moving the end nearer its notes away from
  // them, so that no stem gets shorter.
  const bool falling = y1 < y2, rising = y2 < y1;
  if (m_mode != kChordModeKeepBeam && (!mixed || (m_sideDown && falling) || (!first.down && rising))) {
    const int dy = std::abs(y2 - y1), dx = x2 - x1;
    if (dx > 0 && double(dy) / dx > kMaxBeamSlope) {
      const int excess = dy - int(dx * kMaxBeamSlope);
      if (m_sideDown)
        (rising ? y2 : y1) += excess;
      else
        (rising ? y1 : y2) -= excess;
    }
  }

  m_rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (!first.down) x1 += u;
  if (last.down) x2 -= u;
  m_x1 = x1;
  m_x2 = x2;
  m_y1 = y1;
  m_y2 = y2;

  if (m_mode == kChordModeKeepBeam) {
    // The record's line is the stack's far edge: back to the edge nearer the notes.
    const int shift = m_sideDown ? -spread : spread;
    (m_sideDown ? m_rect.top : m_rect.bottom) += shift;
    m_y1 += shift;
    m_y2 += shift;
  } else {
    auto widen = [&] {
      if (m_sideDown)
        m_rect.bottom += spread;
      else
        m_rect.top -= spread;
    };
    widen();
    Fit fit = Evaluate(0);

    if (mixed) {
      // Flatten the line step by step (towards the stems of the other direction) while the
      // spread between the two directions does not grow. The budget bounds the automatic
      // modes; keeping directions may flatten past it, but not beyond turning the line over
      // by more than a stem's length, and the search restarts from the unflattened line at
      // most once.
      const int step = std::max(D, 1);
      const int reach = std::abs(m_y2 - m_y1) / 2 + m_m.stem;
      int budget = m_m.stem / 2, flatten = 0;
      bool bestSet = false, restarted = false;
      int best = 0;
      for (;;) {
        if (fit.min >= fit.max) {
          if (flatten != 0) {
            m_y1 += flatten;
            m_y2 -= flatten;
            m_rect.top = std::min(m_y1, m_y2);
            m_rect.bottom = std::max(m_y1, m_y2);
            widen();
          }
          break;
        }
        const bool mayStep = !restarted &&
                             (budget > 0 || (m_mode == kChordModeKeepDirections && std::abs(flatten) <= reach)) &&
                             (!bestSet || best >= fit.max - fit.min);
        if (mayStep) {
          best = fit.max - fit.min;
          bestSet = true;
          flatten += m_sideDown ? step : -step;
          budget -= step;
          fit = Evaluate(flatten);
        } else if (flatten != 0) {
          flatten = budget = 0;
          restarted = true;
          fit = Evaluate(0);
        } else {
          break;
        }
      }
    }

    if (mayTurn && fit.HasMin() && fit.HasMax() && fit.min < fit.max) {
      const int turn = Turnable(fit);
      if (turn >= 0) {
        CStemCursor stem(&m_context, m_row, m_members[size_t(turn)].stem);
        if (stem.Flip(true)) {
          if (SymbolRecord* r = stem.GetRecord()) r->m_bFlags &= uint8_t(~kRecordSelected);
          return true;
        }
      }
    }

    // Centre the line between what the two directions ask: a group of down stems only gets
    // its tightest stem exactly as long as required.
    if (fit.HasMin() || fit.HasMax()) {
      const int m1 = fit.HasMin() ? fit.min : fit.max;
      const int m2 = fit.HasMax() ? fit.max : m1;
      const int dy = -((m1 + m2) / 2);
      m_y1 += dy;
      m_y2 += dy;
      m_rect.top += dy;
      m_rect.bottom += dy;
    }
  }

  if (m_sideDown)
    m_rect.top -= K + D;
  else
    m_rect.bottom += K + D;

  EndLine();
  if (last.continued) m_rect.right += kContinuedBeamReach;
  const uint8_t slope = m_y1 < m_y2 ? kSlopeFalling : m_y2 < m_y1 ? kSlopeRising : 0;
  beam = Record(m_beam);
  beam->m_rcBounds = Rect16(m_rect);
  SetRecU8(beam, kBeamLevelOffset, uint8_t((RecU8(beam, kBeamLevelOffset) & 0x0F) | slope));
  return false;
}

// Every stem ends on the beam: one pointing the way the first does at the stack's far edge,
// one pointing the other way through its own beams to the edge nearer it.
void BeamGroupLayout::EndLine() {
  const int spread = m_outer - m_inner;
  for (const Member& m : m_members) {
    if (!m.hasNotes) continue;
    SymbolRecord* r = Record(m.stem);
    const int y = InterpolateY(m_x1, m_y1, m_x2, m_y2, m.x);
    const int beyond = m.down == m_sideDown ? spread : (m_m.Outer(m.beams) - m_m.Inner(m.beams)) - spread;
    if (m.down)
      r->m_rcBounds.bottom = int16_t(y + beyond);
    else
      r->m_rcBounds.top = int16_t(y - beyond);
  }
}

}  // namespace

int InterpolateY(int x1, int y1, int x2, int y2, int x) {
  if (x == x2) return y2;
  if (x1 == x2 || x == x1) return y1;
  return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

BeamLine RecordedBeamLine(const SymbolRecord* beam, bool firstDown, const BeamMeasures& measures) {
  Rect line;
  beam->m_rcBounds.ToRect(&line);
  BeamLine out{line.left, 0, line.right, 0};
  const int h1 = RecI16(beam, kBeamEndHeightsByte), h2 = RecI16(beam, kBeamEndHeightsByte + 2);
  if (h1 != 0 || h2 != 0) {
    // 0 is "none", so a height of 0 is stored as -1.
    out.y1 = h1 == -1 ? 0 : h1;
    out.y2 = h2 == -1 ? 0 : h2;
    return out;
  }
  const int level = RecU8(beam, kBeamLevelOffset) & 0x0F;
  if (firstDown)
    line.top += measures.Pitch() * level - measures.gap;
  else
    line.bottom += measures.gap - measures.Pitch() * level;
  // A line that would rise less than one unit over 1024 is drawn level.
  if ((line.bottom - line.top) * 1024 < line.Width()) {
    if (firstDown)
      line.top = line.bottom;
    else
      line.bottom = line.top;
  }
  if (RecU8(beam, kBeamLevelOffset) & kSlopeRising) std::swap(line.top, line.bottom);
  out.y1 = line.top;
  out.y2 = line.bottom;
  return out;
}

BeamMeasures BeamMeasures::ForStaff(int height, bool grace) {
  BeamMeasures m;
  m.stem = Percent(grace ? kGraceStemPercent : kStemPercent, height);
  m.thickness = Percent(grace ? kGraceBeamPercent : kBeamPercent, height);
  m.gap = Percent(grace ? kGraceBeamGapPercent : kBeamGapPercent, height);
  return m;
}

int LayoutBeamGroup(CStoreContext& context, int stem, int mode, int row, const ChordLayoutOptions& options) {
  if (stem < 0) return -1;
  context.GetScore();  // makes the context's store current
  CStaffGeometry g;
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  // A turn (modes 2 and 3) only ever turns stems one way, so the group is laid out again at
  // most once per member.
  std::vector<Member> members;
  for (size_t turns = 0;; ++turns) {
    BeamGroupLayout layout(context, row, g, mode);
    if (!layout.Gather(stem)) return -1;
    members = layout.Members();
    if (!layout.Run(turns < members.size())) break;
  }
  if (mode == kChordModeKeepBeam) return stem;

  // Stems the beam now crosses (their rectangles turned empty) point the other way, unless
  // the layout chooses directions itself; then every column is laid out again around the
  // beam. Last first, so that an arpeggio removed on the way moves no column still to come.
  if (mode != kChordModeAuto) {
    for (const Member& m : members) {
      CStemCursor cursor(&context, row, m.stem);
      const SymbolRecord* r = cursor.GetRecord();
      if (r && IsRectEmpty16(r->m_rcBounds) && (RecU8(r, kStemFlagsOffset) & kStemDirections)) cursor.Flip(true);
    }
  }
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it == members.rbegin() || it->column != std::prev(it)->column)
      LayoutChord(context, it->column, kChordModeKeepBeam, row, 0, options);
  return stem;
}

}  // namespace vuvoze
