/*
 * Steps through the measures of several source staves in parallel and works out the width and
 * measure count of each slot of the merged systems. A merged part holds staves, a staff holds
 * sources (its own staff first, then one per voice entry), and a source holds a cursor on its
 * current measure and one on the next. Construction puts every source on measure 1. After that
 * Advance moves them all to the same measure number, FindCurrent derives the shared current and
 * next measure, and Slot reads widths for exactly that pair, so Slot describes the position left
 * by the last successful Advance.
 */
#include "scorestructure/measure_merge.h"

#include <algorithm>
#include <cstdlib>

#include "convert/saved_row.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "scorestructure/score_structure.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

CScoreEditor* EditorOf(CEMFDoc* doc) { return doc ? doc->GetScoreEditor() : nullptr; }

// Enters part, page, system and staff on row 3 of the editor's score.
bool EnterSourceStaff(ScoreHeader* h, int part, int page, int system, int staff) {
  // Goes from the outermost level inwards, since each index counts within the level entered before
  // it. A failing step ends the chain with the row part way, so the caller has to save the row.
  return LeaveToHeader(h, kWalkRow) && GoToPart(h, kWalkRow, part) && GoToPage(h, kWalkRow, page) &&
         GoToSystem(h, kWalkRow, system) && GoToStaff(h, kWalkRow, staff);
}

}  // namespace

// ---- MeasureCursor ----------------------------------------------------------------------------

bool MeasureCursor::GoTo(int n) {
  // Inside the current segment only the number and the remaining length change; the records at
  // both edges stay the same. On measure 5 with length 4 (5 to 8), going to 7 leaves length 5 + 4
  // - 7 = 2.
  if (m_bValid && n >= m_nMeasure && n < m_nMeasure + m_nSegmentLength) {
    m_nSegmentLength = m_nMeasure + m_nSegmentLength - n;
    m_nMeasure = n;
    return n > 0;
  }
  auto invalid = [this] {
    m_nMeasure = 0;
    m_nSegmentLength = 1;
    m_nFoundStaff = -1;
    m_nStart = m_nEnd = -1;
    m_bValid = 0;
    return false;
  };
  if (!m_pEditor || n <= 0) return invalid();
  CMeasureSpanLocator locator(m_pEditor, kWalkRow);
  if (locator.LocateMeasure(n, m_nPart, 0, 0, m_nStaff) < 0) return invalid();
  m_nMeasure = n;
  m_nSegmentLength = locator.MeasuresLeft();
  m_nPage = locator.m_nPage;
  m_nSystem = locator.m_nSystem;
  // The index of the staff within the found system, kept apart from m_nStaff, which the next
  // search needs again. Measure enters the staff by this one.
  m_nFoundStaff = locator.m_nStaff;
  m_nStart = locator.m_nOpening;
  m_nEnd = locator.m_nClosing;
  m_bValid = 1;
  return true;
}

bool MeasureCursor::Measure(int* width, int* closingBar, bool* empty) const {
  if (!m_bValid || !m_pEditor) return false;
  ScoreHeader* h = m_pEditor->m_pHeader;
  CSavedRow keep(h, kWalkRow);
  if (!EnterSourceStaff(h, m_nPart, m_nPage, m_nSystem, m_nFoundStaff)) return false;
  const StaffBlock* block = GetStoreCursor(h, kWalkRow)->m_pStaff;
  const uint8_t* area = block->RecordArea();
  // The offsets were stored by an earlier search, so they are checked against the block's used
  // bytes before any record is read. The outputs stay unset when this fails.
  if (m_nStart < 0 || m_nEnd <= m_nStart || m_nEnd >= block->m_nUsed) return false;
  const auto* open = reinterpret_cast<const SymbolRecord*>(area + m_nStart);
  const auto* close = reinterpret_cast<const SymbolRecord*>(area + m_nEnd);
  const int from = open->m_dwTag == kTagBarline ? GetAnchorX(open) : 0;
  const bool barline = close->m_dwTag == kTagBarline;
  // With no closing barline the staff's width stands in for the right edge, as 0 does for the left
  // edge when the measure opens at the staff's begin.
  const int to = barline ? GetAnchorX(close) : block->m_rcStaff.right - block->m_rcStaff.left;
  *width = std::max(0, to - from);
  *closingBar = barline ? std::abs(RecI16(close, kBarlineMeasureOffset)) : -1;
  *empty = m_nEnd - m_nStart < kEmptyMeasureBytes;
  return true;
}

