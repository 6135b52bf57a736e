// The three selections of a sequence and what keeps them consistent: the selected events
// (the song's selection list), the selected tracks (a flag of each track) and the document's
// selected time range. Setting the range chooses tracks for it and selects the events of the
// selected tracks inside it; a click on a track's label chooses tracks. Every change reaches
// the views through update hints.

#include <algorithm>
#include <vector>

#include "midi/edit_tool.h"
#include "midi/event_cursor.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequence_views.h"

namespace vuvoze {
namespace {

constexpr uint16_t kAllTrackIndexes = 0x7FFF;

MidiRect TimeRect(int32_t from, int32_t to) { return {from, kFullPitchTop, to, kFullPitchBottom}; }

// The track a view is bound to, 127 for a view of all tracks or none.
int ViewTrack(IDocumentObserver* view) {
  auto* sequenceView = dynamic_cast<ISequenceView*>(view);
  if (!sequenceView) return kNoTrack;
  int track = sequenceView->GetViewTrack();
  // An overview counts as a view of all tracks even when it reports a track of its own.
  return sequenceView->GetViewKind() == kViewOverview ? kNoTrack : track;
}

}  // namespace

// Returns the former state, which ClickTrackLabel uses to learn whether its toggle switched the
// track on. The views are told only while the document has a range, since the hint's rectangle is
// that range.
int CMidiTrack::SetSelected(bool select) {
  bool old = (m_wFlags & kTrackSelected) != 0;
  if (old == select) return old;
  if (select)
    m_wFlags |= kTrackSelected;
  else
    m_wFlags &= uint16_t(~kTrackSelected);
  CMidDoc* doc = GetDoc();
  if (doc && doc->m_nSelStart < doc->m_nSelEnd) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(m_nIndex);
    hint.m_Rects.push_back(TimeRect(doc->m_nSelStart, doc->m_nSelEnd));
    doc->UpdateViews(nullptr, kHintTimeRange, &hint);
  }
  return old;
}

// Adds to the selection and clears nothing, so a caller that wants only the range's events has to
// call DeselectAll first.
int CMidiSong::SelectEventsInRange(uint32_t mask) {
  const int32_t start = m_pDoc->m_nSelStart, end = m_pDoc->m_nSelEnd;
  if (start >= end) return 0;
  std::vector<CMidiEvent*> chosen;
  for (CMidiEvent* event : CollectEvents(*this, 0, kAllTrackIndexes, mask, start, end, kTrackSelected, kTrackSelected)) {
    // A note comes along with its note-off, so that both its ends lie in the range.
    if (event->IsNoteOn() && event->GetPartner()) continue;
    // Both bounds are inclusive here. With a range of 480 to 960, a note from 480 to 960 passes by
    // way of its note-off, while one that ends at 961 does not.
    int32_t t = event->AbsTime();
    if (t < start || t > end) continue;
    if (const CMidiEvent* partner = event->GetPartner()) {
      int32_t p = partner->AbsTime();
      if (p < start || p > end) continue;
    }
    chosen.push_back(event);
  }
  for (CMidiEvent* event : chosen) event->Select(true, false, nullptr);
  return 1;
}

