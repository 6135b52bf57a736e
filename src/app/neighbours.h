#pragma once
// What start-up, the main loop and shutdown need of subsystems that are not built yet: the
// text-style library, the score-to-MIDI playback options and instrument names, MIDI input,
// and the defaults of the drum and transposition blocks.
// Each is the least that lets the shell run; the subsystem that owns it replaces it.

#include <cstdint>
#include <string>

#include "store/text_styles.h"

namespace vuvoze {

// The program-wide text-style library (store/text_styles.h), made again when it is missing
// (after a fatal error in the message loop freed it), so no caller ever meets a freed library.
CTextStyleLib& TextStyleLib();

// Program-wide playback defaults for new sequences (bits of the VEZDocument block's word
// at offset 44 and the sequence option of the Application block).
struct PlaybackDefaults {
  bool lockToTimeSignature = false;
  bool graceNotesOnBeat = false;
  bool swing = false;
  bool trillsUp = false;
  bool sequenceOption = false;
};
PlaybackDefaults& ProgramPlaybackDefaults();
void SetLockToTimeSignature(bool on);
void SetGraceNotesOnBeat(bool on);
void SetSwing(bool on);
void SetTrillsUp(bool on);
void SetScoreMidiOption(bool on);
// Loads the custom instrument names of a file into the program's tables (the General MIDI
// names when it cannot be loaded); the file last loaded or saved.
void InitInstrumentNames(const std::string& file);
const std::string& InstrumentNamesFile();

// MIDI input devices of the program's playback (playback/midi_input.h): open the devices of
// a mask, close them all, the selected mask of the Application settings, whether any is open.
void OpenMidiInputs(uint32_t mask);
void CloseMidiInputs();
uint32_t GetMidiInputMask();
bool HasMidiInputs();

// Defaults of blocks whose owners are not built yet; they leave the block as it is.
void ResetDrumKeyMapDefaults();
void InitDefaultDrumMap(uint8_t* drumSet);
void BuildDefaultTransposeOptions(uint8_t* block);

}  // namespace vuvoze
