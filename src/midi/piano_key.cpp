/*
 * Derives a piano key's pitch class, octave, colour and row from its note number, and from these
 * its label and its drawn rectangle. The keyboard fills its keys once, in its constructor. Its
 * static conversions between y and key index rest on logYmin and the row height, so they match the
 * keys' own rows only while logYmin lies as many rows below key 60 as kKeyboardFirstNote does.
 */
#include "midi/piano_key.h"

#include <cstdio>

#include "midi/instrument_names.h"

namespace vuvoze {
namespace {

constexpr const char* kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int kNumberingDrumSet = 10;
// The systems whose records carry drum names of their own (General MIDI, Roland GS and
// Yamaha XG drums).
constexpr int kFirstNamedDrumSet = 7;
constexpr int kLastNamedDrumSet = 9;

}  // namespace

// Adding 12 before the second remainder brings negative classes into range: -1 gives 11, "B".
const char* PitchClassName(int pitchClass) { return kPitchNames[((pitchClass % 12) + 12) % 12]; }

// The other fields are all derived here, so a note written straight to m_nNote would leave them
// stale.
void CPianoKey::SetNote(uint8_t note) {
  m_nNote = note;
  m_nPitchClass = note % 12;
  m_nOctave = uint8_t(note / 12);
  m_bBlack = m_nPitchClass == 1 || m_nPitchClass == 3 || m_nPitchClass == 6 || m_nPitchClass == 8 ||
             m_nPitchClass == 10;
  m_nLogY = (int32_t(note) - 60) * kPianoKeyHeight;
}

bool CPianoKey::HasDrumNameFor(int system, uint8_t note, const CInstrumentNames& names) {
  if (system == kCustomDrumSet) return true;
  if (system < kFirstNamedDrumSet || system > kLastNamedDrumSet) return false;
  int first = 0, count = 0;
  names.GetDrumRange(system, &first, &count);
  // The range is half-open, so a count of 0 names no key.
  return note >= first && note < first + count;
}

std::string CPianoKey::GetDrumName(int system, const CInstrumentNames& names) const {
  if (HasDrumNameFor(system, m_nNote, names)) return names.LookupDrumName(m_nNote, system);
  char text[kNameBuffer];
  if (system == kNumberingDrumSet)
    std::snprintf(text, sizeof text, "%3u", unsigned(m_nNote));
  else
    std::snprintf(text, sizeof text, "%s-%d", PitchClassName(m_nPitchClass), int(m_nOctave));
  return text;
}

MidiRect CPianoKey::GetKeyRect(int32_t left, int32_t right) const {
  MidiRect r{left, m_nLogY + kPianoKeyHeight, right, m_nLogY};
  if (m_bBlack) {
    r.right = left + (right - left) * 3 / 4;
    return r;
  }
  const int32_t half = kPianoKeyHeight / 2;
  switch (m_nPitchClass) {
    case 0:
    case 5:
      // C and F have a black neighbour only above, so just the upper edge moves: key 60 spans y 0
      // to 192.
      r.top = m_nLogY + kPianoKeyHeight + half;
      break;
    case 4:
    case 11:
      r.bottom = m_nLogY - half;
      break;
    default:
      r.top = m_nLogY + kPianoKeyHeight + half;
      r.bottom = m_nLogY - half;
      break;
  }
  return r;
}

CKeyBoard::CKeyBoard() {
  for (int k = 0; k < kKeyboardKeys; ++k) m_Keys[k].SetNote(uint8_t(k + kKeyboardFirstNote));
}

int CKeyBoard::KeyFromLogY(int32_t y) {
  // The subtraction is done in 64 bits because a y near the 32-bit maximum would overflow. y = 0
  // gives 6144 / 128 = 48, the index of key 60.
  int64_t k = (int64_t(y) - logYmin) / kPianoKeyHeight;
  if (k < 0) return 0;
  if (k > kKeyboardKeys - 1) return kKeyboardKeys - 1;
  return int(k);
}

void CKeyBoard::KeyToLogY(int key, int32_t* bottom, int32_t* top) {
  const int32_t b = key * kPianoKeyHeight + logYmin;
  if (bottom) *bottom = b;
  if (top) *top = b + kPianoKeyHeight;
}

}  // namespace vuvoze