// The view only supplies the track to choose when none is selected. kNoTime for either end keeps
// the old one, and ends given in reverse are swapped.
int CMidiSong::SetSelectionRange(int32_t start, int32_t end, IDocumentObserver* view, uint32_t mask) {
  CMidDoc& doc = *m_pDoc;
  const int viewTrack = ViewTrack(view);
  const int32_t oldStart = doc.m_nSelStart, oldEnd = doc.m_nSelEnd;
  if (start == kNoTime) start = oldStart;
  if (end == kNoTime) end = oldEnd;
  if (end < start) std::swap(start, end);

  // Taken before the flags change, so that a track which loses its selection below is still
  // repainted.
  std::vector<int> wasSelected;
  for (size_t i = 0; i < m_Tracks.size(); ++i)
    if (m_Tracks[i] && (m_Tracks[i]->m_wFlags & kTrackSelected)) wasSelected.push_back(int(i));
  // A range needs tracks to act on: with none selected it takes the view's track, or all of them
  // when the view has none. An empty range deselects the tracks instead.
  if (end > start) {
    if (wasSelected.empty()) {
      if (CMidiTrack* track = viewTrack != kNoTrack ? GetTrack(viewTrack) : nullptr)
        track->SetSelected(true);
      else
        for (auto& track : m_Tracks)
          if (track) track->SetSelected(true);
    }
  } else {
    for (auto& track : m_Tracks)
      if (track) track->SetSelected(false);
  }
  // Stored after the track flags, so the hints sent by SetSelected still cover the old range, and
  // before SelectEventsInRange, which reads the new one.
  doc.m_nSelStart = start;
  doc.m_nSelEnd = end;
  SelectEventsInRange(mask);

  std::vector<MidiRect> rects;
  // Ranges that overlap or touch are repainted as one: 0 to 480 and 240 to 960 give 0 to 960.
  // Separate ones, such as 0 to 480 and 960 to 1440, give two rectangles and leave the gap alone.
  if (start <= oldEnd && end >= oldStart) {
    int32_t from = std::min(start, oldStart), to = std::max(end, oldEnd);
    if (from < to) rects.push_back(TimeRect(from, to));
  } else {
    if (oldStart < oldEnd) rects.push_back(TimeRect(oldStart, oldEnd));
    if (start < end) rects.push_back(TimeRect(start, end));
  }
  if (rects.empty()) return 1;
  for (size_t i = 0; i < m_Tracks.size(); ++i) {
    if (!m_Tracks[i]) continue;
    bool selectedNow = (m_Tracks[i]->m_wFlags & kTrackSelected) != 0;
    bool selectedBefore = std::find(wasSelected.begin(), wasSelected.end(), int(i)) != wasSelected.end();
    if (!selectedNow && !selectedBefore) continue;
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(i);
    hint.m_Rects = rects;
    doc.UpdateViews(nullptr, kHintTracksSelected, &hint);
  }
  return 1;
}

int CMidiSong::DeselectAll(IDocumentObserver* view) {
  if (m_Selection.IsEmpty()) return 1;
  // Collected before the list is emptied, because the hint has to name the events that were in it.
  std::vector<CMidiEvent*> deselected;
  for (uint16_t pos = m_Selection.GetHeadPosition(); pos;)
    if (auto* event = static_cast<CMidiEvent*>(m_Selection.GetNext(pos))) deselected.push_back(event);
  uint8_t track = kNoTrack;
  // From the tail: a note takes its partner out of the list with it.
  while (auto* event = static_cast<CMidiEvent*>(m_Selection.GetTail())) {
    track = event->m_nTrack;
    // The count shows whether Select really took the event out; without this check an event that
    // stays would be the tail again and the loop would not end.
    uint16_t before = m_Selection.GetCount();
    event->Select(false, false, nullptr);
    if (m_Selection.GetCount() == before) {
      // A half its class keeps selected (one without a partner) leaves the list all the same.
      RemoveFromSelection(event);
      event->m_wSelPos = 0;
    }
  }
  CMidUpdateHint hint;
  hint.m_nTrack = track;
  hint.m_Events = std::move(deselected);
  m_pDoc->UpdateViews(view, kHintSelection, &hint);
  return 1;
}

void CMidiSong::ResetSelection(IDocumentObserver* view) {
  // Equal ends make the range empty, which deselects the tracks. The start stays where it was and
  // remains the default time of PasteBlock.
  SetSelectionRange(m_pDoc->m_nSelStart, m_pDoc->m_nSelStart, nullptr, kAllChannelClasses);
  DeselectAll(view);
}

