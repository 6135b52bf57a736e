// The tracks of a song: a new song's tracks, tracks added and deleted with their undo object
// and view hints, copies of tracks, score-voice tracks made on demand, and emptying a song.
//
// Track indexes are stable: deleting a track leaves its slot empty (unless it was the last),
// and the display numbers of the tracks after it are counted again instead.

#include <memory>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequencer_hooks.h"
#include "midi/song_edits.h"

namespace vuvoze {
namespace {

constexpr int32_t kNewSongLength = 10000;
constexpr uint8_t kFourFour = 4;
constexpr uint8_t kQuarterPower = 2;
constexpr uint8_t kThirtySecondsAQuarter = 8;
constexpr int32_t kClearedSnapTicks = 24;
// What the console's track strips are told when a track's number changed.
constexpr int kStripTrackNumber = 26;
constexpr uint8_t kAnyStripChannel = 255;

std::unique_ptr<CMidiTrack> MakeTrack() {
  try {
    return std::make_unique<CMidiTrack>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// A key signature of C major and the end of the track at time 0, as a new track starts.
void GiveTrackItsEnd(CMidiTrack& track, bool withUndo) {
  track.SetKeySignature(0, false, 0);
  // The key signature's insertion selected it: a new track starts with nothing selected.
  if (track.m_pSong) track.m_pSong->DeselectAll(nullptr);
  CMidiMetaEvent end(kMetaEndOfTrack, 0, nullptr);
  uint16_t pos = end.InsertCopy(track, false, 0);
  if (CMidiEvent* stored = track.EventAt(pos); stored && withUndo) stored->RecordInsertion();
}

}  // namespace

// ---- the undo object ----

CMidDoc* CTrackOp::GetDoc() const { return m_pSong ? m_pSong->m_pDoc : nullptr; }

int CTrackOp::UndoSelf(CUndoRecord&) {
  if (!m_pSong) return 0;
  bool wasAdded = m_bAdded;
  m_bAdded = !m_bAdded;
  if (wasAdded)
    m_pSong->DeleteTrack(m_nTrack, true, false);
  else
    m_pSong->AddTrack(false, m_nTrack, true, false);
  return 1;
}

// ---- adding and deleting ----

int CMidiSong::AddTrack(bool withEnd, int index, bool notify, bool withUndo) {
  CMidDoc& doc = *m_pDoc;
  if (!doc.m_bUndo) withUndo = false;
  if (index != kNoTrack && (index < 0 || index >= kMaxTracks)) return kNoTrack;
  if (index != kNoTrack && GetTrack(index)) return index;
  if (index == kNoTrack && m_Tracks.size() >= size_t(kMaxTracks)) return kNoTrack;
  SetSelectionRange(doc.m_nSelStart, doc.m_nSelStart, nullptr, kAllChannelClasses);
  DeselectAll(nullptr);
  std::unique_ptr<CMidiTrack> track = MakeTrack();
  if (!track) return kNoTrack;
  if (withUndo) doc.BeginUndoGroup();

  if (index == kNoTrack) index = int(m_Tracks.size());
  if (size_t(index) >= m_Tracks.size()) m_Tracks.resize(size_t(index) + 1);
  track->m_nIndex = int8_t(index);
  track->m_pSong = this;
  track->m_nNumber = GetTrackOrdinalBelow(index);
  m_Tracks[size_t(index)] = std::move(track);
  CMidiTrack* added = m_Tracks[size_t(index)].get();
  if (index == 0 && m_Header.m_wFormat != 0) added->m_wFlags |= kTrackTempo;

  if (withUndo) CTrackOp(*this, true, int8_t(index)).RecordSelf();
  if (withEnd) {
    GiveTrackItsEnd(*added, withUndo);
    doc.AssignFreePorts(*added);
  }
  if (notify) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(index);
    doc.UpdateViews(nullptr, kHintTrackAdded, &hint);
  }
  RenumberTracksAfter(index, notify);
  if (withUndo) doc.EndUndoGroup();
  return index;
}

int CMidiSong::DeleteTrack(int index, bool notify, bool withUndo) {
  CMidDoc& doc = *m_pDoc;
  if (!doc.m_bUndo) withUndo = false;
  if (index < 0 && index != kNoTrack) return DeleteVoiceTrack(-index, notify, withUndo);
  if (index == kNoTrack || size_t(index) >= m_Tracks.size() || !m_Tracks[size_t(index)]) return kNoTrack;
  CMidiTrack* track = m_Tracks[size_t(index)].get();
  if (withUndo) doc.BeginUndoGroup();
  SetSelectionRange(doc.m_nSelStart, doc.m_nSelStart, nullptr, kAllChannelClasses);
  DeselectAll(nullptr);
  if (notify) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(index);
    doc.UpdateViews(nullptr, kHintTrackDeleted, &hint);
    if (!doc.m_bHoldNotify) SequencerHooks().NotifyTransport(doc, kNotifyTrackRemoved, uint32_t(index));
  }
  if (withUndo) {
    // Each event goes to the history with its deletion record, from the last to the first.
    while (CMidiEvent* last = track->LastEvent()) last->CMidiEvent::DeleteFromTrack(track, false, nullptr);
  }
  track->DetachEditTools();
  std::unique_ptr<CMidiTrack> gone = std::move(m_Tracks[size_t(index)]);
  gone.reset();
  while (!m_Tracks.empty() && !m_Tracks.back()) m_Tracks.pop_back();
  RenumberTracksAfter(index, notify);
  if (withUndo) {
    CTrackOp(*this, false, int8_t(index)).RecordSelf();
    doc.EndUndoGroup();
  }
  doc.SetModifiedFlag(true);
  return index;
}

int CMidiSong::DeleteVoiceTrack(int n, bool notify, bool withUndo) {
  if (n < 1 || size_t(n) > m_VoiceTracks.size() || !m_VoiceTracks[size_t(n - 1)]) return kNoTrack;
  CMidDoc& doc = *m_pDoc;
  CMidiTrack* track = m_VoiceTracks[size_t(n - 1)].get();
  if (withUndo && doc.m_bUndo) {
    doc.BeginUndoGroup();
    while (CMidiEvent* last = track->LastEvent()) last->CMidiEvent::DeleteFromTrack(track, false, nullptr);
    doc.EndUndoGroup();
  }
  if (notify) {
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(int8_t(-n));
    doc.UpdateViews(nullptr, kHintTrackDeleted, &hint);
  }
  track->DetachEditTools();
  m_VoiceTracks[size_t(n - 1)].reset();
  while (!m_VoiceTracks.empty() && !m_VoiceTracks.back()) m_VoiceTracks.pop_back();
  doc.SetModifiedFlag(true);
  return -n;
}

int CMidiSong::GetTrackOrdinalBelow(int index) const {
  int below = 0;
  for (int i = 0; i < index && size_t(i) < m_Tracks.size(); ++i) below += m_Tracks[size_t(i)] != nullptr;
  return below;
}

void CMidiSong::RenumberTracksAfter(int index, bool notify) {
  for (size_t i = size_t(index) + 1; i < m_Tracks.size(); ++i) {
    CMidiTrack* track = m_Tracks[i].get();
    if (!track) continue;
    int32_t number = GetTrackOrdinalBelow(int(i));
    if (number == track->m_nNumber) continue;
    track->m_nNumber = number;
    if (!notify) continue;
    CMidUpdateHint hint;
    hint.m_nTrack = uint8_t(i);
    m_pDoc->UpdateViews(nullptr, kHintTrackRenamed, &hint);
    SequencerHooks().NotifyTrackStrips(*m_pDoc, kStripTrackNumber, int(i), kAnyStripChannel);
  }
}

int CMidiSong::EnsureVoiceTrack(bool withEnd, int n) {
  if (n < 0 || n > kMaxTracks) return kNoTrack;
  if (n == 0) {
    if (GetTrack(0)) return 0;
  } else if (size_t(n) <= m_VoiceTracks.size() && m_VoiceTracks[size_t(n - 1)]) {
    return n;
  }
  std::unique_ptr<CMidiTrack> track = MakeTrack();
  if (!track) return kNoTrack;
  track->m_pSong = this;
  track->m_nNumber = 0;
  CMidiTrack* made;
  if (n == 0) {
    if (m_Tracks.empty()) m_Tracks.resize(1);
    track->m_nIndex = 0;
    m_Tracks[0] = std::move(track);
    made = m_Tracks[0].get();
  } else {
    if (m_VoiceTracks.size() < size_t(n)) m_VoiceTracks.resize(size_t(n));
    track->m_nIndex = int8_t(-n);
    m_VoiceTracks[size_t(n - 1)] = std::move(track);
    made = m_VoiceTracks[size_t(n - 1)].get();
  }
  if (withEnd) GiveTrackItsEnd(*made, false);
  return n;
}

// ---- copies ----

CMidiTrack* CMidiTrack::CopyFrom(const CMidiTrack& source) {
  if (CMidiSong* song = m_pSong) {
    CMidDoc& doc = *song->m_pDoc;
    song->SetSelectionRange(doc.m_nSelStart, doc.m_nSelStart, nullptr, kAllChannelClasses);
    song->DeselectAll(nullptr);
  }
  m_ChunkInfo = source.m_ChunkInfo;
  m_wNamePos = 0;
  m_wInstrumentPos = 0;
  m_wFlags = source.m_wFlags & uint16_t(~kTrackSelected);
  m_nEndTime = source.m_nEndTime;
  std::copy(std::begin(source.m_aSlotKey), std::end(source.m_aSlotKey), std::begin(m_aSlotKey));
  for (uint16_t pos = source.m_Events.GetHeadPosition(); pos; pos = source.m_Events.NextPosition(pos)) {
    const CMidiEvent* event = source.EventAt(pos);
    std::unique_ptr<CMidiObject> copy(event->Clone());
    auto* local = dynamic_cast<CMidiEvent*>(copy.get());
    if (!local) continue;
    local->ResetLinks();
    // A copy's time is its own: the parent of the source event stays behind.
    local->m_nTime = event->AbsTime();
    uint16_t stored = local->InsertCopy(*this, false, 0);
    CMidiEvent* inserted = EventAt(stored);
    if (!inserted) continue;
    inserted->RecordInsertion();
    if (pos == source.m_wNamePos) m_wNamePos = stored;
    if (pos == source.m_wInstrumentPos) m_wInstrumentPos = stored;
  }
  return this;
}

// ---- emptying and new songs ----

void CMidiSong::Clear() {
  DetachEditTools();
  for (uint16_t pos = m_Selection.GetHeadPosition(); pos;) {
    auto* event = static_cast<CMidiEvent*>(m_Selection.GetNext(pos));
    if (event) event->m_wSelPos = 0;
  }
  m_Selection.RemoveAll();
  m_Redo.Clear();
  m_Undo.Clear();
  CMidDoc& doc = *m_pDoc;
  for (size_t i = 0; i < m_Tracks.size(); ++i) {
    if (!m_Tracks[i]) continue;
    std::unique_ptr<CMidiTrack> gone = std::move(m_Tracks[i]);
    if (!doc.m_bHoldNotify) SequencerHooks().NotifyTransport(doc, kNotifyTrackRemoved, uint32_t(i));
    gone->DetachEditTools();
  }
  m_Tracks.clear();
  m_VoiceTracks.clear();
  m_dwChannelMask = 0;
  m_nAnchorTrack = int8_t(kNoTrack);
  std::fill(std::begin(m_aSlotTotal), std::end(m_aSlotTotal), 0);
  std::fill(std::begin(m_aSlotExplicitTotal), std::end(m_aSlotExplicitTotal), 0);
  m_ChunkInfo = {};
  m_Header = CMidiFileHeader();

  doc.m_bAbsoluteTime = false;
  doc.SetTicksPerWhole(kDefaultTicksPerWhole);
  doc.SetTicksPerSecond(kDefaultTicksPerSecond);
  doc.m_nSnapTicks = kClearedSnapTicks;
  doc.m_nSelStart = doc.m_nSelEnd = 0;
  doc.m_nPlayTime = doc.m_nPunchIn = doc.m_nPunchOut = kNoTime;
  doc.m_nSongLength = 0;
  std::fill(std::begin(doc.m_RowTrackCount), std::end(doc.m_RowTrackCount), 0);
  m_Header.m_wDivision = uint16_t(kDefaultTicksPerWhole / 4);
}

int CMidiSong::InitNewSong() {
  m_pDoc->m_nSongLength = kNewSongLength;
  if (AddTrack(true, kNoTrack, false, true) == kNoTrack) return 0;
  if (AddTrack(true, kNoTrack, false, true) == kNoTrack) return 0;
  m_pDoc->m_nSelStart = m_pDoc->m_nSelEnd = 0;
  m_pDoc->m_nPlayTime = m_pDoc->m_nPunchIn = m_pDoc->m_nPunchOut = kNoTime;
  m_Header.m_wFormat = 1;
  if (CMidiTrack* first = GetTrack(0)) first->m_wFlags |= kTrackTempo;
  SetSmpteOffset(0, 0, 0, 0, 0);
  SetTempo(kDefaultTempoQuarter, 0, true, true, kPosNone, false);
  SetTimeSignature(kFourFour, kQuarterPower, 0, kThirtySecondsAQuarter, 0);
  m_Undo.Clear();
  m_Redo.Clear();
  return 1;
}

// ---- score links of notes ----

void CMidiTrack::RefreshScoreLinks() {
  // The notes of a score's sequence hang under the score anchors they were made from and take
  // their score address from them (CMidiEvent::GetScoreAddress), so an edit that moves a note
  // within its track keeps its link; there is nothing to derive again here.
}

void CMidiSong::RelinkScoreNotes(int index) {
  if (!m_pDoc->m_pLinkedScore) return;
  if (index == 0xFF) {
    for (const auto& track : m_Tracks)
      if (track) track->RefreshScoreLinks();
    return;
  }
  if (index == 0) return;
  if (CMidiTrack* track = GetTrack(index)) track->RefreshScoreLinks();
}

}  // namespace vuvoze
