// The note, rest and accidental palettes: a note or rest entered at the clicked staff
// position, a chord's value changed, a note or chord deleted by group, and sharps, flats and
// naturals put on notes, on trills and on the ornaments of a stem. Each action is one undo
// step; the dispatcher (tool_dispatch.cpp) brings the beams and the staff's sequence up to
// date afterwards.

#include "editor/note_tools.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "editor/chord_layout.h"
#include "editor/mark_layout.h"
#include "editor/record_ops.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "editor/stem_services.h"
#include "editor/store_services.h"
#include "editor/symbol_hiding.h"
#include "notation/symbol_extents.h"
#include "scoremidi/score_midi_api.h"
#include "store/articulations.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/markings.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"
#include "store/stem_links.h"

namespace vuvoze {

namespace {

constexpr int kTieIdOffset = 16;
constexpr int kTrillTypeOffset = 18;
// The ornament bytes of a stem that can carry an accidental, in the order they are tried.
constexpr int kOrnamentBytes[] = {24, 22, 23};
// A note may be entered from five and a half line spaces below the bottom line to as far
// above the top line (exclusive).
constexpr int kLowestEntryStep = 116;
constexpr int kHighestEntryStep = 148;
// Rest glyphs whose place on the staff is fixed.
constexpr int kWholeRestSymbol = 44;
constexpr int kHalfRestSymbol = 45;

// Whether the column at `column` carries an arpeggio reaching other staves.
bool ColumnHasStaffSpanningArpeggio(StaffBlock* block, int column) {
  bool spans = false;
  const SymbolRecord* c = RecordAt(block, column);
  if (!c) return false;
  WalkRecords(block, column + c->m_nLength, [&](int, SymbolRecord* r) {
    if (r->m_dwTag != kTagArpeggio) return false;  // the arpeggio stands before the first stem
    spans = r->m_nLength > kArpeggioLastStaffOffset &&
            RecU8(r, kArpeggioFirstStaffOffset) != RecU8(r, kArpeggioLastStaffOffset);
    return false;
  });
  return spans;
}

// The chord column of the staff whose rectangle holds the staff x; -1.
int ColumnAtStaffX(StaffBlock* block, int x) {
  int found = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag) && x >= r->m_rcBounds.left && x <= r->m_rcBounds.right) found = at;
    return found < 0 && r->m_dwTag != kTagStaffEnd;
  });
  return found;
}

// True when the stem at `stem` has a tie whose other record is not on this staff (it runs
// into the previous or the next system): deleting the stem then changes that staff too.
bool StemTiedAcrossSystems(StaffBlock* block, int stem) {
  const SymbolRecord* s = RecordAt(block, stem);
  if (!s) return false;
  std::vector<std::pair<uint16_t, uint32_t>> ties;
  WalkRecords(block, stem + s->m_nLength, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem || IsColumnTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd) return false;
    if (r->m_dwTag == kTagTie || r->m_dwTag == kTagTieEnd) ties.emplace_back(RecU16(r, kTieIdOffset), uint32_t(r->m_dwTag));
    return true;
  });
  for (const auto& tie : ties) {
    // Plain copies: clang 14 cannot capture a structured binding in a lambda.
    const uint16_t id = tie.first;
    const uint32_t partner = tie.second == kTagTie ? kTagTieEnd : kTagTie;
    bool found = false;
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      found = r->m_dwTag == partner && RecU16(r, kTieIdOffset) == id;
      return !found;
    });
    if (!found) return true;
  }
  return false;
}

}  // namespace

NoteToolValue NoteToolValueOf(int toolId) {
  if (toolId >= kToolFirstNote && toolId <= kToolLastNote) {
    const int value = toolId - kToolFirstNote + 1;
    return {value, value <= 3 ? 9 + value : 13, true};
  }
  if (toolId >= kToolFirstRest && toolId <= kToolLastRest) {
    const int value = toolId - kToolFirstRest + 1;
    return {value, 42 + value, false};
  }
  if (toolId == kToolMultiMeasureRest) return {kValueRest, 91, false};
  return {0, 0, false};
}

