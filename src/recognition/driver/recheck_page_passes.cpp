// The rechecks of a page once its stems and symbols are known: what was recognised is erased
// in the mask and the accidentals are searched again on what remains; then the rests, key
// signatures and other symbols found settle the dots, accidentals and marks of the stems they
// meet; and the line symbols are sought on the untouched page.
//
// Every step on one stem runs under its own handler: a recognition exception abandons that
// stem and the pass goes on with the next.

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <initializer_list>

#include "recognition/classifiers/staff_symbols.h"
#include "recognition/driver/late_stems.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/driver/sign_emission.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze {

namespace {

// Rest classes whose flags look like augmentation dots beside a chord.
constexpr int kEighthRestClass = 5;
constexpr int kSixteenthRestClass = 6;
constexpr int kRestClassMask = 0x0F;

template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const CLocExc&) {
  }
}

bool HasLines(const CStaveRecord& s) { return s.params.entry != nullptr; }

template <typename F>
void ForEachStem(CPageRecognizer& page, F&& f) {
  for (int a = 0; a < page.GetStaveCount(); ++a) {
    CStaveRecord& stave = page.GetStave(a);
    if (!HasLines(stave)) continue;
    for (int i = 0; i < stave.stemCount; ++i) Guarded([&] { f(stave, stave.stems[size_t(i)]); });
  }
}

void MarkStems(CPageRecognizer& page, int pass) {
  INoteStages& notes = page.Notes();
  ForEachStem(page,
              [&](CStaveRecord& stave, CStemRecord& stem) { notes.MarkInMask(stem, page.m_Mask, pass, stave.params); });
}

// Of two overlapping stems of one staff, the first gives up the accidentals it shares with
// the second.
void DropSharedAccidentals(CPageRecognizer& page) {
  INoteStages& notes = page.Notes();
  for (int a = 0; a < page.GetStaveCount(); ++a) {
    CStaveRecord& stave = page.GetStave(a);
    if (!HasLines(stave)) continue;
    const int H = stave.params.referenceHeight;
    for (int i = 0; i < stave.stemCount; ++i)
      for (int j = i + 1; j < stave.stemCount; ++j) {
        CStemRecord& q = stave.stems[size_t(i)];
        const CStemRecord& r = stave.stems[size_t(j)];
        if (r.bounds.right < q.bounds.left - H) break;
        if (RectsIntersect(q.bounds, r.bounds)) Guarded([&] { notes.DropSharedAccidentals(q, r, stave.params); });
      }
  }
}

// The stave record of an item's staff when it has stems to walk; null otherwise.
CStaveRecord* StaveOf(CPageRecognizer& page, int staff) {
  if (staff < 0 || staff >= page.GetStaveCount()) return nullptr;
  CStaveRecord& stave = page.GetStave(staff);
  return HasLines(stave) ? &stave : nullptr;
}

// The flag of an eighth or sixteenth rest right of a chord is no dot of the chord.
void TrimDotsByRests(CPageRecognizer& page) {
  INoteStages& notes = page.Notes();
  int staff = -1, k = 0;
  for (const CodedCandidate& rest : page.m_Rests) {
    const int cls = rest.code & kRestClassMask;
    if (cls != kEighthRestClass && cls != kSixteenthRestClass) continue;
    CStaveRecord* stave = StaveOf(page, rest.item.staff);
    if (!stave) continue;
    if (rest.item.staff != staff) k = 0;
    staff = rest.item.staff;
    const Rect& r = rest.item.rect;
    for (; k < stave->stemCount; ++k) {
      CStemRecord& stem = stave->stems[size_t(k)];
      if (stem.headBox.right < r.left - stave->params.referenceHeight / 2) break;
      if (stem.headBox.right < r.left) Guarded([&] { notes.TrimDotsByRect(stem, r); });
    }
  }
}

