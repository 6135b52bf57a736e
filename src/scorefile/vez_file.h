#pragma once
// Reading and writing VEZ score files (the format: vez_format.h, its fields: vez_fields.h).
//
// LoadVEZ reads a file into the store of a score context that holds no score yet: it makes
// the store's first score header, fills it, gives the context the file's text styles and
// raises the store's symbol ids above the highest id of the file; `drums` takes the file's
// drum track definitions. The file is read whole and checked against the store's invariants
// as it is read: a damaged, truncated or unknown file is refused with its message (shown
// through platform/core/ui.h) and false. After a refusal the context's store holds a partial
// score, which the caller discards with the store; the context's styles, the store's symbol
// ids and `drums` are left as they were.
//
// SaveVEZ writes the newest version. The file is first encoded whole in memory, then written
// to a temporary file in the same folder and renamed over the old file, so a failed save
// (reported with a message) leaves the old file as it was.

#include <string>
#include <string_view>

namespace vuvoze {

class CScoreContext;
class DrumTrackList;

bool LoadVEZ(CScoreContext& context, DrumTrackList& drums, const std::string& path);
// LoadVEZ from bytes already in memory; `name` stands for the file in messages.
bool LoadVEZFromMemory(CScoreContext& context, DrumTrackList& drums, std::string_view bytes, const std::string& name);

bool SaveVEZ(CScoreContext& context, const DrumTrackList& drums, const std::string& path);
// The file SaveVEZ would write, in `out`. False (out emptied) when the score in memory breaks
// the store's invariants, so that its reader would refuse it. Records of kinds without a
// layout of their own are written as their raw bytes; a record with an unknown tag is
// written the same way and reported (message 33).
bool EncodeVEZ(CScoreContext& context, const DrumTrackList& drums, std::string& out);

}  // namespace vuvoze
