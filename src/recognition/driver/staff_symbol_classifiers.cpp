#include "recognition/driver/staff_symbol_classifiers.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/chord_diagrams.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/key_changes.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/search_regions.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

int CStaffSymbolClassifiers::FindStaffStartClef(CPageRecognizer& rec, StaffSymbolRects& rects, WorkBufferTable&,
                                                const StaveEntry& staff, int) {
  std::vector<int16_t> work(size_t(SignWorkWords(rec.m_Page)));
  return RecognizeStaffStartClef(SignProbe{rec.m_Page, staff, work.data()}, &rects.rect[kClefRect]);
}

int CStaffSymbolClassifiers::FindClefChange(CPageRecognizer& rec, const Rect16& range, WorkBufferTable& buffers,
                                            int staff) {
  const StavesTable* table = rec.m_Page.m_pStavesTable;
  if (!table || staff < 0 || staff >= std::clamp(table->staffCount, 0, kMaxPageStaves)) return 0;
  std::vector<int16_t> work(size_t(SignWorkWords(rec.m_Page)));
  const std::vector<ClefFind> found =
      RecognizeClefChanges(SignProbe{rec.m_Page, table->entries[staff], work.data()}, range);
  // The table holds what the clef list holds (a clef found again by an overlapping gap is
  // neither); a full table leaves a clef out of the table only.
  for (const ClefFind& c : found)
    if (rec.AddClefCandidate(staff, c.rect, c.type) && buffers[kClefChangeRects])
      InsertRectSorted(c.rect, buffers[kClefChangeRects]);
  // The last change is the clef in force after the gap (the key search reads its order).
  return found.empty() ? 0 : found.back().type;
}

int CStaffSymbolClassifiers::FindSignatureChange(CPageRecognizer& rec, int staff, int x, MeasureSlot& slot,
                                                 const StaffContext&, WorkBufferTable&) {
  const StavesTable* table = rec.m_Page.m_pStavesTable;
  if (!table || staff < 0 || staff >= std::clamp(table->staffCount, 0, kMaxPageStaves)) return 0;
  std::vector<int16_t> work(size_t(SignWorkWords(rec.m_Page)));
  const SignProbe probe{rec.m_Page, table->entries[staff], work.data()};
  const KeyChange kc = RecognizeKeyChange(probe, x, slot.clef[staff] & 0x7F, slot.key[staff]);
  StaffSymbolRects& r = slot.rects[staff];
  if (!kc.accepted) {
    r.rect[kTimeRect] = kc.end;
    return 0;
  }
  slot.key[staff] = int16_t(kc.key);
  const int count = kc.key > 0 ? kc.key & 0xFF : 0;
  for (int i = 0; i < kKeyAreaBoxes; ++i) r.rect[kFirstKeyRect + i] = kc.boxes[i];
  r.rect[kTimeRect] = kc.end;
  // The key's area: every accidental of the new key and the naturals before or after them,
  // over all their rows (the first accidental alone stands high or low, and the naturals'
  // middles below or above it were read as whole notes).
  Rect16 area = count ? kc.boxes[0] : kc.naturalsBox;
  for (int i = 1; i < count; ++i) area.Union(kc.boxes[i]);
  if (kc.naturals) area.Union(kc.naturalsBox);
  if (count) {
    rec.AddKeySignatureCandidate(staff, (kc.key & kKeyFlats) != 0, count, kc.boxes);
  } else {
    // Naturals alone: the key of no accidentals, written where the naturals stand.
    KeySignatureCandidate none;
    none.item = {staff, Rect{area.left, area.top, area.right, area.bottom}};
    rec.m_KeySignatures.Append(none);
  }
  rec.AddKeyArea(staff, area);
  return 1;
}

int CStaffSymbolClassifiers::FindKeySignature(CPageRecognizer& rec, int mode, int clef, StaffSymbolRects& rects,
                                              const StaffContext& context, WorkBufferTable&) {
  if (!context.current) return 0;
  std::vector<int16_t> work(size_t(SignWorkWords(rec.m_Page)));
  const SignProbe probe{rec.m_Page, *context.current, work.data()};
  // Rectangles 1 to 8 are the search's eight boxes; the clef's small form keys like its
  // full one.
  return vuvoze::FindKeySignature(probe, mode == 1, clef & 0x7F, &rects.rect[kFirstKeyRect]);
}