NoteEntryFlags ComputeNoteEntryFlags(int toolId, const NoteEntryOptions& o) {
  NoteEntryFlags f;
  const NoteToolValue v = NoteToolValueOf(toolId);
  if (!v.note) return f;  // rests: no stem flags, no beams
  int beam = 0;
  if (o.beamToolsEnabled) {
    if (o.rightBeam)
      beam = 0x0F;
    else if (o.middleBeam)
      beam = 0xFF;
    else if (o.leftBeam)
      beam = o.changeMode ? 0xFF : 0xF0;
  }
  if (toolId >= kToolFirstNote + 2) {  // a half note or shorter has a stem
    f.stemFlags = (o.stemDown ? kStemDown : kStemUp) | (beam != 0 ? kStemBeamed : 0x01);
  }
  if (toolId >= kToolFirstNote + 3 && beam == 0) beam = 0x0F;
  // The beam count of the value, on the sides the tool chose.
  const int32_t n = toolId - (kToolFirstNote + 3);
  f.beamByte = uint8_t(int32_t(beam) & (n | (n << 4)));
  return f;
}

namespace {

// 1 sharp, 2 flat, 3 natural; 0 for another code (the bracket bit aside) or in Delete by Group.
int OrnamentAccidentalOf(int mode, int code) {
  if (mode == int(kModeDeleteGroup)) return 0;
  switch (code & ~kAccidentalBracketed) {
    case kAccidentalSharp: return 1;
    case kAccidentalFlat: return 2;
    case kAccidentalNatural: return 3;
    default: return 0;
  }
}

}  // namespace

uint8_t SetAccidentalBits(uint8_t byte, int mode, int code) {
  constexpr uint8_t bits[] = {0, 0x02, 0x04, 0x08};
  return uint8_t((byte & ~0x0E) | bits[OrnamentAccidentalOf(mode, code)]);
}

uint8_t SetTrillAccidental(uint8_t type, int mode, int code) {
  constexpr uint8_t kinds[] = {1, 2, 4, 6};
  return uint8_t((type & 0xF8) | kinds[OrnamentAccidentalOf(mode, code)]);
}

bool CScoreEditor::IsPaletteToolActive(int id) const { return m_pPalettes && m_pPalettes->IsToolActive(id); }

