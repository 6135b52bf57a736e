#pragma once
// Bringing another score's instruments and stave templates into a score (pasted systems or
// parts, a score-part inserted from the New Document dialog), re-assigning stave templates,
// and the default staff size for a whole score.

#include "scorecontext/score_context.h"

namespace vuvoze {

// Maps every entry i of source to an instrument of the score: map[i] is the first of the
// score's entries from before the merge with the same name (letter case ignored), else a copy
// of the entry appended to the score's table, else -1 when the table holds 256 entries; the
// entries that found no place go into missing (when given, emptied first; at most 256, each
// numbered by its source index). Their number.
int MergeInstruments(CScoreContext& score, const InstrumentTable& source, int* map, InstrumentTable* missing);
// Maps every template i of source to a stave template of the score: the first of the score's
// templates from before the merge with the same line count and height, else a new one
// appended (up to 16); when the table is full, the template with the same line count whose
// height is nearest, within a quarter of the tallest template's height. What stays unmapped
// (map[i] = -1) goes into missing (when given, emptied first). Their number.
int MergeStaveTemplates(CScoreContext& score, const StaveTemplateTable& source, int* map, StaveTemplateTable* missing);
// Every staff of list takes template t5 when its template has 5 lines and third value 0, else
// a template of its line count and third value at this height (found or appended; kept when
// the table is full); every staff gets the spacing, the last one lastSpacing. Nothing without
// a list or a template table.
void AssignStaveTemplates(CScoreContext& score, StaffList* list, int t5, int height, int spacing, int lastSpacing);
// Every staff of the score at the default size: height 90, spacing 200 and 300 after a
// system's last staff (the part lists and every system's list). Nothing when the template
// (5, 90, 0) is missing and the table is full. Row 0 is left on the last system.
void NormalizeStaves(CScoreContext& score);

}  // namespace vuvoze
