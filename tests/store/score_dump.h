#pragma once
// A score's bytes level by level, for checking that undo and redo restore a score exactly.
//
// Each section is one block: the header's score-wide fields, each part, page and system, and
// each staff block's first m_nCapacity bytes. What is not the score itself is left out:
// handles of child blocks, the cursor rows (they hold addresses and locks), the address
// of the tempo-curve block and the store the header belongs to. Free of any test framework.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/memory.h"
#include "store/score_blocks.h"

namespace vuvoze::test {

struct DumpSection {
  std::string label;
  std::vector<uint8_t> bytes;
};
using ScoreDump = std::vector<DumpSection>;

namespace dump_detail {

// A copy of a block's record, every byte of it (padding included, as it lies in the block).
template <typename T>
T CopyOf(const void* block) {
  T value;
  std::memcpy(static_cast<void*>(&value), block, sizeof value);
  return value;
}

template <typename T>
std::vector<uint8_t> BytesOf(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  return std::vector<uint8_t>(p, p + sizeof value);
}

inline std::string Label(const char* level, int part, int page = -1, int system = -1, int staff = -1) {
  char text[96];
  std::snprintf(text, sizeof text, "%s p%d g%d s%d t%d", level, part, page, system, staff);
  return text;
}

}  // namespace dump_detail

inline ScoreDump DumpScore(const ScoreHeader* h) {
  using namespace dump_detail;
  ScoreDump out;
  ScoreHeader header = CopyOf<ScoreHeader>(h);
  std::memset(header.m_aRow, 0, sizeof header.m_aRow);
  std::memset(header.m_ahPart, 0, sizeof header.m_ahPart);
  header.m_hTempoCurve = 0;
  header.m_pTempoCurve = nullptr;
  header.m_pStore = nullptr;
  out.push_back({"header", BytesOf(header)});
  for (int p = 0; p < h->m_nPartCount; ++p) {
    MemLockGuard partBlock(h->m_ahPart[p]);
    ScorePart part = CopyOf<ScorePart>(partBlock.get());
    std::memset(part.m_ahPage, 0, sizeof part.m_ahPage);
    out.push_back({Label("part", p), BytesOf(part)});
    for (int g = 0; g < part.m_nPageCount; ++g) {
      MemLockGuard pageBlock(partBlock.as<ScorePart>()->m_ahPage[g]);
      ScorePage page = CopyOf<ScorePage>(pageBlock.get());
      std::memset(page.m_ahSystem, 0, sizeof page.m_ahSystem);
      out.push_back({Label("page", p, g), BytesOf(page)});
      for (int s = 0; s < page.m_nSystemCount; ++s) {
        MemLockGuard systemBlock(pageBlock.as<ScorePage>()->m_ahSystem[s]);
        ScoreSystem system = CopyOf<ScoreSystem>(systemBlock.get());
        std::memset(system.m_ahStaff, 0, sizeof system.m_ahStaff);
        out.push_back({Label("system", p, g, s), BytesOf(system)});
        for (int t = 0; t < system.m_nStaffCount; ++t) {
          MemLockGuard staff(systemBlock.as<ScoreSystem>()->m_ahStaff[t]);
          const auto* bytes = static_cast<const uint8_t*>(staff.get());
          const int capacity = staff.as<StaffBlock>()->m_nCapacity;
          out.push_back({Label("staff", p, g, s, t), std::vector<uint8_t>(bytes, bytes + capacity)});
        }
      }
    }
  }
  return out;
}

// "" when both dumps are equal; else where they first differ.
inline std::string DumpDifference(const ScoreDump& a, const ScoreDump& b) {
  if (a.size() != b.size())
    return "the dumps have " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " blocks";
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].label != b[i].label) return "block " + std::to_string(i) + " is " + a[i].label + " / " + b[i].label;
    if (a[i].bytes.size() != b[i].bytes.size())
      return a[i].label + " has " + std::to_string(a[i].bytes.size()) + " and " + std::to_string(b[i].bytes.size()) +
             " bytes";
    for (size_t k = 0; k < a[i].bytes.size(); ++k)
      if (a[i].bytes[k] != b[i].bytes[k]) return a[i].label + " differs at byte " + std::to_string(k);
  }
  return "";
}

}  // namespace vuvoze::test
