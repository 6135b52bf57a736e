#pragma once
// The beams of a page, built from the segments fitted at the stems' ends: the segments of
// neighbouring stems joined into beams, loose stems attached, beams merged, trimmed, pruned
// and settled, and every stem end told which beam it carries (TakeBeam, stem_ends.h), so that
// note localisation counts its lines. Afterwards the list follows the stem tables as they are
// renumbered, rechecks the stems that disagree with their beam, erases the beams from the page
// and writes every beam with its stems into the score as one beam group.
//
// The page recognizer holds the list (CPageRecognizer::m_Beams) and tells it of every change
// to a stem table; the beams step builds it (recognition_page_passes.h). A page whose beams
// are not built writes every chord on its own.
//
// Page pixels, x to the right and y downwards; H a staff's reference height, W its mean beam
// thickness; divisions truncate toward zero.

#include <vector>

#include "platform/core/geometry.h"
#include "recognition/driver/beam_candidate.h"
#include "recognition/driver/candidate_lists.h"
#include "recognition/driver/stave_record.h"

namespace vuvoze {

class CPageRecognizer;
class CRecogMask;
class CStaveParams;
struct ScoreHeader;

class CBeamList : public CCandidateList, public IStemTableWatcher {
 public:
  explicit CBeamList(CPageRecognizer& page) : m_Page(page) {}
  CBeamList(const CBeamList&) = delete;
  CBeamList& operator=(const CBeamList&) = delete;

  // The base's item array stays empty: beams are kept as values of their own.
  void Swap(int, int) override {}
  int GetCount() const override { return 0; }
  const CandidateItem& ItemAt(int i) const override;
  void RemoveAll() override;
  // Builds every beam of the page from the stems of all its staves (beam_building.cpp).
  void Sort() override;
  // Writes every beam whose stems are still beamed as one group, its index + 1 the group id, on
  // the staff most of its stems stand on; a beam left with fewer than two such stems is
  // deleted and its stems forget it. A beam whose staff the page does not have (in the
  // score or among the stave records) is skipped; the others are written. The number written.
  int EmitAll(CStoreContext& context, int row) override;
  // Paints white the bands between neighbouring stems of every beam, a third of the beam
  // thickness beyond the lines they carry.
  void VisitRects(CRecogMask& mask) const override;

  int GetBeamCount() const { return int(m_Beams.size()); }
  // -1 when i is not a beam.
  int GetBeamStemCount(int i) const;
  // The majority staff (and *end) of beam i; -1 when i is not a beam.
  int GetMajority(int i, int* end) const;
  // 0 and the beam line's end point; -1 (nothing written) when i is not a beam.
  int GetBeamLeftEnd(int i, Point* p) const;
  int GetBeamRightEnd(int i, Point* p) const;
  // The parameters of the staff of beam i's first stem; CLocExc_BadNumStem(0) for a beam
  // without stems, CLocExc_StaveNotOnPage when the page has no record of that staff.
  CStaveParams& GetBeamStaveParams(int i);
  // Stems whose end disagrees with the end most stems of their beam meet it look again for
  // lines beyond those they carry.
  void CheckMajorityEnds();

  // A stem left a stem table: references to it go (a beam left without stems goes too), the
  // later stems of its staff move down one.
  void OnStemRemoved(int stave, int stem) override;
  // A stem was inserted at `stem`, or (split) stem `stem` was split and its lower part inserted
  // after it: the later references move up one; with a split only the bottom-end reference of
  // the split stem goes with the lower part.
  void OnStemInserted(int stave, int stem, int split) override;

  const BeamCandidate& Beam(int i) const { return m_Beams.at(size_t(i)); }
  const std::vector<BeamCandidate>& Beams() const { return m_Beams; }
  // Appends a beam as it stands (tests, and the building's own NewBeam).
  void AppendBeam(const BeamCandidate& beam) { m_Beams.push_back(beam); }

 private:
  // The stave record of staff s, or null when s lies past the page's stave records (a record
  // is never made for it here).
  CStaveRecord* StaveAt(int s) const;
  CStemRecord& StemOf(const BeamStemRef& r) const;
  void DeleteBeam(int i) { m_Beams.erase(m_Beams.begin() + i); }

  // The steps of the building (beam_building.cpp), in the order Sort runs them.
  void AttachStem(CStemRecord& stem, const CStaveParams& params, int stave, int index);
  void NewBeam(const BeamSegment& segment, int stave, int index, int end);
  void Reposition(int i);
  void DropBowMarkBars();
  void AttachLooseStems();
  void MergeBeams();
  bool BeamsOverlap(const BeamCandidate& a, const BeamCandidate& b);
  void TrimToStems();
  void DropWeakBeams();
  // Which of two beams sharing stems goes: 0 neither, 1 the first, 2 the second.
  int ResolveOverlap(int a, int b);
  void ExtendToStems(BeamCandidate& beam);
  void UnifyBeamThickness();
  void RecountBeamLines();
  void ValidateStems();

  CPageRecognizer& m_Page;
  std::vector<BeamCandidate> m_Beams;
};

}  // namespace vuvoze
