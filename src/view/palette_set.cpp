/*
 * Keeps the edit mode and the selected palette tools and turns the two into the cursor the score
 * views show. A choice enters through SelectTool, which flips selection bits in the shared flag
 * bytes, re-enables the dependent beam and grace note tools, updates the buttons, may ask for
 * parameters and ends by refreshing the cursor. ChooseCursor derives a cursor id from mode and
 * tool, and RefreshCursor hands the result to the registered widgets. Saving and restoring replay
 * tools through the same SelectTool path, so the flags have to be cleared before a restore.
 */
#include "view/palette_set.h"

#include <QCursor>
#include <QWidget>
#include <algorithm>

#include "editor/palette_symbols.h"
#include "store/staff_block.h"
#include "view/palette_bar.h"
#include "view/palette_icons.h"

namespace vuvoze {
namespace {

// Note and rest tools that take a dot with them (the breves do not).
bool IsDottableNote(int id) {
  return (id >= kToolWhole && id <= kToolNote128) || (id >= kToolRestWhole && id <= kToolRest128);
}
bool IsDot(int id) { return id == kToolDot || id == kToolDoubleDot; }
bool IsNoteOrRestTool(int id) {
  return (id >= kToolBreve && id <= kToolNote128) || (id >= kToolRestBreve && id <= kToolRest128);
}

}  // namespace

// Saving at once gives RestoreToolState a valid state, Insert with no tool, even when nobody has
// saved before.
CPaletteSet::CPaletteSet() : m_hCursor(Qt::ArrowCursor) { SaveToolState(); }

CPaletteSet::~CPaletteSet() { DestroyPalettes(); }

uint32_t CPaletteSet::SetMode(uint32_t mask, uint32_t bits) {
  // Only the bits in mask are cleared, but bits is not limited to mask: a bit outside it is
  // switched on and stays on.
  m_dwMode = (m_dwMode & ~mask) | bits;
  return m_dwMode;
}

void CPaletteSet::ToggleMode(uint32_t bit) {
  if (!(m_dwMode & bit)) {
    // This slot is shared with SaveToolState, so entering a mode replaces the edit mode stored
    // there, and a later RestoreToolState returns to this one.
    m_dwSavedMode = m_dwMode & kEditModeMask;
    SetMode(kEditModeMask, bit);
    return;
  }
  SetMode(kEditModeMask, m_dwSavedMode);
  const bool fallsBackToInsert = bit == kModeSelect || bit == kModeZoom || bit == kModeEditShape;
  // When the saved mode was the very mode being left, putting it back would leave the user stuck
  // in it.
  if (fallsBackToInsert && (m_dwMode & bit)) SetMode(kEditModeMask, kModeInsert);
}

int CPaletteSet::GetCurrentTool() const {
  for (int id = kFirstToolId; id <= kLastToolId; ++id) {
    const uint8_t f = m_flags.Get(id);
    if ((f & kToolExclusive) && (f & kToolSelected))
      return id >= kToolRehearsalA && id <= kToolRehearsalJ ? id - kRehearsalLetterOffset : id;
  }
  return 0;
}

// Both bits count because EnableRangeIfSelected changes only the enabled bit: a beam option can
// stay selected after its note value is gone.
bool CPaletteSet::IsToolActive(int id) const { return m_flags.IsSelected(id) && m_flags.IsEnabled(id); }

int CPaletteSet::FindSelectedTool(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (m_flags.IsSelected(id)) return id;
  return 0;
}

void CPaletteSet::ClearToolSelection(bool all) {
  for (int id = kFirstToolId; id <= kLastToolId; ++id)
    if (all || m_flags.IsExclusive(id)) m_flags.SetBits(id, kToolSelected, false);
}

// Flips one tool, first clearing the exclusive tools that cannot stay beside it. With a quarter
// and a dot selected, choosing an eighth clears the quarter and keeps the dot; choosing a breve
// clears both.
void CPaletteSet::ToggleToolBits(int id) {
  if (m_flags.IsExclusive(id)) {
    for (int other = kFirstToolId; other <= kLastToolId; ++other) {
      if (other == id || !m_flags.IsExclusive(other) || !m_flags.IsSelected(other)) continue;
      // A dot goes with the note or rest it dots, and the note with its dot.
      if (IsDot(other) && IsDottableNote(id)) continue;
      if (IsDot(id) && IsDottableNote(other)) continue;
      m_flags.SetBits(other, kToolSelected, false);
    }
  }
  m_flags.SetBits(id, kToolSelected, !m_flags.IsSelected(id));
}

void CPaletteSet::EnableRangeIfSelected(int first, int last, int first2, int last2) {
  const bool any = FindSelectedTool(first, last) != 0;
  for (int id = first2; id <= last2; ++id) m_flags.SetBits(id, kToolEnabled, any);
}

int CPaletteSet::SelectTool(int id) {
  if (!IsToolId(id)) {
    ChooseCursor(GetCurrentTool(), false);
    RefreshCursor(false);
    return 0;
  }
  const int palette = m_flags.PaletteOf(id);
  // TogglePalette would hide a palette that is already showing, hence the visibility test. A dot
  // does not bring up its palette.
  if (!IsDot(id) && HasPalettes() && !IsPaletteVisible(palette)) TogglePalette(kFirstPaletteId + palette);
  ToggleToolBits(id);
  // The beam tools are options among themselves: one at a time.
  if (!m_flags.IsExclusive(id) && m_flags.IsSelected(id) && id >= kToolRightBeam && id <= kToolLeftBeam)
    for (int other = kToolRightBeam; other <= kToolLeftBeam; ++other)
      if (other != id) m_flags.SetBits(other, kToolSelected, false);
  // Beams and grace notes need a note value of an eighth or shorter (grace notes, without a
  // beam, one of an eighth to a thirty-second).
  if (FindSelectedTool(kToolRightBeam, kToolLeftBeam)) {
    // One call covers the beams and the grace note, which relies on the grace note's id following
    // the beam ids. With a beam selected, a 64th or 128th enables grace notes too.
    EnableRangeIfSelected(kToolEighth, kToolNote128, kToolRightBeam, kToolGraceNote);
  } else {
    EnableRangeIfSelected(kToolEighth, kToolNote128, kToolRightBeam, kToolLeftBeam);
    EnableRangeIfSelected(kToolEighth, kToolThirtySecond, kToolGraceNote, kToolGraceNote);
  }
  UpdateButtons();
  RunToolDialog(id);
  RefreshCursor(false);
  // Remembered even when this call has just deselected the tool.
  if (IsNoteOrRestTool(id)) m_nLastNoteTool = id;
  return 1;
}

int CPaletteSet::SaveToolState() {
  m_nSavedTool = GetCurrentTool();
  m_nSavedBeamTool = FindSelectedTool(kToolRightBeam, kToolLeftBeam);
  m_nSavedDotTool = FindSelectedTool(kToolDot, kToolDoubleDot);
  m_dwSavedMode = m_dwMode & kEditModeMask;
  return int(m_dwSavedMode);
}

void CPaletteSet::RestoreToolState() {
  // The restoring bit keeps RunToolDialog quiet while the saved tools are selected again; mode
  // bits outside the edit mask survive.
  m_dwMode = (m_dwMode & ~kEditModeMask) | m_dwSavedMode | kModeRestoring;
  // SelectTool toggles, so a tool still selected here would be switched off instead of restored.
  ClearToolSelection(true);
  // A letter rehearsal tool was saved as its number; it comes back as the letter shown.
  int tool = m_nSavedTool;
  if (m_bLetters && tool >= kToolRehearsal1 && tool <= kToolRehearsal10) tool += kRehearsalLetterOffset;
  SelectTool(tool);
  if (m_nSavedBeamTool) SelectTool(m_nSavedBeamTool);
  // If the saved current tool was itself the dot, it is already selected by now, and selecting it
  // again would turn it off.
  if (m_nSavedDotTool && !FindSelectedTool(kToolDot, kToolDoubleDot)) SelectTool(m_nSavedDotTool);
  m_dwMode &= ~kModeRestoring;
}

bool CPaletteSet::CanToggleChange(int id) {
  return id != kToolTie && id != kToolMultipleTie && id != kToolMultiRest && !IsDot(id);
}

// The qualified name reaches the free function; unqualified, the call would find this member
// instead.
bool CPaletteSet::CanEditShape(uint32_t tag) const { return vuvoze::CanEditShape(m_dwMode, tag); }

void CPaletteSet::RunToolDialog(int id) {
  // A second click that deselects the tool asks nothing.
  if ((m_dwMode & kModeRestoring) || !m_flags.IsExclusive(id) || !m_flags.IsSelected(id)) return;
  if (id != kToolMultiRest && id != kToolCustomTimeSig && id != kToolCustomGroup) return;
  if (m_runDialog) m_runDialog(id, m_params);
}

// ---- cursors ----

int CPaletteSet::ChooseCursor(int tool, bool buttonDown) {
  // The chain below is a priority list: the first mode that matches decides, and the tool counts
  // only when none does. The hidden cursor set before it lasts only if no later branch replaces
  // it.
  m_nCursorId = tool;
  m_dwMode &= ~kModeStandardCursor;
  int id = -1;  // -1: no cursor yet
  bool arrow = false;
  if ((m_dwMode & kModeHidden) && !tool) id = kCursorHidden;
  if (m_dwMode & kModeShiftChange) {
    id = kCursorShift;
  } else if (m_dwMode & kModeZoom) {
    id = kCursorZoom;
    m_dwMode |= kModeStandardCursor;
  } else if (m_dwMode & (kModePaste | kModePasteReplace)) {
    id = kCursorPaste;
  } else if (m_dwMode & (kModeSelect | kModeSelectRight)) {
    id = kCursorSelect;
  } else if (m_dwMode & kModeDeleteAny) {
    id = kCursorDeleteAny;
  } else if (m_dwMode & (kModeProperties | kModeVoiceColor)) {
    arrow = true;
  } else if (m_dwMode & kModeHand) {
    id = buttonDown ? kCursorHandDown : kCursorHand;
  } else if (m_dwMode & kModeEditShape) {
    id = kCursorEditShape;
  } else if (tool) {
    id = tool;
    // The offsets add up. An eighth in Change with an active right beam gives its tool id + 256 +
    // 768; in Delete by Group it gives id + 512 + 768.
    if ((m_dwMode & kModeChange) || ((m_dwMode & kModeInsert) && tool == kToolLyric))
      id += kCursorChangeOffset;
    else if (m_dwMode & kModeDeleteGroup)
      id += kCursorDeleteOffset;
    if (tool >= kToolHalf && tool <= kToolNote128 && (m_dwMode & kModeInsert) && (m_dwMode & 0x02))
      id += kCursorFlippedOffset;
    if (tool >= kToolEighth && tool <= kToolNote128) {
      if (IsToolActive(kToolRightBeam))
        id += kCursorRightBeamOffset;
      else if (IsToolActive(kToolMiddleBeam))
        id += kCursorMiddleBeamOffset;
      else if (IsToolActive(kToolLeftBeam))
        id += kCursorLeftBeamOffset;
    }
    // GetCurrentTool reports letter tools by their numbers, so the letter offset is added here,
    // after the mode offset. The three ranges are therefore the plain, Delete by Group and Change
    // ids.
    auto inRehearsal = [](int v, int base) { return v >= base && v <= base + (kToolRehearsal10 - kToolRehearsal1); };
    if (m_bLetters && (inRehearsal(id, kToolRehearsal1) || inRehearsal(id, kToolRehearsal1 + kCursorDeleteOffset) ||
                       inRehearsal(id, kToolRehearsal1 + kCursorChangeOffset)))
      id += kRehearsalLetterOffset;
  }
  std::optional<QCursor> cursor;
  if (arrow)
    cursor = QCursor(Qt::ArrowCursor);
  else if (id >= 0 && m_loadCursor)
    cursor = m_loadCursor(uint16_t(id));
  // Reached when no branch chose an id, no loader is set or the loader has no such cursor.
  if (!cursor) {
    m_dwMode |= kModeStandardCursor;
    m_hCursor = QCursor(Qt::ArrowCursor);
    m_nShownCursor = kCursorArrow;
  } else {
    m_hCursor = *cursor;
    m_nShownCursor = arrow ? kCursorArrow : int(uint16_t(id));
  }
  return m_nShownCursor;
}

void CPaletteSet::RefreshCursor(bool buttonDown) {
  ChooseCursor(GetCurrentTool(), buttonDown);
  // Widgets destroyed since the last refresh leave null pointers, which must go before the loop
  // dereferences them.
  std::erase_if(m_cursorClients, [](const QPointer<QWidget>& w) { return w.isNull(); });
  for (const QPointer<QWidget>& w : m_cursorClients) w->setCursor(m_hCursor);
}

void CPaletteSet::AddCursorClient(QWidget* w) {
  if (!w) return;
  // Removing first keeps a widget listed once however often it is added.
  RemoveCursorClient(w);
  m_cursorClients.emplace_back(w);
  w->setCursor(m_hCursor);
}

void CPaletteSet::RemoveCursorClient(QWidget* w) {
  std::erase_if(m_cursorClients, [w](const QPointer<QWidget>& c) { return c.isNull() || c.data() == w; });
}

}  // namespace vuvoze
