#pragma once
// Where the measures of a score part merged from several sources come from: one cursor per
// source staff or voice, stepped measure by measure, and the slot widths that the merge lays
// the new systems out with (structure_merge.cpp fills them).
//
// Index
//   MeasureCursor    one measure of one staff of an open score (its system, its two edges)
//   VoiceSource      a staff or one of its voices, with the cursor on its current and next measure
//   MergedStaff      one staff of the merged part: its own staff and the staves its voices name
//   MergedScorePart  every staff of the merged part, the measure the filling has reached
//   MeasureSlot      the width and measure count of one slot of a new system
//
// Sources are only read: every cursor walks with row 3 of its source and puts it back.
// Measure numbers are bar numbers (a barline carries the number of the measure after it).

#include <cstdint>
#include <vector>

namespace vuvoze {

class CEMFDoc;
class CScoreEditor;
struct StructurePart;
struct StructureScorePart;

// A record range of a source measure shorter than this holds nothing but its edges (bytes).
constexpr int kEmptyMeasureBytes = 93;
// A slot count standing for "no source limits the slot".
constexpr int kUnlimitedSlotCount = 1024;

struct MeasureCursor {
  int32_t m_nSegmentLength = 1;  // measures left in the segment from m_nMeasure on
  int32_t m_nMeasure = 0;        // 0 when not found
  int32_t m_nStaff = -1;         // the part staff (staff-list index) of the source score part
  int32_t m_bValid = 0;
  CScoreEditor* m_pEditor = nullptr;
  int32_t m_nPart = -1;
  int32_t m_nPage = -1;
  int32_t m_nSystem = -1;
  int32_t m_nFoundStaff = -1;  // the staff index in that system; -1
  int32_t m_nStart = -1;       // the record opening the measure (0: the staff's begin)
  int32_t m_nEnd = -1;         // the barline or staff end closing it

  // To measure n: within the current segment (a multi-measure rest) without searching, else
  // by a walk of the part. False (measure 0, invalid) when the staff has no measure n.
  bool GoTo(int n);

  // Read from the source staff (row 3, put back): the distance between the anchors of the
  // measure's opening and closing records (to the staff's right end when it closes at the
  // staff end), the bar number of its closing barline (-1 at the staff end), whether its
  // records are those of an empty measure. False when the cursor is invalid.
  bool Measure(int* width, int* closingBar, bool* empty) const;
};

struct VoiceSource {
  CEMFDoc* m_pDoc = nullptr;
  int32_t m_nPart = -1;
  int32_t m_nStaff = -1;
  int32_t m_nVoice = -1;  // 0-3, -1 for the whole staff
  int32_t m_nMeasureCount = -1;
  int32_t m_bValid = 0;
  int32_t m_nTargetVoice = -1;  // the voice entry's position in its part entry; -1
  MeasureCursor m_Current;
  MeasureCursor m_Next;

  void Init(CEMFDoc* doc, int part, int staff, int voice, int targetVoice);
  // The current cursor to measure n, the next one to the measure after the current segment.
  bool Advance(int n);
  // The measure after the current one as the next cursor or, past the last, the closing
  // barline gives it; 0 when there is none.
  int NextMeasure() const;
};

struct MergedStaff {
  CEMFDoc* m_pDoc = nullptr;  // null for a part inserted in the dialog
  int32_t m_nPart = -1;
  int32_t m_nStaff = -1;
  int32_t m_bOneStaff = 1;
  int32_t m_bVoiceUsed[4] = {0, 0, 0, 0};
  int32_t m_nMeasureCount = 0;
  int32_t m_bHasMaterial = 0;
  std::vector<VoiceSource> m_Sources;  // [0] the part's own staff, [j + 1] voice entry j

  void Init(const StructurePart& part);
  void Advance(int n);
  // The first valid source; null.
  const VoiceSource* FirstValid() const;
  // The width this staff asks of the slot of measures a (current) to b (next); 0 for empty.
  int Width(int a, int b) const;
};

struct MeasureSlot {
  int32_t m_nWidth = 0;  // page units
  int32_t m_nCount = 1;  // measures it covers
};

struct MergedScorePart {
  int32_t m_nCurrent = 1;
  int32_t m_nNext = 0;
  int32_t m_nMeasureCount = 0;
  int32_t m_nPlaced = 1;
  int32_t m_bAligned = 0;
  std::vector<MergedStaff> m_Staves;  // one per part entry, at the entry's index

  MergedScorePart() = default;
  explicit MergedScorePart(const StructureScorePart& entry);
  // Moves every source on by `count` measures; false when the last measure is placed.
  bool Advance(int count);
  // The slot at the current measure: the widest staff's width, the smallest segment length
  // of the valid sources (kUnlimitedSlotCount when none is valid).
  MeasureSlot Slot() const;

 private:
  void FindCurrent();
};

}  // namespace vuvoze
