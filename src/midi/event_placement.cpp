// Putting events into tracks and taking them out again: the raw insertion of file reading
// and pasting, the edit-level insertion in time order with replacement of equal events, the
// search for the event in force at a time, deletion with undo, selection, view notification
// and the three undo operations that the undo history calls.

#include "midi/edit_tool.h"
#include "midi/mid_doc.h"
#include "midi/midi_event.h"

namespace vuvoze {
namespace {

// The time an insertion compares: an end-of-track event stands after everything.
int32_t OrderTime(const CMidiEvent& event) { return event.IsEndOfTrack() ? kNoTime : event.AbsTime(); }

void MarkModified(CMidDoc* doc) {
  if (doc) doc->SetModifiedFlag(true);
}

void SetToolsSelected(CMidiEvent& event, bool selected) {
  for (CMidEditTool* tool = event.m_pFirstTool; tool; tool = tool->m_pNextTool) {
    if (selected)
      tool->m_wFlags |= kToolFollows;
    else
      tool->m_wFlags &= ~kToolFollows;
  }
}

// Moves the node after its old predecessor; when that one is gone, or has moved meanwhile so
// that the event would stand out of time order there, into time order (undo restores the end
// of the track with its own record: it is not moved for this).
void PlaceAfter(CMidiTrack& track, uint16_t prev, CMidiEvent& event) {
  // A predecessor of 0 counts as a successful move to the head, so an event that used to be first
  // goes back to the front and SortIntoPlace then checks its time.
  if (!track.m_Events.MoveAfter(prev, event.m_wPos))
    track.ReorderEvent(event.m_wPos, false);
  else
    track.SortIntoPlace(event.m_wPos);
}

}  // namespace

// Links a clone of this event at the place the caller names, with no undo record, no ordering by
// time, no selection and no view notification. With a position, atHead means just after that node
// and otherwise just before it; with 0 or kPosNone the clone goes to the head or the tail. Returns
// 0 when cloning or linking fails.
uint16_t CMidiEvent::InsertCopy(CMidiTrack& track, bool atHead, uint16_t position) {
  if (position == kPosNone) position = 0;
  CMidiEvent* copy = Clone();
  if (!copy) return 0;
  CEventIndexList& list = track.m_Events;
  uint16_t pos;
  if (atHead)
    pos = position ? list.InsertAfter(position, copy) : list.AddHead(copy);
  else
    pos = position ? list.InsertBefore(position, copy) : list.AddTail(copy);
  if (!pos) {
    copy->FreeSelf();
    return 0;
  }
  copy->m_wPos = pos;
  copy->JoinTrack(track);
  copy->AttachToTrack(&track);
  return pos;
}

// Walks from the neighbour of start, or from an end of the track, to the first event not earlier
// (forward) or not later (backward) than this one and links a clone beside it. With events at 0,
// 480, 480 and 960, a new one at 480 lands before the first 480 going forward and after the second
// going backward. With replace, a matching event at the same time is overwritten in place instead.
// Returns the position used, or 0 on failure.
uint16_t CMidiEvent::InsertIntoTrack(CMidiTrack& track, bool forward, bool replace, uint16_t start, int32_t /*length*/,
                                     bool select, bool notify) {
  CMidDoc* doc = track.GetDoc();
  if (select && doc) doc->m_Song.DeselectAll(nullptr);
  int32_t time = AbsTime();
  CMidiEvent* last = track.LastEvent();
  // The end-of-track event is pushed out first: with the end at 1920, an event at 2000 moves the
  // end to 2000.
  if (last && last->IsEndOfTrack() && time >= last->AbsTime()) last->SetTime(time);
  if (doc && time > doc->GetSongLength()) doc->SetSongLength(time, false, false, nullptr);

  CEventIndexList& list = track.m_Events;
  if (start == kPosNone) start = 0;
  uint16_t pos = forward ? (start ? list.NextPosition(start) : list.GetHeadPosition())
                         : (start ? list.PrevPosition(start) : list.GetTailPosition());
  uint16_t insertAt = 0;
  CMidiEvent* toReplace = nullptr;
  for (; pos; pos = forward ? list.NextPosition(pos) : list.PrevPosition(pos)) {
    CMidiEvent* event = track.EventAt(pos);
    int32_t t = OrderTime(*event);
    if (forward ? t < time : t > time) continue;
    if (!insertAt) insertAt = pos;
    if (t != time || !replace) break;
    if (!forward && event->IsScoreNote()) break;
    if (event->Matches(*this)) {
      // Several equal settings at one time collapse into the one replaced.
      if (toReplace) toReplace->DeleteFromTrack(&track, true, nullptr);
      // The walk has already left the earlier match's node, so deleting it does not disturb pos.
      // insertAt may name that deleted node, but it is not used once toReplace is set.
      toReplace = event;
    }
  }

  if (replace && toReplace) {
    CMidiEvent* event = toReplace;
    event->DetachFromTrack(&track);
    // The undo snapshot must be taken before CopyEvent overwrites the contents. Placement and tool
    // list are put back afterwards, so the object keeps its address and its node.
    event->RecordChange();
    Placement placement = event->SavePlacement();
    CMidEditTool* tools = event->m_pFirstTool;
    event->CopyEvent(*this);
    event->RestorePlacement(placement);
    event->m_pFirstTool = tools;
    event->JoinTrack(track);
    event->AttachToTrack(&track);
    if (select) event->Select(true, false, nullptr);
    MarkModified(doc);
    if (notify) event->NotifyViews(kHintEventChanged, nullptr, 0);
    return event->m_wPos;
  }

  CMidiEvent* copy = Clone();
  if (!copy) return 0;
  uint16_t newPos = forward ? (insertAt ? list.InsertBefore(insertAt, copy) : list.AddTail(copy))
                            : (insertAt ? list.InsertAfter(insertAt, copy) : list.AddHead(copy));
  if (!newPos) {
    copy->FreeSelf();
    return 0;
  }
  copy->m_wPos = newPos;
  copy->JoinTrack(track);
  copy->AttachToTrack(&track);
  if (select) copy->Select(true, false, nullptr);
  copy->RecordInsertion();
  MarkModified(doc);
  if (notify) copy->NotifyViews(kHintEventsInserted, nullptr, 0);
  return newPos;
}

// Returns the last match met before the walk passes the limit. Going forward with matches at 0 and
// 480 and time 600 it gives the one at 480, the setting in force; with exact it gives 0, because
// 480 is not 600. Unlike in InsertIntoTrack, the event at start is itself examined.
uint16_t CMidiEvent::FindMatch(CMidiTrack& track, bool forward, bool exact, int32_t time, uint16_t start) const {
  const CEventIndexList& list = track.m_Events;
  if (start == kPosNone) start = 0;
  uint16_t pos = start ? start : (forward ? list.GetHeadPosition() : list.GetTailPosition());
  int32_t limit = time;
  // With kNoTime, or a negative time and exact, the first event visited supplies the limit. A
  // negative time without exact lets the walk run to the end of the time range.
  bool limitFromFirst = time == kNoTime || (time < 0 && exact);
  if (time < 0 && !exact) limit = forward ? kMaxEventTime : 0;
  uint16_t found = 0;
  int32_t foundTime = 0;
  for (bool first = true; pos; pos = forward ? list.NextPosition(pos) : list.PrevPosition(pos), first = false) {
    CMidiEvent* event = track.EventAt(pos);
    int32_t t = event->AbsTime();
    if (first && limitFromFirst) limit = t;
    if (forward ? t > limit : t < limit) break;
    if (event->Matches(*this)) {
      found = pos;
      foundTime = t;
    }
  }
  if (exact && found && foundTime != limit) return 0;
  return found;
}

// Returns 1 when the undo history has taken the object and 0 when the object has freed itself,
// after which the caller must not touch it.
int CMidiEvent::DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) {
  CMidiTrack* t = track ? track : GetTrack();
  CMidDoc* doc = t ? t->GetDoc() : nullptr;
  // An event that is not (or no longer) at its node is released without touching the node,
  // which may hold another event by now.
  if (!t || !m_wPos || t->EventAt(m_wPos) != this) {
    FreeSelf();
    return 0;
  }
  // The deletion is recorded while the event is still linked and selected, because UndoDeletion
  // needs its position, its predecessor and whether it was selected.
  bool taken = RecordDeletion() != nullptr;
  if (IsSelected()) Select(false, false, nullptr);
  DetachFromTrack(t);
  t->m_Events.RemoveAt(m_wPos);
  if (notify) NotifyViews(kHintEventsRemoved, view, 0);
  MarkModified(doc);
  DetachEditTools();
  if (taken) return 1;
  FreeSelf();
  return 0;
}

