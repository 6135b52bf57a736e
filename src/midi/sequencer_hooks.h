#pragma once
// What the sequence model asks of its neighbours that are not part of it: the timing library
// and the playback and recording engines, the playback console, the score a sequence belongs
// to, the application, and the edits of a song that are built later (overlap resolution).
// (A renamed track of a score's sequence names its staff through the score-to-MIDI
// conversion, convert/score_midi_api.h.)
//
// The model calls these through one installed object. The default object does nothing and
// answers neutrally (no recording, one enabled output device, nothing deleted), so the model
// runs and is tested on its own; each neighbour installs its implementation when it exists.
// Calls about one sequence name its document: several sequences may be open at once, one
// playing while another is edited.

#include <cstdint>
#include <string>

#include "midi/midi_types.h"

namespace vuvoze {

class CDocumentBase;

// The settings a console row gives a track's voice in its score: the instrument index, part,
// staff and voice it names, then the values, each with its "keep" value (kept unchanged).
struct ScorePartSettings {
  int32_t nInstrument = 255;
  int32_t nPart = 255;
  int32_t nStaff = 255;
  int32_t nVoice = 0;
  int32_t nColor = -1;          // -1 keep
  const char* pName = nullptr;  // nullptr keep
  int32_t nPort = -1;           // negative keep
  int32_t nChannel = -1;        // negative keep
  int32_t nProgram = 255;       // 255 keep
  int32_t nMute = 255;
  int32_t nSolo = 255;
  int32_t nVolume = 255;
  int32_t nPan = 127;      // 127 keep
  int32_t nFurther = 127;  // 127 keep
  int32_t nLock = 255;
};

class ISequencerHooks {
 public:
  virtual ~ISequencerHooks() = default;

  // Timing library: a short message or a private command (top byte the command code).
  virtual void MidiMessage(CMidDoc& /*doc*/, uint32_t /*message*/, uint32_t /*value*/) {}
  // Playback console and transport bar: something of the sequence changed (kNotify...).
  virtual void NotifyTransport(CMidDoc& /*doc*/, int /*code*/, uint32_t /*value*/) {}
  // Console track strips of a track (127 = any) and channel (255 = any) must refresh.
  virtual void NotifyTrackStrips(CMidDoc& /*doc*/, int /*code*/, int /*track*/, int /*channel*/) {}
  // The console's strips of a port-and-channel key (0xFFF: all) show setting kinds first to
  // last again (7 program, 10-11 volume, 12-13 pan, 2-14 all); its tempo display likewise.
  virtual void RefreshTrackStrips(CMidDoc& /*doc*/, uint16_t /*key*/, int /*firstKind*/, int /*lastKind*/) {}
  virtual void RefreshConsoleTempo(CMidDoc& /*doc*/) {}

  // The engines of a sequence: stop what plays or records (its play position is cleared);
  // prepare the song's start, so that the timing library holds its first tempo and settings.
  virtual void StopEngines(CMidDoc& /*doc*/) {}
  virtual void PrepareSongStart(CMidDoc& /*doc*/) {}

  // Recording engine: true while it records in step time and is not paused; the step
  // position is set back when an inserted note is undone then.
  virtual bool IsStepRecording(CMidDoc& /*doc*/) { return false; }
  virtual void SetStepPosition(CMidDoc& /*doc*/, int32_t /*time*/) {}

  // --- the score a sequence belongs to (CMidDoc::m_pLinkedScore), for its score links ---
  // The score's instrument table: its size, an entry's colour (-1 none) and first byte.
  virtual int ScoreInstrumentCount(CMidDoc& /*doc*/) { return 0; }
  virtual int32_t ScoreInstrumentColor(CMidDoc& /*doc*/, int /*index*/) { return -1; }
  virtual uint8_t ScoreInstrumentByte(CMidDoc& /*doc*/, int /*index*/) { return 0; }
  // Applies a console row's settings to the score's voice (ScorePartSettings); true when its
  // port or channel changed.
  virtual bool ApplyScorePartSettings(CMidDoc& /*doc*/, const struct ScorePartSettings& /*settings*/) { return false; }
  // The score's master levels (one per selected output port) and its general value.
  virtual uint8_t ScoreMasterLevel(CMidDoc& /*doc*/, int /*index*/) { return 0; }
  virtual void SetScoreMasterLevel(CMidDoc& /*doc*/, int /*index*/, uint8_t /*level*/) {}
  virtual uint8_t ScoreGeneralValue(CMidDoc& /*doc*/) { return 0; }
  virtual void SetScoreGeneralValue(CMidDoc& /*doc*/, uint8_t /*value*/) {}
  virtual void SetScoreModified(CMidDoc& /*doc*/) {}
  // Writes the velocity of a score-linked note into the note record its link names, in the
  // score part of a staff row.
  virtual void WriteScoreNoteVelocity(CMidDoc& /*doc*/, int /*row*/, const CMidiEvent& /*note*/) {}
  // The staff of the score that holds a voice of a staff row; -1 when none.
  virtual int FindStaffAssignedVoice(CMidDoc& /*doc*/, int /*row*/, int /*voice*/) { return -1; }
  // The score's initial tempo (quarter notes a minute, negative kept as the score stores it).
  virtual int ScoreTempo(CMidDoc& /*doc*/) { return 0; }
  virtual void SetScoreTempo(CMidDoc& /*doc*/, int /*tempo*/) {}
  // Builds the whole sequence again from its score; false when it could not.
  virtual bool RebuildFromScore(CMidDoc& /*doc*/) { return false; }
  // The open score document the sequence belongs to; nullptr when none is open.
  virtual CDocumentBase* GetScoreDocument(CMidDoc& /*doc*/) { return nullptr; }

  // --- the application ---
  // The colour mode of scores (the low two bits of the score view's display options).
  virtual int ScoreColorMode() { return 0; }
  // The folder a MIDI file was opened from, where the next file dialog starts.
  virtual void SetLastMidiFolder(const std::string& /*folder*/) {}
  // The open documents of the score and sequencer templates in a template mask.
  virtual int CountOpenDocuments(uint32_t /*mask*/) { return 0; }

  // Overlap resolution: cuts the older notes that a newly inserted note overlaps; returns
  // kHintEventsRemoved when it deleted the new note itself.
  virtual long ResolveNoteOverlaps(CMidiTrack& /*track*/, CMidiEvent* /*noteOn*/) { return 0; }
};

// The installed hooks (never null).
ISequencerHooks& SequencerHooks();
// Installs hooks (not owned); nullptr installs the inert default again. Returns the previous.
ISequencerHooks* SetSequencerHooks(ISequencerHooks* hooks);

}  // namespace vuvoze
