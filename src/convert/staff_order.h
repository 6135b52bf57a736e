#pragma once
// Staff names, staff order and voice remapping of a score-part's staff data (its StaffList,
// one instrument record per staff and the MIDI settings of the staves' voices), kept
// consistent when staves are named, reordered, given new voice numbers or copied in from
// another score.
//
// Index
//   names        GetStaffNames, SetStaffNames, SetStaffInstrument and the template variants
//   rearranging  ReorderStaffList, ReorderPartStaves, RemapStaffVoiceSettings,
//                RemapSystemStaffVoices, RemapStaffBlockVoices, RemapPartVoices,
//                RemapPartTextStyles, FixStaffGroupBits, InsertStaffFromScore
//
// A row argument is a cursor row (0-3) of the header; functions return 1 (TRUE) or 0 (FALSE)
// and change nothing when a check fails, unless stated.

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

constexpr int kStaffNameChars = 127;      // an own name, without its terminating zero
constexpr int kStaffShortNameChars = 15;  // an own short name
constexpr int16_t kOwnStaffNames = -1;    // instrument index of a staff with its own names
constexpr int kOrderEnd = -1;             // ends an order or a voice map

// ---- names --------------------------------------------------------------------------------
// The staff's own names when its index is -1, else those of its instrument-table entry.
int GetStaffNames(ScoreHeader* h, int row, int staff, const char** name, const char** shortName);
// Gives the staff its own names (null leaves that name: when the staff used an entry, the
// entry's name is kept as its own).
int SetStaffNames(ScoreHeader* h, int row, int staff, const char* name, const char* shortName);
// The staff plays a valid entry of the instrument table; its own names are cleared.
int SetStaffInstrument(ScoreHeader* h, int row, int staff, int index);
int GetTemplateStaffNames(int staff, const char** name, const char** shortName, const InstrumentTable* instruments,
                          const PartStaves* staves);
int SetTemplateStaffNames(int staff, const char* name, const char* shortName, const InstrumentTable* instruments,
                          PartStaves* staves);
int SetTemplateStaffInstrument(int staff, int index, const InstrumentTable* instruments, PartStaves* staves);
// The name of staff number `staff` of score-part `part` becomes a track's name (at most 128
// characters); the row is put back.
int SetStaffNameFromTrack(ScoreHeader* h, int row, int part, int staff, const char* name);

// ---- rearranging --------------------------------------------------------------------------
// order: old entry numbers for the new positions, ended by kOrderEnd or the count. Byte 1
// (the staff number) stays with the position; the 16-bit value at byte 8 stays with the last
// position.
int ReorderStaffList(StaffList* list, const int* order);
// Reorders the staves of a score-part (order: 36 ints, a permutation of its staves ended by
// kOrderEnd) with their instrument and voice records, in the part's list and in every system.
int ReorderPartStaves(ScoreHeader* h, int row, int part, const int* order);
// New voice i of the staff takes old voice map[i]'s settings and instrument byte; a negative
// entry leaves voice i; an entry of 4 or more fails.
int RemapStaffVoiceSettings(PartStaves* staves, int staff, const int* map);
int RemapSystemStaffVoices(ScoreSystem* system, int staff, const int* map);
// Every stem whose voice (without the user bit) has a non-negative inverse-map entry that
// differs gets that voice, marked as set by the user.
int RemapStaffBlockVoices(StaffBlock* block, const int* inverse);
// maps[s][i]: the old voice whose content becomes voice i of staff s (negative ends a map).
int RemapPartVoices(ScoreHeader* h, int row, int part, const int (*maps)[4]);
int RemapPartTextStyles(ScoreHeader* h, int row, int part, const int* styleMap, int count);
// After an entry was inserted at index: the group markers of the list are set right.
void FixStaffGroupBits(StaffList* list, int index);
// Inserts staff `sourceStaff` of the source score's row-0 part at `position` of the row's
// part, with its blocks in every system (walked in step), applying a voice selection (four
// ints, any non-zero counts) and a voice map (four ints; it counts when its entries after the
// first are not consecutive). The row must be row 0, where the store inserts staff blocks.
int InsertStaffFromScore(CStoreContext& context, int row, int part, int position, ScoreHeader* source, int sourceStaff,
                         const int* selection, const int* voiceMap);

}  // namespace vuvoze
