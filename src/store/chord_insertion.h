#pragma once
// Chord insertion: the one entry through which editing, pasting, recognition, MIDI-to-score
// conversion and file import write a note, a stem or a whole-measure rest into a staff, the
// walks over a column's stems and a stem's notes, the staff position codes of points, the
// sides of note heads and the places of augmentation dots, and the searches that find the
// chord and stem under a point.
//
// Index
//   InsertChord, AddNoteToChord, InsertMeasureRest, CheckRestAtX, CheckMeasureRepeatAtX
//   StepChordStem, StepStemNote, SeekNotePosition, SeekStemSlot, SeekAfterLastStem
//   GetColumnJoinZone, LayoutNoteHeads, PlaceNoteDots, NoteOrderKey
//   StaffPositionOfY, NotePositionAt, SetNoteVoice, ChangeNoteVoice
//   FindChordAt, FindStemAt, FindStemInColumn
//
// A chord is a column record ("vrte"; "grcn" for grace notes), perhaps an arpeggio, then for
// each stem its "stem" record, the stem's beam and tuplet records and its "not~" notes (each
// followed by its tie records). The stems of a column are kept top to bottom, the notes of a
// stem highest first.
//
// Functions take a header and a row at staff depth (row 0 where no row is passed). Page
// points are absolute; staff points are relative to the left and top of the row's staff
// block. Each leaves the row's staff slot on what it reached (column, stem, note, current).
// Refusals return -1 (InsertChord: -2 for a full or stemless column) before anything is
// written. None opens an undo step: the caller brackets it.
//
// Record fields (offsets from the record's start):
//   "vrte"/"grcn" (24)  +16 number of stems
//   "stem" (36)         +16 note-value code (1 breve ... 9 128th; bit 7 a rest), +17 low
//                       nibble dots, +18 flags (0x08 up, 0x04 down, 0x02 beamed, 0x01 as
//                       given; high nibble the number of notes), +19 voice, +20 beam code
//                       (high nibble beams toward the previous stem, low toward the next)
//   "not~" (18)         +9 staff position code, +10 head side (0x80 right, 0x40 left of the
//                       stem; 0x20 drawn on the staff above, 0x10 below; low nibble the dot
//                       offset), +11 tie records follow, +13 and +14 playback values, +15
//                       bit 0 sound the note once entered
//
// Staff position code: 128 the bottom line, each step up half a staff space (136 the top
// line of a five-line staff); with space = (h + 2) >> 2 for a staff h high.

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Stem fields.
constexpr int kStemValueOffset = 16;
constexpr int kStemDotsOffset = 17;
constexpr int kStemVoiceOffset = 19;
constexpr int kStemBeamCodeOffset = 20;
constexpr uint8_t kValueRest = 0x80;  // a rest; with it, a rest across the measure
constexpr uint8_t kStemNoteCountUnit = 0x10;
// Note fields.
constexpr int kNotePositionOffset = 9;
constexpr int kNoteSoundOffset = 15;
constexpr int kNotePlaybackOffsetA = 13;
constexpr int kNotePlaybackOffsetB = 14;
constexpr uint8_t kNoteDefaultPlayback = 85;
constexpr uint8_t kNoteRightSide = 0x80;
constexpr uint8_t kNoteLeftSide = 0x40;
constexpr uint8_t kNoteOnStaffAbove = 0x20;
constexpr uint8_t kNoteOnStaffBelow = 0x10;
constexpr uint8_t kNoteDotUnmoved = 6;  // the dot offset of a note whose dot was not moved
// Record flags byte: set on every stem entered here.
constexpr uint8_t kRecordEntered = 0x08;
// Position codes.
constexpr int kPositionBottomLine = 128;
constexpr int kPositionTopLine = 136;

constexpr int kMaxColumnStems = 4;
constexpr int kMaxStemNotes = 8;
// InsertChord's refusal of a column that has no stem or already kMaxColumnStems.
constexpr int kColumnFull = -2;
// A voice argument of InsertChord that lets the stem's direction and note find its place.
constexpr int kAnyVoice = -1;

