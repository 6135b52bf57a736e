#include "sequencer/note_tools.h"

#include <algorithm>
#include <cstdlib>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/piano_key.h"
#include "playback/sequence_playback.h"
#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

// Keys sounded by the keyboard strip play at full velocity.
constexpr uint8_t kKeyVelocity = 127;
constexpr int kPortOfMapper = 0;
constexpr int kAllOutputs = 255;

CSequencePlayback* PlaybackOf(CMidView& view) {
  CMidDoc* doc = view.GetMidDoc();
  return doc ? CSequencePlayback::Of(*doc) : nullptr;
}

// The key row (index 0-95) under a device y of a mapping.
int RowAt(const CMappingDC& dc, int y) { return CKeyBoard::KeyFromLogY(dc.DPtoLPY(y)); }
int RowAt(CMidView& view, int y) { return RowAt(view.m_mapDC, y); }

// A track's mapping lent by the view for the length of a scope.
class LentMapping {
 public:
  LentMapping(CMidView& view, int track) : m_view(view), m_dc(view.GetMapDC(track)) {}
  ~LentMapping() {
    if (m_dc) m_view.ReleaseMapDC();
  }
  LentMapping(const LentMapping&) = delete;
  LentMapping& operator=(const LentMapping&) = delete;
  explicit operator bool() const { return m_dc != nullptr; }
  CMappingDC& operator*() const { return *m_dc; }

 private:
  CMidView& m_view;
  CMappingDC* m_dc;
};

// Sounds a key through a track's voice slot.
void PlayPreviewOn(CMidView& view, int trackIndex, int slot, uint8_t key, uint8_t velocity) {
  CMidDoc* doc = view.GetMidDoc();
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  if (!playback) return;
  CMidiTrack* track = doc->m_Song.GetTrack(trackIndex);
  slot = std::max(0, slot) & 0x0F;
  const uint16_t portKey = track ? track->m_aSlotKey[slot] : uint16_t(slot);
  const int port = portKey >> 4;
  playback->m_Player.PlayPreviewNote(uint8_t(portKey & 0x0F), key, velocity,
                                     port == kPortOfMapper ? kAllOutputs : port - 1, true);
}

// A note sounds in a piano roll on the roll's voice; the overview, which shows no one voice,
// sounds it on the note's own track and voice.
void PlayNotePreview(CMidView& view, const CMidiNote& note, uint8_t key, uint8_t velocity) {
  if (view.m_bOverview)
    PlayPreviewOn(view, note.m_nTrack, note.GetChannel(), key, velocity);
  else
    PlayViewPreview(view, key, velocity);
}

// The velocity a bar of a device height stands for: its height in logical units, kept to
// the velocities a note can sound with (a bar as tall as its row would give 128).
uint8_t VelocityOfHeight(const CMappingDC& dc, int deviceHeight) {
  const int height = std::abs(dc.DPtoLPSize({0, deviceHeight}).y);
  return uint8_t(std::clamp(height, 1, int(CMidiNote::kMaxVelocity)));
}

// The device y of the middle of a key row.
int RowMiddle(CMidView& view, int row) {
  int32_t bottom = 0;
  CKeyBoard::KeyToLogY(row, &bottom, nullptr);
  return view.m_mapDC.LPtoDPY(bottom + kPianoKeyHeight / 2);
}

}  // namespace

void PlayViewPreview(CMidView& view, uint8_t key, uint8_t velocity) {
  PlayPreviewOn(view, view.m_nTrack, view.m_nChanSlot, key, velocity);
}

CMidiNote* TieChainHead(CMidiNote* on) {
  if (!on || !on->IsTied()) return on;
  CMidiNote* head = AsNoteEvent(FollowTieChain(on));
  return head ? head : on;
}

void StopViewPreview(CMidView& view) {
  if (CSequencePlayback* playback = PlaybackOf(view)) playback->m_Player.StopPreviewNote(0, 0);
}

// ---- note tool ----

CNoteTool::CNoteTool(CMidView& view) : CMidEditTool(&view), m_view(view) {}

