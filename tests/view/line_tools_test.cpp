// The tools of the marks that span a stretch of the staff, used with the mouse in the score
// view: line marks, pedal lines, trills, arpeggios, glissandi and metronome marks, each
// inserted and deleted as one undo step and heard in the score's sequence.

#include <functional>

#include "editor/guitar_chord.h"
#include "editor/property_dialogs.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "store/arpeggios.h"
#include "store/markings.h"
#include "store/record_tags.h"
#include "store/selection.h"
#include "store/vez_doc_settings.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

class SpanTools : public ToolEditing {
 public:
  SmfFile Sequence() {
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {};
    return ReadSmf(bytes);
  }
  Point StemPoint(int staff, int n) {
    Enter(staff);
    const Rect r = PageRect(Nth(kTagStem, n));
    Enter(0);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  Point Centre(int staff, uint32_t tag) {
    Enter(staff);
    const Rect r = PageRect(Nth(tag));
    Enter(0);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(SpanTools, LineMarksSpanTheChordsDraggedOverAndAreHeard) {
  const struct {
    const char* what;
    int tool;
    uint32_t tag;
    uint32_t endTag;
    int subtype;
    bool tempo;  // changes the tempo (else the pitches)
  } cases[] = {
      {"Ritenuto", 16526, kTagRitardando, kTagRitardandoEnd, 16, true},
      {"Accelerando", 16527, kTagAccelerando, kTagAccelerandoEnd, 4, true},
      {"decel.", 16552, kTagAccelerando, kTagAccelerandoEnd, 8, true},
      {"Ottava alto", 16546, kTagOttava, kTagOttavaEnd, 4096, false},
  };
  const SmfFile plain = Sequence();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes();
    Use(kModeInsert, c.tool);
    // Over the treble's first four chords, dragged downwards.
    Drag({StemPoint(0, 0).x - 10, kEditTrebleTop - 20}, {StemPoint(0, 3).x + 10, kEditTrebleTop + 100});
    ASSERT_EQ(Count(0, c.tag), 1);
    EXPECT_EQ(Count(0, c.endTag), 1);
    Enter(0);
    EXPECT_EQ(RecU16(At(Nth(c.tag)), 20), c.subtype);
    const SmfFile now = Sequence();
    if (c.tempo)
      EXPECT_NE(TempoString(now), TempoString(plain));
    else
      EXPECT_NE(NoteString(NotesOf(now, 96)), NoteString(NotesOf(plain, 96)));
    const std::string inserted = Bytes();
    ExpectOneUndoStep(before, inserted, c.what);
    // Delete by Group takes it away again.
    ASSERT_TRUE(Doc().OnEditRedo());
    Enter(0);
    Use(kModeDeleteGroup, c.tool);
    const Rect r = PageRect(Nth(c.tag));
    Click({r.left + 2, r.top + 2});
    EXPECT_EQ(Count(0, c.tag), 0);
    EXPECT_EQ(Count(0, c.endTag), 0);
    EXPECT_EQ(TempoString(Sequence()), TempoString(plain));
    ExpectOneUndoStep(inserted, Bytes(), "deleted");
    ASSERT_TRUE(Doc().OnEditUndo());  // back to the fixture for the next case
    Enter(0);
    ASSERT_TRUE(Bytes() == before);
  }
}

TEST_F(SpanTools, APedalLineWorksThePedalAndGoesAsAWhole) {
  const std::string plain = ControllerString(Sequence(), 64);
  const std::string before = RecordsWithoutSelection();
  Use(kModeInsert, 16534);
  Enter(1);
  Drag({StemPoint(1, 0).x - 10, kEditBassTop + 50}, {StemPoint(1, 2).x + 10, kEditBassTop + 75});
  ASSERT_EQ(Count(1, kTagPedalLine), 1);
  EXPECT_GE(Count(1, kTagPedalLineEnd), 1);
  const std::string pressed = ControllerString(Sequence(), 64);
  EXPECT_NE(pressed, plain);
  EXPECT_NE(pressed.find("127@"), std::string::npos) << pressed;
  ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), "pedal line");
  ASSERT_TRUE(Doc().OnEditRedo());
  Use(kModeDeleteGroup, 16534);
  const Point line = Centre(1, kTagPedalLine);
  Enter(1);
  Click(line);
  EXPECT_EQ(Count(1, kTagPedalLine), 0);
  EXPECT_EQ(Count(1, kTagPedalLineEnd), 0);
  EXPECT_EQ(ControllerString(Sequence(), 64), plain);
}

