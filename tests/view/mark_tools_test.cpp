// The mark tools used with the mouse in the score view: dynamics, tempo words, hairpins,
// articulations and the marks palette, each inserted, changed, reshaped in Edit Shape mode and
// deleted as one undo step that Undo and Redo take back and bring again byte for byte, and
// each heard in the score's sequence (velocity, length, tempo, pedal controller).

#include "editor/palette_symbols.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "scorecontext/tempo_buffer.h"
#include "store/chord_insertion.h"
#include "store/markings.h"
#include "store/playback_values.h"
#include "store/record_tags.h"
#include "store/selection.h"
#include "store/vez_doc_settings.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolPiano = 16510, kToolForte = 16513, kToolSforzando = 16517;
constexpr int kToolAdagio = 16520, kToolPresto = 16524;
constexpr int kToolCrescendo = 16504, kToolDecrescendo = 16505;
constexpr int kTrebleTrack = 1;

std::vector<SmfNote> TrackNotes(const std::vector<SmfNote>& notes, int track) {
  std::vector<SmfNote> out;
  for (const SmfNote& n : notes)
    if (n.track == track) out.push_back(n);
  return out;
}

class MarkTools : public ToolEditing {
 public:
  // The score's sequence as a Standard MIDI File, read back.
  SmfFile Sequence() {
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {};
    return ReadSmf(bytes);
  }
  std::vector<SmfNote> Treble() { return TrackNotes(Played(), kTrebleTrack); }
  // A press clears the selection before its undo step opens, as a click beside the music does.
  void Deselect() {
    Rect none{0, 0, 0, 0};
    SelectInRect(Ed(), kEditRow, &none, true, kAllVoices);
    Enter(0);
  }
  // The centre of the n-th stem of the treble staff, nudged above its middle.
  Point StemPoint(int n) {
    Enter(0);
    const Rect r = PageRect(Nth(kTagStem, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 - 2};
  }
};

TEST_F(MarkTools, ADynamicIsInsertedChangedMovedAndDeletedAndSetsTheVelocityOfTheNotesAfterIt) {
  const std::vector<SmfNote> plain = Treble();
  ASSERT_GE(plain.size(), 4u);
  // Between the treble's first and second chord, above the staff.
  const Point at{(StemPoint(0).x + StemPoint(1).x) / 2, kEditTrebleTop - 30};

  // Insert "p".
  std::string before = Bytes();
  Use(kModeInsert, kToolPiano);
  Click(at);
  ASSERT_EQ(Count(0, kTagDynamic), 1);
  int dyn = Nth(kTagDynamic);
  EXPECT_EQ(RecU8(At(dyn), kDynamicCodeOffset), 5);
  const int piano = RecU8(At(dyn), kDynamicVelocityOffset);
  EXPECT_EQ(piano, GetDynamicsVelocity(5));
  EXPECT_GT(At(dyn)->m_rcBounds.Width(), 0) << "sized to its glyph";
  // The mark sets the staff's volume where it stands, after the first chord.
  const int firstOnset = int(plain[0].onset), secondOnset = int(plain[1].onset);
  std::string volume = ControllerString(Sequence(), 7);
  EXPECT_EQ(volume.find(std::to_string(piano) + "@" + std::to_string(firstOnset)), std::string::npos) << volume;
  EXPECT_NE(volume.find(std::to_string(piano) + "@"), std::string::npos) << volume;
  ExpectOneUndoStep(before, Bytes(), "insert p");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  // Change it into "f".
  before = Bytes();
  Use(kModeChange, kToolForte);
  const Rect box = PageRect(Nth(kTagDynamic));
  Click({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  dyn = Nth(kTagDynamic);
  EXPECT_EQ(RecU8(At(dyn), kDynamicCodeOffset), 8);
  const int forte = RecU8(At(dyn), kDynamicVelocityOffset);
  EXPECT_GT(forte, piano);
  volume = ControllerString(Sequence(), 7);
  EXPECT_NE(volume.find(std::to_string(forte) + "@"), std::string::npos) << volume;
  EXPECT_EQ(volume.find(std::to_string(piano) + "@"), std::string::npos) << volume;
  ExpectOneUndoStep(before, Bytes(), "change to f");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  // Edit Shape: dragged right past the third chord, it moves there in the record order too.
  before = Bytes();
  Use(kModeEditShape, 0);
  const Rect f = PageRect(Nth(kTagDynamic));
  const Point grip{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  const int dx = StemPoint(3).x + 10 - f.left;
  Drag(grip, {grip.x + dx, grip.y});
  dyn = Nth(kTagDynamic);
  ASSERT_GE(dyn, 0);
  EXPECT_NEAR(PageRect(dyn).left, f.left + dx, 2);
  EXPECT_GT(dyn, Nth(kTagStem, 3)) << "kept in x order";
  // The volume changes later than before: after the fourth chord, not after the first.
  volume = ControllerString(Sequence(), 7);
  const size_t change = volume.find(std::to_string(forte) + "@");
  ASSERT_NE(change, std::string::npos) << volume;
  EXPECT_GT(std::stoi(volume.substr(change + std::to_string(forte).size() + 1)), secondOnset) << volume;
  ExpectOneUndoStep(before, Bytes(), "move");

  // Delete by Group.
  before = Bytes();
  Use(kModeDeleteGroup, kToolForte);
  const Rect g = PageRect(Nth(kTagDynamic));
  Click({(g.left + g.right) / 2, (g.top + g.bottom) / 2});
  EXPECT_EQ(Count(0, kTagDynamic), 0);
  EXPECT_EQ(ControllerString(Sequence(), 7).find(std::to_string(forte) + "@"), std::string::npos);
  ExpectOneUndoStep(before, Bytes(), "delete");
}

TEST_F(MarkTools, MarksClickedOntoTheStaffAreMovedInEditShapeModeAsOneUndoStep) {
  const struct {
    const char* what;
    int tool;
    uint32_t tag;
  } cases[] = {
      {"a tempo word", 16522, kTagTempoWord},
      {"a pedal mark", 16532, kTagPedalMark},
      {"a breath mark", 16551, kTagBreath},
      {"a rehearsal number", 16536, kTagFingering},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Use(kModeInsert, c.tool);
    Click({(StemPoint(0).x + StemPoint(1).x) / 2, kEditTrebleTop - 40});
    ASSERT_EQ(Count(0, c.tag), 1);
    Deselect();
    const std::string before = Bytes();
    Use(kModeEditShape, c.tool);
    Enter(0);
    const Rect r = PageRect(Nth(c.tag));
    const Point grip{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int dx = StemPoint(3).x + 10 - r.left;
    Drag(grip, {grip.x + dx, grip.y});
    const int moved = Nth(c.tag);
    ASSERT_GE(moved, 0);
    EXPECT_NEAR(PageRect(moved).left, r.left + dx, 2);
    EXPECT_GT(moved, Nth(kTagStem, 3)) << "kept in x order";
    ExpectOneUndoStep(before, Bytes(), c.what);
    ASSERT_TRUE(Doc().OnEditUndo());
    Enter(0);
    ASSERT_EQ(Count(0, c.tag), 0);
  }
}

TEST_F(MarkTools, AnSfNeedsAStemAndStandsOnTheChordClicked) {
  Use(kModeInsert, kToolSforzando);
  const std::string before = Bytes();
  // Between two chords, above the staff: no stem there.
  Click({(StemPoint(0).x + StemPoint(1).x) / 2, kEditTrebleTop - 30});
  EXPECT_EQ(Count(0, kTagDynamic), 0);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo());
  // On the first chord's stem.
  const Point stem = StemPoint(0);
  Click(stem);
  ASSERT_EQ(Count(0, kTagDynamic), 1);
  const Rect sf = PageRect(Nth(kTagDynamic));
  const Rect s = PageRect(Nth(kTagStem, 0));
  EXPECT_NEAR((sf.left + sf.right) / 2, (s.left + s.right) / 2, 2) << "centred on the stem it meets";
  EXPECT_EQ(RecU8(At(Nth(kTagDynamic)), kDynamicCodeOffset), 12);
  EXPECT_TRUE(sf.bottom <= s.top || sf.top >= s.bottom) << "beyond the stem's end";
}

TEST_F(MarkTools, ATempoWordSetsTheTempoFromItsChordOn) {
  const SmfFile plain = Sequence();
  const Point at{StemPoint(3).x, kEditTrebleTop - 40};
  std::string before = Bytes();
  Use(kModeInsert, kToolAdagio);
  Click(at);
  ASSERT_EQ(Count(0, kTagTempoWord), 1);
  int word = Nth(kTagTempoWord);
  EXPECT_EQ(RecU8(At(word), kTempoWordCodeOffset), 3);
  const int adagio = GetTempoMarkBpm(3);
  EXPECT_EQ(int(RecU32(At(word), kTempoWordBpmOffset)), adagio);
  const std::string withAdagio = TempoString(Sequence());
  EXPECT_NE(withAdagio, TempoString(plain));
  EXPECT_NE(withAdagio.find(std::to_string(adagio) + "@"), std::string::npos) << withAdagio;
  ExpectOneUndoStep(before, Bytes(), "insert Adagio");
  EXPECT_EQ(TempoString(Sequence()), TempoString(plain)) << "undone";
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  before = Bytes();
  Use(kModeChange, kToolPresto);
  const Rect r = PageRect(Nth(kTagTempoWord));
  Click({r.left + 4, (r.top + r.bottom) / 2});
  word = Nth(kTagTempoWord);
  EXPECT_EQ(RecU8(At(word), kTempoWordCodeOffset), 7);
  const std::string withPresto = TempoString(Sequence());
  EXPECT_NE(withPresto.find(std::to_string(GetTempoMarkBpm(7)) + "@"), std::string::npos) << withPresto;
  ExpectOneUndoStep(before, Bytes(), "change to Presto");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  before = Bytes();
  Use(kModeDeleteGroup, kToolPresto);
  const Rect p = PageRect(Nth(kTagTempoWord));
  Click({p.left + 4, (p.top + p.bottom) / 2});
  EXPECT_EQ(Count(0, kTagTempoWord), 0);
  EXPECT_EQ(TempoString(Sequence()), TempoString(plain));
  ExpectOneUndoStep(before, Bytes(), "delete");
}

TEST_F(MarkTools, AHairpinTakesTheDefaultVelocitiesOfItsDirectionAndShapesTheNotesUnderIt) {
  const uint8_t* settings = ScoreDocSettings(Doc().GetScoreStore());
  const struct {
    const char* what;
    int tool;
    int start, end;  // the settings bytes of the begin and end velocity
  } cases[] = {
      {"crescendo", kToolCrescendo, settings[49], settings[50]},
      {"decrescendo", kToolDecrescendo, settings[52], settings[51]},
  };
  // Over the treble's first chords, dragged downwards: it goes under the staff. It ends at the
  // dotted quarter: the quarter after it starts where the 4/4 measure ends, and plays not.
  const Point from{StemPoint(0).x - 10, kEditTrebleTop - 20}, to{StemPoint(3).x + 20, kEditTrebleTop + 140};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes();
    Use(kModeInsert, c.tool);
    Drag(from, to);
    ASSERT_EQ(Count(0, kTagDynamicLine), 1);
    ASSERT_EQ(Count(0, kTagDynamicLineEnd), 1);
    const SymbolRecord* begin = At(Nth(kTagDynamicLine));
    const SymbolRecord* end = At(Nth(kTagDynamicLineEnd));
    EXPECT_EQ(RecU8(begin, kMarkingVariantOffset), c.tool == kToolCrescendo ? 1 : 2);
    EXPECT_EQ(RecU8(begin, kMarkingPlaybackOffset), c.start);
    EXPECT_EQ(RecU8(end, kMarkingPlaybackOffset), c.end);
    // The sequence plays it: the notes under it move from the start velocity toward the end.
    const std::vector<SmfNote> played = Treble();
    ASSERT_GE(played.size(), 4u);
    std::string velocities;
    for (const SmfNote& n : played) velocities += std::to_string(n.velocity) + " ";
    EXPECT_EQ(played[0].velocity, c.start) << velocities;
    if (c.start < c.end)
      EXPECT_LT(played[0].velocity, played[2].velocity) << velocities;
    else
      EXPECT_GT(played[0].velocity, played[2].velocity) << velocities;
    ExpectOneUndoStep(before, Bytes(), c.what);
  }
}

// A score view whose automatic-placement flag is set.
class AutoPlacingView : public IEditorView {
 public:
  bool IsDragging() const override { return false; }
  bool PlacesMarksAutomatically() const override { return true; }
};

TEST_F(MarkTools, AHairpinStaysOnTheSideItWasDraggedToUnlessTheViewPlacesItClearOfTheMusic) {
  CStaffGeometry g;
  ASSERT_TRUE(Ed().GetStaffGeometry(kEditRow, &g, nullptr));
  const int s = g.m_nLogSpacing;
  const Point top{StemPoint(0).x - 10, kEditTrebleTop - 20}, bottom{StemPoint(3).x, kEditTrebleTop + 140};
  enum Side { kAbove, kBelow, kClear };
  const struct {
    const char* what;
    bool upwards;
    bool autoPlace;
    Side side;
  } cases[] = {
      {"dragged downwards", false, false, kAbove},
      {"dragged upwards", true, false, kBelow},
      {"dragged upwards, placed automatically", true, true, kClear},
  };
  AutoPlacingView placing;
  for (const auto& c : cases) {
    if (c.autoPlace) Ed().AttachView(&placing);
    Use(kModeInsert, kToolCrescendo);
    if (c.upwards)
      Drag(bottom, top);
    else
      Drag(top, bottom);
    Ed().DetachView(&placing);
    ASSERT_EQ(Count(0, kTagDynamicLine), 1) << c.what;
    const Rect16 begin = At(Nth(kTagDynamicLine))->m_rcBounds;
    const Rect16 end = At(Nth(kTagDynamicLineEnd))->m_rcBounds;
    EXPECT_EQ(end.top, begin.top) << c.what << ": both records";
    EXPECT_EQ(end.bottom, begin.bottom) << c.what;
    if (c.side == kAbove) {
      EXPECT_EQ(begin.top, -5 * s) << c.what;
      EXPECT_EQ(begin.bottom, -3 * s) << c.what;
    } else if (c.side == kBelow) {
      EXPECT_EQ(begin.top, 7 * s) << c.what;
      EXPECT_EQ(begin.bottom, 9 * s) << c.what;
    } else {
      EXPECT_LE(begin.bottom, -s) << c.what << ": above the staff";
      WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
        const Rect16 stem = r->m_rcBounds;
        if (r->m_dwTag == kTagStem && stem.left <= begin.right && stem.right >= begin.left) {
          EXPECT_LE(begin.bottom, stem.top - s) << c.what << ": clear of the stems under it";
        }
        return true;
      });
    }
    ASSERT_TRUE(Doc().OnEditUndo()) << c.what;
    Enter(0);
    ASSERT_EQ(Count(0, kTagDynamicLine), 0) << c.what;
  }
}

TEST_F(MarkTools, AHairpinReshapedInEditShapeModeTakesItsEndRecordAlong) {
  Use(kModeInsert, kToolCrescendo);
  Drag({StemPoint(0).x - 10, kEditTrebleTop - 20}, {StemPoint(3).x, kEditTrebleTop + 140});
  ASSERT_EQ(Count(0, kTagDynamicLine), 1);
  Deselect();
  const Rect before = PageRect(Nth(kTagDynamicLine));
  const std::string bytes = Bytes();
  ASSERT_TRUE(Route(32957));  // Edit Shape
  // A crescendo closes at its left end: its point there is a handle, pulled left.
  const Point handle{before.left, (before.top + before.bottom) / 2};
  Drag(handle, {handle.x - 40, handle.y});
  const Rect after = PageRect(Nth(kTagDynamicLine));
  EXPECT_EQ(after.left, before.left - 40);
  EXPECT_EQ(after.right, before.right);
  const SymbolRecord* end = At(Nth(kTagDynamicLineEnd));
  const SymbolRecord* begin = At(Nth(kTagDynamicLine));
  EXPECT_EQ(end->m_rcBounds.left, begin->m_rcBounds.left) << "the end record follows";
  EXPECT_EQ(end->m_rcBounds.right, begin->m_rcBounds.right);
  ExpectOneUndoStep(bytes, Bytes(), "reshape");
}

TEST_F(MarkTools, TheHairpinToolWorksWithoutAView) {
  // As page recognition uses it: an editor without palettes stands in Insert mode, and the
  // chords the hairpin spans are selected.
  CScoreEditor& ed = Ed();
  ed.SetPalettes(nullptr);
  Enter(0);
  Rect range{StemPoint(0).x - 10, kEditTrebleTop + 110, StemPoint(3).x, kEditTrebleTop + 140};
  SelectColumnsInRange(Staff(), Rect16(range.left, kEditTrebleTop, range.right, kEditTrebleTop + 80));
  EXPECT_TRUE(ed.ApplyToolAndUpdate(kToolDecrescendo, &range, nullptr));
  Enter(0);
  ASSERT_EQ(Count(0, kTagDynamicLine), 1);
  EXPECT_EQ(RecU8(At(Nth(kTagDynamicLine)), kMarkingVariantOffset), 2);
}

TEST_F(MarkTools, ArticulationToolsWriteTheStemAndAreHeard) {
  const std::vector<SmfNote> plain = Treble();
  const std::string plainTempo = TempoString(Sequence());
  ASSERT_FALSE(plain.empty());
  enum Effect { kNone, kShorter, kLouder, kSlower, kLonger };
  const struct {
    const char* what;
    int tool;
    int byte;  // the stem byte, its mask and the value a click above the stem's middle gives
    uint8_t mask, value;
    Effect effect;  // on the first treble note
  } cases[] = {
      {"Staccato", 16434, 21, 0xC0, 0x80, kShorter},
      {"Tenuto", 16435, 21, 0x30, 0x20, kNone},
      {"Accent", 16437, 21, 0x0C, 0x08, kLouder},
      {"Soft Accent", 16438, 21, 0x03, 0x02, kLouder},
      {"Mordent", 16441, 22, 0xC0, 0x80, kNone},
      {"Inverted Mordent", 16442, 23, 0xC0, 0x80, kNone},
      {"Tremolo 1", 16443, 26, 0x0F, 1, kNone},
      {"Tremolo 4", 16446, 26, 0x0F, 4, kNone},
      {"Dot", 16432, 17, 0x0F, 1, kLonger},
      {"Double Dot", 16433, 17, 0x0F, 2, kLonger},
      {"Fermata", 16439, 25, 0x03, 0x02, kSlower},
      {"Turn", 16548, 24, 0xC0, 0x80, kNone},
      {"Down Bow", 16549, 25, 0xC0, 0x80, kNone},
      {"Up Bow", 16550, 25, 0xC0, 0x40, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes();
    Use(kModeInsert, c.tool);
    Click(StemPoint(0));
    const SymbolRecord* stem = At(Nth(kTagStem, 0));
    EXPECT_EQ(RecU8(stem, c.byte) & c.mask, c.value);
    const std::vector<SmfNote> played = Treble();
    ASSERT_FALSE(played.empty());
    switch (c.effect) {
      case kShorter:
        EXPECT_LT(played[0].length, plain[0].length);
        break;
      case kLonger:
        EXPECT_GT(played[0].length, plain[0].length);
        break;
      case kLouder:
        EXPECT_GT(played[0].velocity, plain[0].velocity);
        break;
      case kSlower:
        EXPECT_NE(TempoString(Sequence()), plainTempo);
        break;
      case kNone:
        break;
    }
    ExpectOneUndoStep(before, Bytes(), c.what);
    EXPECT_EQ(NoteString(Treble()), NoteString(plain)) << "undone";
  }
}

TEST_F(MarkTools, ChangeReplacesTheArticulationsOfAStemAndDeleteByGroupRemovesOne) {
  constexpr int kStaccato = 16434, kAccent = 16437;
  Use(kModeInsert, kStaccato);
  Click(StemPoint(0));
  ASSERT_EQ(RecU8(At(Nth(kTagStem, 0)), 21), 0x80);
  std::string before = Bytes();
  Use(kModeChange, kAccent);
  Click(StemPoint(0));
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 21), 0x08) << "the accent alone";
  ExpectOneUndoStep(before, Bytes(), "change");
  before = Bytes();
  Use(kModeDeleteGroup, kStaccato);
  Click(StemPoint(0));
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 21), 0);
  ExpectOneUndoStep(before, Bytes(), "delete");
  // (Undone, the staccato is back.) Beside every stem nothing happens and no step is left:
  // the next Undo takes back the staccato's insertion.
  const std::string withStaccato = Bytes();
  Use(kModeInsert, kStaccato);
  Click({(StemPoint(0).x + StemPoint(1).x) / 2, kEditTrebleTop - 60});
  EXPECT_TRUE(Bytes() == withStaccato);
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 21), 0);
}

