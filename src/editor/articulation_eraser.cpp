/*
 * Removes or applies articulations, ornaments and lines on the selected music of one page. Run
 * chooses the operation: without a point everything goes, with one the palette's mode and tool
 * decide. Each operation passes through Walk, which wraps the page in one undo step and hands each
 * staff to the matching pass, along with a mark telling whether the whole page or system is
 * selected. Marks on a stem are bit fields in its record and need the chord laid out again after a
 * change, while trills, slurs, ties and dynamics are records of their own, deleted through the
 * store's functions.
 */
#include "editor/articulation_eraser.h"

#include <algorithm>
#include <vector>

#include "editor/chord_layout.h"
#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/record_ops.h"
#include "editor/score_editor.h"
#include "editor/tie_insertion.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr int kToolStaccato = 16434, kToolTenuto = 16435, kToolAccent = 16437, kToolSoftAccent = 16438;
constexpr int kToolFermata = 16439, kToolMordent = 16441, kToolInvertedMordent = 16442;
// The four tremolo tools must stay consecutive: IsTremolo tests the range and ApplyToStem computes
// the stored value from the distance to the first.
constexpr int kToolTremolo1 = 16443, kToolTremolo4 = 16446, kToolTrill = 16440, kToolLegato = 16436;
constexpr int kToolDownBow = 16549, kToolUpBow = 16550;
// The order in which the current tool is looked for.
constexpr int kEraserTools[] = {kToolStaccato, kToolTenuto, kToolAccent, kToolSoftAccent, kToolFermata,
                                kToolMordent, kToolInvertedMordent, kToolTremolo1, kToolTremolo1 + 1,
                                kToolTremolo1 + 2, kToolTremolo4, kToolTrill, kToolLegato, kToolDownBow, kToolUpBow};

// Stem bytes.
constexpr int kMarks1 = 21, kMordent = 22, kInvertedMordent = 23, kMarks2 = 25, kTremolo = 26;
// RemoveAllFromStaff zeroes this whole range, so a byte placed between these two is wiped with the
// marks.
constexpr int kFirstArticulationByte = 21, kLastArticulationByte = 26;
constexpr int kStaccatoStyle = 32, kTenutoStyle = 33, kFermataStyle = 34, kAccentStyle = 35;
constexpr uint8_t kTremoloBits = 0x07;
// The document's style bytes (settings) the marks take.
constexpr size_t kStaccatoSetting = 104, kTenutoSetting = 105, kFermataSetting = 106, kAccentSetting = 107;
constexpr size_t kTrillSetting = 98;
constexpr uint8_t kPageSelected = 0x80, kSystemSelected = 0x80;
// The two add up to 0, 4, 8 or 12; a value other than 0 makes each record below count as selected.
constexpr int kPageMark = 8, kSystemMark = 4;
constexpr int kMostDeletionsAtOneOffset = 16;
constexpr int kMarkingVariantTrill = 1;

bool IsTremolo(int tool) { return tool >= kToolTremolo1 && tool <= kToolTremolo4; }

// A breve or a whole note has no stem to carry tremolo strokes.
bool RefusesTremolo(const SymbolRecord* stem) {
  const int value = RecU8(stem, kStemValueOffset);
  return value == 1 || value == 2;
}

// Above 15 means that at least one of the upper four bits is set.
bool HasNotes(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) > 15; }

}  // namespace

CArticulationEraser::CArticulationEraser(CScoreEditor& editor, int row) : m_editor(editor), m_nRow(row) {}

// Keeps only the three mode bits used here and takes the first active tool in table order. 0 means
// no tool, and both operations that need one then return false before an undo step is opened.
int CArticulationEraser::SelectTool() {
  m_nMode = m_editor.GetPaletteMode() & (kModeInsert | kModeChange | kModeDeleteGroup);
  m_nTool = 0;
  if (m_nMode == 0) return 0;
  for (int tool : kEraserTools)
    if (m_editor.IsPaletteToolActive(tool)) {
      m_nTool = tool;
      break;
    }
  // Legato can only be removed here, so in the other modes it counts as no tool.
  if (m_nTool == kToolLegato && m_nMode != kModeDeleteGroup) m_nTool = 0;
  return m_nTool;
}

