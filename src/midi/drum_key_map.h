#pragma once
// The virtual drum kit: keys of the computer keyboard that play General MIDI percussion notes
// on channel 10 while the kit is armed (and, during a recording, record them). A key code is
// the key's code in bits 0-13 (the toolkit's code of a letter, digit or punctuation key),
// bit 14 for Shift and bit 15 for Ctrl held with it, so Shift+X and X can be two drums.
//
// The assignments are kept program-wide as a table of 128 key codes indexed by note (0: the
// note has no key); a map is built from the table and written back to it.

#include <cstdint>
#include <map>
#include <vector>

namespace vuvoze {

constexpr uint16_t kDrumKeyShift = 0x4000;
constexpr uint16_t kDrumKeyCtrl = 0x8000;
constexpr uint16_t kDrumKeyCodeMask = 0x3FFF;
constexpr int kDrumKeyNotes = 128;
constexpr uint8_t kDrumKeyVelocity = 0x55;  // every pad plays at 85
constexpr uint8_t kDrumKeyChannel = 9;      // MIDI channel 10
// The private code of the timing library that plays a drum note and records it (its word:
// the channel message's status, key and velocity in the low bytes).
constexpr uint8_t kDrumKeyRecordCode = 0x9E;

// The key code of a key (the toolkit's key code) with its modifiers. Character keys keep
// their code; the toolkit's function and cursor keys (codes 0x01000000 up) take the codes
// from 0x2000 up, so that no two keys share a code; a key outside both ranges gives 0, no
// kit key.
uint16_t DrumKeyCode(int key, bool shift, bool ctrl);
// The toolkit's key of a key code (its modifiers left out), for naming the key.
int DrumKeyToolkitKey(uint16_t keyCode);

// Where the kit's notes go.
class IDrumKitOutput {
 public:
  virtual ~IDrumKitOutput() = default;
  // Plays a note now on the output devices of the mask (velocity 0: stops it).
  virtual void StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputMask) = 0;
  virtual void StopNote(uint8_t channel, uint8_t note) = 0;
  // Hands a note-on or note-off to the running recording through the timing library (the
  // private code in bits 24-31, the channel message below).
  virtual void RecordMessage(uint32_t message) = 0;
  // A recording is running.
  virtual bool Recording() const = 0;
};

class CDrumKeyMap {
 public:
  CDrumKeyMap() = default;
  // Built from a table of 128 key codes by note.
  explicit CDrumKeyMap(const uint16_t* table) { LoadFromTable(table); }

  void Arm(bool record, uint32_t outputMask);
  void Disarm() { m_bArmed = false; }
  bool IsArmed() const { return m_bArmed; }

  void LoadFromTable(const uint16_t* table);
  // Clears the table and writes each key at its note.
  void StoreToTable(uint16_t* table) const;
  // The kit's sixteen default keys.
  void SetDefaults();
  void Clear() { m_Keys.clear(); }
  void Assign(uint16_t keyCode, uint8_t note) { m_Keys[keyCode] = note; }
  // The note of a key code, -1 for none.
  int Lookup(uint16_t keyCode) const;
  const std::map<uint16_t, uint8_t>& Keys() const { return m_Keys; }

  // A key went down or up while the map is asked (armed or not). A key held down repeats:
  // only the first press sounds. Returns true for every key while armed (the kit takes the
  // keyboard, mapped or not), false when not armed.
  bool OnKeyDown(uint16_t keyCode, bool autoRepeat, IDrumKitOutput& out);
  bool OnKeyUp(uint16_t keyCode, IDrumKitOutput& out);

 private:
  bool m_bArmed = false;
  bool m_bRecord = false;
  uint32_t m_dwOutputMask = 0;
  std::map<uint16_t, uint8_t> m_Keys;
};

}  // namespace vuvoze
