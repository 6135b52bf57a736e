/*
 * Lets the mouse drag notes, rests, texts, chord symbols, the lyric line and the part heading,
 * showing each move by writing directly into the stored score. In each tracker Begin() checks the
 * button, the mode and what was hit and keeps the starting value, Move() writes a value worked out
 * from the pointer, and End() or Cancel() makes the tracker idle again. They work on whatever the
 * edit row points at, so that row must stay put between the calls. Only a drag of selected notes
 * and rests opens an undo step here; End() commits it through real note moves and Cancel() takes
 * it back.
 */
#include "editor/drag_trackers.h"

#include <algorithm>

#include "editor/page_heading.h"
#include "editor/page_rects.h"
#include "editor/score_editor.h"
#include "editor/score_layout.h"
#include "editor/score_selection.h"
#include "editor/tie_insertion.h"
#include "notation/symbol_tables.h"
#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/note_heads.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/text_pool.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kToolCluster = 16409;
constexpr int kTieId = 16;
constexpr int kStemTop = 10;  // stem: the top of its rectangle
// The limits on rests and notes hold for each staff, the one on ties for the whole system. Items
// beyond them are left out of the drag.
constexpr int kMaxRests = 127, kMaxNotes = 511, kMaxTies = 127;
constexpr int kDotWidthPercent = 16;

bool LeftHeld(const TrackerPress& p) { return p.buttons & kMouseLeft; }
// Shift and edit-shape are masked out before the comparison, so change mode is accepted with or
// without them.
bool ChangeMode(const TrackerPress& p) {
  return (p.mode & kEditModeMask & ~(kModeShiftChange | kModeEditShape)) == kModeChange;
}

int HeadGlyph(int code) {
  int32_t out[2] = {0, 0};
  LookupSymbolColumn(code, NoteGlyphLookup, out);
  return out[0];
}

// The page area a note's head takes beside its stem, widened for its accidental and dots: the
// stem's width and a line space either side, a line space above and below its step.
Rect NoteArea(const SymbolRecord* note, const SymbolRecord* stem, int glyph, const CStaffGeometry& g) {
  (void)glyph;
  // At least 1, so that the area does not shrink to nothing on a very small staff.
  const int space = std::max(1, g.m_nLogSpacing);
  const int y = g.StepToY(RecU8(note, kNoteStepByte), 0);
  Rect r{stem->m_rcBounds.left - space, y - space, stem->m_rcBounds.right + space, y + space};
  if (RecU8(note, kNoteAccidental) > 3) r.left -= space;
  // The low four bits hold the number of dots, each adding 16 percent of the staff height,
  // rounded. With a height of 64 and two dots, (64 * 16 + 50) / 100 gives 10, so the right side
  // grows by 20.
  r.right += (RecU8(stem, kStemDotsOffset) & 0x0F) * ((g.m_nLogHeight * kDotWidthPercent + 50) / 100);
  return Grow({r.left + g.m_nLogLeft, r.top + g.m_nLogTop, r.right + g.m_nLogLeft, r.bottom + g.m_nLogTop}, space);
}

}  // namespace

// ---- notes and rests -----------------------------------------------------------------------------

void CNoteDragTracker::Clear() {
  m_nStart = 0;
  m_nStem = m_nNote = -1;
  m_bSelection = false;
  m_aStaves.clear();
  m_aTies.clear();
  m_nStepDelta = 0;
  m_rcRedraw = {};
}

void CNoteDragTracker::Join(const Rect& r) { m_rcRedraw = Union(m_rcRedraw, r); }

