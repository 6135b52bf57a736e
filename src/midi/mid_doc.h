#pragma once
// The sequence document: it owns the song and the measure map and holds the settings that the
// sequence model reads (time base, snap grid, undo switch, overlap option, selection range).
//
// The model reaches its document through g_pCurMidDoc: every entry into a document makes it
// current first. This is the least of the document that the model and its files need; its
// views, commands, transport and score links come with the sequencer and playback work.

#include <cstdint>
#include <string>

#include "midi/measure_map.h"
#include "midi/midi_song.h"
#include "midi/update_hint.h"
#include "platform/core/document.h"

namespace vuvoze {

// The playback state of one output port and channel.
struct ChannelState {
  uint16_t wBank = 0;
  uint8_t nProgram = 255;  // 255: none sent yet
  uint8_t nVolume = 100;
  uint8_t nPan = 64;
  uint8_t nScoreInstrument = 0;
  int8_t nTranspose = 0;  // semitones added to the keys of notes written for this channel
  uint8_t bFlags = 0;
};

// Port-and-channel keys of the channel state table (port * 16 + channel).
constexpr int kChannelStateCount = 512;

class CMidDoc : public CDocumentBase {
 public:
  CMidDoc();
  ~CMidDoc() override;

  void MakeCurrent();

  // Sends an update hint to the views (nothing while notifications are held back).
  void UpdateViews(IDocumentObserver* sender, long hint, CMidUpdateHint* record);
  // Rebuilds the measure map from the song; 0 when it cannot be built.
  int RebuildMeasureMap();
  // Extends the measure map to the song's length.
  int ExtendMeasureMap();
  int32_t SnapTime(int32_t time) const;
  int32_t SnapTimeUp(int32_t time) const;
  // The semitones added to keys written on a port-and-channel key.
  int GetOutputTransposition(uint16_t key) const;

  // Writes the song in the given mode; clears the modified flag on success.
  bool SaveMidiFile(const std::string& path, int mode);
  // The write mode that keeps a file's form and format.
  int SaveMode() const;

  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  void DeleteContents() override;

  int32_t m_nTimeOrigin = 0;
  int32_t m_nTimeEnd = 10000;
  ChannelState m_ChannelStates[kChannelStateCount];
  CMeasureMap m_MeasureMap;
  CMidiSong m_Song;
  // The score this sequence belongs to; nullptr for a MIDI file opened on its own.
  const void* m_pLinkedScore = nullptr;
  bool m_bBuiltFromScore = true;
  bool m_bHoldNotify = false;
  int32_t m_nSongLength = 0;
  bool m_bAbsoluteTime = false;
  // File value, then current value. 32 bits: a file's division times four exceeds 16 bits.
  uint32_t m_nTicksPerWhole[2] = {kDefaultTicksPerWhole, kDefaultTicksPerWhole};
  uint32_t m_nTicksPerSecond[2] = {kDefaultTicksPerSecond, kDefaultTicksPerSecond};
  int32_t m_nSnapTicks = 24;
  bool m_bSnap = true;
  uint8_t m_nNewNoteVelocity = 120;
  uint8_t m_nNumerator[2] = {4, 4};
  uint8_t m_nDenominator[2] = {2, 2};
  uint8_t m_nSmpteFrames = 0;
  int32_t m_nSelStart = 0;
  int32_t m_nSelEnd = 0;
  int32_t m_nPlayTime = kNoTime;
  int32_t m_nPunchIn = kNoTime;
  int32_t m_nPunchOut = kNoTime;
  bool m_bUndo = true;
  bool m_bAllowOverlap;
  // Set while a file is read: inserted notes keep their overlaps and channels as the file has
  // them (overlap resolution and channel choice act on edits).
  bool m_bReadingFile = false;

  // The Overlap Notes option of new documents: the value last set in any document.
  static bool s_bAllowOverlapDefault;
};

// The current sequence document; every operation of the model works on it.
extern CMidDoc* g_pCurMidDoc;

}  // namespace vuvoze
