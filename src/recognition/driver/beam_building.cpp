// The building of a page's beams from the segments at its stems' ends: segments of
// neighbouring stems joined, loose stems attached, beams that continue or cover each other
// merged, beams trimmed to their stems, single-stem and short beams dropped, beams sharing
// stems settled, the beam thickness made one across staves of one size, and every stem end
// letting its beam in or refusing it.

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/beam_list.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// A segment joins a beam within this part of the staff height.
constexpr int kJoinReachDivisor = 6;
// A loose stem is attached within this part of the staff height of a beam's end.
constexpr int kLooseReachDivisor = 4;
// A two-stem beam must be longer than (H + 2) / 3 when it was found on both stems, (H + 1) / 2
// when on one stem only.
constexpr int kShortBeamDivisor = 3, kShortOneSegmentDivisor = 2;
// Two staves are of one size when their heights lie within a sixth of each other.
constexpr int kSizeSixthsLow = 5, kSizeSixthsHigh = 7;
// A beam joins at least this many stems that end in a head; a stroke shorter than this many
// line spacings that ends free is the leg of a bow mark, no stem.
constexpr int kMinBeamHeads = 2;
constexpr int kBowLegSpacings = 2;
// Staves whose beam thickness rests on at least this weight give the page's thickness.
constexpr int kThicknessWeight = 2;

}  // namespace

void CBeamList::Sort() {
  const int staves = m_Page.GetStaveCount();
  for (int s = 0; s < staves; ++s) {
    CStaveRecord& stave = m_Page.GetStave(s);
    for (int t = 0; t < stave.stemCount; ++t) {
      CStemRecord& stem = stave.stems[size_t(t)];
      if (stem.segments[kUpperEnd].found || stem.segments[kLowerEnd].found) AttachStem(stem, stave.params, s, t);
    }
  }
  DropBowMarkBars();
  if (m_Beams.empty()) return;
  AttachLooseStems();
  MergeBeams();
  TrimToStems();
  DropWeakBeams();
  UnifyBeamThickness();
  RecountBeamLines();
  ValidateStems();
}

void CBeamList::AttachStem(CStemRecord& stem, const CStaveParams& P, int S, int T) {
  try {
    for (int k = kUpperEnd; k <= kLowerEnd; ++k) {
      if (!stem.segments[k].found) continue;
      const BeamSegment& seg = GetEndSegment(stem, k);
      const int tol = P.referenceHeight / kJoinReachDivisor;
      int limit = std::max(seg.x1, stem.stemRect.right) + tol;
      if (P.page) limit = std::min(limit, P.page->Width() - 1);
      bool joined = false;
      for (int i = 0; i < GetBeamCount(); ++i) {
        BeamCandidate& beam = m_Beams[size_t(i)];
        // The other end of a stem never joins the beam its first end took.
        if (beam.line.x0 > limit || beam.HoldsStem(S, T)) break;
        if (beam.line.JoinSegments(seg, tol, P) && beam.AddStemRef(S, T, k)) {
          Reposition(i);
          joined = true;
          break;
        }
      }
      if (!joined) NewBeam(seg, S, T, k);
    }
  } catch (const CLocExc&) {
    // The stem is abandoned, its other end untried.
  }
}

void CBeamList::NewBeam(const BeamSegment& segment, int S, int T, int k) {
  BeamCandidate beam;
  beam.line = segment;
  beam.below = m_Page.LinkDown(S);
  beam.above = m_Page.LinkUp(S);
  beam.AddStemRef(S, T, k);
  m_Beams.push_back(beam);
  Reposition(GetBeamCount() - 1);
}

void CBeamList::Reposition(int i) {
  const auto x0 = [this](int k) { return m_Beams[size_t(k)].line.x0; };
  if (i > 0 && x0(i - 1) > x0(i)) {
    int j = i;
    while (j > 0 && x0(j - 1) > x0(j)) {
      std::swap(m_Beams[size_t(j - 1)], m_Beams[size_t(j)]);
      --j;
    }
  } else {
    int j = i;
    while (j + 1 < GetBeamCount() && x0(j + 1) < x0(j)) {
      std::swap(m_Beams[size_t(j + 1)], m_Beams[size_t(j)]);
      ++j;
    }
  }
}

void CBeamList::DropBowMarkBars() {
  // A beam stands at its stems' far end from their heads and joins two notes at least. A bar
  // held by short legs that end free, and by at most one stem ending in a head, is the bar of
  // a down-bow mark over a note: taken for a beam it drew that note's stem up to it and put
  // the note into the stem's middle, or hid the mark in the stem.
  for (int i = 0; i < GetBeamCount();) {
    const BeamCandidate& beam = m_Beams[size_t(i)];
    int heads = 0, legs = 0;
    try {
      for (int k = 0; k < beam.stemCount; ++k) {
        const BeamStemRef& r = beam.stems[k];
        const CStaveRecord* stave = StaveAt(r.stave);
        const Rect& stem = StemOf(r).stemRect;
        if (!stave || !stave->params.entry || HeadAtStemEnd(stem, 1 - r.end, stave->params))
          ++heads;
        else if (stem.bottom - stem.top < kBowLegSpacings * stave->params.entry->spacing)
          ++legs;
      }
    } catch (const CLocExc&) {
      legs = 0;  // a beam whose stems cannot be looked at is left to the later steps
    }
    if (legs > 0 && heads < kMinBeamHeads && heads + legs == beam.stemCount)
      DeleteBeam(i);
    else
      ++i;
  }
}

