#pragma once
// The sequence document: it owns the song and the measure map and holds the settings that the
// sequence model reads (time base, snap grid, undo switch, overlap option, selection range).
//
// The document is the context of its sequence: the song points to it, tracks to their song
// and stored events to their song, so every operation reaches the sequence it works on
// without a current document. Several sequences may be open, one playing while another is
// edited.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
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

// Follow messages: what playback tells the score view it plays (wParam the event's level in
// its staff block; lParam part and score address, or the last position for a stop).
constexpr uint32_t WM_FOLLOW_NOTEON = 0x601;
constexpr uint32_t WM_FOLLOW_NOTEOFF = 0x602;
constexpr uint32_t WM_FOLLOW_NOTEON2 = 0x603;
constexpr uint32_t WM_FOLLOW_NOTEOFF2 = 0x604;
constexpr uint32_t WM_FOLLOW_STOP = 0x605;
constexpr uint32_t WM_FOLLOW_MARK = 0x607;
// Flow control of the follow messages: posting stops when this many wait unacknowledged,
// and starts again when acknowledgements bring the count down to the second.
constexpr int kFollowStopPending = 40;
constexpr int kFollowResumePending = 20;

// The playback and recording engines of a sequence (src/playback); a document owns its own.
class CSequencePlayback;

class CMidDoc : public CDocumentBase {
 public:
  CMidDoc();
  ~CMidDoc() override;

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
  // The time base that measures are laid out in.
  MeasureTimeBase GetMeasureTimeBase() const;

  // --- sequencer services ---
  int32_t GetSongLength() const { return m_nSongLength; }
  // Stores a new song length. With update the measure map follows (extended when the song
  // grew, rebuilt when it shrank); with notify the views get hint 17. 1 when it changed.
  int SetSongLength(int32_t length, bool update, bool notify, IDocumentObserver* view);
  int32_t GetSnapTicks() const { return m_nSnapTicks; }
  void SetSnapTicks(int32_t ticks) { m_nSnapTicks = ticks; }
  uint8_t GetDefaultVelocity() const { return m_nNewNoteVelocity; }
  // Store the value as the file's and the current time base and tell the timing library.
  void SetTicksPerSecond(uint32_t ticks);
  void SetTicksPerWhole(uint32_t ticks);
  // Nearest grid point counted from origin; the next grid point at or after time. A grid of
  // 0 means the document's grid, and then time is returned unchanged while snapping is off.
  int32_t RoundToGrid(int32_t time, int32_t origin, int32_t grid) const;
  int32_t RoundUpToGrid(int32_t time, int32_t origin, int32_t grid) const;
  // Formats a time (format 0: the display's); measures and beats one-based unless zeroBased.
  std::string FormatTime(int32_t time, int format = 0, bool zeroBased = false) const;
  // Parses a time in the display's format; kNoTime when the text is not one.
  int32_t ParseTime(const std::string& text, bool zeroBased = false) const;
  // Opens or closes one undo group of the song's history (a new edit ends the redo
  // history). Nothing while undo is off; 1 when a group record was written.
  int BeginUndoGroup(uint16_t tag = 0);
  int EndUndoGroup(uint16_t flags = 0);

  // Writes the song in the given mode; clears the modified flag on success.
  bool SaveMidiFile(const std::string& path, int mode);
  // The write mode that keeps a file's form and format.
  int SaveMode() const;

  // One more follow message was posted: counts it; at kFollowStopPending switches posting off
  // and, when the score's view is alive, posts WM_FOLLOW_STOP with the last position.
  // Returns whether posting is on.
  bool CountFollowMessage(uint32_t message);
  // The view handled a follow message: one fewer waits; posting comes back on when the count
  // has fallen to kFollowResumePending. Returns whether posting is on.
  bool AckFollowMessage(uint32_t message);

  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  void DeleteContents() override;

  int32_t m_nTimeOrigin = 0;
  int32_t m_nTimeEnd = 10000;
  ChannelState m_ChannelStates[kChannelStateCount];
  CMeasureMap m_MeasureMap;
  CMidiSong m_Song{*this};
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

  // Playback (src/playback): the engines, attached by the program and destroyed with the
  // document (before its song); transport notifications held back; the score view that
  // receives the follow messages (it may go away at any time) and their flow control.
  std::unique_ptr<CSequencePlayback, void (*)(CSequencePlayback*)> m_pPlayback{nullptr, nullptr};
  bool m_bNotifySuspended = false;
  QPointer<QObject> m_hFollowWnd;
  bool m_bFollowPost = true;
  int m_nFollowPending = 0;
  uint32_t m_lLastFollowPos = 0;

  // The Overlap Notes option of new documents: the value last set in any document.
  static bool s_bAllowOverlapDefault;
};

}  // namespace vuvoze