TEST_F(MarkTools, MarksOfTheMarksPaletteAreRecordsOfTheirOwnAndAPedalMarkWorksThePedal) {
  constexpr int kPedalDown = 16532, kPedalUp = 16533, kFinger9 = 16544, kBreath = 16551;
  const std::string plainPedal = ControllerString(Sequence(), 64);
  // Under the bass's second chord.
  Enter(1);
  const Rect bassStem = PageRect(Nth(kTagStem, 1));
  Enter(0);
  const Point underBass{bassStem.left, kEditBassTop + 130};
  std::string before = Bytes();
  Use(kModeInsert, kPedalDown);
  Enter(1);
  Click(underBass);
  ASSERT_EQ(Count(1, kTagPedalMark), 1);
  Enter(1);
  int mark = Nth(kTagPedalMark);
  EXPECT_EQ(RecU8(At(mark), 16), 1);
  EXPECT_GT(At(mark)->m_rcBounds.Width(), 0);
  const std::string pressed = ControllerString(Sequence(), 64);
  EXPECT_NE(pressed, plainPedal);
  EXPECT_NE(pressed.find("127@"), std::string::npos) << pressed;
  ExpectOneUndoStep(before, Bytes(), "pedal");
  ASSERT_TRUE(Doc().OnEditRedo());

  // Change: the same record becomes a release.
  before = Bytes();
  Use(kModeChange, kPedalUp);
  Enter(1);
  const Rect r = PageRect(Nth(kTagPedalMark));
  Click({r.left + 2, r.top + 2});
  Enter(1);
  mark = Nth(kTagPedalMark);
  EXPECT_EQ(RecU8(At(mark), 16), 0);
  EXPECT_EQ(ControllerString(Sequence(), 64).find("127@"), std::string::npos);
  ExpectOneUndoStep(before, Bytes(), "pedal up");
  ASSERT_TRUE(Doc().OnEditRedo());

  // Delete by Group.
  before = Bytes();
  Use(kModeDeleteGroup, kPedalUp);
  Enter(1);
  Click({r.left + 2, r.top + 2});
  EXPECT_EQ(Count(1, kTagPedalMark), 0);
  EXPECT_EQ(ControllerString(Sequence(), 64), plainPedal);
  ExpectOneUndoStep(before, Bytes(), "delete");

  // A fingering takes the number of its tool; a breath mark changed stays a breath mark.
  Use(kModeInsert, kFinger9);
  Click({StemPoint(2).x, kEditTrebleTop - 50});
  ASSERT_EQ(Count(0, kTagFingering), 1);
  EXPECT_EQ(RecU8(At(Nth(kTagFingering)), 16), 9);
  Use(kModeInsert, kBreath);
  Click({StemPoint(4).x, kEditTrebleTop - 50});
  ASSERT_EQ(Count(0, kTagBreath), 1);
  SetRecU8(At(Nth(kTagBreath)), 16, 7);
  const Rect b = PageRect(Nth(kTagBreath));
  Use(kModeChange, kBreath);
  Click({b.left + 2, b.top + 2});
  EXPECT_EQ(RecU8(At(Nth(kTagBreath)), 16), 0);
}