// Keeps the song's selection list, m_wSelPos and the tools' follow flag in step. Selecting a
// selected event or deselecting an unselected one does nothing, and neither does any call without
// a document.
void CMidiEvent::Select(bool select, bool notify, IDocumentObserver* view) {
  CMidDoc* doc = GetDoc();
  if (!doc) return;
  CMidiSong& song = doc->m_Song;
  if (select) {
    if (IsSelected()) return;
    uint16_t pos = song.m_Selection.AddTail(this);
    if (!pos) return;
    m_wSelPos = pos;
    if (notify) NotifyViews(kHintSelection, view, 0);
    SetToolsSelected(*this, true);
    int32_t time = AbsTime();
    // An empty range acts as a cursor: the first selected event sets it, and later ones move it
    // only to an earlier time. After events at 480 and then 240 are selected it stands at the
    // snapped 240, and one at 720 leaves it there.
    if (doc->m_nSelStart >= doc->m_nSelEnd && (song.m_Selection.GetCount() == 1 || time < doc->m_nSelStart)) {
      int32_t cursor = doc->SnapTime(time);
      song.SetSelectionRange(cursor, cursor);
    }
    return;
  }
  if (!IsSelected() || !song.RemoveFromSelection(this)) return;
  m_wSelPos = 0;
  if (notify) NotifyViews(kHintSelection, view, 0);
  SetToolsSelected(*this, false);
  // When the cursor stood at the deselected event, it moves to the left edge of what is still
  // selected; with nothing left it stays.
  if (doc->m_nSelStart >= doc->m_nSelEnd && AbsTime() == doc->m_nSelStart && !song.m_Selection.IsEmpty()) {
    MidiRect bounds = song.GetSelectionBounds();
    if (bounds.left != kNoTime) song.SetSelectionRange(bounds.left, bounds.left);
  }
}

