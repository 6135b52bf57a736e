// A score part of a new score whose parts come from several score parts (of one or more open
// scores) is merged measure by measure: the builder makes its systems itself and fills them
// from left to right, each measure as wide as the widest of its sources, each new staff taking
// the measures of the staff its part entry names.

#include <algorithm>
#include <cstring>

#include "convert/saved_row.h"
#include "convert/staff_order.h"
#include "document/emf_doc.h"
#include "document/score_clipboard.h"
#include "editor/barline_endings.h"
#include "editor/barline_layout.h"
#include "editor/score_editor.h"
#include "editor/signature_layout.h"
#include "editor/system_walk.h"
#include "editor/tie_insertion.h"
#include "scorestructure/measure_merge.h"
#include "scorestructure/structure_builder.h"
#include "store/barlines.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

constexpr int kEmptySlotStaffHeights = 4;  // the width of a slot no source gives one
constexpr uint8_t kKeyFlats = 1;           // InsertKeySignatureRecord's signs
constexpr uint8_t kKeySharps = 16;
constexpr int kBarlineEndingOffset = 24;
constexpr int kBarlinePassesOffset = 25;
constexpr int kBarlineKeyOffset = 18;
constexpr int kMaxRestMeasures = 0x7F;  // the most measures one rest stands for

int StaffHeight(const StaffBlock* b) { return b->m_rcStaff.bottom - b->m_rcStaff.top; }

const SymbolRecord* RecordIn(const StaffBlock* block, int offset) {
  if (offset < 0 || offset >= block->m_nUsed) return nullptr;
  return reinterpret_cast<const SymbolRecord*>(block->RecordArea() + offset);
}

// The offsets of the barlines of a staff, in order.
std::vector<int> Barlines(const StaffBlock* block) {
  std::vector<int> out;
  for (int off = 0; off < block->m_nUsed;) {
    const SymbolRecord* r = RecordIn(block, off);
    if (!r || r->m_nLength == 0) break;
    if (r->m_dwTag == kTagBarline) out.push_back(off);
    off += r->m_nLength;
  }
  return out;
}

// The source barline that types a new one: the record closing (or opening) the first valid
// source's measure of the first staff that has one; null when none is a barline.
const SymbolRecord* SourceBarline(const MergedScorePart& merged, bool closing, std::vector<uint8_t>* copy) {
  for (const MergedStaff& staff : merged.m_Staves) {
    const VoiceSource* s = staff.FirstValid();
    if (!s) continue;
    const MeasureCursor& c = s->m_Current;
    ScoreHeader* hs = c.m_pEditor->m_pHeader;
    CSavedRow keep(hs, kWalkRow);
    if (!LeaveToHeader(hs, kWalkRow) || !GoToPart(hs, kWalkRow, c.m_nPart) || !GoToPage(hs, kWalkRow, c.m_nPage) ||
        !GoToSystem(hs, kWalkRow, c.m_nSystem) || !GoToStaff(hs, kWalkRow, c.m_nFoundStaff))
      continue;
    const SymbolRecord* r = RecordIn(GetStoreCursor(hs, kWalkRow)->m_pStaff, closing ? c.m_nEnd : c.m_nStart);
    if (!r || r->m_dwTag != kTagBarline) return nullptr;
    copy->assign(r->Bytes(), r->Bytes() + r->m_nLength);
    return reinterpret_cast<const SymbolRecord*>(copy->data());
  }
  return nullptr;
}

}  // namespace

bool CStructureBuilder::GoToLastSystemStaff(int staff, int row) {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  const int parts = GetPartCount(h);
  if (parts <= 0 || !LeaveToHeader(h, row) || !GoToPart(h, row, parts - 1)) return false;
  const int pages = GetPageCount(h, row);
  if (pages <= 0 || !GoToPage(h, row, pages - 1)) return false;
  const int systems = GetSystemCount(h, row);
  return systems > 0 && GoToSystem(h, row, systems - 1) && GoToStaff(h, row, staff);
}

bool CStructureBuilder::LayOutMergedPart() {
  CScoreContext context(m_pTarget->m_pStore, nullptr);
  context.m_TextStyles = m_pTarget->m_pEditor->m_TextStyles;
  if (!m_pTarget->BeginStructureEdit(context)) return false;
  m_pTarget->EndStructureEdit(context, false, nullptr);
  return !m_pTarget->m_bStructureEditFailed;
}