// Every note of the score, on both staves.
std::vector<SymbolRecord*> AllNotes(MarkTools& t) {
  std::vector<SymbolRecord*> notes;
  for (int staff : {0, 1}) {
    t.Enter(staff);
    WalkRecords(t.Staff(), 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagNote) notes.push_back(r);
      return true;
    });
  }
  t.Enter(0);
  return notes;
}

TEST_F(MarkTools, TheVelocityCommandsResetAndNormalizeEveryNoteAsOneUndoStep) {
  constexpr uint32_t kReset = 32991, kNormalize20 = 33140, kNormalize60 = 33142;
  std::vector<SymbolRecord*> notes = AllNotes(*this);
  ASSERT_GE(notes.size(), 3u);
  // The lowest 40, the highest 100 (their middle 70); byte 13 holds a mark of its own.
  for (size_t i = 0; i < notes.size(); ++i) {
    SetRecU8(notes[i], 14, i == 0 ? 40 : i == 1 ? 100 : 70);
    SetRecU8(notes[i], 13, uint8_t(10 + i));
  }
  std::string before = Bytes();
  ASSERT_TRUE(Route(kNormalize20));
  notes = AllNotes(*this);
  EXPECT_EQ(RecU8(notes[0], 14), 46);
  EXPECT_EQ(RecU8(notes[1], 14), 95);
  for (size_t i = 2; i < notes.size(); ++i) EXPECT_EQ(RecU8(notes[i], 14), 70) << i;
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(RecU8(notes[i], 13), 10 + i) << "byte 13 stays";
  EXPECT_TRUE(Doc().IsModified());
  ExpectOneUndoStep(before, Bytes(), "normalize by 20%");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  before = Bytes();
  ASSERT_TRUE(Route(kReset));
  for (SymbolRecord* n : AllNotes(*this)) {
    EXPECT_EQ(RecU8(n, 13), 85);
    EXPECT_EQ(RecU8(n, 14), 85);
  }
  const std::string reset = Bytes();
  ExpectOneUndoStep(before, reset, "reset");
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);

  // A second reset and a normalisation of equal velocities change nothing and leave no step:
  // the next Undo still takes back the first reset.
  ASSERT_TRUE(Route(kReset));
  ASSERT_TRUE(Route(kNormalize60));
  EXPECT_TRUE(Bytes() == reset);
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");
}

