#include "convert/score_links.h"

#include <cctype>

#include <new>

#include "midi/mid_doc.h"

namespace vuvoze {

CScoreMidiLinks::CScoreMidiLinks() = default;

CScoreMidiLinks::~CScoreMidiLinks() {
  while (m_nCount > 0) Remove(m_aLinks[0].pStore);
}

CMidDoc* CScoreMidiLinks::Find(CScoreStore* store, ScoreHeader* h) {
  if (!store) return nullptr;
  for (int i = 0; i < m_nCount; ++i) {
    ScoreMidiLink& link = m_aLinks[i];
    if (link.pStore != store) continue;
    CMidDoc* doc = link.pMidDoc.get();
    if (h) {
      doc->m_pLinkedScore = h;
      link.pHeader = h;
    }
    return doc;
  }
  return nullptr;
}

CMidDoc* CScoreMidiLinks::Ensure(CScoreStore* store, ScoreHeader* h) {
  if (CMidDoc* doc = Find(store, h)) return doc;
  return Create(store, h) ? Find(store, h) : nullptr;
}

ScoreHeader* CScoreMidiLinks::GetLinkedScoreHeader(CScoreStore* store) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_aLinks[i].pStore == store) return m_aLinks[i].pHeader;
  return nullptr;
}

bool CScoreMidiLinks::Create(CScoreStore* store, ScoreHeader* h) {
  if (!store || !h || m_nCount >= kMaxLinks) return false;
  for (int i = 0; i < m_nCount; ++i)
    if (m_aLinks[i].pStore == store) return false;
  std::unique_ptr<CMidDoc> doc(new (std::nothrow) CMidDoc);
  if (!doc) return false;
  doc->m_nUpdateDepth = 1;
  doc->m_pScoreKey = store;
  doc->m_pLinkedScore = h;
  doc->m_bBuiltFromScore = false;
  ScoreMidiLink& link = m_aLinks[m_nCount++];
  link.pStore = store;
  link.pHeader = h;
  link.pMidDoc = std::move(doc);
  link.pMidDoc->m_nUpdateDepth = 0;
  return true;
}

bool CScoreMidiLinks::Remove(CScoreStore* store) {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_aLinks[i].pStore != store) continue;
    std::unique_ptr<CMidDoc> doc = std::move(m_aLinks[i].pMidDoc);
    doc->m_pLinkedScore = nullptr;
    doc->m_pScoreKey = nullptr;
    doc->DeleteContents();
    doc.reset();
    for (int j = i; j + 1 < m_nCount; ++j) {
      m_aLinks[j].pStore = m_aLinks[j + 1].pStore;
      m_aLinks[j].pHeader = m_aLinks[j + 1].pHeader;
      m_aLinks[j].pMidDoc = std::move(m_aLinks[j + 1].pMidDoc);
    }
    --m_nCount;
    m_aLinks[m_nCount] = {};
    return true;
  }
  return false;
}

ScoreMidiLink* CScoreMidiLinks::LinkOf(const CMidDoc* doc) {
  for (int i = 0; i < m_nCount; ++i)
    if (m_aLinks[i].pMidDoc.get() == doc) return &m_aLinks[i];
  return nullptr;
}

std::string SequencePathOfScore(const std::string& scorePath) {
  const size_t dot = scorePath.rfind('.');
  const size_t slash = scorePath.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return scorePath + ".mid";
  return scorePath.substr(0, dot + 1) + "mid";
}

std::string ScorePathOfSequence(const std::string& sequencePath) {
  // Only a sequence or page-image extension is swapped; any other name keeps its own.
  static const char* const kSwapped[] = {".mid", ".rmi", ".vez", ".tif"};
  const size_t slash = sequencePath.rfind('/');
  const size_t dot = sequencePath.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return sequencePath;
  std::string ext = sequencePath.substr(dot);
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* known : kSwapped)
    if (ext == known) return sequencePath.substr(0, dot) + ".vez";
  return sequencePath;
}

}  // namespace vuvoze