void CStructureBuilder::PlanSystem(const MergedScorePart& merged, std::vector<MeasureSlot>& slots) {
  slots.clear();
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  const StaffBlock* first = GetStoreCursor(h, kEditRow)->m_pStaff;
  if (!first) return;
  const int staffWidth = first->m_rcStaff.right - first->m_rcStaff.left;
  MergedScorePart plan = merged;  // the real one does not move
  int sum = 0;
  for (;;) {
    MeasureSlot slot = plan.Slot();
    if (slot.m_nWidth == 0) {
      slot.m_nWidth = kEmptySlotStaffHeights * StaffHeight(first);
      slot.m_nCount = 1;
    }
    slots.push_back(slot);
    sum += slot.m_nWidth;
    if (sum > staffWidth || !plan.Advance(slot.m_nCount)) break;
  }
  // A slot that does not fit goes to the next system, unless it is the system's only one.
  if (sum > staffWidth && slots.size() > 1) {
    sum -= slots.back().m_nWidth;
    slots.pop_back();
  }
  // A system filled beyond half its width is stretched to the full width.
  if (sum * 2 > staffWidth && sum > 0) {
    const double scale = double(staffWidth) / sum;
    for (MeasureSlot& slot : slots) slot.m_nWidth = int(slot.m_nWidth * scale + 0.5);
  }
}

void CStructureBuilder::StartSystem(const MergedScorePart& merged) {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  CScoreContext& context = *m_pTarget->m_pEditor;
  const int staves = int(merged.m_Staves.size());
  int timeX = -1;
  for (int i = 0; i < staves && GoToLastSystemStaff(i, kEditRow); ++i) {
    const StaffBlock* block = GetStoreCursor(h, kEditRow)->m_pStaff;
    const Rect16 r = block->m_rcStaff;
    const int q = StaffHeight(block) / 4;
    const int middle = (r.top + r.bottom) / 2;
    int clef = kDefaultClef, key = kDefaultKey, time = kDefaultTimeSignature;
    // A staff that nothing fills (a part added in the dialog) opens as the nearest staff above
    // it that has a source (whose settings it took), else the nearest below: a new part of a
    // score in F major is in F major, and its measures are the others'.
    const VoiceSource* s = merged.m_Staves[i].FirstValid();
    for (int j = i - 1; !s && j >= 0; --j) s = merged.m_Staves[size_t(j)].FirstValid();
    for (int j = i + 1; !s && j < staves; ++j) s = merged.m_Staves[size_t(j)].FirstValid();
    if (s) {
      const MeasureCursor& c = s->m_Current;
      ScoreHeader* hs = c.m_pEditor->m_pHeader;
      CSavedRow keep(hs, kWalkRow);
      if (LeaveToHeader(hs, kWalkRow) && GoToPart(hs, kWalkRow, c.m_nPart)) {
        CStaffScanner scanner(c.m_pEditor, kWalkRow);
        clef = scanner.GetClefAtMeasure(c.m_nMeasure, c.m_nStaff);
        key = scanner.GetKeyAtMeasure(c.m_nMeasure, c.m_nStaff);
        if (GoToPage(hs, kWalkRow, c.m_nPage) && GoToSystem(hs, kWalkRow, c.m_nSystem) &&
            GoToStaff(hs, kWalkRow, c.m_nFoundStaff))
          time = CStaffScanner(c.m_pEditor, kWalkRow).TimeSigAt(c.m_nEnd);
      }
    }
    int x = q;  // staff x
    const int at = InsertClef(context, {r.left + x, middle}, clef);
    if (at >= 0) {
      LayoutClef(context, at, x, kEditRow);
      if (const SymbolRecord* placed = RecordIn(GetStoreCursor(h, kEditRow)->m_pStaff, at))
        x = placed->m_rcBounds.right;
    }
    if (key != 0) {
      const int k = InsertKeySignatureRecord(context, x + q, key < 0 ? kKeyFlats : kKeySharps, std::abs(key));
      if (k >= 0) {
        LayoutKeySignature(context, k, x + q, kEditRow);
        if (const SymbolRecord* placed = RecordIn(GetStoreCursor(h, kEditRow)->m_pStaff, k))
          x = placed->m_rcBounds.right;
      }
    }
    // The time signature opens the score part only; a source without one gives none (an
    // empty 0/4 signature would mean nothing).
    const bool firstSystem = GetPageIndex(h, kEditRow) == 0 && GetSystemIndex(h, kEditRow) == 0;
    timeX = std::max(timeX, x + q);
    if (i == staves - 1 && firstSystem && (time & 0xFF) != 0)
      InsertTimeSignature(context, {r.left + timeX, middle}, time & 0xFF, time >> 8 & 0xFF, 0);
  }
}

