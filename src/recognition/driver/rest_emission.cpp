// A rest of the page written into the score.

#include <algorithm>
#include <cstdlib>

#include "recognition/classifiers/articulation_shapes.h"
#include "recognition/classifiers/filled_block.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/driver/candidate_lists.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/geometry/staff_detect.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

constexpr int kRestClassMask = 0x0F;
constexpr int kMaxRestDots = 3;
// Where the dots of a rest are sought, in line spacings: from 0.3 right of the rest to 1.2,
// from 0.3 above its top; a dot is 0.2 to 0.7 across; the next dot within 1.2 of the last.
constexpr double kDotGapSpacings = 0.3;
constexpr double kDotReachSpacings = 1.2;
constexpr double kDotRiseSpacings = 0.3;
constexpr double kDotMinSpacings = 0.2;
constexpr double kDotMaxSpacings = 0.7;

int Times(int spacing, double f) { return int(spacing * f); }

// The line (0 top .. 4 bottom, a quarter of the block's height q apart) nearest to y, when
// nearer than 2q; -1 otherwise.
int NearestLine(int y, int q) {
  int best = 2 * q, line = -1;
  for (int k = 0; k <= 4; ++k) {
    const int d = std::abs(y - k * q);
    if (d < best) {
      best = d;
      line = k;
    }
  }
  return line;
}

}  // namespace

int CRestList::EmitItem(int i, CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  const CodedCandidate& c = m_items.at(size_t(i));
  const Rect& r = c.item.rect;
  const int cls = c.code & kRestClassMask;
  const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const int column = InsertChord(context, centre, cls, 0, 0, false, 0, kAnyVoice, false);
  if (column < 0) return column;
  // The rest's own stem: the column may already have held others.
  const int stemOffset = GetStemOffset(header, row);
  const StoreCursor* cursor = GetStoreCursor(header, row);
  const CRecogPage& geo = m_Page.m_Page;
  if (!cursor || !cursor->m_pStaff || !geo.m_pStavesTable || c.item.staff < 0 ||
      c.item.staff >= std::min(geo.m_pStavesTable->staffCount, kMaxPageStaves))
    return column;
  const Rect16 block = cursor->m_pStaff->m_rcStaff;
  const StaveEntry& entry = geo.m_pStavesTable->entries[c.item.staff];

  // The staff block's lines are straight; the page's may bend: dy moves what was found at
  // this column onto the block.
  int32_t lines[6] = {centre.x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &entry);
  const int dy = ((block.top + block.bottom) - lines[5] - lines[1] + 1) / 2;

  const int sp = entry.spacing;
  // A fermata over (or under) a rest holds the music there as over a note.
  const int probe[4] = {r.left, r.top, r.right, r.bottom};
  int above[4] = {}, below[4] = {};
  const int fermata = DetectFermata(geo, probe, sp, r.right - r.left, lines[1], lines[5], above, below) &
                      (kFermataAbove | kFermataBelow);

  int region[4] = {r.right + Times(sp, kDotGapSpacings), r.top - Times(sp, kDotRiseSpacings),
                   r.right + Times(sp, kDotReachSpacings), r.bottom};
  int dots = 0;
  Rect dotsBox{};
  while (dots < kMaxRestDots) {
    int found[4];
    const int x = FindFilledBlock(geo, region, Times(sp, kDotMinSpacings), Times(sp, kDotMaxSpacings), 0, found);
    if (x == 0) break;
    ++dots;
    const Rect dot{found[0], found[1], found[2], found[3]};
    dotsBox = dots == 1 ? dot
                        : Rect{std::min(dotsBox.left, dot.left), std::min(dotsBox.top, dot.top),
                               std::max(dotsBox.right, dot.right), std::max(dotsBox.bottom, dot.bottom)};
    region[0] = x;
    region[2] = x + Times(sp, kDotReachSpacings);
  }

  if (stemOffset < 0 || SeekRecord(header, row, stemOffset) < 0) return column;
  SymbolRecord* stem = GetCurrentRecord(header, row);
  if (!stem || stem->m_dwTag != kTagStem) return column;
  stem->Bytes()[kStemDotsOffset] = uint8_t(dots);
  if (fermata) {
    stem->Bytes()[kStemFermataBowingOffset] |= FermataBowingByte(fermata);
    stem->Bytes()[kStemFermataPercentOffset] = ScoreMidi().GetFermataTempoPercent();
  }

  Rect16 rel(int16_t(r.left - block.left), int16_t(r.top - block.top + dy), int16_t(r.right - block.left),
             int16_t(r.bottom - block.top + dy));
  // Whole rests hang from a line, half rests sit on one: the edge that touches the line is
  // set onto the nearest line, when the rest lies about the staff at all.
  if (cls == kWholeRestCode || cls == kHalfRestCode) {
    const int height = block.Height(), q = height / 4;
    const int y = cls == kWholeRestCode ? rel.top : rel.bottom;
    const int line = rel.top > -q && rel.bottom < height + q ? NearestLine(y, q) : -1;
    if (line >= 0) {
      const int shift = line * q - y;
      rel =
          Rect16(int16_t(rel.left - q), int16_t(rel.top + shift), int16_t(rel.right + q), int16_t(rel.bottom + shift));
    }
  }
  stem->m_rcBounds = rel;
  // The column spans its stems: this one alone, or this one and the one it joined.
  if (SeekRecord(header, row, column) < 0) return column;
  SymbolRecord* columnRecord = GetCurrentRecord(header, row);
  if (!columnRecord) return column;
  Rect16 span = rel;
  if ((columnRecord->Bytes()[kColumnStemCountOffset] & 0x0F) != 1) span.Union(columnRecord->m_rcBounds);
  if (dots)
    span.Union(Rect16(int16_t(dotsBox.left - block.left), int16_t(dotsBox.top - block.top + dy),
                      int16_t(dotsBox.right - block.left), int16_t(dotsBox.bottom - block.top + dy)));
  columnRecord->m_rcBounds = span;
  return column;
}

}  // namespace vuvoze
