// The classifiers as the recognition driver calls them: what they write into the measure
// slot and the page's candidate lists.

#include <gtest/gtest.h>

#include <memory>

#include "platform/gfx/dib.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/search_regions.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/driver/staff_symbol_classifiers.h"
#include "recognition/geometry/page_setup.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

// A recognizer whose page is the generated sign page.
std::unique_ptr<CPageRecognizer> RecognizerFor(const pagegen::SignPage& page) {
  auto rec = std::make_unique<CPageRecognizer>();
  const std::vector<uint8_t> dib = pagegen::RecognitionDib(*page.page.image);
  const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
  rec->m_Page.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
  const TestPage tp{dib, page.page.truth};
  if (PageSetUp(rec->m_Page, tp.pixels(), 1) != 1) return nullptr;
  return rec;
}

TEST(StaffSymbolClassifiers, TimeSignaturesGoIntoTheSlotAndTheCandidateList) {
  pagegen::SignRecipe r;
  r.staves = {{pagegen::ClefKind::kTreble, 3, {6, 8}},
              {pagegen::ClefKind::kBass, -4, {0, 2}},
              {pagegen::ClefKind::kAlto, 0, {-1, 0}}};
  r.notes = false;
  const pagegen::SignPage page = pagegen::MakeSignPage(r);
  const auto rec = RecognizerFor(page);
  ASSERT_TRUE(rec);
  ASSERT_EQ(rec->m_Page.m_pStavesTable->staffCount, 3);
  auto slot = std::make_unique<MeasureSlot>();
  std::memset(slot.get(), 0, sizeof(MeasureSlot));
  for (int s = 0; s < 3; ++s) {
    const auto& t = page.staves[size_t(s)];
    slot->rects[s].rect[kClefRect] = BoxOf(t.clefBox);
    for (size_t i = 0; i < t.keyBoxes.size(); ++i) slot->rects[s].rect[1 + i] = BoxOf(t.keyBoxes[i]);
    slot->key[s] = int16_t(t.key > 0 ? kKeySharps + t.key : t.key < 0 ? kKeyFlats - t.key : 0);
  }
  CStaffSymbolClassifiers classifiers;
  WorkBufferTable buffers{};
  classifiers.FindTimeSignatures(*rec, StaffContext{}, buffers, *slot);
  // Each staff is a system of its own; the third has no time signature and its box collapses
  // to the clef's end, negated.
  EXPECT_EQ(slot->time[0], TimeResult(6, 8));
  EXPECT_EQ(slot->time[1], kCutTimeResult);
  EXPECT_EQ(slot->time[2], 0);
  EXPECT_NEAR(slot->rects[0].rect[kTimeRect].left, page.staves[0].timeBox.left, 8);
  EXPECT_EQ(slot->rects[2].rect[kTimeRect].right, -page.staves[2].clefBox.right);
  ASSERT_EQ(rec->TimeSignatures().size(), 2u);
  EXPECT_EQ(rec->TimeSignatures()[0].item.staff, 0);
  EXPECT_EQ(rec->TimeSignatures()[0].first, 6);
  EXPECT_EQ(rec->TimeSignatures()[0].second, 8);
  EXPECT_EQ(rec->TimeSignatures()[1].item.staff, 1);
  EXPECT_EQ(rec->TimeSignatures()[1].first, 0);
  EXPECT_EQ(rec->TimeSignatures()[1].second, kCutTimeResult);
}