// The tempo curve the user drew: each value moves toward the middle of the curve's range by
// the command's fraction (value + trunc(f x (middle - value) + 0.5)), or the whole curve goes.
TEST_F(MarkTools, TheTempoCommandsResetAndNormalizeTheDrawnCurveAsOneUndoStep) {
  constexpr uint32_t kResetTempo = 32992, kNormalizeTempo20 = 33144, kNormalizeTempo80 = 33147;
  CGrCtTempoBuffer& curve = *Ed().m_pTempoBuffer;
  curve.AttachScore(&Ed(), false);
  curve.AddTempoEvent(1, 0, 60);
  curve.AddTempoEvent(2, 0, 160);
  curve.StoreToScore();
  auto values = [&] {
    std::vector<int> out;
    Ed().m_pTempoBuffer->AttachScore(&Ed(), false);
    for (const GrCtEvent& e : Ed().m_pTempoBuffer->m_Events) out.push_back(e.nValue);
    return out;
  };
  ASSERT_EQ(values(), (std::vector<int>{60, 160}));

  struct Case {
    uint32_t id;
    std::vector<int> want;
  };
  for (const Case& c : {Case{kNormalizeTempo20, {70, 151}}, Case{kNormalizeTempo80, {100, 121}}, Case{kResetTempo, {}}}) {
    SCOPED_TRACE(c.id);
    const std::string before = Bytes();
    const bool wasModified = Doc().IsModified();
    Doc().SetModifiedFlag(false);
    ASSERT_TRUE(Route(c.id));
    EXPECT_EQ(values(), c.want);
    EXPECT_TRUE(Doc().IsModified());
    ExpectOneUndoStep(before, Bytes(), "tempo curve");
    EXPECT_EQ(values(), (std::vector<int>{60, 160})) << "Undo gives the curve back";
    ASSERT_TRUE(Doc().OnEditRedo());
    Enter(0);
    ASSERT_TRUE(Doc().OnEditUndo());
    Enter(0);
    Doc().SetModifiedFlag(wasModified);
  }
  // Without a curve the commands change nothing and leave no undo step.
  ASSERT_TRUE(Route(kResetTempo));
  ASSERT_EQ(values(), std::vector<int>{});
  Doc().SetModifiedFlag(false);
  ASSERT_TRUE(Route(kResetTempo));
  ASSERT_TRUE(Route(kNormalizeTempo20));
  EXPECT_FALSE(Doc().IsModified());
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(values(), (std::vector<int>{60, 160})) << "the next Undo takes back the first reset";
}