int CScoreEditor::ApplyNoteTool(int toolId, Rect* rect, const CZoomRatio* zoom) {
  (void)zoom;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  if (editMode == kModeEditShape) return m_nShapeItem >= 0 ? PlaceShapeItem() : kToolNothing;
  if (editMode != kModeInsert && editMode != kModeChange && editMode != kModeDeleteGroup) return kToolNothing;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!rect || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  StaffBlock* block = GetStaffBlock(kEditRow);
  const Point at{rect->left, rect->top};

  // 1-2: value, dots, stem and beam flags.
  NoteToolValue v = NoteToolValueOf(toolId);
  if (v.value == 0) return kToolNothing;
  const bool multiRest = toolId == kToolMultiMeasureRest;
  if (multiRest) v.value = kValueRest | ((m_pPalettes ? m_pPalettes->GetMultiRestCount() : 2) & 0x7F);
  const bool grace = IsPaletteToolActive(kToolGraceNoteOption);
  const int dots = IsPaletteToolActive(kToolDotOption) ? 1 : IsPaletteToolActive(kToolDoubleDotOption) ? 2 : 0;
  NoteEntryOptions o;
  o.beamToolsEnabled = m_pPalettes && m_pPalettes->IsToolEnabled(kToolRightBeamOption);
  o.rightBeam = IsPaletteToolActive(kToolRightBeamOption);
  o.middleBeam = IsPaletteToolActive(kToolMiddleBeamOption);
  o.leftBeam = IsPaletteToolActive(kToolLeftBeamOption);
  o.changeMode = editMode == kModeChange;
  o.stemDown = DefaultStemDown(g, at.y, m_nPressButtons, mode);
  const NoteEntryFlags f = ComputeNoteEntryFlags(toolId, o);
  CSymbolExtents extents;
  extents.Attach(&g);
  const int glyphWidth = extents.GetWidth(v.symbol, 0), glyphHeight = extents.GetHeight(v.symbol, 0);

  // 3: the undo scope.
  int scope = kScopeStaff;
  if (multiRest) {
    scope = kScopeSystem;
  } else if (editMode == kModeDeleteGroup) {
    const int stem = FindStemAtPoint(*this, kEditRow, at);
    const SymbolRecord* s = RecordAt(block, stem);
    if (stem >= 0 && StemTiedAcrossSystems(block, stem))
      scope = kScopeScore;
    else if (s && (RecU8(s, kStemCoveredOffset) & kStemArpeggioMark))
      scope = kScopeSystem;
  } else if (editMode == kModeInsert && !grace) {
    const int column = ColumnAtStaffX(block, at.x - g.m_nLogLeft);
    if (column >= 0 && ColumnHasStaffSpanningArpeggio(block, column)) scope = kScopeSystem;
  }
  if (!multiRest && StoreFindStemLinks(*this, kEditRow) != 0) scope = kScopeScore;
  const bool wide = scope == kScopeScore || scope == kScopeSystemPair || multiRest;

  BeginUndo(scope);
  m_dwEditState |= kEditStateSoundNotes;
  int result = kToolNothing;
  if (editMode == kModeInsert) {
    // 5a: the staff position must be within reach of the staff, and on a staff of lines only
    // (the music font's own spacing) on a line.
    const int step = StaffPositionOfY(h, kEditRow, at.y - g.m_nLogTop);
    bool placeable = step > kLowestEntryStep && step < kHighestEntryStep;
    if (placeable && g.m_bEntryFlag) {
      const int fromTop = kPositionTopLine - step;
      placeable = fromTop % 2 == 0 && fromTop >= 0 && fromTop <= 2 * g.m_nLines - 2;
    }
    int column = -1;
    if (placeable) {
      const int dotsOrWidth = multiRest ? glyphWidth / 2 : dots;
      column = grace ? InsertGraceNote(h, at, v.value, dotsOrWidth, f.stemFlags, v.note, f.beamByte)
                     : InsertChord(*this, at, v.value, dotsOrWidth, f.stemFlags, v.note, f.beamByte, kAnyVoice, true);
    }
    if (column >= 0) {
      result = wide ? kToolChangedAll : kToolChangedSystem;
      if (!multiRest) {
        block = GetStaffBlock(kEditRow);
        int y = at.y - glyphHeight / 2;
        if (toolId == kToolFirstRest + 1)
          y = g.m_nLogTop + g.m_nLogSpacing;
        else if (toolId == kToolFirstRest + 2)
          y = g.m_nLogTop + 2 * g.m_nLogSpacing + g.m_nLogUnit - extents.GetHeight(kHalfRestSymbol, 0);
        const int stem = GetStemOffset(h, kEditRow);
        if (SymbolRecord* s = RecordAt(block, stem); s && s->m_dwTag == kTagStem) {
          if (mode & kModeHiddenSymbols) SetSymbolHidden(*this, kEditRow, stem, kHideSymbol);
          if (ColumnHasStaffSpanningArpeggio(block, column)) SetRecU8(s, kStemCoveredOffset, RecU8(s, kStemCoveredOffset) | kStemArpeggioMark);
          SetRecordPoint(s, at.x - glyphWidth / 2 - g.m_nLogLeft, y - g.m_nLogTop, 0, 0, s->m_nAnchorOffset);
        }
        if (LayoutChord(*this, column, kChordModeAuto, kEditRow, 0) < 0) result = kToolNothing;
      }
    }
    (void)kWholeRestSymbol;
  } else if (editMode == kModeChange) {
    const int changed =
        ChangeChordAt(*this, at, m_nPressButtons, v.value, dots, f.stemFlags, v.note, f.beamByte, grace);
    if (changed >= 0) {
      result = multiRest ? kToolChangedAll : kToolChangedSystem;
      if (!multiRest) {
        const int column = changed & 0xFFFF, neighbour = (changed >> 16) & 0xFFFF;
        if (neighbour != 0 && neighbour != kNoNeighbour) LayoutChord(*this, neighbour, kChordModeAuto, kEditRow, 0);
        if (LayoutChord(*this, column, kChordModeAuto, kEditRow, 0) < 0) result = kToolNothing;
      }
    }
  } else {
    const int stem = multiRest ? -1 : FindStemAtPoint(*this, kEditRow, at);
    const bool unlinked = stem >= 0 && UnlinkStem(*this, kEditRow, stem) != 0;
    const int column = DeleteChordAt(*this, at, v.value, dots, f.stemFlags, v.note, f.beamByte, grace, unlinked);
    if (column >= 0) {
      result = wide ? kToolChangedAll : kToolChangedSystem;
      if (column > 0 && !multiRest) LayoutChord(*this, column, kChordModeAuto, kEditRow, 0);
    }
  }
  m_dwEditState &= ~kEditStateSoundNotes;
  EndUndo(result != kToolNothing);
  return result;
}