int CNoteTool::GetMaxHeight() const { return std::max(1, m_nKeyPixels); }

int CNoteTool::GetMoveStepY() const { return std::max(1, m_nKeyPixels); }

CMidiNote* CNoteTool::NoteOn() const {
  auto* off = dynamic_cast<CMidiNote*>(m_pItem);
  if (!off) return nullptr;
  // A bar that spans a tie chain stands for the chain's head.
  return TieChainHead(off->IsNoteOn() ? off : off->PartnerNote());
}

int CNoteTool::OnLButtonDown(uint32_t flags, int x, int y, int handle) {
  const bool follower = handle != kHandleNone;
  const int r = CMidEditTool::OnLButtonDown(flags, x, y, handle);
  if (r == kToolNotTaken || follower) return r;
  CMidiNote* on = NoteOn();
  CMidDoc* doc = m_view.GetMidDoc();
  if (!on || !doc) return r;
  {
    LentMapping map(m_view, on->m_nTrack);
    m_nPressRow = map ? RowAt(*map, (m_rect.top + m_rect.bottom) / 2) : -1;
  }
  m_nSoundingKey = on->GetKey();
  PlayNotePreview(m_view, *on, on->GetKey(), on->GetVelocity());
  const bool control = flags & kMouseControl;
  if (!control && !on->IsSelected()) doc->m_Song.ResetSelection(m_view.AsObserver());
  if (control && on->IsSelected()) {
    on->Select(false, true, m_view.AsObserver());
    // A deselected note is not dragged.
    m_wFlags &= ~(kToolArmed | kToolDragging);
    m_nHandle = kHandleNone;
    m_view.CaptureMouse(false);
    return kToolTaken;
  }
  on->Select(true, true, m_view.AsObserver());
  return (m_wFlags & kToolArmed) ? kToolPrimary : r;
}

int CNoteTool::OnMouseMove(uint32_t flags, int x, int y, int handle) {
  if (!(flags & (kMouseLeft | kMouseRight)) || !(m_wFlags & (kToolArmed | kToolDragging)))
    return CMidEditTool::OnMouseMove(flags, x, y, handle);
  m_view.SetupMapping();
  // Over the keyboard strip and the ruler the note stays where it is.
  if (x < m_view.KeybWidth || y < m_view.AxesWidth) return kToolTaken;
  int useX = x;
  if (m_nHandle == kHandleBody && !(flags & kMouseShift)) {
    // In another row the note keeps its time unless Shift frees it.
    const int rowHeight = std::max(1, m_nKeyPixels);
    if (std::abs(y - PressY()) >= (rowHeight + 1) / 2) useX = PressX();
  }
  const int r = CMidEditTool::OnMouseMove(flags, useX, y, handle);
  CMidiNote* on = NoteOn();
  if ((m_wFlags & kToolDragging) && m_nHandle == kHandleBody && !(m_wFlags & kToolFollows) && on &&
      m_nPressRow >= 0) {
    // Each key row the bar reaches sounds, counted from the note's own key.
    int key = -1;
    {
      LentMapping map(m_view, on->m_nTrack);
      if (map) key = std::clamp(on->GetKey() + RowAt(*map, (m_rcDrag.top + m_rcDrag.bottom) / 2) - m_nPressRow, 0, 127);
    }
    if (key >= 0 && key != m_nSoundingKey) {
      m_nSoundingKey = key;
      PlayNotePreview(m_view, *on, uint8_t(key), on->GetVelocity());
    }
  }
  return r;
}

