#pragma once
// The accidentals in front of the heads of one stem, found as soon as the stem has its heads
// and kept in the heads' records.

namespace vuvoze {

class CRecogPage;
class CStemRecord;
struct StaveEntry;

// Searches the accidentals of the stem's kept heads (the first kMaxAccidentalHeads of them)
// and writes each head's accidental code and box (-1 and an empty box where none stands).
// The number of heads with an accidental.
int FindStemAccidentals(const CRecogPage& page, const StaveEntry& staff, CStemRecord& stem);

}  // namespace vuvoze
