#pragma once
// Hiding and showing a symbol through the hidden bit of its records: a symbol stored as
// several records (a beamed stem with its beam group, a chord column with its stems and
// notes, a tie, slur, hairpin or trill with its end, a pedal line with its marks, a line mark
// with its end, a tuplet or beam group) changes as a whole.

namespace vuvoze {

class CScoreContext;

enum HiddenMode : int { kShowSymbol = 0, kHideSymbol = 1, kToggleHidden = 2 };

// The symbol of the record at offset of the row's staff shown, hidden or toggled. The
// single record's previous hidden bit for a plain record; -1 for a group, and -1 when the row
// has no staff block or the offset is -1.
int SetSymbolHidden(CScoreContext& context, int row, int offset, int mode);

}  // namespace vuvoze