// A time signature stands between a key change and the first note of the measure: its digits
// lie within an accidental's reach of that note, and a 4 or a 2 beside a head's row reads as
// a sharp, which would raise the note. The time signature, read on every staff of the system,
// is the surer reading.
void DropAccidentalsInTimeSignatures(CPageRecognizer& page) {
  INoteStages& notes = page.Notes();
  for (const TimeSignatureCandidate& t : page.TimeSignatures())
    for (int k = 0; k < t.count; ++k)
      for (int a = 0; a < page.GetStaveCount(); ++a) {
        CStaveRecord& stave = page.GetStave(a);
        if (!HasLines(stave)) continue;
        for (int i = 0; i < stave.stemCount; ++i) {
          CStemRecord& stem = stave.stems[size_t(i)];
          if (RectsIntersect(stem.bounds, t.members[k])) Guarded([&] { notes.DropAccidentalsIn(stem, t.members[k]); });
        }
      }
}

// A time signature's C or digits, turned with the page, can pass for a rest (the C of common time
// after a key change as a quarter rest), which then takes a beat of its measure before the first
// note. The time signature, read on every staff of the system, is the surer reading: a rest whose
// middle lies inside one of its boxes goes.
void DropRestsInTimeSignatures(CPageRecognizer& page) {
  auto inTimeSignature = [&](const Rect& r) {
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    for (const TimeSignatureCandidate& t : page.TimeSignatures())
      for (int k = 0; k < t.count; ++k) {
        const Rect& m = t.members[k];
        if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) return true;
      }
    return false;
  };
  for (int i = page.m_Rests.GetCount() - 1; i >= 0; --i)
    if (inTimeSignature(page.m_Rests[size_t(i)].item.rect)) page.m_Rests.EraseAt(i);
}

// A key signature whose accidentals a stem's heads explain was taken from the stem.
void DropKeySignaturesOfStems(CPageRecognizer& page) {
  INoteStages& notes = page.Notes();
  int staff = -1, k = 0;
  for (int i = 0; i < page.m_KeySignatures.GetCount(); ++i) {
    const CandidateItem item = page.m_KeySignatures.ItemAt(i);
    CStaveRecord* stave = StaveOf(page, item.staff);
    if (!stave) continue;
    if (item.staff != staff) k = 0;
    staff = item.staff;
    bool claimed = false;
    for (; k < stave->stemCount && !claimed; ++k) {
      CStemRecord& stem = stave->stems[size_t(k)];
      if (stem.bounds.right < item.rect.right) break;
      if (stem.bounds.left >= item.rect.right) continue;
      Guarded([&] { claimed = notes.ClaimsRect(stem, item.rect, stave->params); });
    }
    if (claimed) page.m_KeySignatures.EraseAt(i--);
  }
}

// The first stem of a beamed group with the beam's lines leaving its foot looks like a flat:
// a key signature that meets a beam is that stem and beam read once more.
void DropKeySignaturesOnBeams(CPageRecognizer& page) {
  for (int i = 0; i < page.m_KeySignatures.GetCount(); ++i) {
    Rect r = page.m_KeySignatures.ItemAt(i).rect;
    if (page.FindOverlappingBeam(r)) page.m_KeySignatures.EraseAt(i--);
  }
}

// In heavy print two sharps of a key signature run together and their filled middles pass
// for a note head beside one sharp's upright stroke: a stem without beam or flag whose every
// head lies inside a key signature that stands (no stem or beam took it) is its accidentals
// read twice. Left in, it sounds as a note and pushes the measure's later notes on by its
// value.
bool Inside(const Rect& r, const Rect& box, int tolerance) {
  return r.left >= box.left - tolerance && r.right <= box.right + tolerance && r.top >= box.top - tolerance &&
         r.bottom <= box.bottom + tolerance;
}

bool HasBeam(const CStemRecord& stem) {
  for (const StemBeamEnd& e : stem.ends)
    if (e.leftLines > 0 || e.rightLines > 0) return true;
  return false;
}

bool HasBeamOrFlag(const CStemRecord& stem) { return HasBeam(stem) || stem.flagCount > 0; }

