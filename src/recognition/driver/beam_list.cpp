/*
 * Looks after a page's finished beams: it renumbers their stem references as stem tables change,
 * has stems that disagree with their beam looked at again, paints the beams out of a mask and
 * writes them to the score. Beams name stems only by staff and index, so every access goes through
 * StaveAt and StemOf, and the references hold only if each table change is reported through
 * OnStemRemoved or OnStemInserted. EmitAll drops beams that no longer link two stems, emits one
 * chord per remaining stem, then has JoinGroupRecords turn the separate records into one group.
 */
#include "recognition/driver/beam_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include "recognition/driver/chord_output.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/stave_params.h"
#include "store/staff_block.h"
#include "store/stem_groups.h"
#include "store/store_context.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// A beam's group id in the score is its index plus this: the score reads id 0 as no group.
constexpr int kFirstBeamGroupId = 1;
// A beam record's level is its value code less this.
constexpr int kBeamLevelBase = 3;

// One line on either side of any end is enough, even if it is not the end the beam's reference
// names.
bool HasEndLines(const CStemRecord& s) {
  for (const StemBeamEnd& e : s.ends)
    if (e.leftLines >= 1 || e.rightLines >= 1) return true;
  return false;
}

// The stems of a beam are written one by one, each with a head record of its group; the score
// keeps the head record on the group's first stem and a continuation on every further one
// (index and count), which its readers need to walk the group.
void JoinGroupRecords(ScoreHeader* h, int row, int id) {
  // Looked up again around the edits, so that no block pointer is kept across a deletion or
  // insertion.
  auto block = [&] { return h && row >= 0 && row < kCursorRows ? h->m_aRow[row].m_pStaff : nullptr; };
  StaffBlock* sb = block();
  if (!sb) return;
  std::vector<GroupMember> members;
  const uint8_t* area = sb->RecordArea();
  // Beam records follow the stem they belong to, so the scan remembers the last stem seen; a beam
  // record before any stem is ignored.
  for (int at = 0, stem = -1; at >= 0 && at <= sb->m_nLastRecord;) {
    const uint32_t tag = RecU32(area, at);
    if (tag == kTagStem)
      stem = at;
    else if (KindOfTag(tag) == SK_BEAM && stem >= 0 && GetStemGroupId(sb, at, SK_BEAM) == id)
      members.push_back({stem, at});
    const int length = RecU8(area, at + kRecordLengthOffset);
    // A zero length would keep the scan on the same record for ever.
    if (length == 0) break;
    at += length;
  }
  const int n = int(members.size());
  if (n < 2) return;
  // From the last member back, so that the earlier members' offsets stay.
  for (int k = n - 1; k >= 1; --k) {
    if (!DeleteStemGroupRecord(h, row, block(), members[size_t(k)].stem, members[size_t(k)].record)) return;
    InsertStemGroupRecord(h, row, block(), members[size_t(k)].stem, SK_BEAM_CONT, id, n, k, 0);
  }
  if ((sb = block()) == nullptr) return;
  // The low four bits hold the level, and the setter takes the value code: level 2 is passed as 5.
  const int level = RecU8(sb->RecordArea() + members[0].record, kBeamLevelOffset) & 0x0F;
  SetStemGroupValues(sb, members[0].record, SK_BEAM, id, n, 0, level + kBeamLevelBase);
}

}  // namespace

// ---- the list ------------------------------------------------------------------------------

const CandidateItem& CBeamList::ItemAt(int) const {
  // A reference is returned, so the empty item has to outlive the call.
  static const CandidateItem none{};
  return none;
}

void CBeamList::RemoveAll() {
  m_Beams.clear();
  m_Beams.shrink_to_fit();
}

CStaveRecord* CBeamList::StaveAt(int s) const {
  if (s < 0 || s >= m_Page.GetStaveCount()) return nullptr;
  return &m_Page.GetStave(s);
}