int CNoteTool::OnLButtonUp(uint32_t flags, int x, int y, int handle) {
  const bool dragging = m_wFlags & kToolDragging;
  const int dragHandle = m_nHandle;
  const MidiRect before = m_rect;
  const int r = CMidEditTool::OnLButtonUp(flags, x, y, handle);
  CMidiNote* on = NoteOn();
  CMidDoc* doc = m_view.GetMidDoc();
  if (!on || !doc || r == kToolNotTaken) return r;
  const bool changed = dragging && !(m_rcDrag == before);
  if (!changed) {
    if (m_wFlags & kToolFollows) return r;  // a follower of a click
    if (!(flags & kMouseControl)) doc->m_Song.ResetSelection(m_view.AsObserver());
    on->Select(false, false, nullptr);
    on->Select(true, true, m_view.AsObserver());
    doc->m_Song.SetSelectionRange(doc->m_nSelStart, doc->m_nSelStart, m_view.AsObserver());
    return r;
  }
  // A bar spanning a tie chain is edited as the one note the chain sounds: the chain becomes
  // that plain note first (in the release's undo step).
  if ((m_wFlags & kToolSpansTies) && on->Untie()) on = NoteOn();
  if (!on || !on->PartnerNote()) return r;
  MidiRect moved = m_rcDrag;
  if (dragHandle == kHandleLeft || dragHandle == kHandleRight) {
    // Only the times change by an end: the bar keeps its rows and height.
    moved.top = before.top;
    moved.bottom = before.bottom;
  } else if (dragHandle == kHandleTop || dragHandle == kHandleBottom) {
    // Only the velocity changes by the height: the bar keeps its times.
    moved.left = before.left;
    moved.right = before.right;
  }
  ApplyRect(m_view, on, before, moved, (flags & kMouseControl) != 0, false, flags);
  return (m_wFlags & kToolActive) ? kToolPrimary : r;
}