// A press takes one of three courses: an unselected rest with shift, an unselected note with shift
// or the cluster tool, or, when the stem hit is selected, the whole selection with shift. A note
// head is looked for first and the stem's rectangle second, so m_nNote stays -1 when only the stem
// was hit.
bool CNoteDragTracker::Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press) {
  if (!LeftHeld(press) || !ChangeMode(press) || IsActive()) return false;
  Clear();
  m_pEditor = &editor;
  if (!editor.GetStaffGeometry(kEditRow, &m_geometry) || m_geometry.m_bEntryFlag) return false;
  ScoreHeader* h = editor.GetScore();
  const bool shift = press.mode & kModeShiftChange;
  CStemCursor finder(&editor, kEditRow, -1);
  int note = finder.FindNoteAt(x, y);
  int stem = note >= 0 ? GetStemOffset(h, kEditRow) : -1;
  if (note < 0) {
    Point staff;
    finder.PageToStaff(&staff, x, y);
    stem = finder.FindAt(staff.x, staff.y, kTagStem);
  }
  StaffBlock* block = editor.GetStaffBlock(kEditRow);
  SymbolRecord* s = RecordAt(block, stem);
  if (stem <= 0 || !s) return false;
  m_ptPress = {x, y};
  m_nStem = stem;
  m_nNote = note;
  if (!(s->m_bFlags & kRecordSelected)) {
    const int code = RecU8(s, kStemValueOffset);
    // The high four bits of the stem's flags are zero for a rest, which has no note records to
    // move.
    if ((RecU8(s, kStemFlagsOffset) >> 4) == 0) {
      if (!shift) return false;
      int32_t glyph[1] = {0};
      LookupSymbolColumn(code, RestGlyphLookup, glyph);
      m_nGlyph = glyph[0];
      m_nStart = RecI16(s, kStemTop);
      // Clear() leaves 0 in m_nStart, so a real top of 0 needs another value. 0x10000 lies outside
      // the 16-bit range of a stored top and cannot be mistaken for one; Move() and Cancel() turn
      // it back into 0.
      if (m_nStart == 0) m_nStart = 0x10000;  // a rest at the staff's top still counts as taken
      Rect r;
      s->m_rcBounds.ToRect(&r);
      m_rcRedraw = {r.left + m_geometry.m_nLogLeft, r.top + m_geometry.m_nLogTop, r.right + m_geometry.m_nLogLeft,
                    r.bottom + m_geometry.m_nLogTop};
      return true;
    }
    if ((shift || press.tool == kToolCluster) && note >= 0) {
      const SymbolRecord* n = RecordAt(block, note);
      m_nGlyph = HeadGlyph(code);
      m_nStart = RecU8(n, kNoteStepByte);
      const uint8_t placement = RecU8(n, kNoteSideOffset);
      if (placement & (kNoteOnStaffBelow | kNoteOnStaffAbove)) {
        // A note drawn on the neighbouring staff moves in that staff's geometry.
        CRowPosition keep(&editor, kWalkRow, true);
        // m_geometry is replaced by the neighbouring staff's, since Move() reads the pointer's
        // height against it. The note's record itself stays in the edit row's block.
        if (editor.CopyRowPosition(kWalkRow, kEditRow, kDepthStaff) == kDepthStaff &&
            GoToStaff(h, kWalkRow, (placement & kNoteOnStaffBelow) ? kStepNext : -1))
          editor.GetStaffGeometry(kWalkRow, &m_geometry);
      }
      m_rcRedraw = NoteArea(n, s, m_nGlyph, m_geometry);
      return true;
    }
    Clear();
    return false;
  }
  if (!shift) {
    Clear();
    return false;
  }
  m_nStart = RecI16(s, kStemTop);
  if (m_nStart == 0) m_nStart = 0x10000;
  m_bSelection = true;
  m_nStartStaff = GetStaffIndex(h, kEditRow);
  // Collecting changes no records, so the undo step is opened only after something was found and
  // an empty selection needs no closing.
  CollectSelection();
  size_t collected = 0;
  for (const StaffLists& l : m_aStaves) collected += l.rests.size() + l.notes.size();
  if (collected == 0) {
    Clear();
    return false;
  }
  editor.BeginUndo(kScopeSystem);
  return true;
}

