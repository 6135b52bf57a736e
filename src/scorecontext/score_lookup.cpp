/*
 * Scans the registry of open documents in order and returns the first match. One search compares
 * the header the document's editor works on, the other every header slot of its store. Both turn
 * away a null header first, since it could otherwise match an empty slot.
 */
#include "scorecontext/score_lookup.h"

#include "platform/core/document.h"
#include "store/store_blocks.h"

namespace vuvoze {

IScoreDocument* FindScoreDocument(const ScoreHeader* h) {
  if (!h) return nullptr;
  for (CDocumentBase* doc : documents::All()) {
    if (!(doc->KindBit() & kScoreDocumentKind)) continue;
    auto* score = dynamic_cast<IScoreDocument*>(doc);
    if (!score || !score->GetScoreEditor()) continue;
    if (score->GetEditorHeader() == h) return score;
  }
  return nullptr;
}

IScoreDocument* FindScoreDocumentOfVersion(const ScoreHeader* h) {
  if (!h) return nullptr;
  for (CDocumentBase* doc : documents::All()) {
    // Testing the kind bit first spares other documents the cast, which may still yield null.
    if (!(doc->KindBit() & kScoreDocumentKind)) continue;
    auto* score = dynamic_cast<IScoreDocument*>(doc);
    CScoreStore* store = score ? score->GetScoreStore() : nullptr;
    if (!store) continue;
    for (int slot = 0; slot < kHeaderVersions; ++slot)
      if (store->m_aHeader[slot].m_pHeader == h) return score;
  }
  return nullptr;
}

CScoreEditor* FindScoreEditor(const ScoreHeader* h) {
  IScoreDocument* doc = FindScoreDocument(h);
  return doc ? doc->GetScoreEditor() : nullptr;
}

}  // namespace vuvoze
