#pragma once
// The articulation marks of a chord: sought above and below the stem with its heads by the
// mark detectors, kept as bits of the stem's marks with one box each, and a tenuto that turns
// out to be a ledger line forgotten again.

namespace vuvoze {

class CStaveParams;
class CStemRecord;
struct Rect;

// Fills the stem's marks and their boxes (bowings only with the page's Bowings option, the
// staccato only without a fermata). true when any mark was found.
bool FindArticulations(CStemRecord& stem, const CStaveParams& params);
// A tenuto whose box meets the ledger box (grown by a tenth of the staff height above and
// below) is the ledger line: its bit is cleared. true when a bit was cleared.
bool DropTenutoAtLedger(CStemRecord& stem, const Rect& ledgerBox, const CStaveParams& params);

}  // namespace vuvoze