CMidiNote* CNoteTool::ApplyRect(CMidView& view, CMidiNote* on, const MidiRect& oldRect, const MidiRect& newRect,
                                bool copy, bool isNew, uint32_t flags) {
  CMidDoc* doc = view.GetMidDoc();
  CMidiTrack* track = on ? on->GetTrack() : nullptr;
  CMidiNote* off = on ? on->PartnerNote() : nullptr;
  if (!doc || !track || !off) return nullptr;
  // Times and key rows are read under the mapping the note's track is drawn with (in an
  // overview, its row's).
  LentMapping map(view, on->m_nTrack);
  if (!map) return nullptr;
  CMappingDC& dc = *map;
  const int32_t oldOn = on->AbsTime(), oldOff = off->AbsTime();
  const int32_t grid = std::max<int32_t>(1, doc->m_bSnap ? doc->m_nSnapTicks : 1);
  const bool leftMoved = newRect.left != oldRect.left;
  const bool rightMoved = newRect.right != oldRect.right;
  const bool bodyMove = leftMoved && rightMoved && newRect.right - newRect.left == oldRect.right - oldRect.left;
  const int row = RowAt(dc, (newRect.top + newRect.bottom) / 2);
  // A dragged note moves by the key rows its bar moved: where a row is less than a pixel
  // high (an overview's), the bar's middle need not lie in the note's own row.
  const int oldRow = RowAt(dc, (oldRect.top + oldRect.bottom) / 2);
  const uint8_t key = uint8_t(isNew ? row + kKeyboardFirstNote : std::clamp(on->GetKey() + row - oldRow, 0, 127));
  // A bar's height shows its velocity in logical units: a new note drawn with Shift, and an
  // existing one made taller or shorter, take the velocity the height gives.
  const int newHeight = newRect.bottom - newRect.top;
  const bool heightSetsVelocity = isNew ? (flags & kMouseShift) != 0 : newHeight != oldRect.bottom - oldRect.top;
  const uint8_t velocity = heightSetsVelocity ? VelocityOfHeight(dc, newHeight) : on->GetVelocity();
  const bool velocityChanges = heightSetsVelocity && velocity != on->GetVelocity();

  int64_t start = oldOn, end = oldOff;
  if (isNew) {
    start = doc->SnapTime(std::max(0, dc.DPtoLPX(newRect.left)));
    end = doc->SnapTime(std::max(0, dc.DPtoLPX(newRect.right)));
    if (end <= start) end = start + grid;
  } else if (bodyMove) {
    start = std::max<int64_t>(0, int64_t(oldOn) + dc.DPtoLPSizeX(newRect.left - oldRect.left));
    start = doc->SnapTime(int32_t(std::min<int64_t>(start, kMaxEventTime)));
    end = start + (int64_t(oldOff) - oldOn);
  } else {
    if (leftMoved) start = doc->SnapTime(std::max(0, dc.DPtoLPX(newRect.left)));
    if (rightMoved) end = doc->SnapTime(std::max(0, dc.DPtoLPX(newRect.right)));
    if (end <= start) {
      if (leftMoved)
        start = std::max<int64_t>(0, end - grid);
      else
        end = start + grid;
    }
    if (copy) {
      // A copy by an edge fills the extension: it ends where the note begins, or begins
      // where it ends.
      if (leftMoved && start < oldOn) end = oldOn;
      if (rightMoved && end > oldOff) start = oldOff;
    }
  }
  end = std::min<int64_t>(end, kMaxEventTime);
  const bool timesChange = start != oldOn || end != oldOff;
  if (!isNew && !copy && !timesChange && key == on->GetKey() && !velocityChanges) return nullptr;

  const MidiRect beforeRect = on->GetRect();
  CMidiNote* target = on;
  long code = kHintEventChanged;
  if (copy && !isNew) {
    CMidiNote note(true, on->m_nVoice);
    note.m_nChannel = on->m_nChannel;
    note.SetKey(key);
    note.SetVelocity(velocity);
    note.m_nTime = int32_t(start);
    const uint16_t pos = note.InsertIntoTrack(*track, true, false, 0, int32_t(end - start), false, false);
    target = pos ? AsNoteEvent(track->EventAt(pos)) : nullptr;
    code = kHintEventsInserted;
  } else {
    CMidiNote* targetOff = target->PartnerNote();
    target->RecordChange();
    targetOff->RecordChange();
    target->SetKey(key);
    targetOff->SetKey(key);
    target->SetTime(int32_t(start));
    targetOff->SetTime(int32_t(end));
    if (isNew && heightSetsVelocity) {
      target->SetVelocity(velocity);
      targetOff->SetVelocity(velocity);
    } else if (velocityChanges) {
      // A note-off's velocity is its release: only the note-on's is the bar's.
      target->SetVelocity(velocity);
    }
    track->ReorderEvent(target->m_wPos, false, true);
    track->ReorderEvent(targetOff->m_wPos, false, true);
    track->ReorderEvent(target->m_wPos, false, true);
    const long resolved = track->ResolveNoteOverlaps(target->m_wPos, view.AsObserver());
    if (resolved == kHintEventsRemoved) target = nullptr;
    code = isNew ? kHintEventsInserted : timesChange ? kHintEventsMoved : kHintTimeRange;
  }
  doc->SetModifiedFlag(true);
  doc->m_Song.RelinkScoreNotes(track->m_nIndex);
  if (target) {
    target->Select(false, false, nullptr);
    target->Select(true, true, view.AsObserver());
    doc->m_Song.SetSelectionRange(target->AbsTime(), target->AbsTime(), view.AsObserver());
  }
  SendNoteChangeHint(*doc, code, target, beforeRect);
  return target;
}

int CNoteTool::OnLButtonDblClk(uint32_t flags, int x, int y, int handle) {
  const int r = CMidEditTool::OnLButtonDblClk(flags, x, y, handle);
  CMidiNote* on = NoteOn();
  CMidDoc* doc = m_view.GetMidDoc();
  CMidiNote* off = on ? on->PartnerNote() : nullptr;
  if (r == kToolNotTaken || !off || !doc) return r;
  const NoteEventValues values = NoteValuesOf(*on);
  // The note may go while the dialog runs (a track deleted elsewhere): it is found again.
  const uint32_t id = on->GetIdentity();
  CNoteEventDlg dlg(*doc, on->m_nTrack, values, &m_view);
  if (dlg.DoModal() != IDC_OK) return kToolTaken;
  if (auto* again = AsNoteEvent(FindEventById(id)))
    CNoteEventDlg::ApplyToNote(*doc, again, dlg.Values(), m_view.AsObserver());
  return kToolTaken;
}