// ---- VoiceSource ------------------------------------------------------------------------------

void VoiceSource::Init(CEMFDoc* doc, int part, int staff, int voice, int targetVoice) {
  m_pDoc = doc;
  m_nPart = part;
  m_nStaff = staff;
  m_nVoice = voice;
  m_nTargetVoice = targetVoice;
  m_bValid = 0;
  m_nMeasureCount = -1;
  CScoreEditor* editor = EditorOf(doc);
  for (MeasureCursor* c : {&m_Current, &m_Next}) {
    *c = MeasureCursor{};
    c->m_pEditor = editor;
    c->m_nPart = part;
    c->m_nStaff = staff;
  }
  if (!editor || staff < 0) return;
  CMeasureLocator locator(editor, kWalkRow);
  const int last = std::abs(locator.LastBarOfPartStaff(staff, part));
  // The last barline numbers the measure after it; when a measure still follows it, closed
  // by the staff's end, that one counts too.
  m_nMeasureCount = last;
  // The count ends up one past the last measure. If the last barline carries 12 and measure 12
  // exists, it becomes 13; if not, it stays 12 for measures 1 to 11. The probe is a copy, so the
  // search leaves m_Current alone.
  if (last > 0) {
    MeasureCursor probe = m_Current;
    if (probe.GoTo(last)) m_nMeasureCount = last + 1;
  }
  Advance(1);
}

bool VoiceSource::Advance(int n) {
  m_bValid = m_Current.GoTo(n);
  // The next cursor skips the whole segment: from measure 7 with 2 measures left it goes to 9.
  // Without a current measure, going to 0 invalidates it, so no stale next measure remains.
  if (m_bValid)
    m_Next.GoTo(m_Current.m_nMeasure + m_Current.m_nSegmentLength);
  else
    m_Next.GoTo(0);
  return m_bValid;
}

int VoiceSource::NextMeasure() const {
  if (m_Next.m_bValid) return m_Next.m_nMeasure;
  int width = 0, bar = -1;
  bool empty = false;
  if (!m_Current.Measure(&width, &bar, &empty)) return 0;
  // A closing barline without a positive number, or a staff end (-1), falls back to counting on
  // from the segment.
  return bar > 0 ? bar : m_Current.m_nMeasure + m_Current.m_nSegmentLength;
}

// ---- MergedStaff ------------------------------------------------------------------------------

void MergedStaff::Init(const StructurePart& part) {
  m_pDoc = part.m_pSourceDoc;
  m_nPart = m_pDoc ? part.m_nSourcePart : -1;
  m_nStaff = m_pDoc ? part.m_nSourceStaff : -1;
  m_bOneStaff = 1;
  std::fill(std::begin(m_bVoiceUsed), std::end(m_bVoiceUsed), 0);
  m_Sources.assign(1 + part.m_Voices.size(), VoiceSource{});
  m_Sources[0].Init(m_pDoc, m_nPart, m_nStaff, -1, -1);
  for (size_t j = 0; j < part.m_Voices.size(); ++j) {
    const StructureVoice& v = part.m_Voices[j];
    m_Sources[j + 1].Init(v.m_pSourceDoc, v.m_nSourcePart, v.m_nSourceStaff, v.m_nSourceVoice, int(j));
    // One voice entry from another document, part or staff is enough to clear the flag.
    if (v.m_pSourceDoc != m_pDoc || v.m_nSourcePart != m_nPart || v.m_nSourceStaff != m_nStaff) m_bOneStaff = 0;
    if (v.m_nSourceVoice >= 0 && v.m_nSourceVoice < 4) m_bVoiceUsed[v.m_nSourceVoice] = 1;
  }
  // Starting from 0 hides the -1 of sources without an open score.
  m_nMeasureCount = 0;
  m_bHasMaterial = 0;
  for (const VoiceSource& s : m_Sources) {
    m_nMeasureCount = std::max(m_nMeasureCount, s.m_nMeasureCount);
    if (s.m_bValid) m_bHasMaterial = 1;
  }
}