// A chord its writer built whole (recognition): where it stands, what InsertChord would be
// told, and the fields of its stem, beam and notes that the writer read. InsertWholeChord
// writes it in one insertion.
struct WholeChordNote {
  uint8_t position = kPositionBottomLine;  // staff position code
  uint8_t staffSide = 0;                   // kNoteOnStaffAbove or kNoteOnStaffBelow: a head of that staff
  int accidental = -1;                     // accidental code (note +12); -1 for none
  uint16_t accidentalDistance = 0;         // how far left of the stem's line it stands (note +16)
  int pageY = 0;                           // the page y of the head's middle
};
struct WholeChordBeam {
  uint16_t group = 0;  // the beam group's id ("beam" +16)
  uint8_t slope = 0;   // bits or'ed into "beam" +19: which way the beam slopes
  Rect16 bounds;       // staff coordinates
};
struct WholeChord {
  Point page;     // the page point of the first note: the column's x and the stem's place
  int value = 0;  // note-value code
  int dots = 0;
  int flags = 0;     // InsertChord's: direction and the beamed bit
  int beamCode = 0;  // of a beamed stem
  // The stem's box (staff coordinates), which its column takes too; each note after the first
  // widens both as an entered note does.
  Rect16 bounds;
  int anchor = 0;                    // the stem's anchor offset
  bool beamAtOtherEnd = false;       // the beam meets the stem at its other end (+29 flip mark)
  uint8_t articulation = 0;          // stem +21
  uint8_t fermataBowing = 0;         // stem +25
  uint8_t playbackPercents[4] = {};  // stem +32 ... +35: staccato, tenuto, fermata, accent
  bool hasBeam = false;              // beam: the fields of the stem's "beam" record
  WholeChordBeam beam;
  // The first note (at the stem's head end) first; a note whose place another already holds,
  // and notes past kMaxStemNotes, are left out.
  std::vector<WholeChordNote> notes;
};

// Inserts a note, a stem without note (withNote false) or, for a value with bit 7, a
// whole-measure rest on every staff of the system, at the page point on row 0's staff. The
// stem joins the column within reach of the point (a new column is made otherwise); a voice
// of 0-127 puts it after the column's last stem, kAnyVoice lets its direction and note place
// it. A beamed stem (flags 0x02) gets its beam record and, with joinBeams and a note, joins
// the beam group of its neighbour. The column's offset; -1 on refusal; kColumnFull.
// `column` chooses the column: kColumnNearPoint the one within reach of the point as above;
// kNewColumnAtPoint always a new one, sorted in after the columns anchored left of the point
// (a writer that places chords by time, closer together than a column's reach, keeps every
// start apart so); an offset, that column (a chord column of row 0's staff, else refused).
constexpr int kColumnNearPoint = -1;
constexpr int kNewColumnAtPoint = -2;
int InsertChord(CStoreContext& context, Point page, int value, int dots, int flags, bool withNote, int beamCode,
                int voice, bool joinBeams, int column = kColumnNearPoint);
// Writes a chord built whole at its page point on row 0's staff, placed as InsertChord places
// its stem (no beam is joined): the column, the stem with its beam record and every note
// with the writer's fields, the heads' sides and dots set once all notes stand. Nothing is
// laid out: its writer lays out the page once it is written. The column's offset; -1 or
// kColumnFull on InsertChord's refusals, or for a chord without notes.
int InsertWholeChord(ScoreHeader* h, const WholeChord& chord);
// Adds a note to the stem under the point (valueFilter 0: any value, else the stem's value
// code must equal it). The column's offset; -1 (no stem, a ninth note, a note already at
// that position, a stem without notes). `column` as InsertChord's: kColumnNearPoint the
// column under the point, an offset that column (its stem under the point's height).
int AddNoteToChord(CStoreContext& context, Point page, int valueFilter, int column = kColumnNearPoint);
// A rest of `value` (bit 7 set) centred in the measure at the point on every staff of row
// 0's system; every staff is checked before any is written. Row 0 is left on the system's
// first staff. That staff's column offset; -1.
int InsertMeasureRest(CStoreContext& context, Point page, int value, int halfWidth);
// The same rest on row 0's staff alone, in `voice` (0-3); the measures are not renumbered.
// The column's offset; -1 (nothing changed) when row 0 is on no staff or has no room.
int InsertStaffMeasureRest(CStoreContext& context, Point page, int value, int halfWidth, int voice);
// -1 when the chord at the point's x begins with a rest stem; 1 otherwise (-1 without staff).
int CheckRestAtX(ScoreHeader* h, Point page);
// -1 when the point's measure holds a "repeat last measure" sign; 1 otherwise.
int CheckMeasureRepeatAtX(ScoreHeader* h, Point page);