// ---- new-note tool ----

CNewNoteTool::CNewNoteTool(CMidView& view) : CMidEditTool(&view), m_view(view) {}

int CNewNoteTool::GetMaxHeight() const { return 0x7FFF; }

int CNewNoteTool::OnLButtonDown(uint32_t flags, int x, int y, int) {
  CMidDoc* doc = m_view.GetMidDoc();
  // Ctrl over empty rows draws a rubber band instead (it adds to the selection).
  if (!doc || x < m_view.KeybWidth || y < m_view.AxesWidth || m_view.m_nChanSlot < 0 || (flags & kMouseControl))
    return kToolNotTaken;
  if (!doc->m_Song.GetTrack(m_view.m_nTrack)) return kToolNotTaken;
  m_view.SetupMapping();
  const int row = RowAt(m_view, y);
  const int centre = RowMiddle(m_view, row);
  int half;
  if (flags & kMouseShift)
    half = std::abs(y - centre);
  else
    half = std::abs(m_view.m_mapDC.LPtoDPSizeY(doc->GetDefaultVelocity() / 2));
  half = std::max(half, 1);
  const int32_t tick = doc->SnapTime(std::max(0, m_view.m_mapDC.DPtoLPX(x)));
  const int sx = m_view.m_mapDC.LPtoDPX(tick);
  m_rect = {sx, centre - half, sx, centre + half};
  m_rcDrag = m_rect;
  m_rcStart = m_rect;
  m_wFlags = (m_wFlags & ~kToolCreatorBits) | kToolLeft | kToolRight | kToolSymmetricY | kToolArmed;
  m_nHandle = kHandleCornerLater | (y >= centre ? kHandleBottom : kHandleTop);
  m_view.m_nPressX = sx;
  m_view.m_nPressY = y;
  m_bStarted = true;
  m_view.CaptureMouse(true);
  return kToolTaken;
}

int CNewNoteTool::OnMouseMove(uint32_t flags, int x, int y, int handle) {
  if (!m_bStarted) return kToolNotTaken;
  // Without Shift the height stays that of the default velocity.
  if (!(flags & kMouseShift)) y = PressY();
  return CMidEditTool::OnMouseMove(flags, std::max(x, m_view.KeybWidth), y, handle);
}

int CNewNoteTool::OnLButtonUp(uint32_t flags, int x, int y, int handle) {
  if (!m_bStarted) return kToolNotTaken;
  m_bStarted = false;
  const bool dragging = m_wFlags & kToolDragging;
  CMidEditTool::OnLButtonUp(flags, x, y, handle);
  const MidiRect r = m_rcDrag;
  m_rect = m_rcDrag = {};
  m_wFlags &= ~kToolCreatorBits;
  CMidDoc* doc = m_view.GetMidDoc();
  CMidiTrack* track = doc ? doc->m_Song.GetTrack(m_view.m_nTrack) : nullptr;
  if (!track) return kToolTaken;
  if (!dragging || r.right - r.left <= 0 || r.bottom - r.top <= 0) {
    // A click on empty rows deselects.
    if (!(flags & kMouseControl)) doc->m_Song.ResetSelection(m_view.AsObserver());
    return kToolTaken;
  }
  // The pair is made at the press and finished like a dragged note.
  m_view.SetupMapping();
  CMidiNote note(true, kNoVoice);
  note.m_nChannel = uint8_t(std::clamp(m_view.m_nChanSlot, 0, kSlotCount - 1));
  note.SetKey(uint8_t(RowAt(m_view, (r.top + r.bottom) / 2) + kKeyboardFirstNote));
  note.SetVelocity(doc->GetDefaultVelocity());
  const int32_t start = doc->SnapTime(std::max(0, m_view.m_mapDC.DPtoLPX(r.left)));
  int32_t end = doc->SnapTime(std::max(0, m_view.m_mapDC.DPtoLPX(r.right)));
  if (end <= start) end = start + std::max<int32_t>(1, doc->m_bSnap ? doc->m_nSnapTicks : 1);
  note.m_nTime = start;
  doc->m_Song.DeselectAll(m_view.AsObserver());
  const bool allow = doc->m_bAllowOverlap;
  doc->m_bAllowOverlap = true;  // the release below resolves the overlaps, once
  const uint16_t pos = note.InsertIntoTrack(*track, true, false, 0, end - start, false, false);
  doc->m_bAllowOverlap = allow;
  CMidiNote* on = pos ? AsNoteEvent(track->EventAt(pos)) : nullptr;
  if (!on) return kToolTaken;
  if (flags & kMouseShift) {
    const uint8_t velocity = VelocityOfHeight(m_view.m_mapDC, r.bottom - r.top);
    on->SetVelocity(velocity);
    if (CMidiNote* off = on->PartnerNote()) off->SetVelocity(velocity);
  }
  if (CMidiTrack* t = on->GetTrack(); t && !allow) t->ResolveNoteOverlaps(on->m_wPos, m_view.AsObserver());
  on = pos && track->EventAt(pos) == on ? on : nullptr;
  doc->SetModifiedFlag(true);
  if (on) {
    on->Select(true, true, m_view.AsObserver());
    doc->m_Song.SetSelectionRange(on->AbsTime(), on->AbsTime(), m_view.AsObserver());
  }
  SendNoteChangeHint(*doc, kHintEventsInserted, on, {});
  return kToolTaken;
}