// A pedal line is a level line: dragged perfectly level it is drawn, its hooks reaching a line
// space up from where it was dragged, and it works the pedal; a click that drags nothing is
// refused with the reason in the status bar.
TEST_F(SpanTools, APedalLineDraggedLevelIsDrawnWithItsHooksAndAClickSaysWhyNot) {
  const std::string plain = ControllerString(Sequence(), 64);
  Use(kModeInsert, 16534);
  Enter(1);
  const int y = kEditBassTop + 4 * kEditSpacing + 60;
  Drag({StemPoint(1, 0).x - 10, y}, {StemPoint(1, 2).x + 10, y});
  ASSERT_EQ(Count(1, kTagPedalLine), 1) << "the level drag drew a pedal line";
  Enter(1);
  const Rect line = PageRect(Nth(kTagPedalLine));
  EXPECT_EQ(line.bottom, y) << "the line where it was dragged";
  EXPECT_EQ(line.bottom - line.top, kEditSpacing) << "hooks a line space high";
  EXPECT_NE(ControllerString(Sequence(), 64), plain) << "it works the pedal";
  EXPECT_FALSE(m_harness->StatusBar().GetPaneText(0).contains("not drawn"));
  const std::string before = Bytes();
  Enter(1);
  Click({StemPoint(1, 3).x, y});
  EXPECT_EQ(Count(1, kTagPedalLine), 1);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_EQ(m_harness->StatusBar().GetPaneText(0).toStdString(),
            "Pedal was not drawn: drag it along the staff, from where the pedal goes down to where it comes up.");
}

TEST_F(SpanTools, ATrillNeedsAChordAtItsCornerAndTakesTheDefaultPlayback) {
  const uint8_t playback = ScoreDocSettings(Doc().GetScoreStore())[98];
  const size_t plainNotes = Played().size();
  Use(kModeInsert, 16440);
  // Not at a chord: nothing.
  const std::string before = Bytes();
  Drag({(StemPoint(0, 0).x + StemPoint(0, 1).x) / 2, kEditTrebleTop - 120},
       {StemPoint(0, 1).x, kEditTrebleTop - 100});
  EXPECT_EQ(Count(0, kTagTrill), 0);
  EXPECT_TRUE(Bytes() == before);
  // Over the dotted quarter (the quarter after it starts where the 4/4 measure ends and plays
  // not).
  const Point stem = StemPoint(0, 3);
  Drag({stem.x, stem.y - 40}, {stem.x + 60, stem.y - 20});
  ASSERT_EQ(Count(0, kTagTrill), 1);
  ASSERT_EQ(Count(0, kTagTrillEnd), 1);
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagTrill)), 19), playback);
  EXPECT_EQ(RecU8(At(Nth(kTagTrill)), 18), 1);
  EXPECT_GT(Played().size(), plainNotes) << "a trill plays more notes";
}

TEST_F(SpanTools, AGlissandoLinksAStemToTheNextOfItsVoiceAndDeleteUnlinksIt) {
  Use(kModeInsert, 16557);
  const Point stem = StemPoint(1, 0);
  Enter(1);
  Click(stem);
  Enter(1);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 28), 0x80);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 1)), 28), 0xC0);
  Use(kModeDeleteGroup, 16557);
  Enter(1);
  Click(stem);
  Enter(1);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 28), 0);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 1)), 28), 0);
}

// The Tempo dialog answered by the test.
class TempoAnswer : public IPropertyDialogs {
 public:
  bool ok = true;
  uint16_t value = 4;
  int beats = 90;
  int runs = 0;
  bool RunTempoMark(uint16_t* v, int* b) override {
    ++runs;
    shown = *b;
    if (!ok) return false;
    *v = value;
    *b = beats;
    return true;
  }
  int shown = 0;
};