// The first (n = 0) or next (n = kStepNext) stem of the slot's column; its offset, -1.
int StepChordStem(ScoreHeader* h, int row, int n);
// The first (n = 0) or next (n = kStepNext) note of the slot's stem; its offset, -1.
int StepStemNote(ScoreHeader* h, int row, int n);
// Makes current the place where a note with that order key goes among the slot stem's notes:
// its offset; 0 when a note with that key exists (it is made current); -1 without a stem.
int SeekNotePosition(ScoreHeader* h, int row, int key);
// Makes current the place of a new stem in the slot's column (staff point, the stem's
// flags); its offset; -1 when refused (a stem of that direction already holds a note there).
int SeekStemSlot(ScoreHeader* h, int row, Point staff, int flags, bool withNote);
// Makes current the place after the slot column's last stem; its offset.
int SeekAfterLastStem(ScoreHeader* h, int row);
// Narrows the rectangle's horizontal range to the note heads of row 0's slot column; 1, or
// -1 when the column has no stem.
int GetColumnJoinZone(ScoreHeader* h, Rect16* rect);
// Sides of the heads of the row's slot stem (seconds alternate from the stem's base) and
// dot offsets; 1, or 0 when the stem has no notes.
int LayoutNoteHeads(ScoreHeader* h, int row);
// Moves the dots of the run of `run` + 1 notes a second apart that ends before index `end`
// of `notes` (record order).
void PlaceNoteDots(const SymbolRecord* stem, SymbolRecord* const* notes, int end, int run);
// position + 64 for a note drawn on the staff above, - 64 for one below (modulo 256).
uint8_t NoteOrderKey(const SymbolRecord* note);

// The position code of a staff y on the row's staff (128 without a staff).
int StaffPositionOfY(ScoreHeader* h, int row, int y);
// The position code of a page point on row 0's staff, or on the staff above / below when
// the point lies there (*flags then 0x20 / 0x10, else 0; a flag given in *flags keeps the
// point on that neighbour).
int NotePositionAt(ScoreHeader* h, Point page, int* flags);
// Sets the stem's voice (+19) and counts it in the block's counter of voice & 3.
void SetNoteVoice(StaffBlock* block, SymbolRecord* record, int voice);
// Moves the stem from its old voice's counter to the new one's and sets +19.
void ChangeNoteVoice(StaffBlock* block, SymbolRecord* record, int voice);
// The staff block's counter of voice 0-3.
int GetVoiceStemCount(const StaffBlock* block, int voice);

// Makes current the stem whose rectangle holds the page point (the last in record order);
// its offset; -1.
int FindChordAt(ScoreHeader* h, int row, Point page);
// The stem of the column under the page point whose vertical zone holds it; its offset; -1,
// or 0 when the column has no such stem. With a column offset (>= 0), in that column.
int FindStemAt(ScoreHeader* h, Point page, int valueFilter, int column = kColumnNearPoint);
// Within the row's slot column: the stem whose zone holds the staff point; its offset; 0.
int FindStemInColumn(ScoreHeader* h, int row, Point staff, int valueFilter);

}  // namespace vuvoze