TEST_F(MarkTools, NormalizingRefusesAFactorOutsideTheOpenInterval) {
  std::vector<SymbolRecord*> notes = AllNotes(*this);
  ASSERT_GE(notes.size(), 2u);
  SetRecU8(notes[0], 14, 20);
  SetRecU8(notes[1], 14, 120);
  const std::string before = Bytes();
  for (double factor : {0.0, 1.0, -0.5, 1.5}) {
    EXPECT_FALSE(Ed().NormalizeNoteVelocities(factor)) << factor;
    EXPECT_TRUE(Bytes() == before) << factor;
  }
  EXPECT_TRUE(Ed().NormalizeNoteVelocities(0.5));
  notes = AllNotes(*this);
  EXPECT_EQ(RecU8(notes[0], 14), 45);  // 20 + trunc(0.5 x 50 + 0.5)
  EXPECT_EQ(RecU8(notes[1], 14), 96);  // 120 + trunc(0.5 x -50 + 0.5) = 120 - 24
}

// The selection's stems of the treble staff: their byte 21.
std::vector<int> Marks1(MarkTools& t, int stems) {
  std::vector<int> out;
  for (int n = 0; n < stems; ++n) out.push_back(RecU8(t.At(t.Nth(kTagStem, n)), 21));
  return out;
}

