#pragma once
// The engines on a manual clock: a timing library with no thread and no device whose log
// sink records every message sent, a playback system handing the library's messages back
// at once, and a sequence document read from a Standard MIDI File built in the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/mid_doc.h"
#include "platform/core/ui_recorder.h"
#include "platform/timing/clock.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"

namespace vuvoze::test {

using Bytes = std::vector<uint8_t>;

// One event of a test file: delta ticks and the bytes after it.
struct FileEvent {
  uint32_t delta;
  Bytes bytes;
};
// A format-0 or format-1 file of division 96 (ticks a quarter) from tracks of events; each
// track ends with an end-of-track event.
Bytes SmfFile(const std::vector<std::vector<FileEvent>>& tracks, uint16_t division = 96);
FileEvent Tempo(uint32_t delta, uint32_t microsPerQuarter);
FileEvent On(uint32_t delta, uint8_t channel, uint8_t key, uint8_t velocity = 100);
FileEvent Off(uint32_t delta, uint8_t channel, uint8_t key);
// Notes of one length one after the other from time 0 on a channel (a quarter is 96).
std::vector<FileEvent> Notes(const std::vector<uint8_t>& keys, uint32_t length, uint8_t channel = 0);

// A note-on or note-off as the log sink recorded it.
struct SentNote {
  int64_t micros;
  bool on;
  uint8_t channel;
  uint8_t key;
  bool operator==(const SentNote&) const = default;
};

class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest();
  ~PlaybackTest() override;

  // Reads the file into the document and gives it its playback.
  void Load(const Bytes& file);
  CMidiPlayer& Player() { return m_pSeq->m_Player; }
  CMidiRecorder& Recorder() { return m_pSeq->m_Recorder; }
  // Starts playing from the document's play position.
  int Play();
  // Moves the manual clock to ms milliseconds, running everything due on the way.
  void RunTo(int64_t ms) { m_timing.RunUntil(ms * 1000); }
  int64_t NowMs() const { return m_clock.NowMicros() / 1000; }

  // The notes sent, in order (note-on with velocity 0 counts as a note-off).
  std::vector<SentNote> SentNotes() const;
  // The milliseconds of each note-on sent.
  std::vector<int64_t> NoteOnTimes() const;
  // Keys (channel << 8 | key) still sounding after the messages sent up to micros.
  std::vector<int> SoundingAt(int64_t micros) const;
  // How many control changes of a controller went to a channel.
  int CountControl(uint8_t channel, uint8_t controller) const;

  ScriptedUi m_ui;
  ScopedUserInterface m_uiScope{m_ui};
  CManualClock m_clock;
  CLogSink m_log{1 << 16};
  CTimingLibrary m_timing;
  CPlaybackSystem m_system{m_timing};
  std::unique_ptr<CMidDoc> m_doc;
  CSequencePlayback* m_pSeq = nullptr;
};

}  // namespace vuvoze::test
