#pragma once

#include "platform/core/geometry.h"
// The Edit menu's commands on the selected stems: Flip Stem, Beam Notes, Default Voices and
// the voice buttons, with the primitives they share (the beam count of a value, the stem
// direction that transposition sets). Each visits every staff of row 0's score-part that
// holds a selection (a staff with selected records, or any staff of a selected system, whose
// stems then all count as selected) and puts row 0 back where it stood. The caller brackets
// a command with its undo step (a whole-score step) and clears the selection afterwards.

namespace vuvoze {

class CScoreContext;
struct SymbolRecord;

// The beams (or flags) of a stem's value: 1 for an eighth (value 5) up to 6 for value 10; 0
// for a quarter and longer.
int GetBeamCount(const SymbolRecord* stem);

// Edit > Special > Flip Stem: every selected stem with notes points the other way, its heads
// change sides, and its column (its beam group, when beamed) is laid out again keeping the
// new direction; the staff's sequence is converted again. The number of stems turned; -1 when
// a layout failed.
int FlipStems(CScoreContext& context);
// Gives the stem at `stem` of the row's staff the direction (up or down) unless it has it:
// its heads are arranged again and its column laid out. 1.
int SetStemDirection(CScoreContext& context, int row, int stem, bool up);

// Edit > Special > Split Voices: every selected stem with exactly two notes becomes two stems
// of its column, the upper note on an up stem and the lower on a down stem, both left to
// the automatic voice assignment; a beamed stem's group record goes with both. The staff's
// selected chords are laid out and converted again. The number of stems split; -1 when a
// layout failed.
int SplitVoices(CScoreContext& context);
// Edit > Special > Swap Stems: in the run of selected chord columns, each column of exactly
// two stems exchanges their places left and right (the left one goes right after the other
// when their heights overlap). The number of columns changed.
int SwapStems(CScoreContext& context);

// Edit > Join Voices (distance > 0) and Edit > Special > Vertical Alignment (distance 0):
// neighbouring selected chord columns of one kind become one column when their selected
// stems lie within the distance of each other (Vertical Alignment: when they overlap or come
// closer than two and a quarter stem widths). The records between them (a text, a dynamic)
// go in front of the joined column. With the score's option Align Joined Voices the joined
// column is laid out again and its stems put in order from top to bottom (SortColumnStems);
// without it the stems keep their places and the column's rectangle covers both. The number
// of joins.
int JoinColumns(CScoreContext& context, int distance);
// The other half of Join Voices and Vertical Alignment, for a single selected column of row
// 0's score-part (a selected system is no single column): on the staff that holds it, the
// chord column just before and the one just after it (other voices' chords printed a little
// apart) join it when their stems lie within the distance of its stems (0: as Vertical
// Alignment finds them, overlapping or closer than two and a quarter stem widths). The
// number of joins (JoinColumns); 0 when no neighbour is that close.
int JoinSingleColumn(CScoreContext& context, int distance);
// Join Voices' and Vertical Alignment's step on the selection of row 0's score-part: two or
// more selected columns are joined (JoinColumns with the distance), a single one with the
// other voices' chords beside it (JoinSingleColumn). Their result; 0 with no column selected.
int AlignSelectedColumns(CScoreContext& context, int distance);
// Puts the stems of the chord column at `column` of row 0's staff in order of their vertical
// centres, the highest first (equal centres keep their order), each stem moving with its
// beam, tuplet, tie and note records. 1; -1 for no column or stems whose records do not follow
// each other.
int SortColumnStems(CScoreContext& context, int column);

// Beam Notes on row 0's staff: the beam groups holding a selected stem are dissolved, then
// every run of selected beamable notes becomes one group (normal and grace notes apart), a
// run going on across barlines that are not selected; a selected barline closes the run
// (the last stem before it marked 0x0F at +31, the first after it 0xF0). With `all` every
// stem of the staff counts as selected. The number of groups closed (a single note closed
// alone counts, unbeamed); 0 when nothing is selected.
int BeamSelectedStems(CScoreContext& context, bool all);
// Edit > Special > Beam Notes over the score-part: BeamSelectedStems on each staff with a
// selection, then the staff's sequence, beam numbering and chords brought up to date. The sum
// of the groups made; -1 when the last staff failed.
int BeamNotes(CScoreContext& context);

// Edit > Default Voices: the selected stems lose the mark of a voice set by the user (bit
// 0x40 of +19) and the sequence is converted again once per measure that holds one. The
// number of measures converted; -1 when a staff without its end record was met.
int ResetDefaultVoices(CScoreContext& context);
// A voice button with a selection: every selected stem takes voice 0-3 as set by the user.
// The number of stems changed; -1 as above.
int SetVoiceOfSelection(CScoreContext& context, int voice);

// The Voice Color click: the symbol at the page point of row 0's staff takes the voice (0-3;
// 4 means none, stored as -1). A stem takes it as set by the user, the other stem of its
// column that had it taking the stem's old voice; a tie, trill, slur or hairpin stores it on
// both of its records, and a tie's two stems take it too; a crescendo or ottava line keeps it
// in its line group. Non-zero when a symbol took it
// (a stem clicked with no voice counts, unchanged); 0 for no symbol or a kind without voice.
int SetVoiceAtPoint(CScoreContext& context, Point page, int voice);

}  // namespace vuvoze