void CStructureBuilder::InsertSlotBarline(const MergedScorePart& merged, int x, bool closing) {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  CScoreContext& context = *m_pTarget->m_pEditor;
  std::vector<uint8_t> copy;
  const SymbolRecord* source = merged.m_bAligned ? SourceBarline(merged, closing, &copy) : nullptr;
  const int type = source ? RecU8(source, kBarlineTypeOffset) : kBarlineSingle;
  const Rect16 r = GetStoreCursor(h, kEditRow)->m_pStaff->m_rcStaff;
  const int at = InsertBarline(h, {x, (r.top + r.bottom) / 2}, type);
  if (at < 0) return;
  LayoutBarline(context, at);
  GoToLastSystemStaff(0, kEditRow);
  const SymbolRecord* placed = RecordIn(GetStoreCursor(h, kEditRow)->m_pStaff, at);
  if (closing && source && placed && placed->m_dwTag == kTagBarline &&
      (RecU8(source, kBarlineEndingOffset) || RecU8(source, kBarlinePassesOffset)))
    SetBarlineEnding(context, RecU16(placed, kBarlineKeyOffset), RecU8(source, kBarlineEndingOffset),
                     RecU8(source, kBarlinePassesOffset));
  GoToLastSystemStaff(0, kEditRow);
  NumberEndings(context);
}

bool CStructureBuilder::FillSystem(MergedScorePart& merged, const std::vector<MeasureSlot>& slots) {
  if (slots.empty() || merged.m_Staves.empty() || !GoToLastSystemStaff(0, kEditRow)) return false;
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  const Rect16 staff = GetStoreCursor(h, kEditRow)->m_pStaff->m_rcStaff;
  int x = staff.left;
  StartSystem(merged);
  bool more = true;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!GoToLastSystemStaff(0, kEditRow)) return false;
    if (i == 0) InsertSlotBarline(merged, x, false);
    x = std::min<int>(x + slots[i].m_nWidth, staff.right - 1);
    GoToLastSystemStaff(0, kEditRow);
    InsertSlotBarline(merged, x, true);
    for (size_t j = 0; j < merged.m_Staves.size(); ++j) {
      if (!GoToLastSystemStaff(int(j), kEditRow)) continue;
      const StaffBlock* block = GetStoreCursor(h, kEditRow)->m_pStaff;
      const std::vector<int> bars = Barlines(block);
      const int open = i < bars.size() ? bars[i] : 0;
      const int close = i + 1 < bars.size() ? bars[i + 1] : block->m_nLastRecord;
      const MergedStaff& s = merged.m_Staves[j];
      if (s.m_bHasMaterial && s.m_bOneStaff) CopyMeasure(open, close, slots[i].m_nCount, s);
    }
    more = merged.Advance(slots[i].m_nCount);
    if (!more) break;
  }
  return more;
}

bool CStructureBuilder::CopyMeasure(int start, int end, int count, const MergedStaff& staff) {
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  const StaffBlock* target = GetStoreCursor(h, kEditRow)->m_pStaff;
  const SymbolRecord* open = RecordIn(target, start);
  const SymbolRecord* close = RecordIn(target, end);
  if (!open || !close || end <= start) return false;
  if ((open->m_dwTag != kTagBarline && open->m_dwTag != kTagStaffBegin) ||
      (close->m_dwTag != kTagBarline && close->m_dwTag != kTagStaffEnd))
    return false;
  if (staff.m_Sources.empty()) return false;
  const VoiceSource& source = staff.m_Sources[0];
  const MeasureCursor& c = source.m_Current;
  if (!source.m_bValid || c.m_nStart < 0 || c.m_nEnd < 0) return true;  // nothing to copy
  if (c.m_nEnd <= c.m_nStart) return false;

  // The source's row 3 on the measure's staff; the records between its edges go after the new
  // measure's opening record, only of the voices used, a rest across the slot where the
  // source's rest stayed behind.
  ScoreHeader* hs = c.m_pEditor->m_pHeader;
  CSavedRow keep(hs, kWalkRow);
  if (!LeaveToHeader(hs, kWalkRow) || !GoToPart(hs, kWalkRow, c.m_nPart) || !GoToPage(hs, kWalkRow, c.m_nPage) ||
      !GoToSystem(hs, kWalkRow, c.m_nSystem) || !GoToStaff(hs, kWalkRow, c.m_nFoundStaff))
    return false;
  int voices[4];
  for (int v = 0; v < 4; ++v) voices[v] = staff.m_bVoiceUsed[v];
  const Rect16 r = target->m_rcStaff;
  const int openX = open->m_dwTag == kTagBarline ? GetAnchorX(open) : 0;
  const int closeX = close->m_dwTag == kTagBarline ? GetAnchorX(close) : r.right - r.left;
  return CopyMeasureRange(*c.m_pEditor, c.m_nStart, c.m_nEnd, c.m_nStart, *m_pTarget->m_pEditor, start, closeX - openX,
                          std::clamp(count, 1, kMaxRestMeasures), voices) == 1;
}

