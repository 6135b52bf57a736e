/*
 * Checks documents from creation to reset using a minimal document class and a view that records
 * its hints. Creating or destroying a document changes the shared registry, so the tests count
 * from what is already there. Updates go from a document to its views, and a view may remove
 * itself while it is being told.
 */
#include "platform/core/document.h"

#include <gtest/gtest.h>

#include <memory>

namespace vuvoze {
namespace {

class KindDoc : public CDocumentBase {
 public:
  explicit KindDoc(uint32_t bit) : m_bit(bit) {}
  uint32_t KindBit() const override { return m_bit; }
  // Counts calls, so a test can see that a new document clears the old contents exactly once.
  void DeleteContents() override { ++m_deleted; }
  int m_deleted = 0;

 private:
  uint32_t m_bit;
};

struct RecordingView : IDocumentObserver {
  std::vector<long> hints;
  // When set, the view leaves this document from inside its own update.
  CDocumentBase* removeFrom = nullptr;
  void OnUpdate(IDocumentObserver*, long hint, void*) override {
    hints.push_back(hint);
    if (removeFrom) removeFrom->RemoveView(this);
  }
};

TEST(DocumentRegistry, HoldsLiveDocumentsInOrderOfCreation) {
  size_t before = documents::All().size();
  auto score = std::make_unique<KindDoc>(1);
  auto image = std::make_unique<KindDoc>(32);
  auto score2 = std::make_unique<KindDoc>(1);
  ASSERT_EQ(documents::All().size(), before + 3);
  EXPECT_EQ(documents::All()[before], score.get());
  EXPECT_EQ(documents::Count(1), 2);
  // The argument is a mask of kind bits: 1 | 32 counts two scores and one image.
  EXPECT_EQ(documents::Count(1 | 32), 3);
  image.reset();
  EXPECT_EQ(documents::Count(32), 0);
  EXPECT_EQ(documents::All().back(), score2.get());
}

TEST(DocumentViews, UpdatesReachEveryViewButTheSender) {
  RecordingView a, b, c;  // before the document, which tells its views when it goes
  KindDoc doc(1);
  doc.AddView(&a);
  doc.AddView(&b);
  doc.AddView(&b);  // added once only
  doc.AddView(&c);
  c.removeFrom = &doc;  // a view that leaves while it is told
  doc.UpdateAllViews(&a, 1);
  doc.UpdateAllViews(nullptr, 2);
  EXPECT_EQ(a.hints, (std::vector<long>{2}));
  EXPECT_EQ(b.hints, (std::vector<long>{1, 2}));
  // It got hint 1, then left, so hint 2 no longer reaches it.
  EXPECT_EQ(c.hints, (std::vector<long>{1}));
  EXPECT_EQ(doc.Views().size(), 2u);
}

TEST(DocumentLife, PathTitleAndModifiedFlag) {
  KindDoc doc(1);
  doc.SetPathName("/home/u/scores/Sonata in C.vez");
  EXPECT_EQ(doc.GetTitle(), "Sonata in C.vez");
  doc.SetModifiedFlag();
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(doc.GetPathName().empty());
  EXPECT_EQ(doc.m_deleted, 1);
}

}  // namespace
}  // namespace vuvoze