TEST_F(SpanTools, AMetronomeMarkTakesTheTempoOfTheDialogAndCancelLeavesNoStep) {
  TempoAnswer answer;
  IPropertyDialogs* previous = g_PropertyDialogs.Install(&answer);
  const std::string before = Bytes();
  Use(kModeInsert, 16528);
  answer.ok = false;
  Click({StemPoint(0, 4).x, kEditTrebleTop - 60});
  EXPECT_EQ(answer.runs, 1);
  EXPECT_EQ(Count(0, kTagTempoMark), 0);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo()) << "a cancelled dialog leaves no undo entry";
  answer.ok = true;
  Click({StemPoint(0, 4).x, kEditTrebleTop - 60});
  ASSERT_EQ(Count(0, kTagTempoMark), 1);
  Enter(0);
  EXPECT_EQ(RecU16(At(Nth(kTagTempoMark)), 18), 90);
  EXPECT_NE(TempoString(Sequence()).find("90@"), std::string::npos) << TempoString(Sequence());
  ExpectOneUndoStep(before, Bytes(), "metronome mark");
  g_PropertyDialogs.Install(previous);
}

// The Guitar Chord dialog answered by the test: OK gives the chord the extension it is told,
// Cancel leaves it; each run notes the chord it was opened on.
class ChordAnswer : public IGuitarChordDialog {
 public:
  bool Run(CGuchCursor& chord) override {
    opened.push_back(chord.Def()->Extension());
    if (!ok) return false;
    chord.SetLabel(chord.Def()->m_nRoot, chord.Def()->m_nBass, nullptr, extension, nullptr);
    return true;
  }
  bool ok = true;
  const char* extension = "";
  std::vector<std::string> opened;
};

TEST_F(SpanTools, AChordSymbolIsChosenInTheGuitarChordDialogAndTheNextStartsFromIt) {
  constexpr int kToolGuitarChord = 16531;
  ChordAnswer answer;
  IGuitarChordDialog* previous = g_GuitarChordDialog.Install(&answer);
  CStaffGeometry g;
  ASSERT_TRUE(Ed().GetStaffGeometry(kEditRow, &g, nullptr));
  const int ls = g.m_nLogSpacing;
  const Point first{StemPoint(0, 1).x, kEditTrebleTop - 60}, second{StemPoint(0, 6).x, kEditTrebleTop - 60};

  // Cancel: nothing, and no undo step.
  const std::string before = Bytes();
  Use(kModeInsert, kToolGuitarChord);
  answer.ok = false;
  Click(first);
  EXPECT_EQ(answer.opened.size(), 1u);
  EXPECT_EQ(Count(0, kTagGuitarChord), 0);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo());

  // OK: a chord symbol above the staff, left of the click, one undo step.
  answer.ok = true;
  answer.extension = "7";
  Click(first);
  ASSERT_EQ(Count(0, kTagGuitarChord), 1);
  const SymbolRecord* chord = At(Nth(kTagGuitarChord));
  EXPECT_EQ(ChordDefOf(chord)->Extension(), "7");
  EXPECT_NEAR(chord->m_rcBounds.left, first.x - Staff()->m_rcStaff.left - 3 * ls, 1) << "the click, within a pixel";
  EXPECT_LE(chord->m_rcBounds.bottom, 0) << "above the staff";
  ExpectOneUndoStep(before, Bytes(), "chord symbol");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  // The next chord starts from the last one entered.
  answer.extension = "9";
  Click(second);
  ASSERT_EQ(Count(0, kTagGuitarChord), 2);
  EXPECT_EQ(answer.opened.back(), "7");

  // A click on a chord symbol opens the dialog on it and edits it.
  const std::string two = Bytes();
  answer.extension = "13";
  const Rect r = PageRect(Nth(kTagGuitarChord, 0));
  Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(answer.opened.back(), "7");
  EXPECT_EQ(Count(0, kTagGuitarChord), 2);
  EXPECT_EQ(ChordDefOf(At(Nth(kTagGuitarChord, 0)))->Extension(), "13");
  ExpectOneUndoStep(two, Bytes(), "chord edited");

  // Delete by Group takes one away.
  Use(kModeDeleteGroup, kToolGuitarChord);
  const Rect last = PageRect(Nth(kTagGuitarChord, 1));
  Click({(last.left + last.right) / 2, (last.top + last.bottom) / 2});
  EXPECT_EQ(Count(0, kTagGuitarChord), 1);
  ExpectOneUndoStep(two, Bytes(), "chord deleted");
  g_GuitarChordDialog.Install(previous);
}

