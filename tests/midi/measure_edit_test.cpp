// Measure Settings on a sequence: what the dialog is shown of a measure (and of the measure
// after it, which carries the Fine mark and the jump taken at the measure's end), and how the
// user's changes are written back: metre, key and tempo as events at the measure's start (one
// undo step, the map rebuilt), punch points, marks, passes and jumps in the map. Cancel and an
// unchanged OK leave everything as it was.

#include <gtest/gtest.h>

#include <functional>

#include "midi/fake_sequencer_ui.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

constexpr int32_t kBar = 384;  // a 4/4 measure in the default time base

// Every field of every measure that Measure Settings may change, to compare maps.
std::string MapText(const CMeasureMap& map) {
  std::string out;
  for (int i = 0; i < map.GetCount(); ++i) {
    const CMeasureRecord& m = map.GetMeasure(i);
    out += std::to_string(m.m_nStart) + "+" + std::to_string(m.m_nLength) + " " + std::to_string(m.m_nNumerator) +
           "/" + std::to_string(m.m_bMeter) + " k" + std::to_string(m.m_nKey) + " t" +
           std::to_string(m.m_nTicksPerSecond) + " m" + std::to_string(m.m_bMarks) + " p" +
           std::to_string(m.m_nPasses) + " e" + std::to_string(m.m_dwEndingPasses) + " j" +
           std::to_string(m.m_wJump) + "@" + std::to_string(m.m_wJumpOnPass) + " s" +
           std::to_string(m.m_wStopMarks) + "; ";
  }
  return out;
}

// A song's dump without its end-of-track lines (an insertion moves the end to the song's
// length, and undo leaves it there).
std::string WithoutTrackEnds(const std::string& dump) {
  std::string out, line;
  for (char c : dump) {
    line += c;
    if (c != '\n') continue;
    if (line.find(" meta 2f ") == std::string::npos) out += line;
    line.clear();
  }
  return out + line;
}

CMeasureRecord& Rec(CMidDoc& doc, int i) { return *doc.m_MeasureMap.GetAt(i); }

class MeasureEdit : public MidiTest {
 protected:
  MeasureEdit() { Reset(); }
  // A new song of eight 4/4 measures at 120, no punch points, no marks.
  void Reset() {
    m_dialogs.views.clear();  // the frames of the song before
    m_doc = std::make_unique<CMidDoc>(m_env);
    m_doc->AddView(&m_views);
    m_doc->OnNewDocument();
    m_doc->SetSongLength(8 * kBar, true, false, nullptr);
    m_doc->RebuildMeasureMap();
    m_doc->SetModifiedFlag(false);
  }
  CMeasureRecord& M(int i) { return *m_doc->m_MeasureMap.GetAt(i); }
  // Applies one change made on a measure's shown values, as OK does.
  void Change(int measure, const std::function<void(MeasureSettingsValues&)>& change) {
    const MeasureSettingsValues shown = m_doc->GetMeasureSettings(measure);
    MeasureSettingsValues chosen = shown;
    change(chosen);
    ASSERT_TRUE(m_doc->ApplyMeasureSettings(measure, shown, chosen));
  }
  FakeSequencerUi m_dialogs;
};

TEST_F(MeasureEdit, TheDialogShowsTheMeasureAndTheJumpAtItsEnd) {
  // Measure 2 (index 1): 3/8 at 60 quarters a minute in three flats minor, a repeat of three
  // passes beginning with a Segno, both punch points; the next measure holds Fine and a jump
  // to measure 5 on the second pass, al fine.
  Song().SetTimeSignature(3, 3, 0, 8, kBar);
  Song().SetKeySignature(-3, true, kBar);
  Song().SetTempo(1000000, kBar);
  m_doc->RebuildMeasureMap();
  M(1).m_bMarks = kMarkSegno | kMarkRepeatFirst;
  M(1).m_nPasses = 3;
  M(2).m_bMarks = kMarkFine;
  M(2).m_wJump = 4;
  M(2).m_wJumpOnPass = 2;
  M(2).m_wStopMarks = kMarkFine;
  m_doc->m_nPunchIn = kBar;
  m_doc->m_nPunchOut = kBar + 144;

  const MeasureSettingsValues first = m_doc->GetMeasureSettings(0);
  EXPECT_EQ(first.nTempo, 120);
  EXPECT_EQ(first.nNumeratorIndex, 3);
  EXPECT_EQ(first.nDenominatorIndex, 2);
  EXPECT_EQ(first.nKeyIndex, 7);
  EXPECT_EQ(first.nMode, 0);
  EXPECT_FALSE(first.bPunchIn || first.bPunchOut || first.bSegno || first.bRepeatFirst || first.bFine);
  EXPECT_FALSE(first.bJump);
  EXPECT_EQ(first.nJumpKind, -1);

  const MeasureSettingsValues v = m_doc->GetMeasureSettings(1);
  EXPECT_EQ(v.nTempo, 60);
  EXPECT_EQ(v.nNumeratorIndex, 2);
  EXPECT_EQ(v.nDenominatorIndex, 3);
  EXPECT_EQ(v.nKeyIndex, 4);
  EXPECT_EQ(v.nMode, 1);
  EXPECT_TRUE(v.bPunchIn);
  EXPECT_TRUE(v.bPunchOut);
  EXPECT_TRUE(v.bSegno);
  EXPECT_FALSE(v.bCoda);
  EXPECT_TRUE(v.bRepeatFirst);
  EXPECT_EQ(v.nPasses, 3);
  EXPECT_TRUE(v.bFine) << "Fine is kept on the measure after the one it ends";
  EXPECT_TRUE(v.bJump);
  EXPECT_EQ(v.nJumpKind, 3);
  EXPECT_EQ(v.nTargetMeasure, 5);
  EXPECT_TRUE(v.bOnPass);
  EXPECT_EQ(v.nJumpPass, 2);
  EXPECT_TRUE(v.bAlFine);
  EXPECT_FALSE(v.bAlSegno || v.bAlCoda);
}