// Fills m_aStaves with one element per staff, empty ones included, because Move() and
// CommitSelection() use the index as the staff number. The walk row is used, so the edit row stays
// on the pressed staff.
void CNoteDragTracker::CollectSelection() {
  CScoreEditor& editor = *m_pEditor;
  ScoreHeader* h = editor.GetScore();
  CRowPosition keep(&editor, kWalkRow, true);
  if (editor.CopyRowPosition(kWalkRow, kEditRow, kDepthSystem) != kDepthSystem) return;
  const int staves = GetStaffCount(h, kWalkRow);
  for (int t = 0; t < staves; ++t) {
    StaffLists lists;
    if (!GoToStaff(h, kWalkRow, t)) {
      m_aStaves.push_back(lists);
      continue;
    }
    // Read before the block is examined, so a staff that yields no notes or rests still has its
    // geometry. Move() needs that of the starting staff for its scale.
    editor.GetStaffGeometry(kWalkRow, &lists.geometry);
    StaffBlock* block = editor.GetStaffBlock(kWalkRow);
    if (block && (block->m_bFlags & 0x80)) {
      int stem = -1;
      // Notes follow their stem in the records, so the last selected stem is remembered and
      // applies to the notes and ties after it. An unselected stem, a rest or a new column ends
      // that run.
      WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag == kTagStem) {
          stem = (r->m_bFlags & kRecordSelected) ? at : -1;
          if (stem >= 0 && (RecU8(r, kStemFlagsOffset) >> 4) == 0 && int(lists.rests.size()) < kMaxRests) {
            lists.rests.push_back(at);
            stem = -1;
          }
        } else if (IsColumnTag(r->m_dwTag)) {
          stem = -1;
        } else if (r->m_dwTag == kTagNote && stem >= 0 && int(lists.notes.size()) < kMaxNotes) {
          lists.notes.push_back({stem, at});
          lists.steps.push_back(RecU8(r, kNoteStepByte));
        } else if (r->m_dwTag == kTagTie && stem >= 0 && !lists.notes.empty() && int(m_aTies.size()) < kMaxTies) {
          // A tie follows the note it starts at, which is the last one collected. Its head point
          // is stored in page units, because the record offsets can change before the tie is made
          // again.
          const SymbolRecord* n = RecordAt(block, lists.notes.back().second);
          const Point head = CalcNoteHeadPoint(n, RecordAt(block, stem), lists.geometry);
          m_aTies.push_back({RecU16(r, kTieId),
                             {head.x + lists.geometry.m_nLogLeft, head.y + lists.geometry.m_nLogTop},
                             RecU8(n, kNoteStepByte),
                             t,
                             false});
        } else if (r->m_dwTag == kTagTieEnd) {
          // Every tie end is compared, whether its own stem is selected or not. Only ties whose
          // end turns up later in this walk are made again by CommitSelection().
          for (TieEntry& e : m_aTies)
            if (e.id == RecU16(r, kTieId)) e.endMet = true;
        }
        return true;
      });
    }
    m_aStaves.push_back(lists);
  }
}

