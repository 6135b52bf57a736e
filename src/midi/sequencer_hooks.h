#pragma once
// What the sequence model asks of its neighbours that are not part of it: the timing library
// and the playback and recording engines, the playback console, the score bridge, the
// sequencer views and the edits of a song that are built later (overlap resolution and the
// channel settings of tracks).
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

class ISequencerHooks {
 public:
  virtual ~ISequencerHooks() = default;

  // Timing library: a short message or a private command (top byte the command code).
  virtual void MidiMessage(CMidDoc& /*doc*/, uint32_t /*message*/, uint32_t /*value*/) {}
  // Playback console and transport bar: something of the sequence changed (kNotify...).
  virtual void NotifyTransport(CMidDoc& /*doc*/, int /*code*/, uint32_t /*value*/) {}
  // Console track strips of a track (127 = any) and channel (255 = any) must refresh.
  virtual void NotifyTrackStrips(CMidDoc& /*doc*/, int /*code*/, int /*track*/, int /*channel*/) {}

  // Recording engine: true while it records in step time and is not paused; the step
  // position is set back when an inserted note is undone then.
  virtual bool IsStepRecording(CMidDoc& /*doc*/) { return false; }
  virtual void SetStepPosition(CMidDoc& /*doc*/, int32_t /*time*/) {}

  // Score bridge: the name of a track of a score's sequence changed (the staff row's name).
  virtual void TrackRenamedInScore(CMidDoc& /*doc*/, int /*track*/, const std::string& /*name*/) {}

  // Enabled output devices, one bit each (the profile's "OutDevs", default 1).
  virtual uint8_t OutputDeviceMask() { return 1; }

  // Channel settings of tracks: a slot of a track came into use (choose its output channel).
  virtual void AssignSlotChannel(CMidiTrack& /*track*/, int /*slot*/) {}
  // Channel settings of tracks: insert the held programs, volumes and pans before a save,
  // as one undo group.
  virtual void StoreChannelStates(CMidiSong& /*song*/) {}
  // Overlap resolution: cuts the older notes that a newly inserted note overlaps; returns
  // kHintEventsRemoved when it deleted the new note itself.
  virtual long ResolveNoteOverlaps(CMidiTrack& /*track*/, CMidiEvent* /*noteOn*/) { return 0; }
};

// The installed hooks (never null).
ISequencerHooks& SequencerHooks();
// Installs hooks (not owned); nullptr installs the inert default again. Returns the previous.
ISequencerHooks* SetSequencerHooks(ISequencerHooks* hooks);

}  // namespace vuvoze
