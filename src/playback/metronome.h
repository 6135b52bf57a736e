#pragma once
// The metronome: where and how its clicks sound (one setting for the whole program) and what
// the Metronome Settings dialog edits of it, together with the recorder's switches of one
// sequence.

namespace vuvoze {

class CTimingLibrary;

// The click's output, channel, volumes and keys, shared by every sequence.
struct MetronomeSettings {
  int port = 0;
  int channel = 9;  // MIDI channel 10, the drums
  int primaryVolume = 120;
  int secondaryVolume = 90;
  int primaryPitch = 42;
  int secondaryPitch = 42;
};

// Tells the library where and how to click (before a recording starts, so that it never
// clicks with settings of its own).
void SendMetronomeSettings(CTimingLibrary& timing, const MetronomeSettings& settings);

// The dialog lists keys from the top down: item i names key kTopMetronomeKey - i.
constexpr int kTopMetronomeKey = 107;
constexpr int MetronomePitchIndex(int key) { return kTopMetronomeKey - key; }
constexpr int MetronomeKey(int index) { return kTopMetronomeKey - index; }

// The values of the Metronome Settings dialog.
struct MetronomeChoice {
  bool metronomeOn = false;  // click during playback and recording
  bool primaryOn = false;    // the first beat of each measure
  bool secondaryOn = false;  // the other beats
  bool synchroOn = false;    // start on the first input message instead of counting in
  int leadIn = 0;            // measures counted in, 0-127
  int primaryVolume = 0;
  int secondaryVolume = 0;
  int channelIndex = -1;  // channel - 1
  bool stepOn = false;    // click only while recording in step time
  int port = 0;
  int primaryPitchIndex = 0;
  int secondaryPitchIndex = 0;
};

}  // namespace vuvoze