bool CNoteDragTracker::Move(int y) {
  if (!IsActive()) return false;
  CScoreEditor& editor = *m_pEditor;
  ScoreHeader* h = editor.GetScore();
  if (m_bSelection) {
    const CStaffGeometry& start = m_aStaves[size_t(m_nStartStaff)].geometry;
    // The pointer's distance is turned into a number of steps: YToStep() counts from the top line,
    // so that line's step is taken off. The starting staff's height is used for all staves, so
    // every note moves by the same number of steps.
    const int delta = YToStep(start.m_nLogHeight, y - m_ptPress.y) - kTopLineStep;
    CRowPosition keep(&editor, kWalkRow, true);
    editor.CopyRowPosition(kWalkRow, kEditRow, kDepthSystem);
    for (size_t t = 0; t < m_aStaves.size(); ++t) {
      StaffLists& l = m_aStaves[t];
      if (l.rests.empty() && l.notes.empty()) continue;
      if (!GoToStaff(h, kWalkRow, int(t))) continue;
      StaffBlock* block = editor.GetStaffBlock(kWalkRow);
      const int height = std::max(1, start.m_nLogHeight);
      // Rests move by distance, not by step, scaled to the size of their own staff. A pointer
      // moved down 10 on a starting staff 64 high moves rests on a staff 48 high by 7.5, rounded
      // to 8.
      const int offset = int(double(y - m_ptPress.y) * l.geometry.m_nLogHeight / height + 0.5);
      if (offset != l.restOffset) {
        for (int rest : l.rests)
          if (SymbolRecord* r = RecordAt(block, rest)) {
            // offset counts from the press, so only the part not yet applied is added. If 8 was
            // applied before and 11 is wanted now, the rest moves by 3.
            r->m_rcBounds.Offset(0, offset - l.restOffset);
            Rect b;
            r->m_rcBounds.ToRect(&b);
            Join(Grow({b.left + l.geometry.m_nLogLeft, b.top + l.geometry.m_nLogTop, b.right + l.geometry.m_nLogLeft,
                       b.bottom + l.geometry.m_nLogTop},
                      l.geometry.m_nLogSpacing));
          }
        l.restOffset = offset;
      }
      if (delta != m_nStepDelta)
        for (size_t i = 0; i < l.notes.size(); ++i) {
          SymbolRecord* n = RecordAt(block, l.notes[i].second);
          const SymbolRecord* s = RecordAt(block, l.notes[i].first);
          if (!n || !s) continue;
          // Worked out from the step at the press, so repeated moves do not add up.
          SetRecU8(n, kNoteStepByte, uint8_t(l.steps[i] + delta));
          Join(NoteArea(n, s, m_nGlyph ? m_nGlyph : HeadGlyph(RecU8(s, kStemValueOffset)), l.geometry));
        }
    }
    // Stored only after the loop, because every staff compares delta with the previous value.
    m_nStepDelta = delta;
    return true;
  }
  StaffBlock* block = editor.GetStaffBlock(kEditRow);
  SymbolRecord* s = RecordAt(block, m_nStem);
  if (!s) return false;
  if (m_nNote < 0) {
    // A rest follows the pointer.
    if (y == m_ptPress.y) return false;
    // 0x10000 stands for a top of 0, as set in Begin().
    const int startTop = m_nStart == 0x10000 ? 0 : m_nStart;
    const int height = s->m_rcBounds.bottom - s->m_rcBounds.top;
    s->m_rcBounds.top = int16_t(startTop + (y - m_ptPress.y));
    s->m_rcBounds.bottom = int16_t(s->m_rcBounds.top + height);
    Rect b;
    s->m_rcBounds.ToRect(&b);
    Join(Grow({b.left + m_geometry.m_nLogLeft, b.top + m_geometry.m_nLogTop, b.right + m_geometry.m_nLogLeft,
               b.bottom + m_geometry.m_nLogTop},
              m_geometry.m_nLogSpacing));
    return true;
  }
  SymbolRecord* n = RecordAt(block, m_nNote);
  if (!n) return false;
  // A single note goes to the step under the pointer itself, not to its old step plus a distance.
  const int step = YToStep(m_geometry.m_nLogHeight, y - m_geometry.m_nLogTop);
  if (step == RecU8(n, kNoteStepByte)) return false;
  // The area is joined before and after the change, so that both the old and the new place are
  // repainted.
  Join(NoteArea(n, s, m_nGlyph, m_geometry));
  SetRecU8(n, kNoteStepByte, uint8_t(step));
  Join(NoteArea(n, s, m_nGlyph, m_geometry));
  return true;
}

