#pragma once
// What the sequence model asks of its neighbours that are not part of it: the timing library
// and the playback and recording engines, the playback console, the score a sequence belongs
// to, the application, and the edits of a song that are built later (overlap resolution).
// (What a score's sequence reads from and writes into its score goes through the score-to-
// MIDI conversion, scoremidi/score_midi_api.h; the application only says which open document
// is the score.)
//
// The model calls these through one installed object. The default object does nothing and
// answers neutrally (no recording, one enabled output device, nothing deleted), so the model
// runs and is tested on its own; each neighbour installs its implementation when it exists.
// Calls about one sequence name its document: several sequences may be open at once, one
// playing while another is edited.

#include <cstdint>
#include <optional>
#include <string>

#include "midi/midi_types.h"

namespace vuvoze {

class CDocumentBase;
class CMidiNote;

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
  // The console's song position shows the sequence's play position (every play-time report).
  virtual void UpdateConsolePosition(CMidDoc& /*doc*/) {}

  // The engines of a sequence: stop what plays or records (its play position is cleared);
  // prepare the song's start, so that the timing library holds its first tempo and settings.
  virtual void StopEngines(CMidDoc& /*doc*/) {}
  virtual void PrepareSongStart(CMidDoc& /*doc*/) {}

  // Playback engine: sounds a note just entered in the sequence's score (its note-on, whose
  // partner is its note-off), unless the sequence plays or already sounds one.
  virtual void AuditionNote(CMidDoc& /*doc*/, const CMidiNote& /*on*/) {}

  // Recording engine: true while it records in step time and is not paused; the step
  // position is set back when an inserted note is undone then.
  virtual bool IsStepRecording(CMidDoc& /*doc*/) { return false; }
  virtual void SetStepPosition(CMidDoc& /*doc*/, int32_t /*time*/) {}

  // --- the score a sequence belongs to (CMidDoc::m_pLinkedScore) ---
  // The open score document the sequence belongs to; nullptr when none is open.
  virtual CDocumentBase* GetScoreDocument(CMidDoc& /*doc*/) { return nullptr; }

  // --- the application ---
  // The colour mode of scores (the low two bits of the score view's display options).
  virtual int ScoreColorMode() { return 0; }
  // The program's colour dialog (the run's shared custom colours), from a colour 0x00BBGGRR;
  // the colour chosen, none when cancelled.
  virtual std::optional<uint32_t> ChooseColor(uint32_t /*start*/) { return std::nullopt; }
  // The folder a MIDI file was opened from, where the next file dialog starts.
  virtual void SetLastMidiFolder(const std::string& /*folder*/) {}
  // The open documents of the score and sequencer templates in a template mask.
  virtual int CountOpenDocuments(uint32_t /*mask*/) { return 0; }
};

// The installed hooks (never null).
ISequencerHooks& SequencerHooks();
// Installs hooks (not owned); nullptr installs the inert default again. Returns the previous.
ISequencerHooks* SetSequencerHooks(ISequencerHooks* hooks);

}  // namespace vuvoze
