/*
 * Turns computer key presses into percussion notes while the kit is armed. DrumKeyCode packs a key
 * and its modifiers into one 16-bit code, which the key handlers look up in m_Keys; a mapped key
 * either sounds at once or goes to a running recording. The lookup matches the whole code,
 * modifiers included, so m_Keys has to be filled with codes made the same way.
 */
#include "midi/drum_key_map.h"

namespace vuvoze {

namespace {
constexpr int kToolkitSpecialKeys = 0x01000000;
constexpr int kSpecialKeyCodes = 0x2000;  // character keys below, special keys from here
}  // namespace

// Shift with x counts as X, 0x58, and becomes 0x4058; key 0x01000012 becomes 0x2012.
uint16_t DrumKeyCode(int key, bool shift, bool ctrl) {
  // Letters count as capitals whatever the Shift state gives.
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  int code = 0;
  if (key > 0 && key < kSpecialKeyCodes)
    code = key;
  else if (key >= kToolkitSpecialKeys && key < kToolkitSpecialKeys + kSpecialKeyCodes)
    code = kSpecialKeyCodes | (key - kToolkitSpecialKeys);
  if (!code) return 0;
  return uint16_t(code | (shift ? kDrumKeyShift : 0) | (ctrl ? kDrumKeyCtrl : 0));
}

int DrumKeyToolkitKey(uint16_t keyCode) {
  const int code = keyCode & kDrumKeyCodeMask;
  return code >= kSpecialKeyCodes ? kToolkitSpecialKeys + (code - kSpecialKeyCodes) : code;
}

// Only the lowest set bit of the mask is kept: 6 leaves 2, and 0 stays 0.
void CDrumKeyMap::Arm(bool record, uint32_t outputMask) {
  m_bArmed = true;
  m_bRecord = record;
  // The lowest selected device plays the kit.
  m_dwOutputMask = outputMask & (~outputMask + 1);
}

void CDrumKeyMap::LoadFromTable(const uint16_t* table) {
  m_Keys.clear();
  // When two notes hold the same key code, the higher note wins because it is written last.
  for (int note = 0; note < kDrumKeyNotes; ++note)
    if (table[note]) m_Keys[table[note]] = uint8_t(note);
}

void CDrumKeyMap::StoreToTable(uint16_t* table) const {
  for (int note = 0; note < kDrumKeyNotes; ++note) table[note] = 0;
  // A note with two keys keeps the higher key code, as the map is walked in ascending order.
  for (const auto& [key, note] : m_Keys)
    if (note < kDrumKeyNotes) table[note] = key;
}

void CDrumKeyMap::SetDefaults() {
  static const struct {
    char key;
    uint8_t note;
  } kDefaults[] = {{'c', 38}, {'v', 40}, {'x', 36}, {'z', 35}, {'b', 54}, {'n', 42}, {'m', 44}, {',', 46},
                   {'h', 51}, {'j', 49}, {'k', 81}, {'a', 41}, {'s', 45}, {'d', 48}, {'f', 64}, {'g', 63}};
  m_Keys.clear();
  for (const auto& d : kDefaults) m_Keys[DrumKeyCode(d.key, false, false)] = d.note;
}

int CDrumKeyMap::Lookup(uint16_t keyCode) const {
  auto it = m_Keys.find(keyCode);
  return it == m_Keys.end() ? -1 : it->second;
}

bool CDrumKeyMap::OnKeyDown(uint16_t keyCode, bool autoRepeat, IDrumKitOutput& out) {
  if (!m_bArmed) return false;
  // A repeat is treated like an unmapped key: nothing sounds, but the kit still takes it.
  const int note = autoRepeat ? -1 : Lookup(keyCode);
  if (note < 0) return true;
  if (m_bRecord && out.Recording())
    out.RecordMessage(uint32_t(kDrumKeyRecordCode) << 24 | uint32_t(kDrumKeyVelocity) << 16 | uint32_t(note) << 8 | 0x90);
  else
    out.StartNote(kDrumKeyChannel, uint8_t(note), kDrumKeyVelocity, m_dwOutputMask);
  return true;
}

bool CDrumKeyMap::OnKeyUp(uint16_t keyCode, IDrumKitOutput& out) {
  if (!m_bArmed) return false;
  const int note = Lookup(keyCode);
  if (note < 0) return true;
  if (m_bRecord && out.Recording())
    out.RecordMessage(uint32_t(kDrumKeyRecordCode) << 24 | uint32_t(note) << 8 | 0x80);
  else
    out.StopNote(kDrumKeyChannel, uint8_t(note));
  return true;
}

}  // namespace vuvoze