// Without a point the palette is not read. In delete mode the point only selects this path; its
// coordinates go unused.
bool CArticulationEraser::Run(const Point* point) {
  if (!point) return RemoveFromSelection();
  SelectTool();
  if (m_nMode == kModeDeleteGroup) return RemoveToolFromSelection();
  return ApplyToolToSelection(point->x, point->y);
}

bool CArticulationEraser::RemoveFromSelection() { return Walk(kRemoveAll); }

bool CArticulationEraser::RemoveToolFromSelection() {
  if (!m_nTool) return false;
  m_nPlacement = 0;
  return Walk(kRemoveTool);
}

// The click supplies one placement, which then holds for every selected stem and not just the one
// hit. A tremolo has no side but still needs the click to find a stem; a trill or legato needs no
// hit at all.
bool CArticulationEraser::ApplyToolToSelection(int x, int y) {
  if (!m_nTool) return false;
  if (m_nTool == kToolTrill || m_nTool == kToolLegato) {
    m_nPlacement = 1;
  } else {
    CStaffGeometry g;
    if (!m_editor.GetStaffGeometry(m_nRow, &g, nullptr)) return false;
    CSymbolCursor finder(&m_editor, m_nRow, -1);
    const int stem = finder.HitTest(x - g.m_nLogLeft, y - g.m_nLogTop, kTagStem, g.m_nLogSpacing / 2, 0);
    const SymbolRecord* s = stem >= 0 ? RecordAt(m_editor.GetStaffBlock(m_nRow), stem) : nullptr;
    if (!s) return false;
    if (IsTremolo(m_nTool))
      m_nPlacement = 0;
    else
      m_nPlacement = y - g.m_nLogTop < (s->m_rcBounds.top + s->m_rcBounds.bottom) / 2 ? 1 : 2;
  }
  return Walk(kApplyTool);
}

// The early return comes before BeginUndo, so each step that is opened is also closed. EndUndo
// learns from the result whether a staff pass reported work.
bool CArticulationEraser::Walk(Operation op) {
  ScoreHeader* h = m_editor.GetScore();
  if (!h || !m_editor.GetPageBlock(m_nRow)) return false;
  m_editor.BeginUndo(kScopeScore);
  bool result = false;
  {
    // The inner block ends this guard's life before EndUndo, so the row is back at its old place
    // when the step closes.
    CRowPosition keep(&m_editor, m_nRow, true);
    LeaveSystem(h, m_nRow);
    const ScorePage* page = m_editor.GetPageBlock(m_nRow);
    const int pageMark = page && (page->m_bFlags & kPageSelected) ? kPageMark : 0;
    const int systems = GetSystemCount(h, m_nRow);
    for (int s = 0; s < systems; ++s) {
      LeaveSystem(h, m_nRow);
      if (!GoToSystem(h, m_nRow, s)) continue;
      const ScoreSystem* system = m_editor.GetSystemBlock(m_nRow);
      const int mark = pageMark + (system && (system->m_bFlags & kSystemSelected) ? kSystemMark : 0);
      const int staves = GetStaffCount(h, m_nRow);
      for (int t = 0; t < staves; ++t) {
        // The geometry is read again for each staff because the passes use it to turn staff
        // coordinates into page coordinates.
        if (!m_editor.GoToStaff(m_nRow, t) || !m_editor.GetStaffGeometry(m_nRow, &m_geometry, nullptr)) continue;
        switch (op) {
          case kRemoveAll: result |= RemoveAllFromStaff(mark); break;
          case kRemoveTool: result |= RemoveToolFromStaff(mark); break;
          case kApplyTool: result |= ApplyToolToStaff(mark); break;
        }
      }
    }
  }
  m_editor.EndUndo(result);
  return result;
}