// The arpeggio dialog answered by the test with a play code.
class ArpeggioAnswer : public IPropertyDialogs {
 public:
  bool RunArpeggio(ArpeggioPlaybackValues& v) override {
    v.code = code;
    v.applyAll = false;
    return true;
  }
  int code = 0;
};

TEST_F(SpanTools, AnArpeggioRollsTheChordItIsDrawnOverUntilItsPlayCodeSaysNot) {
  constexpr int kToolArpeggio = 16556, kToolCluster = 16409;
  // The treble's fourth chord gets a second note: E above its A.
  Use(kModeInsert, kToolCluster);
  Click(Head(0, 3, 135));
  // The onsets of the chord's two notes.
  auto onsets = [&] {
    int64_t a = -1, e = -1;
    for (const SmfNote& n : Played()) {
      if (n.key == 69 && a < 0) a = n.onset;
      if (n.key == 76) e = n.onset;
    }
    return std::make_pair(a, e);
  };
  const auto together = onsets();
  ASSERT_EQ(together.first, together.second) << NoteString(Played());

  // A band over the chord, dragged downwards: one arpeggio, and the chord is rolled.
  const std::string before = RecordsWithoutSelection();
  Use(kModeInsert, kToolArpeggio);
  const int x = StemPoint(0, 3).x;
  Drag({x - 30, kEditTrebleTop - 20}, {x + 10, kEditTrebleTop + 100});
  ASSERT_EQ(Count(0, kTagArpeggio), 1);
  EXPECT_EQ(Count(1, kTagArpeggio), 0) << "the bass was not in the band";
  Enter(0);
  const SymbolRecord* arpeggio = At(Nth(kTagArpeggio));
  EXPECT_LT(arpeggio->m_rcBounds.right, PageRect(Nth(kTagStem, 3)).left - Staff()->m_rcStaff.left) << "left of its chord";
  const auto rolled = onsets();
  EXPECT_NE(rolled.first, rolled.second) << NoteString(Played());
  EXPECT_EQ(std::min(rolled.first, rolled.second), together.first) << "the roll starts on the beat";
  ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), "arpeggio");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  // Its Properties: play code 0 plays the chord at once again.
  ArpeggioAnswer answer;
  IPropertyDialogs* previous = g_PropertyDialogs.Install(&answer);
  const std::string rolledBytes = Bytes();
  Use(kModeProperties, 0);
  Click(Centre(0, kTagArpeggio));
  g_PropertyDialogs.Install(previous);
  EXPECT_EQ(RecU8(At(Nth(kTagArpeggio)), kArpeggioPlaybackOffset), 0);
  EXPECT_EQ(onsets(), together);
  ExpectOneUndoStep(rolledBytes, Bytes(), "arpeggio play code");

  // Delete by Group takes it away; the chord plays at once.
  Use(kModeDeleteGroup, kToolArpeggio);
  Click(Centre(0, kTagArpeggio));
  EXPECT_EQ(Count(0, kTagArpeggio), 0);
  EXPECT_EQ(onsets(), together);
  ExpectOneUndoStep(rolledBytes, Bytes(), "arpeggio deleted");
}