CStemRecord& CBeamList::StemOf(const BeamStemRef& r) const {
  CStaveRecord* stave = StaveAt(r.stave);
  if (!stave) throw CLocExc_StaveNotOnPage();
  return stave->GetStem(r.stem);
}

int CBeamList::GetBeamStemCount(int i) const {
  return i >= 0 && i < GetBeamCount() ? m_Beams[size_t(i)].stemCount : -1;
}

int CBeamList::GetMajority(int i, int* end) const {
  // A bad index leaves *end untouched; a beam without stems throws instead of returning -1.
  if (i < 0 || i >= GetBeamCount()) return -1;
  int stave = -1;
  *end = m_Beams[size_t(i)].GetMajority(&stave);
  return stave;
}

int CBeamList::GetBeamLeftEnd(int i, Point* p) const {
  if (i < 0 || i >= GetBeamCount()) return -1;
  *p = Point{m_Beams[size_t(i)].line.x0, m_Beams[size_t(i)].line.y0};
  return 0;
}

int CBeamList::GetBeamRightEnd(int i, Point* p) const {
  if (i < 0 || i >= GetBeamCount()) return -1;
  *p = Point{m_Beams[size_t(i)].line.x1, m_Beams[size_t(i)].line.y1};
  return 0;
}

CStaveParams& CBeamList::GetBeamStaveParams(int i) {
  // Unlike the getters that return -1, an index outside the list throws std::out_of_range here.
  const BeamCandidate& beam = m_Beams.at(size_t(i));
  const int s = beam.GetStemRef(0).stave;
  CStaveRecord* stave = StaveAt(s);
  if (!stave) throw CLocExc_StaveNotOnPage();
  return stave->params;
}

void CBeamList::CheckMajorityEnds() {
  for (BeamCandidate& beam : m_Beams) {
    try {
      int stave = -1;
      const int majority = beam.GetMajority(&stave);
      for (int k = 0; k < beam.stemCount; ++k) {
        const BeamStemRef& r = beam.stems[k];
        // On a tie the bottom end is the majority: with two stems at each end, the two top-end
        // ones are rechecked.
        if (r.end == majority) continue;
        CStaveRecord* own = StaveAt(r.stave);
        if (own) RecheckEndLines(own->GetStem(r.stem), r.end, own->params);
      }
    } catch (const CLocExc&) {
    }
  }
}

void CBeamList::VisitRects(CRecogMask& mask) const {
  for (const BeamCandidate& beam : m_Beams) {
    if (beam.stemCount < 1) continue;
    try {
      // The stems left to right.
      std::array<const CStemRecord*, kMaxBeamStems> stem{};
      std::array<int, kMaxBeamStems> end{}, stave{};
      const int n = beam.stemCount;
      for (int k = 0; k < n; ++k) {
        // All stems are resolved before anything is erased, so a stem whose staff is missing
        // leaves the whole beam on the page.
        stem[size_t(k)] = &StemOf(beam.stems[k]);
        end[size_t(k)] = beam.stems[k].end;
        stave[size_t(k)] = beam.stems[k].stave;
      }
      for (int i = 0; i + 1 < n; ++i) {
        int m = i;
        for (int j = i + 1; j < n; ++j)
          if (stem[size_t(j)]->stemRect.left < stem[size_t(m)]->stemRect.left) m = j;
        // The three arrays are swapped together, so that one index keeps describing one stem.
        std::swap(stem[size_t(i)], stem[size_t(m)]);
        std::swap(end[size_t(i)], end[size_t(m)]);
        std::swap(stave[size_t(i)], stave[size_t(m)]);
      }
      // The rightmost stem's staff measures the margin.
      const CStaveRecord* own = StaveAt(stave[size_t(n - 1)]);
      const int w3 = own ? own->params.beamThickness.mean / 3 : 0;
      for (int k = 0; k + 1 < n; ++k) {
        int xa, ya, yb, xc, yc, yd;
        if (!EndLineExtent(*stem[size_t(k)], end[size_t(k)], 1, &xa, &ya, &yb) ||
            !EndLineExtent(*stem[size_t(k + 1)], end[size_t(k + 1)], 0, &xc, &yc, &yd))
          continue;
        // If either stem of a pair yields no extent, only that gap is skipped. With a mean
        // thickness of 10 the band grows by 3 pixels above and below.
        mask.EraseBand(xa, ya - w3, yb + w3, xc, yc - w3, yd + w3);
      }
    } catch (const CLocExc&) {
    }
  }
}