namespace {

bool Selected(const SymbolRecord* r, int mark) { return mark != 0 || (r->m_bFlags & kRecordSelected); }

// The centre of a record in page units.
Rect16 PageCentre(const SymbolRecord* r, const CStaffGeometry& g) {
  // The deleting functions look a marking up by position, so the centre is passed as an empty
  // rectangle. A record from 10 to 21 on a staff whose left is 100 gives x = 15 + 100 = 115.
  const int x = (r->m_rcBounds.left + r->m_rcBounds.right) / 2 + g.m_nLogLeft;
  const int y = (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2 + g.m_nLogTop;
  return Rect16(int16_t(x), int16_t(y), int16_t(x), int16_t(y));
}

// Walks the staff's records; `each` may delete at the offset, and then returns true so that
// the record now at that offset is looked at again (at most kMostDeletionsAtOneOffset times).
template <class Each>
void WalkDeleting(CScoreEditor& editor, int row, Each each) {
  int at = 0;
  int again = 0;
  while (true) {
    // Block and record are fetched anew each round because a deletion can change what lies at the
    // offset. A zero length ends the walk, which could not advance otherwise.
    StaffBlock* block = editor.GetStaffBlock(row);
    SymbolRecord* r = RecordAt(block, at);
    if (!r || r->m_dwTag == kTagStaffEnd || r->m_nLength == 0) return;
    // The count rises only when the callback returns true. The sixteenth true in a row moves on,
    // so a callback that keeps reporting success cannot hold the walk at one offset forever.
    if (each(at, r) && ++again < kMostDeletionsAtOneOffset) continue;
    again = 0;
    at += r->m_nLength;
  }
}

}  // namespace

bool CArticulationEraser::RemoveAllFromStaff(int mark) {
  ScoreHeader* h = m_editor.GetScore();
  bool result = false;
  int lastNote = -1;
  WalkDeleting(m_editor, m_nRow, [&](int at, SymbolRecord* r) {
    const uint32_t tag = r->m_dwTag;
    // The last note is tracked before the selection test, so a selected tie finds its note even
    // when that note is not selected. A new column resets it, which keeps a tie from being matched
    // with a note of the column before.
    if (tag == kTagNote) lastNote = at;
    if (IsColumnTag(tag)) lastNote = -1;
    if (!Selected(r, mark)) return false;
    // The assignment in the return runs only after a successful deletion: it records the success
    // and gives the walk the true that makes it look at this offset again.
    if (tag == kTagTrill || tag == kTagTrillEnd)
      return DeleteMarking(h, PageCentre(r, m_geometry), SK_TRILL, kMarkingVariantTrill) >= 0 && (result = true);
    if (tag == kTagSlur || tag == kTagSlurEnd)
      return DeleteMarking(h, PageCentre(r, m_geometry), SK_SLUR, 0) >= 0 && (result = true);
    if (tag == kTagDynamicLine || tag == kTagDynamicLineEnd || tag == kTagDynamic) {
      if (m_bFlags & kKeepDynamics) return false;
      const Rect16 c = PageCentre(r, m_geometry);
      const bool gone = tag == kTagDynamic ? DeleteDynamic(h, {c.left, c.top}) >= 0
                                           : DeleteMarking(h, c, SK_DYNAMIC_LINE, RecU8(r, kMarkingVariantOffset)) >= 0;
      return gone && (result = true);
    }
    if (tag == kTagTie) {
      if ((m_bFlags & kKeepTies) || lastNote < 0) return false;
      return DeleteTieAtNote(m_editor, lastNote) > 0 && (result = true);
    }
    // Unlike the deletions above, this leaves the record in place, so the callback returns false
    // and the walk steps over it. Tremolo is tested separately from StemHasArticulations, and its
    // byte falls within the cleared range.
    if (tag == kTagStem && (StemHasArticulations(r) || RecU8(r, kTremolo) != 0)) {
      for (int b = kFirstArticulationByte; b <= kLastArticulationByte; ++b) SetRecU8(r, b, 0);
      RelayoutStem(at);
      result = true;
    }
    return false;
  });
  return result;
}

bool CArticulationEraser::RemoveToolFromStaff(int mark) {
  ScoreHeader* h = m_editor.GetScore();
  bool result = false;
  if (m_nTool == kToolTrill || m_nTool == kToolLegato) {
    const bool trill = m_nTool == kToolTrill;
    WalkDeleting(m_editor, m_nRow, [&](int, SymbolRecord* r) {
      const bool ours = trill ? (r->m_dwTag == kTagTrill || r->m_dwTag == kTagTrillEnd)
                              : (r->m_dwTag == kTagSlur || r->m_dwTag == kTagSlurEnd);
      if (!ours || !Selected(r, mark)) return false;
      const bool gone = DeleteMarking(h, PageCentre(r, m_geometry), trill ? SK_TRILL : SK_SLUR,
                                      trill ? kMarkingVariantTrill : 0) >= 0;
      result = gone;
      return gone;
    });
    return result;
  }
  // The offsets are collected first, so the chord layout started by RemoveFromStem does not run in
  // the middle of the walk.
  std::vector<int> stems;
  WalkRecords(m_editor.GetStaffBlock(m_nRow), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && Selected(r, mark) && HasNotes(r)) stems.push_back(at);
    return true;
  });
  for (int stem : stems) result |= RemoveFromStem(stem) != 0;
  return result;
}