// Edit Shape on the marks that span the staff or stand on their own: a line mark or a pedal line
// moves with its end record, a chord symbol or a metronome mark moves and keeps its place in the
// x order, an arpeggio goes back in front of its chord; each drag is one undo step.
TEST_F(SpanTools, EditShapeMovesEachMarkAsOneUndoStep) {
  TempoAnswer tempo;
  IPropertyDialogs* previousDialogs = g_PropertyDialogs.Install(&tempo);
  ChordAnswer chord;
  IGuitarChordDialog* previousChord = g_GuitarChordDialog.Install(&chord);
  constexpr int kToolArpeggio = 16556, kToolCluster = 16409;
  // The arpeggio's chord: the treble's fourth chord gets a second note.
  Use(kModeInsert, kToolCluster);
  Click(Head(0, 3, 135));
  const int x0 = StemPoint(0, 0).x, x3 = StemPoint(0, 3).x;
  const struct {
    const char* what;
    int staff;
    int tool;
    uint32_t tag, endTag;  // endTag 0: a record of its own
    std::function<void()> insert;
    bool followsChord;  // laid out again at its chord instead of moved
  } cases[] = {
      {"a ritenuto line", 0, 16526, kTagRitardando, kTagRitardandoEnd,
       [&] {
         Drag({x0 - 10, kEditTrebleTop - 20}, {StemPoint(0, 2).x + 10, kEditTrebleTop + 100});
       },
       false},
      {"an ottava line", 0, 16546, kTagOttava, kTagOttavaEnd,
       [&] {
         Drag({x0 - 10, kEditTrebleTop - 20}, {StemPoint(0, 2).x + 10, kEditTrebleTop + 100});
       },
       false},
      {"a pedal line", 1, 16534, kTagPedalLine, kTagPedalLineEnd,
       [&] {
         Enter(1);
         Drag({StemPoint(1, 0).x - 10, kEditBassTop + 50}, {StemPoint(1, 1).x + 10, kEditBassTop + 75});
       },
       false},
      {"a chord symbol", 0, 16531, kTagGuitarChord, 0,
       [&] {
         Click({StemPoint(0, 1).x, kEditTrebleTop - 60});
       },
       false},
      {"a metronome mark", 0, 16528, kTagTempoMark, 0,
       [&] {
         Click({StemPoint(0, 1).x, kEditTrebleTop - 60});
       },
       false},
      {"an arpeggio", 0, kToolArpeggio, kTagArpeggio, 0,
       [&] {
         Drag({x3 - 30, kEditTrebleTop - 20}, {x3 + 10, kEditTrebleTop + 100});
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Use(kModeInsert, c.tool);
    c.insert();
    ASSERT_EQ(Count(c.staff, c.tag), 1);
    ClearAllSelectionMarks(H());
    Enter(c.staff);
    const int begin = Nth(c.tag);
    const Rect r = PageRect(begin);
    const std::string before = RecordsWithoutSelection();
    Use(kModeEditShape, c.tool);
    // Caught between chords (a line's body is thin: near its top edge), moved right past the
    // next chords.
    const Point grip{c.endTag ? (r.left + r.right) / 2 : r.left + 4,
                     c.tag == kTagArpeggio ? (r.top + r.bottom) / 2 : r.top + 2};
    const int dx = StemPoint(0, 4).x - StemPoint(0, 1).x;
    Enter(c.staff);
    Drag(grip, {grip.x + dx, grip.y});
    Enter(c.staff);
    Enter(c.staff);
    ASSERT_EQ(Count(c.staff, c.tag), 1);
    Enter(c.staff);
    const int moved = Nth(c.tag);
    if (c.followsChord) {
      EXPECT_NEAR(PageRect(moved).left, r.left, 4) << "back in front of its chord";
      EXPECT_LT(PageRect(moved).right, PageRect(Nth(kTagStem, 3)).left);
    } else {
      EXPECT_NEAR(PageRect(moved).left, r.left + dx, 3);
      EXPECT_EQ(PageRect(moved).right - PageRect(moved).left, r.right - r.left) << "its length kept";
      if (c.endTag) {
        EXPECT_EQ(Count(c.staff, c.endTag), 1) << "one end record";
      } else {
        EXPECT_GT(moved, Nth(kTagStem, 3)) << "kept in x order";
      }
      ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), c.what);
    }
    // Back to the fixture with the mark gone for the next case.
    while (Count(c.staff, c.tag) > 0 && Doc().CanEditUndo()) ASSERT_TRUE(Doc().OnEditUndo());
    if (c.followsChord) {
      ASSERT_EQ(Count(c.staff, c.tag), 0);
    }
  }
  g_GuitarChordDialog.Install(previousChord);
  g_PropertyDialogs.Install(previousDialogs);
}

}  // namespace
}  // namespace vuvoze::test
