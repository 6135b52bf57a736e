// Finding the score document and the editor that work on a score header.

#include <gtest/gtest.h>

#include "editor/score_editor.h"
#include "platform/core/document.h"
#include "scorecontext/score_lookup.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// A document that holds a score, as the score document will.
class TestScoreDocument : public CDocumentBase, public IScoreDocument {
 public:
  // The editor is built on the score's own store and header, and only on request, so a score can
  // be open with no editor working on it.
  explicit TestScoreDocument(bool withEditor, uint32_t kind = kScoreDocumentKind) : m_kind(kind) {
    if (withEditor) editor = std::make_unique<CScoreEditor>(score.store, score.header);
  }
  CScoreStore* GetScoreStore() const override { return score.store; }
  CScoreEditor* GetScoreEditor() const override { return editor.get(); }
  // Null without an editor, even though score.header is still set.
  ScoreHeader* GetEditorHeader() const override { return editor ? editor->m_pHeader : nullptr; }
  uint32_t KindBit() const override { return m_kind; }

  TestScore score;
  // Declared after score so that it is destroyed first, while the store and header it was given
  // still exist.
  std::unique_ptr<CScoreEditor> editor;

 private:
  uint32_t m_kind;
};

// A document of another kind.
class OtherDocument : public CDocumentBase {
 public:
  uint32_t KindBit() const override { return 32; }
};

using ScoreLookup = StoreTest;

TEST_F(ScoreLookup, AHeaderLeadsToItsDocumentAndEditor) {
  OtherDocument image;
  TestScoreDocument noEditor(false);
  TestScoreDocument first(true);
  TestScoreDocument second(true);
  // Two other score documents are open before this one, so an answer that ignored the header would
  // fail here.
  EXPECT_EQ(FindScoreDocument(second.score.header), &second);
  EXPECT_EQ(FindScoreEditor(first.score.header), first.editor.get());
  EXPECT_EQ(FindScoreEditor(noEditor.score.header), nullptr) << "a document without an editor is passed over";
  EXPECT_EQ(FindScoreDocument(nullptr), nullptr);
}

TEST_F(ScoreLookup, AWorkCopyBelongsToNoDocument) {
  TestScoreDocument doc(true);
  // The work header comes from the document's own store but is not the header its editor was
  // given.
  ScoreHeader* work = CreateWorkHeader(doc.score.store);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(FindScoreEditor(work), nullptr);
  FreeWorkHeader(doc.score.store);
}

TEST_F(ScoreLookup, OnlyDocumentsOfTheScoreKindAreLookedAt) {
  // It has a score and an editor like the others; only its kind bit, 32, keeps it from being
  // found.
  TestScoreDocument misfiled(true, 32);
  EXPECT_EQ(FindScoreDocument(misfiled.score.header), nullptr);
  {
    // The inner scope ends this document before the count, while misfiled stays open and must not
    // be counted.
    TestScoreDocument closed(true);
    EXPECT_EQ(FindScoreDocument(closed.score.header), &closed);
  }
  EXPECT_EQ(documents::Count(kScoreDocumentKind), 0) << "a closed document leaves the registry";
}

}  // namespace
}  // namespace vuvoze::test