bool CArticulationEraser::ApplyToolToStaff(int mark) {
  bool result = false;
  // A trill inserted before a later stem moves it: the stems are counted, not remembered.
  for (int k = 0;; ++k) {
    // Each round scans from the start for the k-th selected stem with notes. With three such
    // stems, k = 0, 1 and 2 each find one and k = 3 finds none, which ends the loop.
    int stem = -1, seen = 0;
    WalkRecords(m_editor.GetStaffBlock(m_nRow), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagStem && Selected(r, mark) && HasNotes(r) && seen++ == k) stem = at;
      return stem < 0;
    });
    if (stem < 0) break;
    result |= ApplyToStem(stem) != 0;
  }
  return result;
}

// A stem without an owning column is not laid out; its changed bytes stay as written. The chord
// position is set to the column and stem before the layout is called.
void CArticulationEraser::RelayoutStem(int stem) {
  ScoreHeader* h = m_editor.GetScore();
  const int column = CSymbolCursor(&m_editor, m_nRow, stem).FindOwnerColumn();
  if (column < 0) return;
  SetChordPosition(h, m_nRow, column, stem, -1);
  LayoutChord(m_editor, column, kChordModeAuto, m_nRow, 0);
}

// Returns 0 when the offset holds no stem of a chord column or the tool does not apply, otherwise
// 1, even if the mark was already absent. Layout runs only when a bit was really cleared.
int CArticulationEraser::RemoveFromStem(int stem) {
  StaffBlock* block = m_editor.GetStaffBlock(m_nRow);
  SymbolRecord* s = RecordAt(block, stem);
  const int column = s ? CSymbolCursor(&m_editor, m_nRow, stem).FindOwnerColumn() : -1;
  const SymbolRecord* c = RecordAt(block, column);
  if (!s || s->m_dwTag != kTagStem || !c || c->m_dwTag != kTagChordColumn) return 0;
  auto clear = [&](int byte, uint8_t bits) {
    if (!(RecU8(s, byte) & bits)) return false;
    SetRecU8(s, byte, uint8_t(RecU8(s, byte) & ~bits));
    return true;
  };
  bool cleared = false;
  switch (m_nTool) {
    // Marks share this byte in pairs of bits, so each case clears its own pair. With 0xB0,
    // removing staccato leaves 0x30, the tenuto.
    case kToolStaccato: cleared = RecU8(s, kMarks1) >= 64 && clear(kMarks1, 0xC0); break;
    case kToolTenuto: cleared = clear(kMarks1, 0x30); break;
    case kToolAccent: cleared = clear(kMarks1, 0x0C); break;
    case kToolSoftAccent: cleared = clear(kMarks1, 0x03); break;
    case kToolFermata: cleared = clear(kMarks2, 0x03); break;
    case kToolMordent: cleared = clear(kMordent, 0xC0); break;
    case kToolInvertedMordent: cleared = clear(kInvertedMordent, 0xC0); break;
    default:
      if (!IsTremolo(m_nTool)) return 0;
      if (RefusesTremolo(s)) return 0;
      // All three bits go whichever of the four tremolo tools is active, so the one-stroke tool
      // also removes four strokes.
      cleared = clear(kTremolo, kTremoloBits);
      break;
  }
  if (cleared) RelayoutStem(stem);
  return 1;
}