void DropStemsReadInKeySignatures(CPageRecognizer& page) {
  for (const KeySignatureCandidate& key : page.m_KeySignatures) {
    CStaveRecord* stave = StaveOf(page, key.item.staff);
    if (!stave || key.count <= 0) continue;
    const int tolerance = std::max<int>(1, page.m_Page.m_nRecogUnit);
    for (int k = 0; k < stave->stemCount; ++k) {
      const CStemRecord& stem = stave->stems[size_t(k)];
      if (stem.headCount <= 0 || stem.stemless || HasBeamOrFlag(stem)) continue;
      if (!RectsIntersect(stem.stemRect, key.item.rect)) continue;
      bool inside = true;
      for (int h = 0; h < stem.headCount && inside; ++h)
        inside = Inside(stem.heads[size_t(h)].box, key.item.rect, tolerance);
      if (inside) stave->RemoveStem(k--);
    }
  }
}

// The area of a key change after a bar (its cancelling naturals and its new key) holds no note
// at all. In heavy print a natural's upright stroke beside its thickened middle reads as a small
// stem with a flag and a head, a grace note that steals from the first note after the key; no
// key signature of the list covers naturals that stand alone, and flagged stems are kept by the
// check above. A stem whose heads all lie inside such an area goes unless a beam ties it to
// notes outside.
void DropStemsReadInKeyChanges(CPageRecognizer& page) {
  const int tolerance = std::max<int>(1, page.m_Page.m_nRecogUnit);
  for (const CandidateItem& area : page.m_KeyAreas) {
    CStaveRecord* stave = StaveOf(page, area.staff);
    if (!stave) continue;
    for (int k = 0; k < stave->stemCount; ++k) {
      const CStemRecord& stem = stave->stems[size_t(k)];
      if (stem.headCount <= 0 || stem.stemless || HasBeam(stem)) continue;
      if (!RectsIntersect(stem.stemRect, area.rect)) continue;
      bool inside = true;
      for (int h = 0; h < stem.headCount && inside; ++h)
        inside = Inside(stem.heads[size_t(h)].box, area.rect, tolerance);
      if (inside) stave->RemoveStem(k--);
    }
  }
}

int MarkIndex(int32_t bit) { return std::countr_zero(uint32_t(bit)); }

// The order in which two neighbouring stems settle a mark of the same kind.
constexpr int32_t kNeighbourMarkOrder[] = {kMarkAccentAbove,     kMarkAccentBelow,     kMarkUpBow,
                                           kMarkDownBow,         kMarkFermataAbove,    kMarkFermataBelow,
                                           kMarkSoftAccentAbove, kMarkSoftAccentBelow, kMarkTenutoAbove,
                                           kMarkTenutoBelow,     kMarkStaccatoAbove,   kMarkStaccatoBelow};

// How far a stem stands from its mark: from the top of its bounds for the marks above (and the
// bows), from the bottom for the marks below.
int MarkDistance(const CStemRecord& s, int index) {
  const Rect& box = s.markBoxes[size_t(index)];
  if (index <= 1 || index % 2 == 0) return std::abs(box.top - s.bounds.top);
  return std::abs(s.bounds.bottom - box.bottom);
}

bool OverlapHorizontally(const Rect& a, const Rect& b) { return a.left < b.right && b.left < a.right; }

class MarkRecheck {
 public:
  MarkRecheck(CPageRecognizer& page, bool text) : m_page(page), m_bText(text) {}

  void Run() {
    for (int a = 0; a < m_page.GetStaveCount(); ++a) {
      CStaveRecord& stave = m_page.GetStave(a);
      if (!HasLines(stave)) continue;
      for (int i = 0; i < stave.stemCount; ++i)
        if (stave.stems[size_t(i)].marks) Guarded([&] { CheckStem(stave, i); });
    }
    for (int a = 0; a + 1 < m_page.GetStaveCount(); ++a) {
      CStaveRecord& upper = m_page.GetStave(a);
      CStaveRecord& lower = m_page.GetStave(a + 1);
      if (!HasLines(upper) || !HasLines(lower)) continue;
      for (int i = 0; i < upper.stemCount; ++i) {
        CStemRecord& q = upper.stems[size_t(i)];
        ShareWithStaffBelow(q, kMarkAccentBelow, lower, kMarkAccentAbove);
        ShareWithStaffBelow(q, kMarkSoftAccentBelow, lower, kMarkUpBow);
      }
    }
  }