int CBeamList::EmitAll(CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  INoteStages& notes = m_Page.Notes();
  int written = 0;
  // The index advances only when the beam stays, since a deletion moves the next beam into slot i.
  // If beam 1 is deleted, the former beam 2 is written with group id 2.
  for (int i = 0; i < GetBeamCount();) {
    bool deleted = false;
    try {
      BeamCandidate& beam = m_Beams[size_t(i)];
      int M = -1;
      const int E = beam.GetMajority(&M);
      CStaveRecord* own = StaveAt(M);
      // A beam whose staff is not on the page costs that beam only.
      if (own && SeekStaffOnPage(header, row, M)) {
        for (int k = 0; k < beam.stemCount; ++k) {
          CStaveRecord* s = StaveAt(beam.stems[k].stave);
          // Removal moves the later stems down, so k steps back to test the one now in this slot.
          if (!s || !HasEndLines(s->GetStem(beam.stems[k].stem))) beam.RemoveStemRef(k--);
        }
        if (beam.stemCount < 2) {
          // The stem left over must forget its lines before DeleteBeam, which ends the life of the
          // object that beam refers to.
          for (int k = 0; k < beam.stemCount; ++k) ClearEndLines(StemOf(beam.stems[k]), beam.stems[k].end);
          DeleteBeam(i);
          deleted = true;
        } else {
          for (int k = 0; k < beam.stemCount; ++k) {
            const BeamStemRef r = beam.stems[k];
            ChordBeamLink link;
            link.beamIndex = i + kFirstBeamGroupId;
            link.majorityEnd = E;
            link.end = r.end;
            link.beam = &beam.line;
            // The stem's staff is passed relative to the majority staff: with M = 1, a stem on
            // staff 2 gives 1.
            notes.EmitBeamedChord(StemOf(r), header, row, own->params, r.stave - M, link);
          }
          JoinGroupRecords(header, row, i + kFirstBeamGroupId);
          ++written;
        }
      }
    } catch (const CLocExc&) {
    }
    // A beam that threw stays in the list uncounted, and the loop moves past it.
    if (!deleted) ++i;
  }
  return written;
}

// With stem 3 removed, references to stems 2, 3 and 5 of that staff become 2 and 4. A beam left
// with one stem stays until EmitAll drops it.
void CBeamList::OnStemRemoved(int stave, int stem) {
  for (int i = 0; i < GetBeamCount();) {
    BeamCandidate& beam = m_Beams[size_t(i)];
    for (int k = 0; k < beam.stemCount; ++k) {
      BeamStemRef& r = beam.stems[k];
      if (r.stave != stave) continue;
      if (r.stem == stem)
        beam.RemoveStemRef(k--);
      else if (r.stem > stem)
        --r.stem;
    }
    if (beam.stemCount == 0)
      DeleteBeam(i);
    else
      ++i;
  }
}

void CBeamList::OnStemInserted(int stave, int stem, int split) {
  for (BeamCandidate& beam : m_Beams)
    for (int k = 0; k < beam.stemCount; ++k) {
      BeamStemRef& r = beam.stems[k];
      if (r.stave != stave) continue;
      // Splitting stem 4 leaves its top-end reference at 4, moves its bottom-end one to 5 and
      // turns 5 into 6; a plain insertion at 4 moves both references to stem 4.
      if (r.stem > stem || (r.stem == stem && (split == 0 || r.end == 1))) ++r.stem;
    }
}

}  // namespace vuvoze
