#pragma once
// The clefs, key signatures and time signature that a new score starts every staff with, by
// its ensemble's template n (0-16): clef codes in data block 240 + n and keys in 260 + n, one
// per staff (template 14 serves any number of staves with its first clef and no keys). A staff
// beyond the entries of a short block gets the treble clef and no key.

namespace vuvoze {

class CScoreContext;

// The clef code and key (high byte 16 sharps, else flats; low byte the count; 0 none) that
// template n gives staff `staff` of a system.
int StaffStartClef(int n, int staff);
int StaffStartKey(int n, int staff);

// On every staff of row 0's system: the template's clef a line space in from the staff's
// start (20 units on a staff set in the music font's own size), laid out, and its key
// signature right after it. Row 0 is left on the system's last staff. 1; 0 when row 0 is
// above system depth.
int ApplyStaffStartSignatures(CScoreContext& context, int n);
// ApplyStaffStartSignatures on every system of every page of row 0's score-part; row 0 is put
// back. 1; 0 when row 0 is on no score-part.
int ApplyToAllStaves(CScoreContext& context, int n);
// Common time four line spaces in from the start of the first staff of the score-part's first
// system, on every staff of that system. Its offset on the first staff; -1 when it could not
// be entered.
int InsertInitialTimeSignature(CScoreContext& context);

}  // namespace vuvoze
