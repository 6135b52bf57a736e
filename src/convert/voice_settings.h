#pragma once
// The MIDI settings of the voices of a score's staves, the score-wide playback fields, the
// free-channel search and the automatic channel assignment.
//
// A score plays through MIDI ports and channels, but its own unit is the voice of a staff:
// every staff of a score-part has four voices, each with a 10-byte VoiceMidiSettings record
// (port, channel, lock, program, mute, volume, pan, transposition). Voices on the same port
// and channel share one MIDI channel, so a change of a playback setting is copied to every
// voice on that pair (propagation). Channel index 9 (MIDI channel 10) is kept for drums and
// never handed out.
//
// Index
//   VoiceMidiSettings byte layout (kVoice...)
//   ports and output devices        OutputPortToDevice, OutputDeviceToPort
//   voice ranges                    GetVoiceRange, GetPartVoiceRange
//   reading                         GetVoiceSettings ... GetScoreGeneralValue
//   changing                        SetVoiceChannel ... SetScoreGeneralValue
//   whole-score operations          InitPartVoiceSettings ... AssignVoiceChannels
//   free channels                   ChannelSearch, InitChannelSearch, NextFreeChannel,
//                                   FindFreeChannel, GetFreeChannel
//   template variants               GetVoiceProgram ... CopyStaffVoiceSettings
//
// Every function takes a ScoreHeader and, where a score-part is meant, a cursor row (0-3)
// whose current part it works on. It checks the header, row, staff (0-35) and voice (0-3, or
// 255 for the staff's voices) before touching a record and answers 0 (FALSE, null) without a
// change when they fail; a row without a current part counts as a failure. Results are 1
// (TRUE) on success unless stated.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// Bytes of a VoiceMidiSettings record.
enum VoiceByte : int {
  kVoicePort = 0,                   // output port 0-31, 255 unassigned
  kVoiceChannel = 1,                // MIDI channel index 0-15, 255 unassigned
  kVoiceLocked = 2,                 // automatic assignment keeps the pair
  kVoiceProgramFromInstrument = 3,  // the program comes from the voice's instrument
  kVoiceProgram = 4,
  kVoiceMute = 5,
  kVoiceVolume = 6,
  kVoicePan = 7,  // signed, 0 the centre (played as pan + 64)
  kVoiceTransposeFromInstrument = 8,
  kVoiceTranspose = 9,  // signed halftones
};

constexpr uint8_t kUnassigned = 255;
constexpr int kAllVoices = 255;  // a voice argument: the staff's voices
constexpr int kVoicesPerStaff = 4;
constexpr int kScorePorts = 32;  // ports of the score-wide tables
constexpr int kChannelsPerPort = 16;
constexpr int kDrumChannel = 9;  // MIDI channel 10, never handed out
constexpr int kDefaultVoiceVolume = 100;
constexpr int kDefaultPortVolume = 80;
constexpr int kTwoStaffPan = 30;  // default pans of a part whose flag asks for them
constexpr int kSplitPan = 64;     // SetDefaultPartPans

// Output ports count the selected output devices of the playback set-up; `mask` is the
// one-byte selected-device mask (bit n: device n).
int OutputPortToDevice(int port, uint8_t mask);
int OutputDeviceToPort(int device, uint8_t mask);
// The selected-device mask that port numbers are counted in (the sequence model's).
uint8_t SelectedOutputDevices();

// The voice range of a voice argument (0-3 alone; 255: voice 0 to the end of the run of
// assigned voices from voice 0, or all four when that run ends at voice 0 or is empty).
int GetVoiceRange(const PartStaves* staves, int staff, int voice, int* first, int* last);
int GetPartVoiceRange(ScoreHeader* h, int row, int staff, int voice, int* first, int* last);

// The staff data of the row's current score-part; null when the row has none.
PartStaves* GetRowPartStaves(ScoreHeader* h, int row);