int CScoreEditor::ApplyAccidentalTool(int toolId, Rect* rect, const CZoomRatio* zoom) {
  (void)zoom;
  const uint32_t editMode = GetPaletteMode() & kEditModeMask;
  if (editMode == kModeEditShape) return m_nShapeItem >= 0 ? PlaceShapeItem() : kToolNothing;
  if (editMode != kModeInsert && editMode != kModeChange && editMode != kModeDeleteGroup) return kToolNothing;
  int code = AccidentalCodeOfTool(toolId);
  if (code == 0 || !rect) return kToolNothing;
  if (IsPaletteToolActive(kToolParenthesisOption)) code |= kAccidentalBracketed;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Point at{rect->left, rect->top};
  BeginUndo(kScopeStaff);
  int result = kToolNothing;
  // 1: the note under the point.
  const int done = editMode == kModeDeleteGroup ? ClearNoteProperty(h, at, kNoteAccidental)
                                                : SetNoteProperty(*this, at, kNoteAccidental, code);
  if (done > 0) {
    if (LayoutChord(*this, GetColumnOffset(h, kEditRow), kChordModeAuto, kEditRow, 0) >= 0) result = kToolChangedStaff;
  } else {
    StaffBlock* block = GetStaffBlock(kEditRow);
    const int sx = at.x - g.m_nLogLeft, sy = at.y - g.m_nLogTop;
    // 2: a trill under the point takes it, on both of its records.
    int trill = -1;
    WalkRecords(block, 0, [&](int offset, SymbolRecord* r) {
      const Rect16 b = r->m_rcBounds;
      if (r->m_dwTag == kTagTrill && sx >= b.left && sx <= b.right && sy >= b.top && sy <= b.bottom) trill = offset;
      return trill < 0;
    });
    if (trill >= 0) {
      SymbolRecord* t = RecordAt(block, trill);
      const uint8_t type = SetTrillAccidental(RecU8(t, kTrillTypeOffset), int(editMode), code);
      SetRecU8(t, kTrillTypeOffset, type);
      const uint16_t id = RecU16(t, kTieIdOffset);
      int end = -1;
      WalkRecords(block, trill, [&](int offset, SymbolRecord* r) {
        if (r->m_dwTag == kTagTrillEnd && RecU16(r, kTieIdOffset) == id) end = offset;
        return end < 0;
      });
      if (end >= 0) SetRecU8(RecordAt(block, end), kTrillTypeOffset, type);
      ScoreMidi().UpdateMidiForStaff(h, kEditRow, vuvoze::GetStaffIndex(h, kEditRow), vuvoze::GetSystemIndex(h, kEditRow),
                                     vuvoze::GetPageIndex(h, kEditRow), vuvoze::GetPartIndex(h, kEditRow), 0);
      LayoutTrill(*this, kEditRow, trill, end);
      result = kToolChangedStaff;
    } else {
      // 3: the ornament of the stem nearest to the point in the chord column under it.
      const int column = ColumnAtStaffX(block, sx);
      int best = -1, bestDistance = 0;
      if (column >= 0) {
        CVrteCursor chord(this, kEditRow, column);
        for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
          const SymbolRecord* r = RecordAt(block, s);
          if (!r || RecU8(r, kStemFlagsOffset) <= 15) continue;
          const int distance = std::abs((r->m_rcBounds.top + r->m_rcBounds.bottom) / 2 - sy);
          if (best < 0 || distance < bestDistance) best = s, bestDistance = distance;
        }
      }
      if (SymbolRecord* s = RecordAt(block, best)) {
        for (int byte : kOrnamentBytes) {
          if (RecU8(s, byte) == 0) continue;
          SetRecU8(s, byte, SetAccidentalBits(RecU8(s, byte), int(editMode), code));
          SetChordPositionAt(*this, kEditRow, best);
          if (LayoutChord(*this, column, kChordModeAuto, kEditRow, 0) >= 0) result = kToolChangedStaff;
          break;
        }
      }
    }
  }
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
