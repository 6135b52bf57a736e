// Pages recognised into scores with notes: the program's classifiers and note stages find the
// stems and their heads, and every stem becomes a chord on its staff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "note_painter.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/note_stages_provider.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/staff_symbol_classifiers.h"
#include "recognition/driver/stave_record.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"

namespace vuvoze::test {
namespace {

// The least of the page passes that brings stems into the score: heads along every stem,
// stems without heads dropped, every stem written on its staff (steps of the test's table in
// place of the program's passes).
bool LocaliseHeads(CPageRecognizer& page) {
  for (int s = 0; s < page.GetStaveCount(); ++s) {
    CStaveRecord& stave = page.GetStave(s);
    stave.LocalizeAllNotes(page.Notes());
    for (int i = 0; i < stave.stemCount;)
      if (stave.stems[size_t(i)].headCount <= 0)
        stave.RemoveStem(i);
      else
        ++i;
  }
  return true;
}

bool WriteChords(CPageRecognizer& page) {
  ScoreHeader* h = page.Target()->header;
  constexpr int row = 0;
  for (int s = 0; s < page.GetStaveCount(); ++s) {
    if (!SeekStaffOnPage(h, row, s)) continue;
    CStaveRecord& stave = page.GetStave(s);
    for (int i = 0; i < stave.stemCount; ++i)
      if (!stave.stems[size_t(i)].emitted) page.Notes().EmitChord(stave.stems[size_t(i)], h, row, stave.params, 0);
  }
  return true;
}

// A chord as the score holds it.
struct ScoreChord {
  int staff;
  int value;
  bool up;
  std::vector<int> positions;  // highest first
};

std::vector<ScoreChord> ChordsOf(ScoreHeader* h) {
  constexpr int kWalk = 3;
  std::vector<ScoreChord> out;
  LeaveToHeader(h, kWalk);
  if (!GoToPart(h, kWalk, 0) || !GoToPage(h, kWalk, 0)) return out;
  int staff = 0;
  for (int s = 0; GoToSystem(h, kWalk, s); ++s)
    for (int i = 0; GoToStaff(h, kWalk, i); ++i, ++staff)
      for (SymbolRecord* r = FirstRecord(h, kWalk); r; r = NextRecord(h, kWalk)) {
        if (r->m_dwTag == kTagStem)
          out.push_back({staff, RecU8(r, kStemValueOffset), (RecU8(r, 18) & 0x08) != 0, {}});
        else if (r->m_dwTag == kTagNote && !out.empty())
          out.back().positions.push_back(RecU8(r, kNotePositionOffset));
      }
  LeaveToHeader(h, kWalk);
  return out;
}

struct Recognised {
  int result = 0;
  std::vector<ScoreChord> chords;
};

Recognised Recognise(const TestPage& page) {
  Recognised out;
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* header = InitScoreStore(store);
  InsertPart(store, header, 0, "Part", "P");
  ScriptedUi ui;
  ScopedUserInterface scopedUi(ui);
  static const std::vector<RecognitionStep> steps =
      StepsWithoutPagePasses({{"notes", LocaliseHeads}, {"symbols", WriteChords}});
  RecognitionJob job{};
  std::strcpy(job.imagePath, "/scans/notes.tif");
  job.pDibHeader = page.dib.data();
  CPageRecognizer recognizer;
  recognizer.SetSteps(steps);
  out.result = RecognizePageImage(recognizer, job);
  if (out.result) out.result = WriteRecognizedPage(recognizer, store, header, nullptr);
  out.chords = ChordsOf(GetCurrentScoreHeader(store));
  DestroyScoreStore(store);
  return out;
}

TEST(RecognisedChords, EveryDrawnNoteBecomesAChordAtItsPosition) {
  // Quarters and halves on lines and spaces, stems up below the middle line and down from it,
  // some on ledger lines.
  std::vector<DrawnNote> upper, lower;
  const int positions[] = {125, 127, 129, 131, 133, 135, 137, 139};
  for (int i = 0; i < 8; ++i) {
    upper.push_back({positions[i], i % 3 != 2, positions[i] < 132});
    lower.push_back({positions[7 - i] - 1, i % 2 == 0, positions[7 - i] - 1 < 132});
  }
  // A third staff of chords, with seconds and ledger lines.
  std::vector<DrawnNote> chords = {{128, true, true, {130, 132}}, {128, true, true, {129}},
                                   {134, false, false, {133}},    {126, true, false, {128, 131}},
                                   {135, true, true, {137, 139}}, {129, true, false, {131, 133, 134}}};
  const TestPage page = NotesPage("width=2400 height=1800 systems=3 measures=0", {&upper, &lower, &chords});
  const Recognised r = Recognise(page);
  ASSERT_EQ(r.result, 1);
  std::vector<ScoreChord> expected;
  for (int s = 0; s < 3; ++s)
    for (const DrawnNote& n : s == 0 ? upper : s == 1 ? lower : chords) {
      std::vector<int> positions;
      for (const auto& head : n.heads) positions.push_back(head.first);
      std::sort(positions.rbegin(), positions.rend());
      expected.push_back({s, n.filled ? 4 : 3, n.stemUp, positions});
    }
  ASSERT_EQ(r.chords.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("chord " + std::to_string(i));
    EXPECT_EQ(r.chords[i].staff, expected[i].staff);
    EXPECT_EQ(r.chords[i].value, expected[i].value);
    EXPECT_EQ(r.chords[i].up, expected[i].up);
    EXPECT_EQ(r.chords[i].positions, expected[i].positions);
  }
}

}  // namespace
}  // namespace vuvoze::test