void CBeamList::AttachLooseStems() {
  for (BeamCandidate& beam : m_Beams) beam.initialStemCount = beam.stemCount;
  const int beams = GetBeamCount();
  const int staves = m_Page.GetStaveCount();
  for (int S = 0; S < staves; ++S) {
    CStaveRecord& stave = m_Page.GetStave(S);
    const int q = stave.params.referenceHeight / kLooseReachDivisor;
    for (int T = 0; T < stave.stemCount; ++T) {
      const Rect& R = stave.stems[size_t(T)].stemRect;
      for (int i = 0; i < beams; ++i) {
        BeamCandidate& beam = m_Beams[size_t(i)];
        if (R.right < beam.line.x0 - q) break;
        if (beam.HoldsStem(S, T)) continue;
        int end = 0;
        if (beam.StemMeetsBeam(R, q, stave.params, &end)) beam.AddStemRef(S, T, end);
      }
    }
  }
}

void CBeamList::MergeBeams() {
  for (int i = 0; i < GetBeamCount() - 1; ++i) {
    const CStaveParams& P = GetBeamStaveParams(i);
    const int g = (3 * m_Beams[size_t(i)].line.thickness + 1) / 2;
    for (int j = i + 1; j < GetBeamCount();) {
      BeamCandidate& a = m_Beams[size_t(i)];
      const BeamCandidate& b = m_Beams[size_t(j)];
      if (a.line.x1 + g <= b.line.x0) break;
      bool merged = false;
      try {
        if (a.line.JoinSegments(b.line, g, P) || BeamsOverlap(a, b)) {
          a.AddStemRefsOf(b);
          DeleteBeam(j);
          merged = true;
        }
      } catch (const CLocExc&) {
      }
      j = merged ? i + 1 : j + 1;
    }
  }
}

bool CBeamList::BeamsOverlap(const BeamCandidate& A, const BeamCandidate& B) {
  const BeamSegment &a = A.line, &b = B.line;
  if (b.x0 < a.x0 || b.x1 > a.x1) return false;
  const int T = a.thickness + b.thickness;
  if (std::max(b.y0, b.y1) + T < std::min(a.y0, a.y1) || std::max(a.y0, a.y1) + T < std::min(b.y0, b.y1)) return false;
  if (Distance(b.x0, b.y0, a, a.slope) > T || Distance(b.x1, b.y1, a, a.slope) > T) return false;
  if (B.stemCount < 1) return false;
  CStaveRecord* bStave = StaveAt(B.stems[0].stave);
  if (!bStave) throw CLocExc_StaveNotOnPage();
  const int r = (bStave->params.referenceHeight + 2) / 4;
  for (int k = 0; k < A.stemCount; ++k) {
    const Rect& s = StemOf(A.stems[k]).stemRect;
    if (s.left < b.x1 + r && s.right > b.x0 - r) return true;
  }
  return false;
}

void CBeamList::TrimToStems() {
  for (BeamCandidate& beam : m_Beams) {
    if (beam.stemCount < 1) continue;
    try {
      int lo = beam.line.x1, hi = beam.line.x0;
      for (int k = 0; k < beam.stemCount; ++k) {
        const Rect& s = StemOf(beam.stems[k]).stemRect;
        lo = std::min(lo, s.left);
        hi = std::max(hi, s.right);
      }
      lo = std::max(lo, beam.line.x0);
      hi = std::min(hi, beam.line.x1);
      if (lo != beam.line.x0 || hi != beam.line.x1) beam.line.ExtendTo(lo, hi);
    } catch (const CLocExc&) {
    }
  }
}

void CBeamList::DropWeakBeams() {
  for (int i = 0; i < GetBeamCount();) {
    bool keep = true;
    try {
      const BeamCandidate& beam = m_Beams[size_t(i)];
      const int H = GetBeamStaveParams(i).referenceHeight;
      const int L = beam.initialStemCount > 1 ? (H + 2) / kShortBeamDivisor : (H + 1) / kShortOneSegmentDivisor;
      keep = beam.stemCount > 1 && beam.line.x1 - beam.line.x0 > L;
    } catch (const CLocExc&) {
    }
    if (keep)
      ++i;
    else
      DeleteBeam(i);
  }
  for (int i = 0; i < GetBeamCount() - 1; ++i) {
    for (int j = i + 1; j < GetBeamCount();) {
      if (m_Beams[size_t(i)].line.x1 <= m_Beams[size_t(j)].line.x0 - 2 * m_Beams[size_t(j)].line.thickness) break;
      int drop = 0;
      try {
        drop = ResolveOverlap(i, j);
      } catch (const CLocExc&) {
      }
      if (drop == 1) {
        DeleteBeam(i);
        j = i + 1;
        if (i >= GetBeamCount() - 1) break;
      } else if (drop == 2) {
        DeleteBeam(j);
      } else {
        ++j;
      }
    }
  }
}

