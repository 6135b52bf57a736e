// The edits that change many events at once: transposing and shifting a range of events,
// clearing a time range, deleting the selection, moving, snapping and transposing the
// selected notes, giving the selected events a channel, and scaling the velocity and the
// duration of the selected notes. Each keeps the undo history, the selection and the views
// consistent; the edits of the selection are one undo group each, the range edits leave the
// group to their callers.

#include <algorithm>
#include <vector>

#include "midi/event_cursor.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/song_edits.h"

namespace vuvoze {
namespace {

// Keys stay on the keyboard: 96 keys from key 12.
constexpr int kLowestKey = 12;
constexpr int kHighestKey = 108;

uint8_t LimitKey(int key) { return uint8_t(std::clamp(key, kLowestKey, kHighestKey)); }

int32_t AddClamped(int32_t time, int64_t delta) {
  return int32_t(std::clamp<int64_t>(int64_t(time) + delta, 0, kMaxEventTime));
}

bool IsEmptyRect(const MidiRect& r) { return r.left >= r.right || r.bottom >= r.top; }

// The selected events, each known by identity, so that one an edit took away is passed over.
std::vector<uint32_t> SelectedIdentities(CMidiSong& song) {
  std::vector<uint32_t> ids;
  for (uint16_t pos = song.m_Selection.GetHeadPosition(); pos;)
    if (auto* event = static_cast<CMidiEvent*>(song.m_Selection.GetNext(pos))) ids.push_back(event->GetIdentity());
  return ids;
}

// The live event of an identity that still stands in its track; nullptr otherwise.
CMidiEvent* LiveInTrack(uint32_t id) {
  CMidiEvent* event = FindEventById(id);
  CMidiTrack* track = event ? event->GetTrack() : nullptr;
  return track && track->EventAt(event->m_wPos) == event ? event : nullptr;
}

// Notes one track index of the events an edit changed: 127 once they lie in several.
void NoteTrack(int& common, const CMidiEvent& event) {
  if (common == -1)
    common = event.m_nTrack;
  else if (common != event.m_nTrack)
    common = kNoTrack;
}

void SendEventsHint(CMidDoc& doc, long code, int track, std::vector<CMidiEvent*> events, std::vector<MidiRect> rects) {
  CMidUpdateHint hint;
  hint.m_nTrack = uint8_t(track < 0 ? kNoTrack : track);
  hint.m_Events = std::move(events);
  hint.m_Rects = std::move(rects);
  doc.UpdateViews(nullptr, code, &hint);
}

// Re-places a note whose times changed (its changes are recorded already; a move of the end
// of the track is recorded here): note-on, note-off, note-on again, then its overlaps.
void ReplaceNote(CMidiNote& on) {
  CMidiTrack* track = on.GetTrack();
  if (!track) return;
  track->ReorderEvent(on.m_wPos, false, true);
  if (CMidiNote* off = on.PartnerNote()) {
    track->ReorderEvent(off->m_wPos, false, true);
    track->ReorderEvent(on.m_wPos, false, true);
    track->ResolveNoteOverlaps(on.m_wPos);
  }
}

}  // namespace

// ---- the undo object of a transposition and shift ----

CMidDoc* CTransposeShiftOp::GetDoc() const { return m_pSong ? m_pSong->m_pDoc : nullptr; }

int CTransposeShiftOp::UndoSelf(CUndoRecord&) {
  if (!m_pSong) return 0;
  const int oldShift = m_nShift;
  m_nTranspose = -m_nTranspose;
  m_nShift = -m_nShift;
  m_nFrom = AddClamped(m_nFrom, oldShift);
  m_nTo = int32_t(std::clamp<int64_t>(int64_t(m_nTo) + oldShift, 0, kNoTime));
  m_pSong->TransposeAndShift(m_nTranspose, m_nShift, m_nFirstTrack, m_nLastTrack, m_dwMask, m_nFrom, m_nTo, true);
  return 1;
}

// ---- range edits ----

void CMidiSong::TransposeAndShift(int transpose, int shift, int first, int last, uint32_t mask, int32_t from,
                                  int32_t to, bool withoutUndo) {
  if (transpose == 0 && shift == 0) return;
  CMidDoc& doc = *m_pDoc;
  if (doc.GetSongLength() <= to) doc.SetSongLength(AddClamped(doc.GetSongLength(), shift), true, true, nullptr);
  std::vector<CMidiEvent*> events = CollectEvents(*this, first, last, mask, from, to);
  std::vector<CMidiEvent*> moved;
  for (CMidiEvent* event : events) {
    if (transpose != 0 && event->GetKey() != 0 && !(event->IsNoteOff() && event->GetNoteOn())) {
      uint8_t key = LimitKey(event->GetKey() + transpose);
      event->SetKey(key);
      if (CMidiEvent* off = event->GetNoteOff()) off->SetKey(key);
    }
    if (shift == 0) continue;
    const int32_t e = event->AbsTime();
    CMidiEvent* on = event->GetNoteOn();
    CMidiEvent* off = event->GetNoteOff();
    if (shift > 0 && event->IsNoteOff() && on && on->AbsTime() < from) {
      // A note that began before the range is cut where the room opens.
      if (!withoutUndo) event->RecordChange();
      event->SetTime(from);
    } else {
      if (shift < 0 && event->IsNoteOn() && off && off->AbsTime() > to) {
        if (!withoutUndo) off->RecordChange();
        off->SetTime(to);
        moved.push_back(off);
      }
      event->SetTime(AddClamped(e, shift));
    }
    moved.push_back(event);
  }
  // The track's order again: the events moved one way are placed from that end first.
  if (shift > 0) std::reverse(moved.begin(), moved.end());
  // The events' moves are undone by the undo object; an end of track they pass is recorded.
  for (CMidiEvent* event : moved)
    if (CMidiTrack* track = event->GetTrack()) track->ReorderEvent(event->m_wPos, false, !withoutUndo);

  MidiRect area{from, kFullPitchTop, to, kFullPitchBottom};
  if (shift > 0)
    area.right = int32_t(std::min<int64_t>(int64_t(to) + shift, kNoTime));
  else if (shift < 0)
    area.left = std::max<int32_t>(0, AddClamped(from, shift));
  SendEventsHint(doc, kHintEventsShifted, first == last ? first : kNoTrack, {}, {area});
  if (!withoutUndo)
    CTransposeShiftOp(*this, transpose, shift, int16_t(first), int16_t(last), mask, from, to).RecordSelf();
}

void CMidiSong::ClearRange(int first, int last, uint32_t mask, int32_t from, int32_t to, bool notify) {
  if (from >= to) return;
  CMidDoc& doc = *m_pDoc;
  std::vector<CMidiEvent*> doomed;
  auto move = [&](CMidiEvent& event, int32_t target) {
    event.RecordChange();
    event.SetTime(std::max(target, 0));
    if (CMidiTrack* track = event.GetTrack()) track->ReorderEvent(event.m_wPos, false, true);
    if (notify) SendEventsHint(doc, kHintEventsMoved, event.m_nTrack, {&event}, {});
  };
  for (CMidiEvent* event : CollectEvents(*this, first, last, mask, from, to)) {
    const CMidiEvent* partner = event->GetPartner();
    if (partner && partner->AbsTime() < from) {
      move(*event, from);  // the note is cut at the range's start
    } else if (partner && partner->AbsTime() > to && to != kNoTime) {
      move(*event, to);  // ... or begins at its end
    } else if (event->IsTrackEnd()) {
      move(*event, from);
    } else if (!(event->IsNoteOff() && event->GetNoteOn())) {
      doomed.push_back(event);
    }
  }
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    if (CMidiTrack* track = (*it)->GetTrack(); track && track->EventAt((*it)->m_wPos) == *it)
      (*it)->DeleteFromTrack(track, false, nullptr);
  if (notify) SendEventsHint(doc, kHintTimeRange, first == last ? first : kNoTrack, {}, {{from, kFullPitchTop, to,
                                                                                         kFullPitchBottom}});
}

// ---- edits of the selection ----

int CMidiSong::DeleteSelection(bool notify) {
  if (m_Selection.IsEmpty()) return 0;
  CMidDoc& doc = *m_pDoc;
  std::vector<CMidiEvent*> deleted;
  for (uint16_t pos = m_Selection.GetHeadPosition(); pos;)
    if (auto* event = static_cast<CMidiEvent*>(m_Selection.GetNext(pos))) deleted.push_back(event);
  int common = -1;
  for (CMidiEvent* event : deleted) NoteTrack(common, *event);
  doc.BeginUndoGroup();
  // Without undo records nothing keeps a deleted event: the views hear of them first.
  const bool keptByHistory = doc.m_bUndo;
  if (notify && !keptByHistory) SendEventsHint(doc, kHintEventsRemoved, common, deleted, {});
  while (auto* event = static_cast<CMidiEvent*>(m_Selection.GetTail())) {
    CMidiTrack* track = event->GetTrack();
    if (!track || track->EventAt(event->m_wPos) != event) {
      RemoveFromSelection(event);
      event->m_wSelPos = 0;
      continue;
    }
    event->DeleteFromTrack(track, false, nullptr);
  }
  if (notify && keptByHistory) SendEventsHint(doc, kHintEventsRemoved, common, deleted, {});
  doc.SetModifiedFlag(true);
  doc.EndUndoGroup();
  return 1;
}

int CMidiSong::MoveSelection(bool notify, IDocumentObserver* view, int32_t shift, int transpose, bool snap) {
  if (m_Selection.IsEmpty()) return 0;
  CMidDoc& doc = *m_pDoc;
  doc.BeginUndoGroup();
  int32_t earliest = kNoTime;
  bool timeChanged = false;
  int common = -1;
  std::vector<CMidiEvent*> changed;
  std::vector<MidiRect> rects;
  const int32_t grid = doc.m_nSnapTicks;
  for (uint32_t id : SelectedIdentities(*this)) {
    CMidiEvent* event = LiveInTrack(id);
    if (!event || !event->IsNote()) continue;
    CMidiNote* on = AsNoteEvent(event->IsNoteOn() ? event : event->GetNoteOn());
    CMidiNote* off = on ? on->PartnerNote() : nullptr;
    if (!on) continue;
    // A pair is moved through its note-on; its note-off must not move it a second time.
    if (event != on && on->IsSelected()) continue;
    int32_t newOn = AddClamped(on->AbsTime(), shift);
    if (snap) newOn = doc.SnapTime(newOn);
    int32_t newOff = off ? AddClamped(off->AbsTime(), shift) : newOn;
    if (snap && off && grid > 0) {
      newOff = std::max(newOff, AddClamped(newOn, grid));
      newOff = doc.RoundToGrid(newOff, newOn, grid);
    }
    earliest = std::min(earliest, newOn);
    const bool timesChange = newOn != on->AbsTime() || (off && newOff != off->AbsTime());
    if (!timesChange && transpose == 0) continue;
    MidiRect before = on->GetRect();
    if (!IsEmptyRect(before)) rects.push_back(before);
    on->RecordChange();
    if (off) off->RecordChange();
    on->SetTime(newOn);
    if (off) off->SetTime(newOff);
    if (transpose != 0) {
      uint8_t key = LimitKey(on->GetKey() + transpose);
      on->SetKey(key);
      if (off) off->SetKey(key);
    }
    if (timesChange) timeChanged = true;
    NoteTrack(common, *on);
    changed.push_back(on);
    if (timeChanged) ReplaceNote(*on);
  }
  doc.EndUndoGroup();
  if (earliest != kNoTime) SetSelectionRange(earliest, earliest, view, kAllChannelClasses);
  if (notify) SendEventsHint(doc, timeChanged ? kHintEventsMoved : kHintEventChanged, common, changed, rects);
  doc.SetModifiedFlag(true);
  return 1;
}

int CMidiSong::SetSelectionChannel(bool notify, int channel) {
  if (m_Selection.IsEmpty()) return 0;
  CMidDoc& doc = *m_pDoc;
  const uint8_t slot = uint8_t((channel - 1) & 0x0F);
  doc.BeginUndoGroup();
  int common = -1;
  std::vector<CMidiEvent*> changed;
  for (uint32_t id : SelectedIdentities(*this)) {
    CMidiEvent* event = LiveInTrack(id);
    if (!event || event->GetChannel() >= kChannelNone || event->GetChannel() == slot) continue;
    if (event->IsNoteOff() && event->GetNoteOn()) continue;
    event->RecordChange();
    event->SetChannel(slot);
    if (CMidiEvent* off = event->GetNoteOff()) {
      off->RecordChange();
      off->SetChannel(slot);
    }
    NoteTrack(common, *event);
    changed.push_back(event);
  }
  doc.EndUndoGroup();
  if (notify) SendEventsHint(doc, kHintEventChanged, common, changed, {});
  doc.SetModifiedFlag(true);
  return 1;
}

int CMidiSong::ScaleVelocityDuration(bool notify, IDocumentObserver* /*view*/, int velocityPercent,
                                     int durationPercent, int fixedPoint, bool snap) {
  if (m_Selection.IsEmpty()) return 0;
  CMidDoc& doc = *m_pDoc;
  doc.BeginUndoGroup();
  int32_t earliest = kNoTime, latest = -1;
  bool timeChanged = false;
  int common = -1;
  std::vector<CMidiEvent*> changed;
  std::vector<MidiRect> rects;
  for (uint32_t id : SelectedIdentities(*this)) {
    CMidiNote* on = AsNoteEvent(LiveInTrack(id));
    CMidiNote* off = on && on->IsNoteOn() ? on->PartnerNote() : nullptr;
    if (!off) continue;
    const int32_t t0 = on->AbsTime(), t1 = off->AbsTime();
    int64_t newOn = t0, newOff = t1;
    if (durationPercent != 100) {
      // Unsigned arithmetic, as the lengths never go below 0.
      const uint64_t length = uint64_t(std::max(0, t1 - t0)) * uint64_t(std::max(0, durationPercent)) / 100;
      switch (fixedPoint) {
        case 1:
          newOn = (int64_t(t1) - int64_t(length) + t0) / 2;
          newOff = newOn + int64_t(length);
          break;
        case 2:
          newOn = int64_t(t1) - int64_t(length);
          newOff = t1;
          break;
        default:
          newOn = t0;
          newOff = t0 + int64_t(length);
          break;
      }
      newOn = std::max<int64_t>(newOn, 0);
      newOff = std::clamp<int64_t>(newOff, 0, kMaxEventTime);
      if (snap) {
        newOn = doc.SnapTime(int32_t(newOn));
        newOff = doc.SnapTime(int32_t(newOff));
      }
      if (newOff - newOn < 1) newOff += snap ? std::max(1, doc.m_nSnapTicks) : 1;
      earliest = std::min<int32_t>(earliest, int32_t(newOn));
      latest = std::max<int32_t>(latest, int32_t(newOff));
    }
    const bool timesChange = newOn != t0 || newOff != t1;
    if (!timesChange && velocityPercent == 100) continue;
    MidiRect before = on->GetRect();
    if (!IsEmptyRect(before)) rects.push_back(before);
    on->RecordChange();
    off->RecordChange();
    on->SetTime(int32_t(newOn));
    off->SetTime(int32_t(newOff));
    if (velocityPercent != 100) {
      uint64_t v = uint64_t(std::max(0, velocityPercent)) * on->GetVelocity() / 100;
      uint8_t velocity = v == 0 ? 1 : uint8_t(std::min<uint64_t>(v, CMidiNote::kMaxVelocity));
      on->SetVelocity(velocity);
      off->SetVelocity(velocity);
    }
    if (timesChange) timeChanged = true;
    NoteTrack(common, *on);
    changed.push_back(on);
    if (timeChanged) ReplaceNote(*on);
  }
  doc.EndUndoGroup();
  if (timeChanged && earliest != kNoTime) {
    int32_t start = doc.m_nSelStart, end = doc.m_nSelEnd;
    if (start < end) {
      if (earliest < start) start = doc.SnapTime(earliest);
      if (latest > end) end = doc.SnapTimeUp(latest);
    } else {
      int measure = doc.m_MeasureMap.FindMeasure(earliest);
      int32_t origin = measure < 0 ? earliest : doc.m_MeasureMap.GetMeasureStart(measure);
      start = end = doc.RoundToGrid(earliest, origin, 0);
    }
    if (start != doc.m_nSelStart || end != doc.m_nSelEnd) SetSelectionRange(start, end, nullptr, kAllChannelClasses);
  }
  if (notify) SendEventsHint(doc, timeChanged ? kHintEventsMoved : kHintEventChanged, common, changed, rects);
  doc.SetModifiedFlag(true);
  RelinkScoreNotes(common < 0 || common == kNoTrack ? 0xFF : common);
  return 1;
}

}  // namespace vuvoze
