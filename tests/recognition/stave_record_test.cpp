// The stem table of a staff and the head table of a stem: their fixed capacities refuse what
// does not fit, insertion keeps the order of left edges, and removal closes the gap.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recognition/classifiers/stem_finder.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/loc_exc.h"

namespace vuvoze::test {
namespace {

CStemRecord StemAt(int left) {
  CStemRecord s;
  s.stemRect = s.bounds = Rect{left, 100, left + 2, 160};
  return s;
}

std::vector<int> Lefts(const CStaveRecord& r) {
  std::vector<int> out;
  for (int i = 0; i < r.stemCount; ++i) out.push_back(r.stems[size_t(i)].stemRect.left);
  return out;
}

// Adding stops at 255 stems; insertion at a place may take the 256th, never a 257th, and a
// refused insertion leaves the table as it was.
TEST(StaveRecord, TheStemTableRefusesWhatDoesNotFit) {
  auto r = std::make_unique<CStaveRecord>();
  for (int i = 0; i < kMaxFilledStems; ++i) r->AddStem().stemRect.left = 1000 - i;
  EXPECT_THROW(r->AddStem(), CLocExc_NoEmptyStem);
  CStemRecord extra = StemAt(5000);
  EXPECT_THROW(r->InsertStemSorted(extra), CLocExc_NoEmptyStem);
  EXPECT_EQ(extra.moved, 0) << "a refused copy marks nothing";
  r->InsertStem(0, StemAt(2000));
  EXPECT_EQ(r->stemCount, kMaxStems);
  const std::vector<int> full = Lefts(*r);
  EXPECT_THROW(r->InsertStem(1, StemAt(3000)), CLocExc_NoEmptyStem);
  EXPECT_EQ(Lefts(*r), full);
  EXPECT_EQ(r->stemCount, kMaxStems);
  for (int bad : {-1, kMaxStems}) EXPECT_THROW(r->GetStem(bad), CLocExc_BadNumStem) << bad;
  EXPECT_EQ(&r->GetStem(kMaxStems - 1), &r->stems[kMaxStems - 1]);
}

// Entries of the stem table are made when first reached: each starts as a fresh stem, a
// reference to one stays valid while later ones are reached, and Clear gives every entry back
// fresh.
TEST(StaveRecord, StemEntriesStartFreshAndStayInPlace) {
  auto r = std::make_unique<CStaveRecord>();
  const CStemRecord fresh;
  CStemRecord& first = r->AddStem();
  first.marks = 5;
  CStemRecord& last = r->GetStem(kMaxStems - 1);
  EXPECT_EQ(&first, &r->stems[0]) << "reaching the last entry moved the first";
  for (int i : {1, 100, kMaxStems - 1}) {
    const CStemRecord& s = r->stems[size_t(i)];
    EXPECT_EQ(s.hasFilledHeads, fresh.hasFilledHeads) << i;
    EXPECT_EQ(s.flagStyle, fresh.flagStyle) << i;
    EXPECT_EQ(s.order[0], -1) << i;
    EXPECT_EQ(s.headCount, 0) << i;
  }
  last.marks = 9;
  r->Clear();
  EXPECT_EQ(r->stemCount, 0);
  EXPECT_EQ(r->stems[0].marks, 0);
  EXPECT_EQ(r->stems[kMaxStems - 1].marks, 0);
}

// A stem's 16 head slots: the 17th stemless head is refused and nothing changes.
TEST(StemRecord, TheHeadTableRefusesASeventeenthHead) {
  CStemRecord s;
  for (int k = 0; k < kMaxHeads; ++k)
    s.AddStemlessHead(kBottomLinePosition + k, Rect{10, 200 - 5 * k, 20, 210 - 5 * k});
  EXPECT_EQ(s.headCount, kMaxHeads);
  const Rect bounds = s.bounds;
  EXPECT_THROW(s.AddStemlessHead(200, Rect{0, 0, 50, 50}), CLocExc_NoEmptyNote);
  EXPECT_EQ(s.headCount, kMaxHeads);
  EXPECT_EQ(s.rightHeads, kMaxHeads);
  EXPECT_EQ(s.bounds.top, bounds.top);
  EXPECT_EQ(s.bounds.left, bounds.left);
  for (int bad : {-1, kMaxHeads}) EXPECT_THROW(s.GetNote(bad), CLocExc_BadNumNote) << bad;
  EXPECT_THROW(s.RemoveNote(kMaxHeads), CLocExc_BadNumNote);
  s.RemoveNote(0);
  EXPECT_EQ(s.headCount, kMaxHeads - 1);
  EXPECT_EQ(s.heads[0].position, kBottomLinePosition + 1);
  EXPECT_EQ(s.heads[kMaxHeads - 1].kept, 0) << "the freed slot is reset";
}

// Sorted insertion keeps decreasing left edges, after the stems of an equal edge, and marks
// the copy and its original moved; removal closes the gap and resets the freed entry.
TEST(StaveRecord, SortedInsertionAndRemoval) {
  auto r = std::make_unique<CStaveRecord>();
  for (int left : {300, 200, 100}) r->InsertStem(r->stemCount, StemAt(left));
  CStemRecord a = StemAt(200), b = StemAt(400), c = StemAt(50);
  a.marks = 7;
  r->InsertStemSorted(a);
  r->InsertStemSorted(b);
  r->InsertStemSorted(c);
  EXPECT_EQ(Lefts(*r), (std::vector<int>{400, 300, 200, 200, 100, 50}));
  EXPECT_EQ(r->stems[3].marks, 7) << "after the stem of the equal edge";
  EXPECT_EQ(r->stems[3].moved, 1);
  EXPECT_EQ(a.moved, 1);
  r->RemoveStem(0);
  EXPECT_EQ(Lefts(*r), (std::vector<int>{300, 200, 200, 100, 50}));
  EXPECT_EQ(r->stems[5].stemRect.left, 0);
  EXPECT_THROW(r->RemoveStem(5), CLocExc_BadNumStem);
}

// Loading the stem finder's candidates: every stroke with a width becomes a stem; without set
// up parameters the loading is refused.
TEST(StaveRecord, StemCandidatesLoadAsStems) {
  auto r = std::make_unique<CStaveRecord>();
  CStemFinder finder;
  finder.Add({100, 50, 103, 120});
  finder.Add({200, 50, 200, 120});  // no width: no stem
  finder.Add({300, 40, 302, 130});
  WorkBufferTable buffers{};
  INoteStages notes;  // ends analysed by stages that find nothing
  EXPECT_THROW(r->LoadStemCandidates(&buffers, finder, notes), CLocExc_BadStaveParams);
  r->params.valid = 1;
  r->LoadStemCandidates(&buffers, finder, notes);
  EXPECT_EQ(Lefts(*r), (std::vector<int>{100, 300}));
  EXPECT_EQ(r->stems[1].bounds.bottom, 130);
}

}  // namespace
}  // namespace vuvoze::test