TEST_F(MeasureEdit, CancelAndAnUnchangedOkLeaveEverythingAsItWas) {
  M(3).m_bMarks = kMarkCoda | kMarkEndingFirst;
  M(3).m_dwEndingPasses = 2;
  M(4).m_wJump = kJumpToFine;  // a jump the dialog has no button for
  m_doc->m_nPunchIn = kBar;  // another measure's punch point
  const std::string song = DumpSong(Song()), map = MapText(m_doc->m_MeasureMap);

  EXPECT_EQ(m_doc->EditMeasureSettings(3), 0) << "cancelled";
  ASSERT_EQ(m_dialogs.shownMeasures.size(), 1u);
  EXPECT_TRUE(m_dialogs.shownMeasures[0].bCoda);
  m_dialogs.measureAnswer = std::make_unique<MeasureSettingsValues>(m_dialogs.shownMeasures[0]);
  EXPECT_EQ(m_doc->EditMeasureSettings(3), 1);
  EXPECT_EQ(DumpSong(Song()), song);
  EXPECT_EQ(MapText(m_doc->m_MeasureMap), map);
  EXPECT_EQ(m_doc->m_nPunchIn, kBar);
  EXPECT_FALSE(m_doc->IsModified());
  EXPECT_EQ(m_doc->EditMeasureSettings(m_doc->m_MeasureMap.GetCount()), 0) << "past the map nothing opens";
  EXPECT_EQ(m_dialogs.shownMeasures.size(), 2u);
}

TEST_F(MeasureEdit, MetreKeyAndTempoBecomeEventsAtTheMeasuresStartAsOneUndoStep) {
  const std::string before = DumpSong(Song());
  Change(2, [](MeasureSettingsValues& v) {
    v.nNumeratorIndex = 5;    // 6/8
    v.nDenominatorIndex = 3;
    v.nKeyIndex = 9;          // two sharps
    v.nMode = 1;
    v.nTempo = 90;
  });
  EXPECT_EQ(M(1).m_nLength, uint32_t(kBar)) << "the measure before keeps its metre";
  EXPECT_EQ(M(2).m_nStart, 2 * kBar);
  EXPECT_EQ(M(2).m_nLength, 288u);
  EXPECT_EQ(M(2).m_nKey, 2);
  EXPECT_TRUE(M(2).m_bMeter & kMeterMinor);
  EXPECT_EQ(M(3).m_nStart, 2 * kBar + 288) << "the map was rebuilt";
  uint32_t tempo = 0;
  Song().GetTempo(&tempo, 2 * kBar);
  EXPECT_EQ(tempo, 666667u);  // 60,000,000 / 90
  Song().GetTempo(&tempo, 2 * kBar - 1);
  EXPECT_EQ(tempo, 500000u);
  const MeasureSettingsValues again = m_doc->GetMeasureSettings(2);
  EXPECT_EQ(again.nTempo, 90);
  EXPECT_EQ(again.nNumeratorIndex, 5);
  EXPECT_EQ(again.nKeyIndex, 9);
  EXPECT_TRUE(m_doc->IsModified());
  EXPECT_NE(std::find(m_views.hints.begin(), m_views.hints.end(), kHintSongLength), m_views.hints.end());

  ASSERT_TRUE(m_doc->OnEditUndo());
  EXPECT_EQ(WithoutTrackEnds(DumpSong(Song())), WithoutTrackEnds(before)) << "one undo takes all three back";
}

