#pragma once
// What start-up, the main loop and shutdown need of subsystems that are not built yet: the
// sequence option and instrument names, MIDI input, and the defaults of the drum-key block.
// Each is the least that lets the shell run; the subsystem that owns it replaces it.

#include <cstdint>
#include <string>

namespace vuvoze {

class CDrumKeyMap;

// The sequence option of new sequences (the Application block's bit). (The four playback
// options are the VEZDocument block's option flags, which the score-to-MIDI conversion reads.)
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

// The virtual drum kit's default keys into the VDK block (midi/drum_key_map.h). (The drum
// map's defaults are midi/drum_map.h's.)
void ResetDrumKeyMapDefaults();
// A drum key map from the VDK block's key codes (one for each note), and back.
void LoadDrumKeys(CDrumKeyMap& map);
void StoreDrumKeys(const CDrumKeyMap& map);

}  // namespace vuvoze
