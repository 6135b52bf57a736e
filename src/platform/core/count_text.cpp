/*
 * Words a counted message by testing for exactly 1, so 0 and -1 both take the manyId string.
 */
#include "platform/core/count_text.h"

#include "platform/core/resources.h"

namespace vuvoze {

std::string FormatCount(int64_t count, uint32_t oneId, uint32_t manyId, const std::string& arg2,
                        const std::string& arg3) {
  return FormatString(count == 1 ? oneId : manyId, {std::to_string(count), arg2, arg3});
}

}  // namespace vuvoze