void CMidiEvent::NotifyViews(long hint, IDocumentObserver* view, int data) {
  CMidDoc* doc = GetDoc();
  if (!doc) return;
  CMidUpdateHint record;
  record.m_nTrack = m_nTrack;
  record.m_Events.push_back(this);
  if (CMidiEvent* partner = GetPartner(); partner && IsNote()) record.m_Events.push_back(partner);
  record.m_nData = data;
  doc->UpdateViews(view, hint, &record);
  if (hint != kHintSelection) doc->SetModifiedFlag(true);
}

// Restores the old contents into the live object rather than swapping objects, so the event keeps
// its address and node. The snapshot is freed and cleared from the record, which keeps it from
// being released twice.
int CMidiEvent::UndoChange(CUndoRecord& record) {
  auto* snapshot = dynamic_cast<CMidiEvent*>(record.m_pObject);
  CMidiTrack* track = GetTrack();
  if (!snapshot || !track) return 0;
  if (IsSelected()) Select(false, false, nullptr);
  DetachEditTools();
  DetachFromTrack(track);
  bool wasSelected = snapshot->m_wSelPos != 0;
  uint16_t pos = m_wPos;
  AssignFrom(*snapshot);
  RestoreLinks(*snapshot);
  snapshot->FreeSelf();
  record.m_pObject = nullptr;
  m_wPos = pos;
  m_pFirstTool = nullptr;
  // The snapshot's old selection position must not survive, or Select would take the event for
  // selected and not add it to the list.
  m_wSelPos = 0;
  AttachToTrack(track);
  if (wasSelected) Select(true, false, nullptr);
  PlaceAfter(*track, record.m_wPrevPos, *this);
  return 1;
}

// Puts the event back at its former index if that node is free, since the records' predecessor
// positions name nodes by index. Either way it is first linked at the tail, and PlaceAfter then
// moves it to its place.
int CMidiEvent::UndoDeletion(CUndoRecord& record) {
  if (!m_pSong) return 0;
  CMidiTrack* track = m_pSong->GetTrack(record.m_nTrack);
  if (!track) return 0;
  if (IsSelected()) Select(false, false, nullptr);
  DetachEditTools();
  CEventIndexList& list = track->m_Events;
  uint16_t pos = record.m_wPos;
  if (list.GetAt(pos)) {
    // Edits made without undo reused the node meanwhile: take a fresh one.
    pos = list.AddTail(this);
  } else {
    list.SetAt(pos, this);
    // SetAt reports no result, so reading the node back is how a failed claim is noticed.
    if (list.GetAt(pos) != this) pos = 0;
  }
  if (!pos) return 0;
  m_wPos = pos;
  JoinTrack(*track);
  AttachToTrack(track);
  m_pFirstTool = nullptr;
  if (record.m_bWasSelected) Select(true, false, nullptr);
  PlaceAfter(*track, record.m_wPrevPos, *this);
  return 1;
}

// Takes the event out of its track without freeing it; the object is still alive when this returns
// 1.
int CMidiEvent::UndoInsertion(CUndoRecord& /*record*/) {
  CMidiTrack* track = GetTrack();
  if (!track) return 0;
  if (IsSelected()) Select(false, false, nullptr);
  DetachEditTools();
  DetachFromTrack(track);
  track->m_Events.RemoveAt(m_wPos);
  return 1;
}

}  // namespace vuvoze