// Until now the notes have only had their step byte changed for display. Here each gets its old
// step back and is then moved properly by MoveNoteAt(), after which the staff's chords are laid
// out and its MIDI data is updated.
void CNoteDragTracker::CommitSelection() {
  CScoreEditor& editor = *m_pEditor;
  ScoreHeader* h = editor.GetScore();
  IScoreMidi& midi = ScoreMidi();
  CRowPosition keep(&editor, kEditRow, true);
  const int staves = int(m_aStaves.size());
  for (int t = 0; t < staves; ++t) {
    StaffLists& l = m_aStaves[size_t(t)];
    if (l.rests.empty() && l.notes.empty()) continue;
    if (!GoToStaff(h, kEditRow, t)) continue;
    if (m_nStepDelta != 0 && !l.notes.empty()) {
      // Switched off while the notes move, so the staff is brought up to date once by
      // UpdateMidiForStaff() below. The previous setting is put back afterwards.
      const bool sync = EnableMidiSync(StoreOf(h), false);
      // From the last note back, so that each move leaves the earlier offsets as they were.
      for (size_t i = l.notes.size(); i-- > 0;) {
        // Block and records are fetched anew on each pass, since the move before may have changed
        // them.
        StaffBlock* block = editor.GetStaffBlock(kEditRow);
        SymbolRecord* n = RecordAt(block, l.notes[i].second);
        const SymbolRecord* s = RecordAt(block, l.notes[i].first);
        if (!n || !s) continue;
        // The target must be taken while the record still holds the dragged step, and the source
        // only after the old step is back.
        const Point target = CalcNoteHeadPoint(n, s, l.geometry);
        SetRecU8(n, kNoteStepByte, uint8_t(l.steps[i]));
        const Point source = CalcNoteHeadPoint(n, s, l.geometry);
        SetChordPositionAt(editor, kEditRow, l.notes[i].second);
        MoveNoteAt(editor, {source.x + l.geometry.m_nLogLeft, source.y + l.geometry.m_nLogTop},
                   {target.x + l.geometry.m_nLogLeft, target.y + l.geometry.m_nLogTop});
      }
      EnableMidiSync(StoreOf(h), sync);
    }
    LayoutMeasureChords(editor, true, kChordModeAuto, 0);
    midi.UpdateMidiForStaff(h, kEditRow, t, GetSystemIndex(h, kEditRow), GetPageIndex(h, kEditRow),
                            GetPartIndex(h, kEditRow), 0);
  }
  if (m_nStepDelta != 0) {
    // Ties that started at moved notes are tied again to the moved notes.
    for (const TieEntry& e : m_aTies) {
      if (!e.endMet || !GoToStaff(h, kEditRow, e.staff)) continue;
      CStaffGeometry g;
      editor.GetStaffGeometry(kEditRow, &g);
      // The head's height at the press is shifted by the distance between the old and the new
      // step, which gives the point where the moved note now lies. Its x is unchanged, as this
      // drag is vertical only.
      const int y = e.head.y + (g.StepToY(e.step + m_nStepDelta, 0) - g.StepToY(e.step, 0));
      CNoteLocator first;
      if (!first.InitAtPoint(&editor, kEditRow, e.head.x, y)) continue;
      CNoteLocator second;
      InsertTie(editor, first, second, 0, nullptr, true);
    }
  }
  bool restsMoved = false;
  for (const StaffLists& l : m_aStaves) restsMoved |= l.restOffset != 0;
  // Without a change of step or a shifted rest the undo step is closed uncommitted.
  editor.EndUndo(m_nStepDelta != 0 || restsMoved);
}

// Returns -1 when nothing was held, 0 when a selection has been committed here, and 1 when the
// caller still has to carry out the move of a single note or rest.
int CNoteDragTracker::End() {
  if (!IsActive()) return -1;
  CScoreEditor& editor = *m_pEditor;
  int result = 0;
  if (m_bSelection) {
    CommitSelection();
  } else {
    StaffBlock* block = editor.GetStaffBlock(kEditRow);
    if (m_nNote >= 0)
      if (SymbolRecord* n = RecordAt(block, m_nNote)) SetRecU8(n, kNoteStepByte, uint8_t(m_nStart));
    // The tool at the release point makes the move real; the pressed note is current for it.
    SetChordPositionAt(editor, kEditRow, m_nNote >= 0 ? m_nNote : m_nStem);
    result = 1;
  }
  const Point press = m_ptPress;
  Clear();
  m_ptPress = press;
  return result;
}

bool CNoteDragTracker::Cancel() {
  if (!IsActive()) return false;
  CScoreEditor& editor = *m_pEditor;
  StaffBlock* block = editor.GetStaffBlock(kEditRow);
  if (m_bSelection) {
    // The system's undo step holds every byte as the press found it.
    editor.TakeBackUndoStep();
  } else if (m_nNote >= 0) {
    if (SymbolRecord* n = RecordAt(block, m_nNote)) SetRecU8(n, kNoteStepByte, uint8_t(m_nStart));
  } else if (SymbolRecord* s = RecordAt(block, m_nStem)) {
    // The height is taken before the top changes, so the rest keeps its size.
    const int height = s->m_rcBounds.bottom - s->m_rcBounds.top;
    s->m_rcBounds.top = int16_t(m_nStart == 0x10000 ? 0 : m_nStart);
    s->m_rcBounds.bottom = int16_t(s->m_rcBounds.top + height);
  }
  Clear();
  return true;
}

// ---- texts and chord symbols --------------------------------------------------------------------

CGuitarChordDragTracker::CGuitarChordDragTracker() : CTextDragTracker(kTagGuitarChord) {}