bool CStaffSymbolClassifiers::StaffStartShowsNoKey(CPageRecognizer& rec, const StaffSymbolRects& rects, int staff) {
  const StavesTable* table = rec.m_Page.m_pStavesTable;
  if (!table || staff < 0 || staff >= std::clamp(table->staffCount, 0, kMaxPageStaves)) return false;
  std::vector<int16_t> work(size_t(SignWorkWords(rec.m_Page)));
  return vuvoze::StaffStartShowsNoKey(SignProbe{rec.m_Page, table->entries[staff], work.data()}, rects.rect[kClefRect],
                                      rects.rect[kTimeRect]);
}

void CStaffSymbolClassifiers::FindTimeSignatures(CPageRecognizer& rec, const StaffContext&, WorkBufferTable&,
                                                 MeasureSlot& slot) {
  CRecogPage& page = rec.m_Page;
  if (!page.m_pStavesTable) return;
  std::vector<int16_t> work(size_t(SignWorkWords(page)));
  for (const auto& [first, count] : rec.Systems()) {
    std::vector<TimeVoteStaff> staves;
    for (int s = first; s < first + count; ++s) {
      StaffSymbolRects& r = slot.rects[s];
      int keys = slot.key[s] & 0xFF;
      if (keys > 7 || slot.key[s] < 0) keys = 0;
      TimeVoteStaff v;
      v.staff = &page.m_pStavesTable->entries[s];
      // A key change of naturals only ends where its naturals end: the time signature is read
      // right of them, not right of the barline they follow.
      const bool naturalsOnly = slot.key[s] < 0;
      v.box = naturalsOnly ? r.rect[kTimeRect] : r.rect[keys];
      v.lastKeyOrClef = v.box;
      v.hasKey = keys > 0 || naturalsOnly;
      staves.push_back(v);
    }
    const TimeVoteResult vote = RecognizeSystemTimeSignatures(page, work.data(), staves);
    for (int i = 0; i < count; ++i) {
      const int s = first + i;
      slot.time[s] = int16_t(vote.added ? TimeResult(vote.numerator, vote.denominator) : 0);
      slot.rects[s].rect[kTimeRect] = staves[size_t(i)].box;
      if (vote.added) rec.AddTimeSignatureCandidate(i == 0, s, staves[size_t(i)].box, vote.numerator, vote.denominator);
    }
  }
}

void CStaffSymbolClassifiers::FindChordDiagrams(CPageRecognizer& rec, const StaffContext& context, WorkBufferTable&,
                                                MeasureBox&) {
  CRecogPage& page = rec.m_Page;
  if (!rec.HasJob() || !context.current || !page.m_pStavesTable) return;
  const StaveEntry& e = *context.current;
  if (e.sampleCount < 1) return;
  DiagramStaff st;
  st.strings = rec.Job().fretboardStrings;
  if (st.strings < 4) return;
  int32_t lines[6] = {e.left, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &e);
  st.topLeft = lines[1];
  st.staffHeight = lines[5] - lines[1];
  lines[0] = e.right;
  GetStaffLinesAt(lines, &e);
  st.topRight = lines[1];
  st.left = e.left;
  st.right = e.right;
  st.secondLine = e.sample[0].y[1];
  st.spacing = e.spacing;
  st.unit = page.m_nRecogUnit;
  if (const StaveEntry* prev = context.previous; prev && prev->sampleCount >= 1) {
    st.regionTop = std::max(prev->sample[0].y[4], prev->sample[prev->sampleCount - 1].y[4]);
    st.previousFourth = prev->sample[0].y[3];
  }
  const int staff = int(context.current - page.m_pStavesTable->entries);
  for (const ChordDiagramFind& d : vuvoze::FindChordDiagrams(page, st)) {
    ChordDiagramCandidate c;
    c.item = {staff, d.rect};
    c.strings = d.strings;
    c.lines = d.lines;
    std::copy(std::begin(d.words), std::end(d.words), c.words);
    rec.m_ChordDiagrams.Append(c);
    // Later stages leave the diagram's ink alone.
    rec.AddChordDiagramArea(
        -1, Rect16(int16_t(d.rect.left), int16_t(d.rect.top), int16_t(d.rect.right), int16_t(d.rect.bottom)));
  }
}

}  // namespace vuvoze