TEST_F(MarkTools, AnArticulationToolActsOnEverySelectedNoteAtOnce) {
  constexpr int kStaccato = 16434;
  // A band over the treble's first three stems (a quarter and two eighths) selects them.
  const Point first = StemPoint(0), third = StemPoint(2);
  const struct {
    const char* what;
    int dy;  // from the middle of the first stem
    int value;
  } cases[] = {{"above the middle", -8, 0x80}, {"below the middle", 8, 0xC0}};
  for (const auto& c : cases) {
    Use(kModeSelect, 0);
    Drag({first.x - 15, kEditTrebleTop - 60}, {third.x + 15, kEditTrebleTop + 140});
    const std::string before = RecordsWithoutSelection();
    Use(kModeInsert, kStaccato);
    Enter(0);
    const Rect s = PageRect(Nth(kTagStem, 0));
    Click({(s.left + s.right) / 2, (s.top + s.bottom) / 2 + c.dy});
    EXPECT_EQ(Marks1(*this, 4), (std::vector<int>{c.value, c.value, c.value, 0})) << c.what;
    ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), c.what);
    EXPECT_EQ(Marks1(*this, 4), (std::vector<int>{0, 0, 0, 0})) << c.what;
  }
}

// The stems of a staff that carry notes (rests have no articulations): their byte at `at`.
std::vector<int> NoteStemBytes(MarkTools& t, int staff, int at) {
  std::vector<int> out;
  t.Enter(staff);
  WalkRecords(t.Staff(), 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && RecU8(r, 18) > 15) out.push_back(RecU8(r, at));
    return true;
  });
  t.Enter(0);
  return out;
}

