// The press helpers of spanners and stems. A spanner placed by its two ends: with M held, a press with a spanner tool
// picks the chord the spanner starts at (its anchor), and the next press on the same staff gives its other end. The
// chords between are selected, as a band dragged over them selects them, so the tools that span the selected chords
// (slurs, crescendo lines, trills) and those that span their rectangle (hairpins, ottavas) both reach from the anchor
// to the second press.

#include <algorithm>

#include "editor/hit_test.h"
#include "editor/page_rects.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "editor/stem_services.h"
#include "store/store.h"

namespace vuvoze {

int CScoreEditor::PickSpannerAnchor(Point page, Rect* redraw) {
  ScoreHeader* h = GetScore();
  if (!h || vuvoze::GetStaffIndex(h, kEditRow) < 0) return -1;
  const uint32_t staff = GetRowPosition(kEditRow);
  Rect staffRect;
  if (m_bSpannerAnchor && m_nSpannerStaff == staff && GetStaffRect(kEditRow, &staffRect)) {
    // The chords from the anchor to the point, on the anchor's staff only.
    Rect range{std::min(m_ptSpannerAnchor.x, page.x), staffRect.top, std::max(m_ptSpannerAnchor.x, page.x),
               staffRect.bottom};
    vuvoze::SelectInRect(*this, kEditRow, &range, true, kAllVoices);
    if (redraw) *redraw = range;
    return 2;
  }
  m_bSpannerAnchor = false;
  Rect cleared;
  ClearSelection(*this, kEditRow, &cleared);
  uint8_t selected = 0;
  const int stem = ToggleStemSelection(*this, page, &selected);
  if (stem < 0) {
    if (redraw) *redraw = cleared;
    return -1;
  }
  m_bSpannerAnchor = true;
  m_nSpannerStaff = staff;
  m_ptSpannerAnchor = page;
  if (redraw) {
    const Rect chord = GetRow0RecordPageRect(*this, stem);
    *redraw = cleared.IsEmpty() ? chord : Union(cleared, chord);
  }
  return 1;
}

bool CScoreEditor::StemSideAt(const CStaffGeometry& geometry, int x, int y) const {
  (void)x;  // a stem's side depends on the note's height alone
  return DefaultStemDown(geometry, y, 0, GetPaletteMode());
}

}  // namespace vuvoze
