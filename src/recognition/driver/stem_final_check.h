#pragma once
// The last acceptance test of a stem at the end of the stem passes: its heads settled to one
// side and one kind, a stem that does not reach beyond its heads or is too short dropped, heads
// that are part of a flag removed, the stem trimmed to its heads, and its marks sought.

namespace vuvoze {

class CStaveParams;
class CStemRecord;

// true when the stem is to be removed.
bool FinalCheck(CStemRecord& stem, const CStaveParams& params);

}  // namespace vuvoze