int CBeamList::ResolveOverlap(int ia, int ib) {
  BeamCandidate& A = m_Beams[size_t(ia)];
  BeamCandidate& B = m_Beams[size_t(ib)];
  int shared = 0, bottomEnds = 0, slot = 0;
  for (int k = 0; k < A.stemCount; ++k) {
    shared += B.FindStemRef(A.stems[k].stave, A.stems[k].stem, A.stems[k].end, &slot) ? 1 : 0;
    bottomEnds += A.stems[k].end == 1 ? 1 : 0;
  }
  if (shared == 0) return 0;
  for (int k = 0; k < B.stemCount; ++k) bottomEnds += B.stems[k].end == 1 ? 1 : 0;
  // The beam farther from the heads stays: the upper one over stems going up, the lower one
  // under stems going down.
  const int yB = B.line.YAt(A.line.x0);
  const bool dropA = bottomEnds == 0 ? A.line.y0 > yB : A.line.y0 < yB;
  BeamCandidate& keeper = dropA ? B : A;
  const BeamCandidate& dropped = dropA ? A : B;
  const int droppedShared = dropA ? shared : [&] {
    int n = 0;
    for (int k = 0; k < B.stemCount; ++k) n += A.FindStemRef(B.stems[k].stave, B.stems[k].stem, B.stems[k].end, &slot);
    return n;
  }();
  if (droppedShared < dropped.stemCount) {
    keeper.line.Blend(dropped.line);
    keeper.AddStemRefsOf(dropped);
    ExtendToStems(keeper);
  }
  return dropA ? 1 : 2;
}

void CBeamList::ExtendToStems(BeamCandidate& beam) {
  if (beam.stemCount < 2) return;
  int lo = 0, hi = 0;
  for (int k = 0; k < beam.stemCount; ++k) {
    const Rect& s = StemOf(beam.stems[k]).stemRect;
    lo = k == 0 ? s.left : std::min(lo, s.left);
    hi = k == 0 ? s.right : std::max(hi, s.right);
  }
  BeamSegment& l = beam.line;
  if (lo < l.x0) {
    l.y0 = l.YAt(lo);
    l.x0 = lo;
  }
  if (hi > l.x1) {
    l.y1 = l.YAt(hi);
    l.x1 = hi;
  }
}

void CBeamList::UnifyBeamThickness() {
  const int staves = m_Page.GetStaveCount();
  if (staves < 1) return;
  const int a = m_Page.GetStave(0).params.referenceHeight;
  for (int s = 1; s < staves; ++s) {
    const int b = m_Page.GetStave(s).params.referenceHeight;
    const bool alike = (kSizeSixthsLow * a + 3) / 6 < b && b < (kSizeSixthsHigh * a + 3) / 6 &&
                       (kSizeSixthsLow * b + 3) / 6 < a && a < (kSizeSixthsHigh * b + 3) / 6;
    if (!alike) return;
  }
  int n = 0, sum = 0;
  for (int s = 0; s < staves; ++s) {
    const RunningMean& t = m_Page.GetStave(s).params.beamThickness;
    if (t.count >= kThicknessWeight) {
      ++n;
      sum += t.mean;
    }
  }
  if (n > 0)
    for (int s = 0; s < staves; ++s) m_Page.GetStave(s).params.SetBeamThickness((n / 2 + sum) / n);
}

void CBeamList::RecountBeamLines() {
  for (BeamCandidate& beam : m_Beams)
    for (int k = 0; k < beam.stemCount; ++k) {
      try {
        const BeamStemRef& r = beam.stems[k];
        CStaveRecord* own = StaveAt(r.stave);
        if (own) RecountSegmentLines(own->GetStem(r.stem), own->params, r.end);
      } catch (const CLocExc&) {
      }
    }
}

void CBeamList::ValidateStems() {
  for (int i = 0; i < GetBeamCount();) {
    BeamCandidate& beam = m_Beams[size_t(i)];
    beam.SortStemRefs();
    beam.line.SlopeFromEnds();
    for (int k = 0; k < beam.stemCount; ++k) {
      bool refused = false;
      try {
        const BeamStemRef& r = beam.stems[k];
        CStaveRecord* own = StaveAt(r.stave);
        if (!own) throw CLocExc_StaveNotOnPage();
        CStemRecord& stem = own->GetStem(r.stem);
        const BeamSegment& l = beam.line;
        const int ym = l.YAt((stem.stemRect.left + stem.stemRect.right) / 2);
        const int d = (l.thickness + 1 + 2 * own->params.beamThickness.mean) / 3;
        refused = TakeBeam(stem, ym, l.x0, l.x1, d, l.slope, r.end) == 0;
      } catch (const CLocExc&) {
      }
      if (refused) beam.RemoveStemRef(k--);
    }
    if (beam.stemCount == 0)
      DeleteBeam(i);
    else
      ++i;
  }
}

}  // namespace vuvoze