int CMidiSong::SelectEvents(int first, int last, uint32_t mask) {
  // The events are collected before the old selection is dropped and selected after it, so that
  // clearing cannot undo the new choice.
  std::vector<CMidiEvent*> events = CollectEvents(*this, first, last, mask, 0, kNoTime, 0, 0);
  SetSelectionRange(m_pDoc->m_nSelStart, m_pDoc->m_nSelStart, nullptr, kAllChannelClasses);
  DeselectAll(nullptr);
  for (CMidiEvent* event : events) event->Select(true, false, nullptr);
  if (uint16_t(first) == uint16_t(last)) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(first);
    m_pDoc->UpdateViews(nullptr, kHintTracksSelected, &hint);
  }
  return 1;
}

// With Control the track is toggled, with Shift the tracks from the anchor to the click are
// selected and the others deselected, and a plain click selects one track alone. The events are
// then chosen anew for the resulting tracks.
int CMidiSong::ClickTrackLabel(int index, uint32_t mouseFlags) {
  CMidDoc& doc = *m_pDoc;
  CMidiTrack* clicked = GetTrack(index);
  if (!clicked || index < 0) return 0;
  if (mouseFlags & kMouseControl) {
    bool selected = clicked->SetSelected(!(clicked->m_wFlags & kTrackSelected)) == 0;
    if (selected) m_nAnchorTrack = int8_t(index);
  } else if (mouseFlags & kMouseShift) {
    // The anchor stays put on a Shift click: with anchor 2, a click on 5 selects 2 to 5 and a
    // following one on 1 selects 1 to 2. Without an anchor only the clicked track is taken.
    int from = m_nAnchorTrack == int8_t(kNoTrack) ? index : std::min<int>(m_nAnchorTrack, index);
    int to = m_nAnchorTrack == int8_t(kNoTrack) ? index : std::max<int>(m_nAnchorTrack, index);
    for (size_t i = 0; i < m_Tracks.size(); ++i)
      if (m_Tracks[i]) m_Tracks[i]->SetSelected(int(i) >= from && int(i) <= to);
  } else {
    for (size_t i = 0; i < m_Tracks.size(); ++i)
      if (m_Tracks[i]) m_Tracks[i]->SetSelected(int(i) == index);
    m_nAnchorTrack = int8_t(index);
  }
  DeselectAll(nullptr);

  bool anySelected = false;
  for (const auto& track : m_Tracks) anySelected = anySelected || (track && (track->m_wFlags & kTrackSelected));
  // Toggling off the last selected track ends here; the range is emptied as well, since it has no
  // track left to apply to.
  if (!anySelected) {
    m_nAnchorTrack = int8_t(kNoTrack);
    SetSelectionRange(doc.m_nSelStart, doc.m_nSelStart, nullptr, kAllChannelClasses);
    return 1;
  }
  // Without a range the whole song is taken. The tracks are already flagged, so SetSelectionRange
  // keeps the clicked choice.
  if (doc.m_nSelStart >= doc.m_nSelEnd) {
    SetSelectionRange(0, GetEndTime(), nullptr, kAllChannelClasses);
    return 1;
  }
  SelectEventsInRange(kAllChannelClasses);
  for (size_t i = 0; i < m_Tracks.size(); ++i) {
    if (!m_Tracks[i] || !(m_Tracks[i]->m_wFlags & kTrackSelected)) continue;
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(i);
    doc.UpdateViews(nullptr, kHintTracksSelected, &hint);
  }
  return 1;
}

// Returns the number of selected tracks. With none, the outputs are left untouched, so a caller
// has to set them beforehand.
int CMidiSong::GetSelectedTrackRange(uint8_t* lowest, uint8_t* highest) const {
  int count = 0;
  for (int i = GetFirstTrack(); i != kNoTrack; i = GetNextTrack(i)) {
    if (!(GetTrack(i)->m_wFlags & kTrackSelected)) continue;
    if (count == 0 && lowest) *lowest = uint8_t(i);
    if (highest) *highest = uint8_t(i);
    ++count;
  }
  return count;
}

}  // namespace vuvoze
