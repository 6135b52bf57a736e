#pragma once
// Tempo marks: the metronome marking of a staff, a beat note and a number of beats per
// minute, drawn as the note followed by " = " and the number; and the conversion between the
// mark's beat and a tempo in quarter notes per minute, which playback, the tempo dialog and
// the tempo controller use.
//
// "temk" record (20 bytes, the 16-byte header with its rectangle, then):
//   +16  16 bits  beat note value: low byte the value code (4 a quarter; each code above
//                 halves it, each below doubles it, 1 to 18; 0 is taken as 4), bits 8-11 dots
//   +18  16 bits  beats per minute; 0 is read as 120
//
// Durations are in units of 0x4000 to the quarter note. Value codes outside 1-18 have no
// duration: the conversions refuse them rather than divide by it.

#include <cstdint>
#include <memory>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

class CDrawContext;

constexpr int kTempoMarkBytes = 20;
constexpr int kTempoBeatOffset = 16;
constexpr int kTempoBpmOffset = 18;
constexpr int kDefaultBpm = 120;
constexpr int kQuarterTicks = 0x4000;
constexpr int kQuarterNoteValue = 4;
constexpr int kLongestNoteValue = 1;    // double whole
constexpr int kShortestNoteValue = 18;  // the last code with a duration

// The duration of a note value: 0x4000 for a quarter, halved or doubled per code step, each
// dot adding half the previous addition (a dotted quarter 0x6000). 0 for a code outside 1-18.
uint32_t NoteValueToTicks(uint16_t value);
// bpm beats of that value in quarter notes per minute, rounded to the nearest.
int QuarterTempoOf(int bpm, uint16_t value);

class CTemkCursor : public CSymbolCursor {
 public:
  using CSymbolCursor::CSymbolCursor;

  uint32_t GetTag() const override;
  int GetRecordLength() const override;
  std::unique_ptr<CSymbolCursor> CreateNew() const override;
  // Attached to the store: copies the 20 bytes of the source's record and has the editor lay
  // the mark out again at its left edge. 20 in every case.
  int CopyFrom(CSymbolCursor& source, const uint8_t* data) override;

  // An owned detached "temk" record (for the tempo dialog). 1, or 0.
  int NewDetached();
  // A new mark where the page rectangle's left edge belongs, with the value (4 when not
  // positive) and bpm (120 when not positive). Its offset; -1.
  int Insert(const Rect& pageRect, int value, int bpm);
  // The mark's tempo in quarter notes per minute; -1 without a record or for a beat value
  // without a duration.
  int GetQuarterTempo() const;
  // Stores the beat value (its code 4 when the low byte is 0) and the bpm that gives the
  // quarter tempo (taken by its absolute value) with that beat; the bpm, or -1 (nothing
  // written) without a record or for a beat value without a duration.
  int SetQuarterTempo(int quarterTempo, uint16_t value);
  // (The mark is drawn by the editor: editor/tempo_mark_drawing.h.)
};

}  // namespace vuvoze
