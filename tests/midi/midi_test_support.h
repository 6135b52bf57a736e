#pragma once
// Shared by the tests of the sequence model:
//   - fixtures of MIDI files built byte by byte from the file format itself (chunks with
//     big-endian sizes, variable-length numbers, the RIFF "RMID" form), never by our writer;
//   - a test base with a sequence document, a scripted user interface and hooks that
//     record what the model tells its neighbours;
//   - a readable one-line-per-event dump of a track, to compare with reviewed expectations.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Be16(uint16_t value);
Bytes Be32(uint32_t value);
Bytes Le32(uint32_t value);
// The variable-length number of the file format: 7 bits a byte, most significant first.
Bytes VarLen(uint32_t value);
Bytes Text(const std::string& text);
// A chunk: four-character identifier, big-endian size, data.
Bytes Chunk(const char (&id)[5], const Bytes& data);
// "MThd" with format, track count and division.
Bytes HeaderChunk(uint16_t format, uint16_t tracks, uint16_t division);
Bytes TrackChunk(const Bytes& events);
// A RIFF "RMID" form holding a "data" chunk with the file: an odd chunk is padded to an even
// size, the pad counted by the form's size and not by the chunk's.
Bytes RiffForm(const Bytes& smf);
// A meta event at a delta time: delta, 0xFF, type, length, data.
Bytes Meta(uint32_t delta, uint8_t type, const Bytes& data);
// The end of a track at delta 0.
Bytes EndOfTrack();

// Records what the model tells its neighbours.
struct RecordingHooks : ISequencerHooks {
  void MidiMessage(CMidDoc& doc, uint32_t message, uint32_t) override {
    messages.push_back(message);
    messageDocs.push_back(&doc);
  }
  void NotifyTransport(CMidDoc& doc, int code, uint32_t value) override {
    transport.push_back({code, value});
    transportDocs.push_back(&doc);
  }
  std::vector<uint32_t> messages;
  std::vector<CMidDoc*> messageDocs;  // the sequence each message came from
  std::vector<std::pair<int, uint32_t>> transport;
  std::vector<CMidDoc*> transportDocs;
};

// Records the update hints a document sends to its views.
struct HintRecorder : IDocumentObserver {
  void OnUpdate(IDocumentObserver*, long hint, void* object) override;
  std::vector<long> hints;
  std::vector<size_t> eventCounts;  // events carried by each hint
};

class MidiTest : public ::testing::Test {
 protected:
  MidiTest();
  ~MidiTest() override;

  CMidiSong& Song() { return m_doc->m_Song; }
  // Empties the document and reads bytes into it (rebuilding the measure map); the reader's
  // result.
  int Load(const Bytes& bytes);
  // The bytes the song is written as in a mode; fails the test when it cannot be written.
  Bytes Save(int mode);
  // Appends an empty track to the song.
  CMidiTrack& AddTrack();

  ScriptedUi m_ui;
  ScopedUserInterface m_uiScope{m_ui};
  RecordingHooks m_hooks;
  CMidiEnvironment m_env;  // the devices and names of this test's document
  std::unique_ptr<CMidDoc> m_doc;
  HintRecorder m_views;
};

// Appends a copy of event at time to the end of track (callers keep time order); the stored
// copy.
template <class E>
E* Put(CMidiTrack& track, E event, int32_t time) {
  event.m_nTime = time;
  return static_cast<E*>(track.EventAt(event.InsertCopy(track, false, 0)));
}
// A note half: on or off, channel slot, key, velocity.
CMidiNote Note(bool on, uint8_t channel, uint8_t key, uint8_t velocity);
// A note from on to off inserted in time order into track, as an edit inserts it but without
// resolving overlaps (fixtures may overlap); its note-on.
CMidiNote* AddNote(CMidiTrack& track, uint8_t channel, uint8_t key, int32_t on, int32_t off, uint8_t velocity = 100);
// Every track of a song, "track N:" and its Dump, to compare a song before and after edits.
std::string DumpSong(const CMidiSong& song);
// The n-th event of a track (0 = the first), nullptr past the end.
CMidiEvent* Nth(const CMidiTrack& track, int n);
// One line per event: "<time> <kind> <fields>" (see the .cpp for the forms).
std::string Dump(const CMidiTrack& track);
// Hexadecimal bytes, space separated.
std::string Hex(const Bytes& bytes);

}  // namespace vuvoze::test
