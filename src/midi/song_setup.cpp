// Making a song's tracks: the song of a new document and the tracks added for new views.

#include <memory>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

constexpr int32_t kNewSongLength = 10000;
constexpr uint8_t kFourFour = 4;
// The denominator is given as a power of two: 2 stands for 2^2 = 4, a quarter note.
constexpr uint8_t kQuarterPower = 2;
constexpr uint8_t kThirtySecondsAQuarter = 8;

}  // namespace

int CMidiSong::InitNewSong() {
  m_pDoc->m_nSongLength = kNewSongLength;
  // With kNoTrack as index, AddTrack appends and returns the new index, or kNoTrack on failure,
  // which ends the setup with 0.
  if (AddTrack(true, kNoTrack, false, true) == kNoTrack) return 0;
  if (AddTrack(true, kNoTrack, false, true) == kNoTrack) return 0;
  m_pDoc->m_nSelStart = m_pDoc->m_nSelEnd = 0;
  m_pDoc->m_nPlayTime = m_pDoc->m_nPunchIn = m_pDoc->m_nPunchOut = kNoTime;
  m_Header.m_wFormat = 1;
  SetSmpteOffset(0, 0, 0, 0, 0);
  SetTempo(kDefaultTempoQuarter, 0, true, true, kPosNone, false);
  SetTimeSignature(kFourFour, kQuarterPower, 0, kThirtySecondsAQuarter, 0);
  // Cleared last, so that the insertions recorded while the tracks were made cannot be undone in a
  // new song.
  m_Undo.Clear();
  m_Redo.Clear();
  return 1;
}

int CMidiSong::AddTrack(bool withEnd, int index, bool /*notify*/, bool /*withUndo*/) {
  if (index != kNoTrack && GetTrack(index)) return index;
  if (index != kNoTrack && (index < 0 || index >= kMaxTracks)) return kNoTrack;
  // The selection is dropped before the allocation, so it stays dropped even when that fails.
  m_pDoc->m_nSelEnd = m_pDoc->m_nSelStart;
  DeselectAll(nullptr);
  std::unique_ptr<CMidiTrack> track;
  try {
    track = std::make_unique<CMidiTrack>();
  } catch (const std::bad_alloc&) {
    return kNoTrack;
  }
  CMidiTrack* added;
  if (index == kNoTrack) {
    added = AppendTrack(std::move(track));
    if (!added) return kNoTrack;
    index = added->m_nIndex;
  } else {
    // Slots skipped by the growth stay null: index 5 in a list of 2 leaves slots 2 to 4 empty.
    if (size_t(index) >= m_Tracks.size()) m_Tracks.resize(size_t(index) + 1);
    track->m_nIndex = int8_t(index);
    track->m_pSong = this;
    // The number counts only filled slots below: with 0 and 2 filled, index 3 gets number 2.
    int below = 0;
    for (int i = 0; i < index; ++i) below += m_Tracks[size_t(i)] != nullptr;
    track->m_nNumber = below;
    m_Tracks[size_t(index)] = std::move(track);
    added = m_Tracks[size_t(index)].get();
  }
  if (index == 0 && m_Header.m_wFormat != 0) added->m_wFlags |= kTrackTempo;
  if (withEnd) {
    added->SetKeySignature(0, false, 0);
    CMidiMetaEvent end(kMetaEndOfTrack, 0, nullptr);
    end.m_nTime = 0;
    uint16_t pos = end.InsertCopy(*added, false, 0);
    // The record is made by the event stored in the track, not by the local one.
    if (CMidiEvent* stored = added->EventAt(pos)) stored->RecordInsertion();
    m_pDoc->AssignFreePorts(*added);
  }
  return index;
}

void CMidiSong::ResetSelection(IDocumentObserver* view) {
  m_pDoc->m_nSelEnd = m_pDoc->m_nSelStart;
  DeselectAll(view);
}

}  // namespace vuvoze
