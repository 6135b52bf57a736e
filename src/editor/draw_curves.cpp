// Ties and slurs: the curve a record carries, drawn as a band.

#include "editor/curve_band.h"
#include "editor/record_ops.h"
#include "editor/score_drawer.h"
#include "platform/gfx/draw_context.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// Draws one tie or slur record as a curved band. The record's two stored rectangles are read as
// four curve points, scaled with the staff geometry and moved to the staff's device origin before
// DrawCurveBand gets them. A record too short for both rectangles, or one that Begin culls, is
// skipped and the caller still gets 1.
constexpr int kFirstCurveRect = 22;   // P0 (left, top) and P1 (right, bottom)
constexpr int kSecondCurveRect = 30;  // P2 and P3
constexpr int kCurveRecordBytes = kSecondCurveRect + 8;
constexpr int kHandleSize = 6;

Rect ReadRect(const SymbolRecord* r, int at) {
  return {RecI16(r, at), RecI16(r, at + 2), RecI16(r, at + 4), RecI16(r, at + 6)};
}

}  // namespace

int CScoreDrawer::DrawTieOrSlur(const StaffDraw& s, int offset) {
  const CStaffGeometry& g = *s.g;
  const SymbolRecord* r = s.At(offset);
  if (r->m_nLength < kCurveRecordBytes) return 1;
  ColorRef colour = 0;
  Rect device;
  if (!Begin(s, r, 0, &colour, &device)) return 1;
  Rect a = ReadRect(r, kFirstCurveRect), b = ReadRect(r, kSecondCurveRect);
  g.ScaleRect(a);
  g.ScaleRect(b);
  const int ox = g.m_nDevLeft, oy = g.m_nDevTop;
  Point p[4] = {{a.left + ox, a.top + oy},
                {a.right + ox, a.bottom + oy},
                {b.left + ox, b.top + oy},
                {b.right + ox, b.bottom + oy}};
  const bool slur = r->m_dwTag == kTagSlur || r->m_dwTag == kTagSlurEnd;
  const int u = g.m_nDevUnit, q = u / 4;
  // A unit of 8 gives q = 2, so a slur gets 50 / 4 = 12 and a tie 30 / 4 = 7; the max keeps a band
  // when the unit is tiny.
  const int t = (slur ? u + q : u - q) * 5;
  const int thickness = std::max(t / 4, 1);
  const bool editing = InsertionPending();
  if (DrawCurveBand(&m_dc, p, thickness, !editing, ColorFromRef(colour)) && editing) {
    CPenSelector pen(m_dc, Qt::SolidLine, 0, ColorFromRef(colour));
    m_dc.MoveTo(p[0].x, p[0].y);
    m_dc.LineTo(p[1].x, p[1].y);
    m_dc.MoveTo(p[2].x, p[2].y);
    m_dc.LineTo(p[3].x, p[3].y);
    // A slur shows handles on all four points, a tie only on p[1] and p[2].
    for (int i = 0; i < 4; ++i)
      if (slur || i == 1 || i == 2) DrawHandle(p[i].x - kHandleSize / 2, p[i].y - kHandleSize / 2);
  }
  return 1;
}

}  // namespace vuvoze