// ---- reading ------------------------------------------------------------------------------
VoiceMidiSettings* GetVoiceSettings(ScoreHeader* h, int row, int staff, int voice);
int GetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int* device, int* channel);
int GetVoiceOutputDevice(ScoreHeader* h, int row, int staff, int voice);
int GetVoiceChannelNumber(ScoreHeader* h, int row, int staff, int voice);
int GetVoiceLock(ScoreHeader* h, int row, int staff, int voice);
int GetPartVoiceProgram(ScoreHeader* h, int row, int staff, int voice);
int IsSoloPair(ScoreHeader* h, int port, int channel, int defaultValue);
int IsVoiceSolo(ScoreHeader* h, int row, int staff, int voice);
int IsVoiceMuted(ScoreHeader* h, int row, int staff, int voice);
// Everything the console shows of one voice; any output may be null.
struct VoiceInfo {
  int port = kUnassigned;
  int channel = kUnassigned;
  int program = 0;
  int muted = 0;
  int solo = 0;
  int volume = kDefaultVoiceVolume;
  int pan = 0;
  int transpose = 0;
};
int GetVoiceInfo(ScoreHeader* h, int row, int staff, int voice, VoiceInfo* info);
int VoicesPlayAlike(ScoreHeader* h, int row, int staff, int a, int b);
int FindStaffAssignedVoice(ScoreHeader* h, int row, int staff, int* voice);
// A 36 x 4 table of voices that hold notes (1), for one system of a part / the whole part.
using VoiceUseTable = int[kMaxStaffListEntries][kVoicesPerStaff];
int GetSystemVoiceUse(ScoreHeader* h, int row, int part, int page, int system, VoiceUseTable& out);
int GetPartVoiceUse(ScoreHeader* h, int row, int part, VoiceUseTable& out);
// The part-staves of a part that open with a percussion clef (the first clef of the first
// system that shows them): their voices play on the drum channel. A table of 36 flags.
using DrumStaffTable = bool[kMaxStaffListEntries];
int GetPartDrumStaves(ScoreHeader* h, int part, DrumStaffTable& out);
int GetScoreMasterLevel(ScoreHeader* h, int port);
int GetScoreGeneralValue(ScoreHeader* h);

// ---- changing -----------------------------------------------------------------------------
// Copies the record over every voice record on its port and channel (all parts of the score).
int PropagateVoiceSettings(ScoreHeader* h, int row, const VoiceMidiSettings* record);
int SetVoiceChannel(ScoreHeader* h, int row, int staff, int voice, int portOrDevice, int channel, bool isPort);
int SetVoiceLock(ScoreHeader* h, int row, int staff, int voice, bool lock);
int SetVoiceProgram(ScoreHeader* h, int row, int staff, int voice, int program);
int SetVoiceMute(ScoreHeader* h, int row, int staff, int voice, bool mute);
int SetVoiceVolume(ScoreHeader* h, int row, int staff, int voice, int volume);
int SetVoicePan(ScoreHeader* h, int row, int staff, int voice, int pan);
int SetVoiceTranspose(ScoreHeader* h, int row, int staff, int voice, int halftones);
int SetStaffPan(ScoreHeader* h, int row, int staff, int pan);
int SetVoiceSolo(ScoreHeader* h, int row, int staff, int voice, bool on);
int SetSoloPair(ScoreHeader* h, int port, int channel);
int ClearSoloPair(ScoreHeader* h);
int SetScoreMasterLevel(ScoreHeader* h, int port, int volume);
int SetScoreGeneralValue(ScoreHeader* h, int halftones);

// ---- whole-score operations ---------------------------------------------------------------
int InitPartVoiceSettings(ScoreHeader* h, int row);
int InitScoreLevels(ScoreHeader* h);
int InitAllVoiceSettings(ScoreHeader* h);
int ClearVoiceChannels(ScoreHeader* h);
int ResetVoicePlayback(ScoreHeader* h);
int SetDefaultPartPans(ScoreHeader* h);
int AssignVoiceChannels(ScoreHeader* h);

// ---- free channels ------------------------------------------------------------------------
// A walk over the pairs of the selected output ports: up through the channels of every port,
// then back down, bouncing at both ends without repeating the end channel, and never on the
// drum channel.
struct ChannelSearch {
  int port = 0;
  int channel = 0;
  int step = 1;
};
ChannelSearch InitChannelSearch();
// One step of the walk; `ports` is the number of selected output ports (at least 1).
void NextFreeChannel(ChannelSearch& s, int ports);
// Starts a search (the header keeps its state) and gives its first free pair.
int FindFreeChannel(ScoreHeader* h, int* port, int* channel);
// The next free pair: the search's current one when a search is under way, else a new search.
int GetFreeChannel(ScoreHeader* h, int* port, int* channel);
// The pair a voice of part-staff `staff` of `part` that has none gets: the drum channel of the
// first port for a staff that opens with a percussion clef, else GetFreeChannel's.
int GetNewVoiceChannel(ScoreHeader* h, int part, int staff, int* port, int* channel);

// ---- template variants (a bare PartStaves and a separate instrument table) ---------------
int GetVoiceProgram(int staff, int voice, const InstrumentTable* instruments, const PartStaves* staves);
int SetTemplateVoiceProgram(int staff, int voice, int program, PartStaves* staves);
int ResetTemplateVoiceProgram(int staff, int voice, PartStaves* staves);
int IsDrumVoice(int staff, int voice, const PartStaves* staves);
int CopyStaffVoiceSettings(int from, int to, PartStaves* staves);

}  // namespace vuvoze