bool CTextDragTracker::Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press) {
  if (!LeftHeld(press) || !ChangeMode(press) || !(press.mode & kModeShiftChange) || IsActive()) return false;
  m_pEditor = &editor;
  CSymbolCursor cursor(&editor, kEditRow, -1);
  Point staff;
  cursor.PageToStaff(&staff, x, y);
  const int offset = cursor.FindAt(staff.x, staff.y, m_dwTag);
  const SymbolRecord* r = cursor.GetRecord();
  if (offset < 0 || !r) return false;
  m_nOffset = offset;
  m_ptPress = {x, y};
  // A record whose top lies on the staff's top line has a start of 0 and is not dragged.
  m_nStartTop = r->m_rcBounds.top;
  m_nApplied = 0;
  Rect page;
  cursor.GetRecordPageRect(&page);
  m_rcRedraw = page;
  // False when the start is 0, so the caller learns whether the drag has really begun.
  return IsActive();
}

// Shifts the caught record by dy and adds this to m_nApplied, the total that Cancel() reverses.
// For chord symbols the other selected ones on the staff move along; the caught one is skipped in
// the walk so that it does not move twice.
void CTextDragTracker::MoveBy(int dy) {
  StaffBlock* block = m_pEditor->GetStaffBlock(kEditRow);
  auto move = [&](SymbolRecord* r) {
    r->m_rcBounds.Offset(0, dy);
    Rect b;
    r->m_rcBounds.ToRect(&b);
    m_rcRedraw = Union(m_rcRedraw, Grow({b.left + block->m_rcStaff.left, b.top + block->m_rcStaff.top,
                                          b.right + block->m_rcStaff.left, b.bottom + block->m_rcStaff.top},
                                         32));
  };
  if (SymbolRecord* r = RecordAt(block, m_nOffset)) move(r);
  if (m_dwTag == kTagGuitarChord)
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (at != m_nOffset && r->m_dwTag == m_dwTag && (r->m_bFlags & kRecordSelected)) move(r);
      return true;
    });
  m_nApplied += dy;
}

bool CTextDragTracker::Move(int y) {
  if (!IsActive() || y == m_ptPress.y) return false;
  StaffBlock* block = m_pEditor->GetStaffBlock(kEditRow);
  const SymbolRecord* r = RecordAt(block, m_nOffset);
  if (!r) return false;
  // Only the distance still missing is applied. With a start of 40, a pointer 12 below the press
  // and a present top of 45, dy is 40 + 12 - 45 = 7.
  const int dy = m_nStartTop + (y - m_ptPress.y) - r->m_rcBounds.top;
  if (dy == 0) return false;
  MoveBy(dy);
  return true;
}

bool CTextDragTracker::End() {
  if (!IsActive()) return false;
  m_nStartTop = 0;
  m_nOffset = -1;
  return true;
}

bool CTextDragTracker::Cancel() {
  if (!IsActive()) return false;
  // Must run before End(), which forgets the record's offset.
  MoveBy(-m_nApplied);
  return End();
}

// ---- the lyric line ---------------------------------------------------------------------------------

int CLyricLineDragTracker::GetLinePosition(CScoreEditor& editor) {
  const StaffBlock* block = editor.GetStaffBlock(kEditRow);
  // A stored value of 0 means that no position has been set, and one is worked out below.
  if (block && block->m_nFileValue != 0) return block->m_nFileValue;
  Rect staff;
  editor.GetStaffRect(kEditRow, &staff);
  const int h = staff.Height();
  const int index = editor.GetStaffIndex(kEditRow);
  if (index >= 0 && index + 1 < editor.GetStaffCount(kEditRow)) {
    CRowPosition guard(&editor, kWalkRow, true);
    Rect next;
    if (editor.CopyRowPosition(kWalkRow, kEditRow, kDepthStaff) == kDepthStaff &&
        editor.GoToStaff(kWalkRow, index + 1) && editor.GetStaffRect(kWalkRow, &next)) {
      const int d = next.top - staff.top;
      // Centres a band as high as the staff in the gap before the next staff. With h = 40 and d =
      // 120 the result is 40 + 20 = 60: the band covers 60 to 100 in a gap from 40 to 120, leaving
      // 20 on either side.
      if (d != h) return h + ((d - 2 * h) >> 1);
    }
  }
  return h + 20;
}

