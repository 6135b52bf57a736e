#pragma once
// The note velocities of one staff as the graphical controller shows and edits them: one point
// per stem position (the chords of several voices at one position form one group), valued at
// the rounded average velocity of the group's notes. Editing a point moves every note of its
// group by the same amount, so that the group's average becomes the point's value; notes that
// would leave 0-127 are clamped and the others take up the rest, keeping the group's total.
//
// Positions are the stems' left edges in staff coordinates. A note record keeps the velocity
// shown here and a second velocity that follows every change (clamped to 0-127).

#include "scorecontext/controller_points.h"

namespace vuvoze {

struct StaffBlock;

// Empties the points and adds one per group (flags 0); the modified flag is cleared. The
// number of points.
int LoadStaffVelocities(StaffBlock* block, CGrCtPointList& points);
// Gives each group the value of the point at its position (within the list's tolerance); a
// group without a point there is left alone. The number of notes changed.
int StoreStaffVelocities(StaffBlock* block, const CGrCtPointList& points);

}  // namespace vuvoze