void MergedStaff::Advance(int n) {
  m_bHasMaterial = 0;
  for (VoiceSource& s : m_Sources)
    if (s.Advance(n)) m_bHasMaterial = 1;
}

const VoiceSource* MergedStaff::FirstValid() const {
  for (const VoiceSource& s : m_Sources)
    if (s.m_bValid) return &s;
  return nullptr;
}

int MergedStaff::Width(int a, int b) const {
  int widest = 0;
  for (const VoiceSource& s : m_Sources) {
    if (!s.m_bValid || s.m_Current.m_nMeasure != a) continue;
    // Only sources spanning exactly a to b count. For the slot from 5 to 6, a source resting from
    // 5 to 8 has 9 as its next measure and adds no width.
    if (s.NextMeasure() != b) continue;
    int width = 0, bar = -1;
    bool empty = false;
    if (!s.m_Current.Measure(&width, &bar, &empty) || empty) continue;
    widest = std::max(widest, width);
  }
  return widest;
}

// ---- MergedScorePart --------------------------------------------------------------------------

MergedScorePart::MergedScorePart(const StructureScorePart& entry) {
  m_Staves.resize(entry.m_Parts.size());
  for (size_t k = 0; k < entry.m_Parts.size(); ++k) {
    m_Staves[k].Init(entry.m_Parts[k]);
    m_nMeasureCount = std::max(m_nMeasureCount, m_Staves[k].m_nMeasureCount);
  }
  FindCurrent();
  m_nPlaced = m_nCurrent;
  m_bAligned = m_nCurrent > 0;
}

void MergedScorePart::FindCurrent() {
  int smallest = 0, second = 0, next = 0;
  for (const MergedStaff& staff : m_Staves)
    for (const VoiceSource& s : staff.m_Sources) {
      if (!s.m_bValid || s.m_Current.m_nMeasure <= 0) continue;
      const int m = s.m_Current.m_nMeasure;
      if (!smallest || m < smallest) {
        if (smallest && smallest != m) second = smallest;
        smallest = m;
      } else if (m != smallest && (!second || m < second)) {
        second = m;
      }
      const int after = s.NextMeasure();
      if (after > 0 && (!next || after < next)) next = after;
    }
  m_nCurrent = smallest ? smallest : 1;
  // The next measure is the nearest point where any source changes: sources on 5 that continue at
  // 9 and 6 give 6. A later current measure of another source can bring it nearer still.
  if (second && (!next || second < next)) next = second;
  m_nNext = next;
}

bool MergedScorePart::Advance(int count) {
  const int target = m_nPlaced + count;
  // Counts are one past the last measure, so with a count of 12 a step from 11 to 12 ends the
  // part. The sources then stay where they were; only m_nPlaced moves on.
  if (target >= m_nMeasureCount) {
    m_nPlaced = target;
    return false;
  }
  bool material = false;
  for (MergedStaff& staff : m_Staves) {
    staff.Advance(target);
    if (staff.m_bHasMaterial) material = true;
  }
  FindCurrent();
  // With no valid source FindCurrent falls back to 1, so a larger target differs from it and the
  // part is marked as not aligned, while m_nPlaced still keeps the target for the next step.
  if (target == m_nCurrent) {
    m_nPlaced = m_nCurrent;
    m_bAligned = material;
  } else {
    m_nPlaced = target;
    m_bAligned = 0;
  }
  return true;
}

MeasureSlot MergedScorePart::Slot() const {
  MeasureSlot slot{0, kUnlimitedSlotCount};
  for (const MergedStaff& staff : m_Staves) {
    slot.m_nWidth = std::max(slot.m_nWidth, staff.Width(m_nCurrent, m_nNext));
    for (const VoiceSource& s : staff.m_Sources)
      if (s.m_bValid) slot.m_nCount = std::min<int>(slot.m_nCount, s.m_Current.m_nSegmentLength);
  }
  return slot;
}

}  // namespace vuvoze