// ---- key tool ----

CKeyTool::CKeyTool(CMidView& view, uint8_t note) : CMidEditTool(&view), m_nNote(note), m_view(view) {}

int CKeyTool::OnLButtonDown(uint32_t flags, int x, int y, int handle) {
  const int r = CMidEditTool::OnLButtonDown(flags, x, y, handle);
  if (r == kToolNotTaken) return r;
  PlayViewPreview(m_view, m_nNote, kKeyVelocity);
  return kToolTaken;
}

int CKeyTool::OnMouseMove(uint32_t flags, int x, int y, int handle) {
  if ((flags & kMouseLeft) && (m_wFlags & (kToolArmed | kToolDragging)) && m_nHandle == kHandleBody) {
    // Sliding over the keys plays each key reached.
    m_view.SetupMapping();
    const int row = RowAt(m_view, y);
    const uint8_t key = uint8_t(row + kKeyboardFirstNote);
    if (key != m_nNote && x < m_view.KeybWidth) {
      m_nNote = key;
      PlayViewPreview(m_view, key, kKeyVelocity);
    }
    return kToolTaken;
  }
  return CMidEditTool::OnMouseMove(flags, x, y, handle);
}

int CKeyTool::OnLButtonUp(uint32_t flags, int x, int y, int handle) {
  const bool dragging = m_wFlags & kToolDragging;
  const int dragHandle = m_nHandle;
  const MidiRect before = m_rect;
  const int r = CMidEditTool::OnLButtonUp(flags, x, y, handle);
  StopViewPreview(m_view);
  if (!dragging || dragHandle == kHandleBody || m_rcDrag == before) return r;
  const int oldW = before.right - before.left, newW = m_rcDrag.right - m_rcDrag.left;
  const int oldH = before.bottom - before.top, newH = m_rcDrag.bottom - m_rcDrag.top;
  if (oldW > 0 && newW != oldW) m_view.SetKeybWidth(std::max(1, m_view.KeybWidth * newW / oldW));
  if (oldH > 0 && newH > 0 && newH != oldH) {
    // The dragged row takes its new height; the pitch axis scales around it.
    m_view.SetupMapping();
    const int64_t ext = int64_t(m_view.WindYExt) * oldH / newH;
    const int32_t anchor = m_view.m_mapDC.DPtoLPY(before.bottom);
    m_view.SetZoom(m_view.WindXExt, int32_t(std::clamp<int64_t>(ext, 128, 0x4000)), 0, anchor);
  }
  m_view.UpdateHorzScroll(true);
  m_view.UpdateVertScroll(true);
  m_view.OnInitialUpdate();
  return r;
}

}  // namespace vuvoze