bool CStructureBuilder::MergeScorePart(const StructureScorePart& entry) {
  CScoreStore* store = m_pTarget->m_pStore;
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  const int part = GetPartIndex(h, kEditRow);
  if (part < 0 || !InsertPage(store, h, 0) || !InsertSystem(store, h, 0, Rect16(0, 0, 0, 0)) ||
      !CreateStaffBlocks(h))
    return false;
  if (!LayOutMergedPart() || !GoToLastSystemStaff(0, kEditRow)) return false;
  MergedScorePart merged(entry);
  if (merged.m_nMeasureCount - 1 < merged.m_nPlaced) {
    LayoutEdgeBarlines(*m_pTarget->m_pEditor);
    StartSystem(merged);
  } else {
    std::vector<MeasureSlot> slots;
    for (;;) {
      PlanSystem(merged, slots);
      if (!FillSystem(merged, slots)) break;
      h = m_pTarget->GetEditorHeader();
      // The next system after the last one, with its staves, laid out.
      if (!GoToLastSystemStaff(0, kEditRow) || !LeaveStaff(h, kEditRow) ||
          !InsertSystem(store, h, 1, Rect16(0, 0, 0, 0)) || !CreateStaffBlocks(h) || !LayOutMergedPart() ||
          !GoToLastSystemStaff(0, kEditRow))
        return false;
    }
  }
  h = m_pTarget->GetEditorHeader();
  RenumberMeasures(h, part);
  FinishMergedPart(part, merged);
  return true;
}

void CStructureBuilder::FinishMergedPart(int part, const MergedScorePart& merged) {
  int maps[kMaxStaffListEntries][4];
  bool any = false;
  for (int s = 0; s < kMaxStaffListEntries; ++s) {
    for (int v = 0; v < 4; ++v) maps[s][v] = -1;
    if (s >= int(merged.m_Staves.size()) || !merged.m_Staves[s].m_bOneStaff) continue;
    const MergedStaff& staff = merged.m_Staves[s];
    for (size_t k = 1; k < staff.m_Sources.size() && k <= 4; ++k) maps[s][k - 1] = staff.m_Sources[k].m_nVoice;
    any = true;
  }
  if (any) RemapPartVoices(m_pTarget->GetEditorHeader(), kEditRow, part, maps);
  RetieMarkedNotes(part);
}

// Each measure was pasted on its own, so a tie from one measure into the next came with one
// end only: the note it left is tied again to the next note of its pitch (in this system or
// the next one), and no note keeps the marks the paste left.
void CStructureBuilder::RetieMarkedNotes(int part) {
  CStoreContext& context = *m_pTarget->m_pEditor;
  ScoreHeader* h = m_pTarget->GetEditorHeader();
  ForEachStaffOfPart(context, kEditRow, part, [&] {
    for (int off = 0;;) {
      const StaffBlock* block = GetStoreCursor(h, kEditRow)->m_pStaff;
      const SymbolRecord* r = block ? RecordIn(block, off) : nullptr;
      if (!r || !r->m_nLength) break;
      const uint8_t marks = RecU8(r, kNoteTieMarksOffset) & kNoteTieMarks;
      if (r->m_dwTag == kTagNote && marks) {
        SymbolRecord* note = const_cast<SymbolRecord*>(r);
        SetRecU8(note, kNoteTieMarksOffset, uint8_t(RecU8(note, kNoteTieMarksOffset) & ~kNoteTieMarks));
        const bool tied = (RecU8(note, kNoteTiesOffset) & 0xF0) != 0;
        if ((marks & kNoteTiedOnMark) && !tied) {
          const CNoteLocator first(&context, kEditRow, off);
          // The tie records go after the note: the walk goes on from the note's end.
          if (first.m_nNote == off) InsertTie(context, first, CNoteLocator(), marks & kNoteTieAboveMark ? -1 : 1, nullptr, false);
        }
      }
      off += r->m_nLength;
    }
  });
}

}  // namespace vuvoze
