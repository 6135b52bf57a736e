#pragma once
// Messages that count something, worded in agreement with the count ("1 note was", "2 notes
// were"): each such message has two strings, one for a count of one and one for any other.

#include <cstdint>
#include <string>

namespace vuvoze {

// String oneId when count is 1, else manyId, with "%1" the count and "%2", "%3" the further
// arguments.
std::string FormatCount(int64_t count, uint32_t oneId, uint32_t manyId, const std::string& arg2 = {},
                        const std::string& arg3 = {});

}  // namespace vuvoze