TEST_F(MarkTools, ASelectedSystemMakesEveryStemATargetAndATremoloSkipsASelectedWholeNote) {
  constexpr int kTremolo1 = 16443, kStaccato = 16434;
  // A band from left of the system over both staves selects the system: a staccato pressed
  // above a stem's middle goes onto every note of both staves, selected one by one or not.
  Use(kModeSelect, 0);
  Drag({kEditStaffLeft - 40, kEditTrebleTop - 40}, {700, kEditBassTop + 120});
  ASSERT_TRUE(Ed().GetSystemBlock(kEditRow)->m_bFlags & 0x80);
  const std::string before = RecordsWithoutSelection();
  Use(kModeInsert, kStaccato);
  Enter(0);
  const Rect t = PageRect(Nth(kTagStem, 0));
  Click({(t.left + t.right) / 2, (t.top + t.bottom) / 2 - 8});
  for (int staff : {0, 1}) {
    const std::vector<int> marks = NoteStemBytes(*this, staff, 21);
    ASSERT_GE(marks.size(), 3u) << "staff " << staff;
    for (size_t n = 0; n < marks.size(); ++n) EXPECT_EQ(marks[n] & 0xC0, 0x80) << "staff " << staff << ", stem " << n;
  }
  ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), "staccato over a system");

  // The second of three selected stems becomes a whole note: the tremolo passes it by.
  Deselect();
  const Point first = StemPoint(0), third = StemPoint(2);
  Use(kModeSelect, 0);
  Drag({first.x - 15, kEditTrebleTop - 60}, {third.x + 15, kEditTrebleTop + 140});
  Enter(0);
  SetRecU8(At(Nth(kTagStem, 1)), kStemValueOffset, 2);
  Use(kModeInsert, kTremolo1);
  Enter(0);
  const Rect s = PageRect(Nth(kTagStem, 0));
  Click({(s.left + s.right) / 2, (s.top + s.bottom) / 2});
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 26) & 0x07, 1);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 1)), 26) & 0x07, 0) << "the whole note";
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 2)), 26) & 0x07, 1);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 3)), 26) & 0x07, 0) << "not selected";
}

