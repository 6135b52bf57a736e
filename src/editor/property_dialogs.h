#pragma once
// What the Properties mode and the metronome-mark tool ask of the symbol property dialogs: the values a dialog starts
// from and what its user chose. The dialogs themselves (Qt widgets) belong to the playback
// and structure modules; the program installs them at start-up. Until then every dialog
// answers Cancel, so the Properties mode changes nothing.
//
// A default that a dialog resets ("Reset Defaults") changes at once, even when the dialog is
// then cancelled: such defaults are handed over as a pointer to their settings byte.

#include <array>
#include <cstdint>

#include "platform/core/service_slot.h"

namespace vuvoze {

struct SymbolRecord;

// The two-slider playback dialog of hairpins, crescendo lines, tempo words, dynamics, slurs,
// accelerandos, decel. and ritenutos. Strings are string-table ids (0: none).
struct MarkingPlaybackValues {
  // Set up by the editor.
  uint32_t titleId = 0;
  uint32_t firstLabelId = 0, secondLabelId = 0;
  uint32_t applyAllTextId = 0;
  int minimum = 0, maximum = 127;
  bool keepFirstNotBelowSecond = false;
  bool keepSecondNotBelowFirst = false;
  bool hideFirst = false, hideSecond = false;
  bool noneOption = false;  // the "None" box is offered
  bool defaultNone = false;
  std::array<int, 2> defaults{};  // what "Back to default" puts back
  std::array<int, 2> factory{};   // what "Reset Defaults" makes the defaults
  // In: the symbol's values; out: the user's.
  std::array<int, 2> values{};
  bool none = false;
  bool applyAll = false;
  // Out.
  bool keepForFuture = false;
  bool defaultsReset = false;  // "Reset Defaults" was pressed (defaults then holds the factory values)
};

// Arpeggio play codes: 0 not rolled, 32, 64 half the chord's duration, 96, 128 the whole.
struct ArpeggioPlaybackValues {
  int code = 64;
  bool applyAll = false;
  bool keepForFuture = false;
  uint8_t* defaultCode = nullptr;  // the stored default ("Back to default", "Reset Defaults")
};
// The slider position of a play code (a code other than 0, 32, 96 and 128 gives 2) and the
// code of a position (anything above 3 gives 128).
inline constexpr int kArpeggioPlayCodes[] = {0, 32, 64, 96, 128};
constexpr int ArpeggioPositionOfCode(int code) {
  for (int p = 0; p < 5; ++p)
    if (kArpeggioPlayCodes[p] == code && p != 2) return p;
  return 2;
}
constexpr int ArpeggioCodeOfPosition(int position) {
  return kArpeggioPlayCodes[position < 0 ? 0 : position > 4 ? 4 : position];
}

// Trill playback: byte 19 of a trill; bits 0-5 the permutation value, bit 7 variable
// duration, bit 6 a fixed number of divisions, neither a fixed duration.
enum TrillMode : int { kTrillFixedDuration = 0, kTrillVariableDuration = 1, kTrillFixedDivisions = 2 };
struct TrillPlaybackValues {
  int value = 4;
  int mode = kTrillVariableDuration;
  bool applyAll = false;
  bool keepForFuture = false;
  uint8_t* defaultByte = nullptr;
};
// The mode and value of a trill byte, and the byte of a mode and value.
constexpr int TrillModeOfByte(uint8_t b) {
  return b >= 128 ? kTrillVariableDuration : b >= 64 ? kTrillFixedDivisions : kTrillFixedDuration;
}
constexpr uint8_t TrillByte(int value, int mode) {
  return uint8_t((value & 0x3F) | (mode == kTrillVariableDuration ? 0x80 : 0) | (mode == kTrillFixedDivisions ? 0x40 : 0));
}
constexpr uint8_t kTrillFactoryByte = 0x84;

// Note Properties: the tabs of a stem's playback, present only for the marks the stem has.
enum StemTabKind : int { kTabStaccato = 0, kTabTenuto, kTabFermata, kTabAccents, kTabBeam, kStemTabKinds };
struct StemPropTab {
  int kind = kTabStaccato;
  int value = 0;  // the slider's value: percent (tenuto and accents shown 100 more); beam: 0 left, 1 right
  int minimum = 0, maximum = 0;
  bool doNot = false;     // "Do not shorten" and its kin (bit 7 of the byte)
  bool applyAll = false;  // to every stem of the score
  bool keepForFuture = false;
};
class CStemProperties {
 public:
  // The tabs of the stem's marks (staccato, tenuto, fermata, accents, beam side) with the
  // values of its playback bytes 32-35 and its beam counts; false when it offers none.
  bool ReadStem(const SymbolRecord* stem);
  // Bytes 32-35 of the present tabs (the others stay) and, with a beam tab, byte 20 with the
  // larger count on the chosen side.
  void WriteStem(SymbolRecord* stem) const;
  // The bytes of the tabs whose apply-to-all box is ticked.
  void ApplyToStem(SymbolRecord* stem) const;
  bool HasApplyToAll() const;
  // The playback byte of a tab: the value (less 100 for tenuto and accents), bit 7 for "do not".
  static uint8_t ByteOf(const StemPropTab& tab);
  // A tab of the kind showing a playback byte.
  static StemPropTab TabOf(int kind, uint8_t byte);

  std::array<StemPropTab, kStemTabKinds> m_tabs{};
  int m_nTabs = 0;
};
// The stored defaults of the four playback bytes (bytes 104-107 of the document settings) and
// their factory values.
constexpr int kStemDefaultsFirst = 104;
constexpr std::array<uint8_t, 4> kStemFactoryDefaults = {72, 25, 50, 25};

// The largest number the Rhythmic Groups dialog takes for a tuplet's divisions or value.
constexpr int kMaxRhythmicGroupNumber = 64;

class IPropertyDialogs {
 public:
  virtual ~IPropertyDialogs() = default;
  // Each runs its dialog on the values; true for OK. Inert: false (Cancel), values unchanged.
  virtual bool RunMarkingPlayback(MarkingPlaybackValues& values);
  virtual bool RunArpeggio(ArpeggioPlaybackValues& values);
  virtual bool RunTrill(TrillPlaybackValues& values);
  // defaults: the four stored playback bytes of new marks, changed at once by the dialog.
  virtual bool RunNoteProperties(CStemProperties& properties, uint8_t* defaults);
  // The Tempo dialog on a metronome mark: its beat note's value code and beats per minute.
  virtual bool RunTempoMark(uint16_t* noteValue, int* beats);
  // The Rhythmic Groups dialog on a tuplet: its number of divisions and the value they take
  // the time of, each 1..kMaxRhythmicGroupNumber (the dialog refuses others).
  virtual bool RunRhythmicGroup(int* divisions, int* value);
};

extern ServiceSlot<IPropertyDialogs> g_PropertyDialogs;

}  // namespace vuvoze
