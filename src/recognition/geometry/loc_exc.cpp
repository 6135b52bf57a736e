/*
 * Formats the diagnostic text of the exceptions that carry numbers; snprintf bounds the output, so
 * an overlong name is cut short instead of overrunning the buffer.
 */
#include "recognition/geometry/loc_exc.h"

#include <cstdio>

namespace vuvoze {

std::string CLocExc_BadNum::DescribeAs(const char* name) const {
  char text[96];
  std::snprintf(text, sizeof text, "%s(%d)", name, m_nIndex);
  return text;
}

std::string CLocExc_BadNum::Describe() const { return DescribeAs("CLocExc_BadNum"); }

std::string CLocExc_BadRect::Describe() const {
  char text[96];
  std::snprintf(text, sizeof text, "CLocExc_BadRect(%d,%d,%d,%d)", m_nLeft, m_nTop, m_nRight, m_nBottom);
  return text;
}

}  // namespace vuvoze
