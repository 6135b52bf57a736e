#pragma once
// The working table of one measure of one staff while it is converted into the sequence.
//
// A measure is the stretch of a staff block between two boundary records ("sbeg", "barl",
// "send"). ReadMeasure fills the table from the records: one EventRow per vertical event (a
// chord column "vrte", or a grace column "grcn") with one VoiceCell per stem, and the marks met
// since the event before. The voice alignment (voice_columns.cpp) then moves every stem into
// the column of its voice and times the events; the note writer reads starts and lengths from
// it.
//
// Time inside a measure is counted in fine units: 210 to a tick (2·3·5·7, so that tuplets of
// 2, 3, 5, 6 and 7 divide exactly), counted from the measure's start. A fine time t is the tick
// (t + 105) / 210.

#include <cstdint>

#include "convert/sequence_bridge.h"
#include "store/articulations.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CConversion;

constexpr int32_t kFine = 210;
constexpr int32_t kHalfFine = 105;
constexpr int kMaxRows = 64;
constexpr int kMaxCells = 8;
constexpr int kMaxTuplets = 16;
constexpr int kMaxTupletsCounted = 15;
constexpr int kMaxMeasureTuplets = 32;
constexpr int kVoices = 4;

// The tick of a fine time, and the tick length of a fine length starting at a fine time.
constexpr int32_t FineToTick(int32_t t) { return (t + kHalfFine) / kFine; }
constexpr int32_t FineLengthToTicks(int32_t t, int32_t length) { return FineToTick(t + length) - FineToTick(t); }

// Ticks of a note value code (0 four whole notes ... 9 a 128th); 0 for a code outside the table,
// which has no duration.
int32_t NoteValueTicks(int code);

// Cell flags.
enum CellFlag : uint32_t {
  kCellMatched = 1u << 0,
  kCellBeamedOnward = 1u << 1,
  kCellBeamedFromLeft = 1u << 2,
  kCellBeamRecord = 1u << 3,
  kCellBeamContinuation = 1u << 4,
  kCellUserVoice = 1u << 9,
  kCellLocked = 1u << 10,
  kCellStemUp = 1u << 11,
  kCellStemDown = 1u << 12,
  kCellStemless = 1u << 13,
  kCellRest = 1u << 14,
  kCellMeasureRest = 1u << 15,
  kCellTieStart = 1u << 17,
  kCellSideUpper = 1u << 18,
  kCellSideLower = 1u << 19,
  kCellChanged = 1u << 20,
  kCellShortBeamGroup = 1u << 21,
  kCellSforzando = 1u << 22,
};

struct TupletEntry {
  uint16_t id = 0;
  uint8_t offset = 0;  // record offset relative to the stem
  uint8_t kind = 0;    // 1 a "tupl", 3 a "tupl" with a bracket, 0 a "tup~", 2 the last "tup~"
};

struct ArpeggioNotes {
  int count = 0;
  int spread = 0;
  uint8_t positions[kMaxArpeggioNotes] = {};
};

struct VoiceCell {
  uint16_t stem = 0;      // offset of the stem record; 0 an empty cell
  uint8_t glissando = 0;  // 1 starts a glissando, 2 ends one
  ArpeggioNotes arpeggio;
  uint16_t beamGroup = 0;
  uint32_t flags = 0;
  uint8_t beamRecordOffset = 0;
  uint8_t groupFirstRow = 255;
  uint8_t memberIndex = 0;  // on a group's first member: the member count
  uint8_t valueCode = 0;    // on a group's first member: the group's largest code
  uint8_t flagCount = 0;
  uint8_t prevFlagCount = 0;
  uint8_t nextFlagCount = 0;
  uint8_t tupletCount = 0;
  uint8_t velocity = 0;
  int32_t length = 0;  // fine units
  int32_t end = 0;     // the fine end of the column at this row
  TupletEntry tuplets[kMaxTuplets];
  uint8_t multiMeasure = 0;  // a multi-measure rest's count
};

struct EventRow {
  VoiceCell cells[kMaxCells];
  int32_t start = 0;
  int32_t earliestEnd = 0;
  int32_t latestEnd = 0;
  int16_t countAtEarliest = 0;
  int16_t countEnded = 0;
  uint16_t record = 0;
  uint8_t cellsUsed = 0;
  uint8_t grace = 0;  // non-zero for a grace column; later its place in the grace group
  uint8_t clef = 0;
  int8_t key = 0;
  uint8_t numerator = 4;
  uint8_t denominatorLog2 = 2;
  uint16_t tempoOffset = 0;
  uint16_t dynamicsOffset = 0;
  uint16_t pedalOffset = 0;
  uint8_t ottava = 0;
  uint16_t hairpinStart[kVoices] = {};
  uint16_t hairpinEnd[kVoices] = {};
  uint16_t wordOffset = 0;
  uint8_t hairpinValue[kVoices] = {};
  int16_t hairpinId[kVoices] = {};
  uint8_t legato[kVoices] = {};
  uint8_t trillState[kVoices] = {};
  uint8_t trillSpeed[kVoices] = {};
  bool appended = false;  // a leading grace row of the following measure
};

struct MeasureTable {
  EventRow rows[kMaxRows];
  int columns = 0;
  int largestCells = 0;
  int currentRow = 0;
  int rowCount = 0;
  int tupletCount = 0;
  uint16_t tupletIds[kMaxMeasureTuplets] = {};
  Rect16 tupletRects[kMaxMeasureTuplets];
  int openingOffset = 0;
  int closingOffset = 0;
  uint16_t openingKey = 0;  // the boundaries' measure events (their positions)
  uint16_t closingKey = 0;
  int row = 0;  // the cursor row the staff is read with
  int part = 0;
  int staffIndex = 0;
  int staffNumber = 0;
  int page = 0;
  int system = 0;
  uint32_t lengthWord = 0;
  int32_t measureEnd = 0;
  int32_t openingTime = 0;  // fine units
  int32_t closingTime = 0;
  bool columnsEstablished = false;
  bool storeChanged = false;
  bool wholeRest = false;
  bool multiRest = false;
  bool marksOpen = false;
  uint8_t hairpinMask = 0;
  bool opensStaff = false;
  bool closesStaff = false;
  bool startsWithGraces = false;
  bool nextStartsWithGraces = false;
  bool tieAtEnd = false;
  bool carry = false;
  uint16_t tailTempo = 0;
  uint16_t tailDynamics = 0;
  uint16_t tailPedal = 0;
  uint16_t tailHairpinStart[kVoices] = {};
  uint16_t tailHairpinEnd[kVoices] = {};
  uint16_t tailWord = 0;
  int leadingGraces = 0;
  int appendedRows = 0;
  int16_t tailHairpinId[kVoices] = {};
  uint8_t tailHairpinValue[kVoices] = {};
  uint8_t staffBytes[kVoices] = {};
  int multiMeasureCount = 0;
  int voicesPerStaff = 4;  // the limit of columns that voices may use
  // The state at the closing boundary, for the measure event there.
  MeasureState closingState;
};

}  // namespace vuvoze