TEST_F(MarkTools, DeleteSelectedArticulationsKeepsTiesAndDynamics) {
  // A staccato on the first chord, a hairpin under the first measure; the fixture holds a tie
  // over the barline and a slur.
  Use(kModeInsert, 16434);
  Click(StemPoint(0));
  Use(kModeInsert, kToolCrescendo);
  Drag({StemPoint(0).x - 10, kEditTrebleTop - 20}, {StemPoint(3).x, kEditTrebleTop + 140});
  ASSERT_EQ(Count(0, kTagDynamicLine), 1);
  const int ties = Count(0, kTagTie);
  ASSERT_GE(ties, 1);
  ASSERT_EQ(Count(0, kTagSlur), 1);
  // Everything of the treble staff selected, the staff marked as holding a selection as every
  // selection of the program marks it (the command is enabled only with something selected).
  Enter(0);
  WalkRecords(Staff(), 0, [](int, SymbolRecord* r) {
    r->m_bFlags |= kRecordSelected;
    return true;
  });
  Staff()->m_bFlags |= kLevelSelected;
  const std::string before = RecordsWithoutSelection();
  ASSERT_TRUE(Route(32900));
  EXPECT_EQ(Count(0, kTagSlur), 0);
  EXPECT_EQ(Count(0, kTagTie), ties);
  EXPECT_EQ(Count(0, kTagDynamicLine), 1);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 21), 0);
  ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), "delete selected articulations");
}

TEST_F(MarkTools, DeleteByGroupWithTheLegatoToolRemovesEverySelectedSlur) {
  Enter(0);
  WalkRecords(Staff(), 0, [](int, SymbolRecord* r) {
    r->m_bFlags |= kRecordSelected;
    return true;
  });
  Use(kModeDeleteGroup, 16436);
  Click(StemPoint(1));
  EXPECT_EQ(Count(0, kTagSlur), 0);
  EXPECT_EQ(Count(0, kTagSlurEnd), 0);
}

}  // namespace
}  // namespace vuvoze::test