 private:
  Rect Box(const CStemRecord& s, int32_t bit) const { return s.markBoxes[size_t(MarkIndex(bit))]; }
  bool MeetsArea(Rect r) const { return m_page.FindOverlappingArea(r); }
  bool MeetsRest(Rect r) const { return m_page.FindOverlappingRest(r); }
  bool MeetsBeam(Rect r) const { return m_page.FindOverlappingBeam(r); }
  bool MeetsWord(const Rect& r) const {
    if (!m_bText) return false;
    for (const CandidateItem& w : m_page.m_TextAreas)
      if (RectsMeet(w.rect, r)) return true;
    return false;
  }
  bool MeetsSign(const Rect& r) const {
    const int box[4] = {r.left, r.top, r.right, r.bottom};
    return m_page.m_SignLists.Intersects(box);
  }
  static void Drop(CStemRecord& s, int32_t bit) { s.marks &= ~bit; }

  void CheckStem(CStaveRecord& stave, int i) {
    CStemRecord& q = stave.stems[size_t(i)];
    // Marks that are other symbols' parts: a chord diagram's fret, a beam's corner, a rest, a
    // word or a dynamic.
    const Rect down = Box(q, kMarkDownBow);
    if ((q.marks & kMarkDownBow) && (MeetsArea(down) || MeetsBeam(down) || MeetsWord(down))) Drop(q, kMarkDownBow);
    if ((q.marks & kMarkFermataAbove) && MeetsArea(Box(q, kMarkFermataAbove))) Drop(q, kMarkFermataAbove);
    if ((q.marks & kMarkUpBow) && (MeetsRest(Box(q, kMarkUpBow)) || MeetsWord(Box(q, kMarkUpBow)))) Drop(q, kMarkUpBow);
    if ((q.marks & kMarkSoftAccentAbove) && MeetsWord(Box(q, kMarkSoftAccentAbove))) Drop(q, kMarkSoftAccentAbove);
    // One mark between two neighbouring stems belongs to the nearer.
    for (int32_t bit : kNeighbourMarkOrder) {
      const int index = MarkIndex(bit);
      for (int j = i + 1; j < stave.stemCount && (q.marks & bit); ++j) {
        CStemRecord& p = stave.stems[size_t(j)];
        if (!OverlapHorizontally(q.bounds, p.bounds)) break;
        if (!(p.marks & bit) || !RectsIntersect(q.markBoxes[size_t(index)], p.markBoxes[size_t(index)])) continue;
        if (MarkDistance(q, index) <= MarkDistance(p, index))
          Drop(p, bit);
        else
          Drop(q, bit);
      }
    }
    const Rect soft = Box(q, kMarkSoftAccentBelow);
    if ((q.marks & kMarkSoftAccentBelow) && (MeetsRest(soft) || MeetsSign(soft) || MeetsWord(soft)))
      Drop(q, kMarkSoftAccentBelow);
  }

  // A mark below a stem of the upper staff and one above a stem of the lower staff are one
  // mark between the staves: the stem nearer to it keeps it.
  static void ShareWithStaffBelow(CStemRecord& q, int32_t bit, CStaveRecord& lower, int32_t lowerBit) {
    if (!(q.marks & bit)) return;
    const Rect qb = q.markBoxes[size_t(MarkIndex(bit))];
    const int width = lower.params.openHeadWidth.mean;
    const int qx = (qb.left + qb.right) / 2;
    const int qd = std::abs((q.bounds.top + q.bounds.bottom) / 2 - (qb.top + qb.bottom) / 2);
    for (int k = 0; k < lower.stemCount; ++k) {
      CStemRecord& p = lower.stems[size_t(k)];
      if (!(p.marks & lowerBit) || std::abs((p.bounds.left + p.bounds.right) / 2 - qx) >= width) continue;
      const Rect pb = p.markBoxes[size_t(MarkIndex(lowerBit))];
      if (RectsMeet(qb, pb)) {
        const int pd = std::abs((p.bounds.top + p.bounds.bottom) / 2 - (pb.top + pb.bottom) / 2);
        if (qd >= pd) {
          Drop(q, bit);
          return;
        }
        Drop(p, lowerBit);
      }
      if (qx > (pb.left + pb.right) / 2 + 2 * width) return;
    }
  }