bool CLyricLineDragTracker::Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press) {
  if (!LeftHeld(press) || IsActive()) return false;
  if (!(press.mode & kModeEditShape) && !(press.mode & kModeShiftChange)) return false;
  StaffBlock* block = editor.GetStaffBlock(kEditRow);
  if (!block) return false;
  // Only a staff with a lyric has a line to drag.
  bool lyric = false;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    // The length is checked first because a column record may be too short to hold the 16-bit
    // lyric field. The walk stops at the first lyric found.
    lyric |= r->m_dwTag == kTagChordColumn && r->m_nLength >= kColumnLyricOffset + 2 && RecI16(r, kColumnLyricOffset) != 0;
    return !lyric;
  });
  if (!lyric) return false;
  const int p = GetLinePosition(editor);
  Rect staff;
  editor.GetStaffRect(kEditRow, &staff);
  // The line is caught within the staff's rectangle shifted down by p, so the area is as wide and
  // as high as the staff.
  const Rect area{staff.left, staff.top + p, staff.right, staff.bottom + p};
  if (!area.Contains({x, y})) return false;
  m_pEditor = &editor;
  // The raw value is kept, not p. If it was 0, Cancel() restores 0 and the line returns to its
  // computed position.
  m_nStored = block->m_nFileValue;
  block->m_nFileValue = int16_t(p);
  m_ptPress = {x, y};
  m_nStartLine = p;
  return true;
}

bool CLyricLineDragTracker::Move(int y) {
  if (!IsActive() || y == m_ptPress.y) return false;
  StaffBlock* block = m_pEditor->GetStaffBlock(kEditRow);
  if (!block) return false;
  Rect staff, band;
  m_pEditor->GetStaffBand(kEditRow, &staff, &band);
  int line = m_nStartLine + (y - m_ptPress.y);
  const int most = staff.bottom - band.top;
  // A value of 0 would be read by GetLinePosition() as no position at all, hence the lower bound
  // of 1.
  line = std::max(line, 1);
  if (line > most) line = most;
  block->m_nFileValue = int16_t(line);
  return true;
}

bool CLyricLineDragTracker::End() {
  if (!IsActive()) return false;
  m_nStartLine = 0;
  return true;
}

bool CLyricLineDragTracker::Cancel() {
  if (!IsActive()) return false;
  if (StaffBlock* block = m_pEditor->GetStaffBlock(kEditRow)) block->m_nFileValue = int16_t(m_nStored);
  return End();
}

// ---- the heading ----------------------------------------------------------------------------------------

bool CHeadingDragTracker::Begin(CScoreEditor& editor, int x, int y, const TrackerPress& press) {
  if (!LeftHeld(press) || IsActive()) return false;
  if (!(press.mode & kModeEditShape) && !(press.mode & kModeShiftChange)) return false;
  ScoreHeader* h = editor.GetScore();
  // The heading can be caught only on the part's first page, and only when a title or composer is
  // shown.
  if (GetPageIndex(h, kEditRow) != 0) return false;
  const HeadingShown shown = PartHeadingShown(editor, kEditRow);
  if (!shown.title && !shown.composer) return false;
  ScorePart* part = editor.GetPartBlock(kEditRow);
  const PageFormat* f = editor.GetPageFormat(kEditRow);
  if (!part || !f) return false;
  const int top = part->m_nSetting;
  // The heading is caught between the side margins in a band 200 units high from its stored top;
  // the right and bottom edges are excluded.
  if (x < f->m_nMarginLeft || x >= f->m_nWidth - f->m_nMarginRight || y < top || y >= top + 200) return false;
  m_pEditor = &editor;
  m_ptPress = {x, y};
  m_nStartOffset = top;
  return true;
}

bool CHeadingDragTracker::Move(int y) {
  if (!IsActive() || y == m_ptPress.y) return false;
  // Measured from the offset at the press: a start of 60 with the pointer 30 lower gives 90,
  // however many moves came between.
  if (ScorePart* part = m_pEditor->GetPartBlock(kEditRow)) part->m_nSetting = int16_t(m_nStartOffset + y - m_ptPress.y);
  return true;
}

bool CHeadingDragTracker::End() {
  if (!IsActive()) return false;
  // Only the tracker's own state is cleared; the part keeps the last offset written by Move().
  m_nStartOffset = kInactive;
  return true;
}

bool CHeadingDragTracker::Cancel() {
  if (!IsActive()) return false;
  // Writes the old offset back before End() overwrites m_nStartOffset.
  if (ScorePart* part = m_pEditor->GetPartBlock(kEditRow)) part->m_nSetting = int16_t(m_nStartOffset);
  return End();
}

}  // namespace vuvoze
