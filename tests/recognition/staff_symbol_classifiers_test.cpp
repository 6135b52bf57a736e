// The classifiers as the recognition driver calls them: what they write into the measure
// slot and the page's candidate lists.

#include <gtest/gtest.h>

#include <memory>

#include "platform/gfx/dib.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/driver/page_recognizer.h"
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
  classifiers.FindTimeSignatures(*rec, nullptr, 0, StaffContext{}, buffers, *slot);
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

}  // namespace
}  // namespace vuvoze::test
