#pragma once
// Conversions of what older VEZ files hold into the current layouts, run by the reader.

#include <cstdint>

namespace vuvoze {

class CStoreContext;

// Files before 295 kept the hyphen format (0x0E) of a syllable on the following syllable of
// the same verse; it now sits on the syllable itself. Walks the chord columns of the row's
// staff and moves each verse's hyphen back one column; the last column of a verse keeps its
// format. A lyric whose length changes is stored again with text style 1.
void ConvertOldLyrics(CStoreContext& context, int row);
// Files before 298 had three text styles fewer: every text record of the row's staff whose
// string names style 2 or more names the style three places further.
void ShiftTextStyles(CStoreContext& context, int row);
// Files before 266 kept only the two end points of a slur or tie (at +30 and +34); the record
// (of kMaxRecordBytes bytes) becomes the four points of the editor's default curve.
void ConvertOldCurve(uint8_t* rec, bool tie);

}  // namespace vuvoze
