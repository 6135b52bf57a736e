#include "store/text_styles.h"

#include <new>

namespace vuvoze {

CTextStyleLib* g_pTextStyleLib = nullptr;

CTextStyleLib::CTextStyleLib()
    : m_styles{{" Default"}, {" Lyric"}, {" Title (header)"}, {" Composer name (header)"}, {" Instrument name"}} {}

const TextStyle* CTextStyleLib::Get(int i) const { return i >= 0 && i < Count() ? &m_styles[size_t(i)] : nullptr; }

int CTextStyleLib::Add(const TextStyle& style) {
  m_styles.push_back(style);
  return Count() - 1;
}

void CTextStyleLib::Truncate(int n) {
  if (n >= 0 && n < Count()) m_styles.resize(size_t(n));
}

bool CTextStyleLib::Set(int i, const TextStyle& style) {
  if (i < 0 || i >= Count()) return false;
  m_styles[size_t(i)] = style;
  return true;
}

void CreateTextStyleLib() {
  if (!g_pTextStyleLib) g_pTextStyleLib = new (std::nothrow) CTextStyleLib;
}

void DestroyTextStyleLib() {
  delete g_pTextStyleLib;
  g_pTextStyleLib = nullptr;
}

}  // namespace vuvoze