TEST(StaffSymbolClassifiers, KeySignaturesFillTheRectanglesAfterTheClef) {
  pagegen::SignRecipe r;
  r.staves = {{pagegen::ClefKind::kTreble, -5, {3, 4}}, {pagegen::ClefKind::kTenor, 4, {3, 4}}};
  r.notes = false;
  const pagegen::SignPage page = pagegen::MakeSignPage(r);
  const auto rec = RecognizerFor(page);
  ASSERT_TRUE(rec);
  CStaffSymbolClassifiers classifiers;
  WorkBufferTable buffers{};
  const struct { int clef, key; } cases[] = {{1, kKeyFlats + 5}, {5, kKeySharps + 4}};
  for (int s = 0; s < 2; ++s) {
    StaffSymbolRects rects{};
    rects.rect[kClefRect] = rects.rect[kFirstKeyRect] = BoxOf(page.staves[size_t(s)].clefBox);
    StaffContext context;
    context.current = &rec->m_Page.m_pStavesTable->entries[s];
    EXPECT_EQ(classifiers.FindKeySignature(*rec, 1, cases[s].clef, rects, context, buffers), cases[s].key) << s;
    const auto& keys = page.staves[size_t(s)].keyBoxes;
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(rects.rect[1 + i].left, keys[i].left, 6) << s << " #" << i;
    // Without a clef there is no order to search.
    StaffSymbolRects none{};
    none.rect[kFirstKeyRect] = rects.rect[kClefRect];
    EXPECT_EQ(classifiers.FindKeySignature(*rec, 1, 0, none, context, buffers), 0);
  }
}

TEST(StaffSymbolClassifiers, ClefChangesGoIntoTheClefListAndTheSortedTable) {
  // Changes to bass, alto and bass before the last bar of three staves, the gaps searched last
  // staff first: the table comes out ordered by left edge, then top edge, and holds exactly
  // the clef list's changes.
  pagegen::SignRecipe r;
  r.staves = {{pagegen::ClefKind::kTreble, 2, {3, 4}},
              {pagegen::ClefKind::kBass, -3, {4, 4}},
              {pagegen::ClefKind::kAlto, 0, {6, 8}}};
  const pagegen::SignPage page = pagegen::MakeSignPage(r);
  const auto rec = RecognizerFor(page);
  ASSERT_TRUE(rec);
  std::vector<int16_t> table(kRectTableWords, 0);
  WorkBufferTable buffers{};
  buffers[kClefChangeRects] = table.data();
  CStaffSymbolClassifiers classifiers;
  auto gapOf = [&](int s) {
    const auto& t = page.staves[size_t(s)];
    int from = t.clefBox.right;
    for (const auto& n : t.notes) from = std::max(from, n.headBox.right + 2);
    return Rect16(from, 0, t.barX + 2, 0);
  };
  for (int s = 2; s >= 0; --s) {
    const int want = kClefChangeBit + ClefTypeOf(page.staves[size_t(s)].changeClef);
    EXPECT_EQ(classifiers.FindClefChange(*rec, gapOf(s), buffers, s), want) << s;
  }
  // The first staff's gap searched again finds its clef again: neither list nor table grow.
  EXPECT_NE(classifiers.FindClefChange(*rec, gapOf(0), buffers, 0), 0);
  const auto& clefs = rec->Clefs().Items();
  ASSERT_EQ(clefs.size(), 3u);
  ASSERT_EQ(table[0], kRectTableFirst + 3 * 4);
  for (int e = 0; e < 3; ++e) {
    const int16_t* w = &table[size_t(kRectTableFirst + 4 * e)];
    if (e > 0) {
      EXPECT_TRUE(w[-4] < w[0] || (w[-4] == w[0] && w[-3] <= w[1])) << e;
    }
    int matching = 0;
    for (const CodedCandidate& c : clefs)
      matching += c.item.rect.left == w[0] && c.item.rect.top == w[1] && c.item.rect.right == w[2] &&
                  c.item.rect.bottom == w[3];
    EXPECT_EQ(matching, 1) << e;
  }
  // A full table, or none, leaves the clef out of the table but not out of the clef list.
  const auto fresh = RecognizerFor(page);
  ASSERT_TRUE(fresh);
  table[0] = kRectTableWords;
  const std::vector<int16_t> full = table;
  EXPECT_NE(classifiers.FindClefChange(*fresh, gapOf(1), buffers, 1), 0);
  EXPECT_EQ(fresh->Clefs().Items().size(), 1u);
  EXPECT_EQ(table, full);
  buffers[kClefChangeRects] = nullptr;
  EXPECT_NE(classifiers.FindClefChange(*fresh, gapOf(2), buffers, 2), 0);
  EXPECT_EQ(fresh->Clefs().Items().size(), 2u);
}

}  // namespace
}  // namespace vuvoze::test
