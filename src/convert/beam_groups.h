#pragma once
// Beam groups during conversion.
//
// A stem's beams are stored twice: as flags and counts on the stem record and as group
// records after it ("beam" opens a group, "bea~" continues it). Once the voice alignment has
// settled which stems belong to which voice, the note writer makes the two agree voice by
// voice: it rebuilds the groups of every voice column from the stems' beam flags, gives each
// stem its voice and beam counts, and rewrites the group records where they differ (which
// changes the staff's record offsets, so the measure is read again). Three whole-staff fix-ups
// serve the score commands: cutting beam groups at barlines, joining groups across barlines
// (with Do Not Break), and laying beamed stems out again.

#include <cstdint>

#include "convert/measure_table.h"

namespace vuvoze {

class CConversion;
class CStoreContext;

// Assigns the groups of every voice column in the table (a new group takes a new id of h's
// score).
void RebuildBeamGroups(MeasureTable& table, ScoreHeader* h, StaffBlock* staff);
// Gives the stem of a cell its beam counts and its voice (with the user bit when set).
void SetStemVoiceAndBeams(CConversion& cv, MeasureTable& table, StaffBlock* staff, const VoiceCell& cell, int voice);
// Rewrites the group records where the rebuilt groups differ; true when the staff's records
// changed (the measure must then be read again).
bool RewriteBeamRecords(CConversion& cv, MeasureTable& table, ScoreHeader* h, int row);

// Whole-staff fix-ups of the row's current staff block.
int SplitBeamsAtBarlines(ScoreHeader* h, int row);
// Only while Do Not Break is on; true when the block changed.
bool RenumberBeamGroups(ScoreHeader* h, int row);
// Lays out again, through the context's editor services, the chord of every stem of the row's
// staff that continues a beam group from the previous measure; the second form through the
// conversion's (nothing without them).
void RecomputeBeamedStems(CStoreContext& context, ScoreHeader* h, int row);
void RecomputeBeamedStems(CConversion& cv, ScoreHeader* h, int row);
// Lays out again the chord of every stem marked while the marking mode was on (recognition)
// and clears the marks.
void RelayoutMarkedBeams(CConversion& cv, ScoreHeader* h, int row);
// Do Not Break (View > Cross-measure Beams): bit 7 of the flags byte of the view block of h's
// score.
bool IsDoNotBreakOn(const ScoreHeader* h);

}  // namespace vuvoze