  CPageRecognizer& m_page;
  bool m_bText;
};

}  // namespace

void CRecognitionPagePasses::MaskAndRecheck(CPageRecognizer& page, RecognitionJob& job) {
  if (!page.StartMask(job)) return;
  CRecogMask& mask = page.m_Mask;
  mask.SetUnprotected(true);
  MarkStems(page, 0);
  for (const CCandidateList* list : std::initializer_list<const CCandidateList*>{
           &page.m_KeyAreas, &page.m_ChordDiagramAreas, &page.m_TextAreas, &page.m_Beams, &page.m_Clefs,
           &page.m_KeySignatures, &page.m_TimeSignatures, &page.m_Barlines, &page.m_Rests})
    list->VisitRects(mask);
  MarkSignLists(page.m_SignLists, mask);
  mask.DrawBoxes();
  mask.RebuildRuns(page.m_Page);

  // What the first search took for parts of other symbols may stand out now.
  INoteStages& notes = page.Notes();
  int found = 0;
  ForEachStem(page, [&](CStaveRecord& stave, CStemRecord& stem) {
    stem.BuildHeadOrder();
    found += notes.SearchAccidentals(stem, stave.params, 1);
  });
  if (found <= 0) return;
  DropSharedAccidentals(page);
  MarkStems(page, 1);
  mask.DrawBoxes();
  mask.RebuildRuns(page.m_Page);
}

void CRecognitionPagePasses::RunLateRecheck(CPageRecognizer& page, RecognitionJob& job) {
  // Heads that no stem took may stand alone once the found symbols are erased (a whole note
  // that touched a stem or a barline): a second cut of the erased page finds them, and they
  // become stems of their own. Without an erased page the first cut saw all there is.
  if (page.m_Mask.IsSetUp()) {
    CLateStemCollector late(page);
    page.Classifiers().SegmentLate(page, job, late);
    late.Commit();
  }
  page.m_Rests.Sort();
  page.m_KeySignatures.Sort();
  page.m_Clefs.Sort();
  DropRestsInTimeSignatures(page);
  TrimDotsByRests(page);
  DropAccidentalsInTimeSignatures(page);
  DropKeySignaturesOfStems(page);
  DropKeySignaturesOnBeams(page);
  DropStemsReadInKeySignatures(page);
  DropStemsReadInKeyChanges(page);
  MarkRecheck(page, (job.options & kRecogText) != 0).Run();
}

void CRecognitionPagePasses::LocaliseLineSymbols(CPageRecognizer& page, RecognitionJob& job, WorkBufferTable& buffers) {
  const bool masked = page.HasPageCopy();
  if (masked) {
    page.SwapPageCopy();
    page.m_Mask.RebuildRuns(page.m_Page);
  }
  // The beams of three stems, where a triplet's 3 may stand.
  CLineLocalizer& lines = page.m_LineSymbols;
  lines.beams.clear();
  for (int i = 0; i < page.m_Beams.GetBeamCount(); ++i) {
    LineBeam beam;
    beam.stems = page.m_Beams.GetBeamStemCount(i);
    if (beam.stems != 3) continue;
    int end = 0;
    beam.staff = page.m_Beams.GetMajority(i, &end);
    beam.below = end == 1;
    page.m_Beams.GetBeamLeftEnd(i, &beam.left);
    page.m_Beams.GetBeamRightEnd(i, &beam.right);
    if (beam.staff >= 0) lines.beams.push_back(beam);
  }
  lines.tripletsImplied = (job.options & kRecogImplied) != 0;
  page.m_LineSymbols.LocatePage(page.m_Page.m_pStavesTable, &page.LineStaves(), &buffers,
                                (job.options & kRecogEndings) != 0, (job.options & kRecogTriplets) != 0);
  // The runs keep describing the untouched page, which is what the line symbols are written
  // from.
  if (masked) page.SwapPageCopy();
}

}  // namespace vuvoze