// Each change of the marks, passes, jumps and punch points, on a fresh song: what the map and
// the punch points hold afterwards.
TEST_F(MeasureEdit, MarksPassesJumpsAndPunchPointsAreWrittenIntoTheMap) {
  struct Case {
    const char* what;
    int measure;
    std::function<void(MeasureSettingsValues&)> change;
    std::function<void(CMidDoc&)> expect;
  };
  const Case cases[] = {
      {"repeat of three passes", 1, [](auto& v) { v.bRepeatFirst = true; v.nPasses = 3; v.bRepeatLast = true; },
       [](CMidDoc& d) {
         EXPECT_EQ(Rec(d, 1).m_bMarks, kMarkRepeatFirst | kMarkRepeatLast);
         EXPECT_EQ(Rec(d, 1).m_nPasses, 3);
       }},
      {"passes without a repeat start are dropped", 1, [](auto& v) { v.nPasses = 4; },
       [](CMidDoc& d) { EXPECT_EQ(Rec(d, 1).m_nPasses, 0); }},
      {"ending on passes 1 and 3", 2, [](auto& v) { v.bEndingFirst = true; v.dwEndingPasses = 0b101; },
       [](CMidDoc& d) {
         EXPECT_EQ(Rec(d, 2).m_bMarks, kMarkEndingFirst);
         EXPECT_EQ(Rec(d, 2).m_dwEndingPasses, 0b101u);
       }},
      {"Fine goes on the next measure, Segno and Coda stay", 2,
       [](auto& v) { v.bFine = v.bSegno = v.bCoda = true; },
       [](CMidDoc& d) {
         EXPECT_EQ(Rec(d, 2).m_bMarks, kMarkSegno | kMarkCoda);
         EXPECT_EQ(Rec(d, 3).m_bMarks, kMarkFine);
       }},
      {"to Meas. 5 is index 4 on the next measure", 2,
       [](auto& v) { v.bJump = true; v.nJumpKind = 3; v.nTargetMeasure = 5; },
       [](CMidDoc& d) {
         EXPECT_EQ(Rec(d, 3).m_wJump, 4);
         EXPECT_EQ(Rec(d, 3).m_wJumpOnPass, 0);
         const MeasureSettingsValues back = d.GetMeasureSettings(2);
         EXPECT_EQ(back.nJumpKind, 3);
         EXPECT_EQ(back.nTargetMeasure, 5);
       }},
      {"d. c. al fine on pass 2", 2,
       [](auto& v) { v.bJump = true; v.nJumpKind = 0; v.bOnPass = true; v.nJumpPass = 2; v.bAlFine = true; },
       [](CMidDoc& d) {
         EXPECT_EQ(Rec(d, 3).m_wJump, kJumpDaCapo);
         EXPECT_EQ(Rec(d, 3).m_wJumpOnPass, 2);
         EXPECT_EQ(Rec(d, 3).m_wStopMarks, kMarkFine);
       }},
      {"d. coda; of two conditions the last one holds", 4,
       [](auto& v) { v.bJump = true; v.nJumpKind = 2; v.bAlFine = v.bAlCoda = true; },
       [](CMidDoc& d) {
         EXPECT_EQ(Rec(d, 5).m_wJump, kJumpCoda);
         EXPECT_EQ(Rec(d, 5).m_wStopMarks, kMarkCoda);
       }},
      {"d. s. from the last measure stays on it", -1, [](auto& v) { v.bJump = true; v.nJumpKind = 1; },
       [](CMidDoc& d) { EXPECT_EQ(Rec(d, d.m_MeasureMap.GetCount() - 1).m_wJump, kJumpSegno); }},
      {"punch in and out at the measure's ends", 3, [](auto& v) { v.bPunchIn = v.bPunchOut = true; },
       [](CMidDoc& d) {
         EXPECT_EQ(d.m_nPunchIn, 3 * kBar);
         EXPECT_EQ(d.m_nPunchOut, 4 * kBar);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Change(c.measure < 0 ? m_doc->m_MeasureMap.GetCount() - 1 : c.measure, c.change);
    c.expect(*m_doc);
    EXPECT_FALSE(m_doc->IsModified()) << "the song itself did not change";
  }

  // Taking a jump away clears it and its pass; unchecking a punch point clears it; a punch in
  // placed after the punch out clears the punch out.
  Reset();
  Change(2, [](auto& v) { v.bJump = true; v.nJumpKind = 0; v.bOnPass = true; v.nJumpPass = 3; });
  Change(2, [](auto& v) { v.bJump = false; v.bOnPass = false; v.nJumpKind = -1; });
  EXPECT_EQ(M(3).m_wJump, kJumpNone);
  EXPECT_EQ(M(3).m_wJumpOnPass, 0);
  Change(1, [](auto& v) { v.bPunchOut = true; });
  EXPECT_EQ(m_doc->m_nPunchOut, 2 * kBar);
  Change(4, [](auto& v) { v.bPunchIn = true; });
  EXPECT_EQ(m_doc->m_nPunchIn, 4 * kBar);
  EXPECT_EQ(m_doc->m_nPunchOut, kNoTime);
  Change(4, [](auto& v) { v.bPunchIn = false; });
  EXPECT_EQ(m_doc->m_nPunchIn, kNoTime);
}

}  // namespace
}  // namespace vuvoze::test