int CArticulationEraser::ApplyToStem(int stem) {
  ScoreHeader* h = m_editor.GetScore();
  StaffBlock* block = m_editor.GetStaffBlock(m_nRow);
  SymbolRecord* s = RecordAt(block, stem);
  const int column = s ? CSymbolCursor(&m_editor, m_nRow, stem).FindOwnerColumn() : -1;
  const SymbolRecord* c = RecordAt(block, column);
  if (!s || s->m_dwTag != kTagStem || !c || c->m_dwTag != kTagChordColumn) return 0;
  const uint8_t* settings = ScoreDocSettings(h);
  const bool lower = m_nPlacement == 2;
  bool changed = false;
  // Replaces the masked bits and leaves the neighbours alone. An unchanged byte does not set the
  // flag, which spares the chord a layout when the mark is already there.
  auto write = [&](int byte, uint8_t mask, uint8_t bits) {
    const uint8_t now = uint8_t((RecU8(s, byte) & ~mask) | bits);
    if (now == RecU8(s, byte)) return;
    SetRecU8(s, byte, now);
    changed = true;
  };
  switch (m_nTool) {
    case kToolStaccato:
      // In each pair the upper bit says that the mark is present and the lower bit that it sits on
      // the lower side. A tenuto placed low on a byte of 0x80 gives 0x80 | 0x30 = 0xB0, keeping
      // the staccato.
      write(kMarks1, 0xC0, lower ? 0xC0 : 0x80);
      SetRecU8(s, kStaccatoStyle, settings[kStaccatoSetting]);
      break;
    case kToolTenuto:
      write(kMarks1, 0x30, lower ? 0x30 : 0x20);
      SetRecU8(s, kTenutoStyle, settings[kTenutoSetting]);
      break;
    case kToolAccent:
      write(kMarks1, 0x0C, lower ? 0x0C : 0x08);
      SetRecU8(s, kAccentStyle, settings[kAccentSetting]);
      break;
    // Both accents can be set together, since their bits are separate, but they share one style
    // byte and one setting.
    case kToolSoftAccent:
      write(kMarks1, 0x03, lower ? 0x03 : 0x02);
      SetRecU8(s, kAccentStyle, settings[kAccentSetting]);
      break;
    case kToolFermata:
      write(kMarks2, 0x03, lower ? 3 : 2);
      SetRecU8(s, kFermataStyle, settings[kFermataSetting]);
      break;
    case kToolMordent: write(kMordent, 0xC0, lower ? 0xC0 : 0x80); break;
    case kToolInvertedMordent: write(kInvertedMordent, 0xC0, lower ? 0xC0 : 0x80); break;
    // The bows ignore the placement: 0x80 is down and 0x40 is up. Writing through the mask 0xC0
    // makes one replace the other, while the fermata in the low two bits stays.
    case kToolDownBow:
      if (!(RecU8(s, kMarks2) & 0x80)) write(kMarks2, 0xC0, 0x80);
      break;
    case kToolUpBow:
      if (!(RecU8(s, kMarks2) & 0x40)) write(kMarks2, 0xC0, 0x40);
      break;
    case kToolTrill: {
      if (m_nMode != kModeInsert && m_nMode != kModeChange) return 1;
      const int ls = m_geometry.m_nLogSpacing;
      const int x = (s->m_rcBounds.left + s->m_rcBounds.right) / 2 + m_geometry.m_nLogLeft;
      // The trill goes one space above the column's top, or above the line one space over the
      // staff if that is higher. With spacing 8, column top -20 and staff top 100, y is -20 + 100
      // - 8 = 72.
      const int y = std::min<int>(-ls, c->m_rcBounds.top) + m_geometry.m_nLogTop - ls;
      const int made = InsertMarking(m_editor, Rect16(int16_t(x), int16_t(y), int16_t(x), int16_t(y)), SK_TRILL,
                                     kMarkingVariantTrill, true, false, false);
      if (made < 0) return 0;
      // The insertion can move records, so the block is fetched again and the earlier stem and
      // column pointers are not used past here. The result packs two offsets: 0x01400100 means
      // begin 0x100 and end 0x140.
      StaffBlock* now = m_editor.GetStaffBlock(m_nRow);
      const int begin = made & 0xFFFF, end = (made >> 16) & 0xFFFF;
      if (SymbolRecord* t = RecordAt(now, begin)) {
        t->m_nAnchorOffset = 0;
        SetRecU8(t, kMarkingPlaybackOffset, settings[kTrillSetting]);
        LayoutTrill(m_editor, m_nRow, begin, end);
      }
      return 1;
    }
    default:
      if (!IsTremolo(m_nTool)) return 0;
      if (RefusesTremolo(s)) return 1;
      // Tool 16445 stores 16445 - 16443 + 1 = 3, so the four tools give 1 to 4 and fit the three
      // bits.
      write(kTremolo, kTremoloBits, uint8_t(m_nTool - kToolTremolo1 + 1));
      break;
  }
  if (changed) RelayoutStem(stem);
  return 1;
}

}  // namespace vuvoze
