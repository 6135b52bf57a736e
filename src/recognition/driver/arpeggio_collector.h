#pragma once
// The arpeggio lines of a page: the pieces the segmenter takes for wavy vertical lines are
// joined into candidates (a line broken by the staff lines, or reaching from one staff into
// the next, comes in several pieces), each with the staves it reaches; once the chords of the
// page are in the score every candidate is written as an "arpg" record in front of the chord
// column it stands before, on each staff it reaches. The records one candidate wrote on two
// staves share a link id and a staff range.
//
// Candidates are page pixels; records are staff coordinates (minus the staff block's left
// and top). A page staff counts over the page, a system staff within its system.
//
// Every table is a fixed array: nothing is allocated while a page is recognised.

#include <array>
#include <cstdint>

#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze {

struct StavesTable;

constexpr int kMaxArpeggioCandidates = 100;
// A chord is paired with a candidate whose right edge lies within this many widthScale of the
// chord's left edge.
constexpr double kArpeggioReachScales = 1.5;

class CArpeggioCollector {
 public:
  // The page's staff table gives the staff lines a candidate is measured against; it may be
  // set later (SetStaves) and may be null (every candidate then stays on its own staff).
  explicit CArpeggioCollector(const StavesTable* const* staves) : m_ppStaves(staves) {}
  CArpeggioCollector(const CArpeggioCollector&) = delete;
  CArpeggioCollector& operator=(const CArpeggioCollector&) = delete;

  // Forgets the candidates and groups; the link ids of the slots and widthScale stay. 1.
  int Clear();
  // One piece (page pixels) found on page staff `staff`: joined to the candidate it continues
  // upward or downward, else stored as a new candidate. 1; 0 when the table is full.
  int Add(int left, int top, int right, int bottom, int staff);
  // Writes the records of the page into the score through `row` (which must stand on the
  // page or below it; it is left at page depth). 1 when every system was walked; 0 when a
  // system or staff could not be entered (the candidates are then kept).
  int Emit(ScoreHeader* header, int row);

  int Count() const { return m_nCount; }
  const Rect16& CandidateRect(int i) const { return m_Rects.at(size_t(i)); }
  int FirstStaff(int i) const { return m_FirstStaff.at(size_t(i)); }
  int LastStaff(int i) const { return m_LastStaff.at(size_t(i)); }
  uint16_t LinkId(int i) const { return m_Ids.at(size_t(i)); }
  double WidthScale() const { return m_dWidthScale; }

 private:
  // A candidate that reaches two staves and has written a record. The first record is found
  // again by its page staff and link id: the staff blocks grow and move while the page's later
  // records are inserted, so no address into them is kept.
  struct Group {
    uint16_t id = 0;
    int16_t records = 0;
    int16_t staff = 0;      // system staff of the first record
    int16_t pageStaff = 0;  // page staff of the first record
  };

  void SetStaffRange(int staff, int i);
  int FindCandidate(const SymbolRecord* record, int pageStaff, int ox, int oy) const;
  int InsertArpeggio(ScoreHeader* header, int row, int c, int base, int k, int ox, int oy);
  void NarrowSingleRecords(ScoreHeader* header, int row);

  const StavesTable* const* m_ppStaves;
  int16_t m_nCount = 0;
  double m_dWidthScale = 0;
  std::array<Rect16, kMaxArpeggioCandidates> m_Rects{};
  std::array<uint8_t, kMaxArpeggioCandidates> m_Used{};
  int16_t m_nGroupCount = 0;
  std::array<Group, kMaxArpeggioCandidates> m_Groups{};
  std::array<uint16_t, kMaxArpeggioCandidates> m_Ids{};
  std::array<int16_t, kMaxArpeggioCandidates> m_FirstStaff{};
  std::array<int16_t, kMaxArpeggioCandidates> m_LastStaff{};
};

// On the row's current system: the first "arpg" record of link id `id` on system staff
// `staff`, as its offset in that staff's record stream; -1 when none or when the staff lies
// outside the system. The row's staff and current record are the same afterwards.
int FindArpeggioById(ScoreHeader* header, int row, uint16_t id, int staff);
// On the row's current system: every "arpg" record joined to the record of the same link id
// on the staff above it (both then span the two staves, reach each other's far end and share
// their averaged left and right). The row's staff and current record are the same afterwards.
// 1.
int JoinArpeggioPairs(ScoreHeader* header, int row);

}  // namespace vuvoze
