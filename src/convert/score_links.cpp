/*
 * Keeps a small array of score and sequence pairs, filled from the front and searched by store
 * address. Ensure goes through Find and Create, so a store gets its sequence on first use and the
 * same one afterwards. Removal closes the gap, which keeps the used entries contiguous for the
 * searches.
 */
#include "convert/score_links.h"

#include <new>

#include "midi/mid_doc.h"
#include "platform/core/file_kinds.h"

namespace vuvoze {

CScoreMidiLinks::CScoreMidiLinks() = default;

// Remove moves later entries down, so the next pair is again at index 0.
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
      // The document and the table entry both hold the header, so they are changed together.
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
  // The depth stays at 1 until the document is filled in and entered in the table.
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
    // The links to the score are cut before the contents are deleted, while the local pointer
    // keeps the document alive.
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

std::string SequencePathOfScore(const std::string& scorePath) { return NameWithEnding(scorePath, ".mid"); }

}  // namespace vuvoze
