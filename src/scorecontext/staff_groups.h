#pragma once
// The bracket groups of a score-part carried into its systems and repaired after
// recognition, and the staves of another part matched with those of a score-part.

#include <vector>

#include "scorecontext/score_context.h"

namespace vuvoze {

// Sets the group fields of every staff of a system's list from the part's list. A system may
// show fewer staves than the part: system staff j stands for the part staves after the one
// staff j - 1 shows, up to the one it shows; their marks fold into one (a begin or a lone
// group there ends the group of staff j - 1, a staff outside every group ends it too). The
// last staff of the system ends the groups it belongs to.
void CopyBracketsToStaffList(const StaffList& part, StaffList& system);
// The group fields of a staff-list entry's group word (bits 0-2 barline, 4-6 brace, 8-10
// grand staff): 1 a member, 3 the first staff of a group, 5 its last, 7 a group of one.
enum StaffGroupKind { kBarlineGroup = 0, kBraceGroup = 1, kGrandStaffGroup = 2 };

// Checks the brace and grand-staff groups in staff order: a member outside a group, a begin
// inside one, an end outside one or a staff that leaves an open group is wrong; a brace group
// that begins (ends) on a grand-staff member needs the grand-staff group to begin (end)
// there too. With `correct` every fault is mended (a missing begin mark is set, an open group
// is closed on the staff before) and the walk goes to the end; without it the walk stops at
// the first fault. The index of the last staff found wrong; -1 when none (or the list is
// empty).
int CheckBracketGroups(StaffList& list, bool correct);
// The same check of the barline groups; with `correct`, the last staff also ends its group
// when it is a member.
int UpdateBarlineMarks(StaffList& list, bool correct);
// Completes the marks of all three groupings after a change of the list's staves: the
// corrected check of the brace and grand-staff groups, then of the barline groups (a brace or
// grand-staff group still open at the last staff keeps no end mark). UpdateBarlineMarks' result.
int UpdateBracketMarks(StaffList& list);
// After staves were left out of a copied list: a brace or grand-staff group of which one staff
// is left, still marked as part of a longer group (a begin, an end or a member alone), would
// draw its brace round that staff alone and is dropped. A group of one set on purpose (7)
// stays, as do groups of two or more staves. Works on the copied marks, before they are
// completed by UpdateBracketMarks (which makes an end without its begin a group of one).
void DropCutBracketGroups(StaffList& list);
// CopyBracketsToStaffList from the row's score-part into the list of every system of the part
// that has one of its own; the row is put back. 0 when the row stands on no score-part, else 1.
int ApplyBracketsToSystems(CScoreContext& score, int row);

// ---- the group edits of the Bracketing Options dialog -------------------------------------
// The staves `rows` (list indices, in list order) become one group of `kind`: one staff a
// group of one, else the first begins it, the last ends it and those between are members;
// the other fields stay.
void SetStaffGroup(StaffList& list, const std::vector<int>& rows, StaffGroupKind kind);
// The staves `rows` leave their groups of `kind` (field 0).
void ClearStaffGroup(StaffList& list, const std::vector<int>& rows, StaffGroupKind kind);
// After a barline group was set: every staff joins a barline group; the staves outside the
// groups set form a group of their own for each run between those groups.
void CompleteBarlineGroups(StaffList& list);
// The barline groups follow the brackets: a group begins on the first staff, wherever the
// brace and grand-staff membership changes and wherever a brace or grand-staff group begins.
void DeriveBarlineGroups(StaffList& list);
// A field that holds marks without its member bit is cleared.
void CleanStaffGroups(StaffList& list);

// Repairs the first-kind groups of row 0's score-part after recognition (an end mark that the
// next staff does not follow with a begin goes; a two-staff group of the first kind also
// becomes one of the third kind) and carries the part's groups into its systems.
void NormalizeStaffGroups(CScoreContext& score);
// NormalizeStaffGroups for every score-part of a freshly recognised score, so that a grand
// staff keeps its brace on every system; leaves row 0 on the header.
void NormalizeRecognisedStaffGroups(CScoreContext& score);

// Matches the staves of other with the staves of row 0's score-part: map[j] receives the
// part staff that other's staff j is to be written into. Staves are equal when their four
// instruments and, through the score's instrument table, their names and short names are; each
// part staff matches once, in order. A staff with no match is inserted into the part after
// the staff the previous one went to (after the part's last staff from the last matched one
// on), the systems' part-staff numbers raised to follow; in a full part it maps to staff 0.
// Row 0 is put back on its page and system. map holds one slot per staff of other.
void MatchPartStaves(CScoreContext& score, const PartStaves& other, int* map);

}  // namespace vuvoze
