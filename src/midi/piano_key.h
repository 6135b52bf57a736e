#pragma once
// The piano keyboard beside the piano roll: its keys, their rows on the pitch axis and their
// names.
//
// Pitch runs up the logical y axis of the sequencer views, 128 units a key row; logical 0 is
// the lower edge of middle C (key 60). The keyboard shows 96 keys from key 12 (index 0) to
// key 107 (index 95).

#include <cstdint>
#include <string>

#include "midi/midi_object.h"

namespace vuvoze {

class CInstrumentNames;

constexpr int32_t kPianoKeyHeight = 128;
constexpr int kKeyboardKeys = 96;
constexpr int kKeyboardFirstNote = 12;

class CPianoKey : public CMidiItem {
 public:
  explicit CPianoKey(uint8_t note = 60) { SetNote(note); }
  VUVOZE_MIDI_COPYABLE(CPianoKey)

  void SetNote(uint8_t note);
  // The key's name in a naming system (0-11): a drum name where the system has one for the
  // key, the number for system 10, else the pitch name and octave ("C-5" for key 60).
  std::string GetDrumName(int system, const CInstrumentNames& names) const;
  // The key's rectangle in a strip from x left to right: a black key three quarters of the
  // strip wide and one row high; a white key the strip wide, reaching half into the rows of
  // its black neighbours.
  MidiRect GetKeyRect(int32_t left, int32_t right) const;
  // Whether the system names this key with a drum name.
  static bool HasDrumNameFor(int system, uint8_t note, const CInstrumentNames& names);

  uint8_t m_nNote = 60;
  int32_t m_nLogY = 0;  // the lower edge of the key's row
  bool m_bBlack = false;
  int m_nPitchClass = 0;
  uint8_t m_nOctave = 5;
};

// The pitch names by class, "C" to "B".
const char* PitchClassName(int pitchClass);

class CKeyBoard {
 public:
  static constexpr int32_t logYmin = -48 * kPianoKeyHeight;
  static constexpr int32_t logYmax = 48 * kPianoKeyHeight;

  CKeyBoard();

  // The key index (0-95) whose row holds logical y, held inside the keyboard.
  static int KeyFromLogY(int32_t y);
  // The lower and upper edge of a key index's row (either may be omitted).
  static void KeyToLogY(int key, int32_t* bottom, int32_t* top);

  const CPianoKey& Key(int index) const { return m_Keys[index]; }

 private:
  CPianoKey m_Keys[kKeyboardKeys];
};

}  // namespace vuvoze
