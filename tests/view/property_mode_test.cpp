// The Properties mode used with the mouse: a click on a symbol opens its playback dialog (the
// program's own dialogs, run modally and answered by a script), OK writes what was chosen
// into the symbol (or every symbol of its kind, or the defaults) as one undo step, Cancel
// leaves the score's bytes alone, and a value outside the dialog's range is kept within it.

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <functional>

#include "dialogs/note_props_dlg.h"
#include "editor/property_dialogs.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "playback/marking_playback_dlg.h"
#include "store/markings.h"
#include "store/playback_values.h"
#include "store/record_tags.h"
#include "store/vez_doc_settings.h"
#include "view/palette_dialogs.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

// Passed to Use with kModeInsert, these choose the mark that the next click or drag puts into the
// score.
constexpr int kToolPiano = 16510, kToolForte = 16513, kToolAllegro = 16522, kToolCrescendo = 16504;
constexpr int kToolStaccato = 16434, kToolTrill = 16440, kToolTriplet = 16499;
constexpr int kTrebleTrack = 1;

// The program's dialogs, each answered by the script and closed with Cancel when the script
// left it open.
class ScriptedPropertyDialogs : public IPropertyDialogs {
 public:
  // Runs inside the open dialog. While it is empty, a dialog that opens is simply cancelled.
  std::function<void(CDialog&)> script;
  // Counts every dialog opened, cancelled ones too, so a test can also tell that none was opened.
  int runs = 0;
  bool RunMarkingPlayback(MarkingPlaybackValues& v) override { return Run<CMarkingPlaybackDlg>(v); }
  bool RunArpeggio(ArpeggioPlaybackValues& v) override { return Run<CArpeggioPropDlg>(v); }
  bool RunTrill(TrillPlaybackValues& v) override { return Run<CTrillPropDlg>(v); }
  // The dialog edits a copy, and p changes only after OK. The defaults pointer is handed on as it
  // is, so Cancel does not take back what a dialog writes through it.
  bool RunNoteProperties(CStemProperties& p, uint8_t* defaults) override {
    CStemProperties copy = p;
    CStemPropDlg dlg(copy, defaults);
    if (!Modal(dlg)) return false;
    p = copy;
    return true;
  }
  // The dialog gets the two numbers by value. Both pointers are read before it opens and written
  // only after OK, so neither may be null.
  bool RunRhythmicGroup(int* divisions, int* value) override {
    CPaletteParamDlg dlg(kDlgRhythmicGroups, *divisions, *value);
    if (!Modal(dlg)) return false;
    *divisions = dlg.ValueA();
    *value = dlg.ValueB();
    return true;
  }

 private:
  // The dialog works on a copy that is assigned back only after OK. The copy is shallow: a pointer
  // among the values, such as a trill's defaultByte, still leads to the caller's byte, so a
  // changed default outlives Cancel.
  template <class Dialog, class Values>
  bool Run(Values& v) {
    Values copy = v;
    Dialog dlg(copy);
    if (!Modal(dlg)) return false;
    v = copy;
    return true;
  }
  // DoModal blocks, so the script has to be queued before it. The zero timer fires once the
  // dialog's own event loop runs, and the references it captures stay good because this call does
  // not return earlier.
  bool Modal(CDialog& dlg) {
    ++runs;
    QTimer::singleShot(0, &dlg, [&] {
      if (script) script(dlg);
      // Reached when the script did not accept, or when the dialog refused its values and stayed
      // open. Without this DoModal would wait for a user for ever.
      if (dlg.isVisible()) static_cast<QDialog&>(dlg).reject();
    });
    return dlg.DoModal() == IDC_OK;
  }
};

// accept is virtual, so the dialog's own checks still run and may leave it open; Modal then
// cancels it.
void Ok(CDialog& d) { static_cast<QDialog&>(d).accept(); }
// setValue keeps the value within the slider's range and signals the change, so controls tied to
// the slider follow as they would under the mouse.
void SetSlider(CDialog& d, int id, int value) { d.Item<QSlider>(id)->setValue(value); }
// setChecked signals toggled but not clicked. Where a test needs the handler of a click, it calls
// click() instead.
void Tick(CDialog& d, int id, bool on) { d.Item<QAbstractButton>(id)->setChecked(on); }

// Puts the scripted dialogs in place of the program's for the life of one test. A test inserts a
// mark, opens its dialog through Properties, then checks the record's bytes, the undo step and
// often the sequence.
class PropertyMode : public ToolEditing {
 public:
  PropertyMode() : m_previous(g_PropertyDialogs.Install(&m_dialogs)) {}
  ~PropertyMode() override { g_PropertyDialogs.Install(m_previous); }

  // The middle of the nth stem's rectangle, moved up by 2: a rectangle from 100 to 140 gives y =
  // 118.
  Point StemPoint(int n) {
    Enter(0);
    const Rect r = PageRect(Nth(kTagStem, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 - 2};
  }
  // The symbol must exist, since Nth answers -1 when there is none; the tests therefore assert the
  // count or the index after inserting.
  Point Centre(uint32_t tag, int n = 0) {
    Enter(0);
    const Rect r = PageRect(Nth(tag, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A click in Properties mode answered by the script.
  void Properties(Point at, std::function<void(CDialog&)> script) {
    // The script may hold references to the test's locals, so it is dropped once the click
    // returns. The click returns only after the dialog has closed, because the dialog is modal.
    m_dialogs.script = std::move(script);
    Use(kModeProperties, 0);
    Click(at);
    m_dialogs.script = nullptr;
  }
  // Takes the score through the MIDI service to the bytes of a format 1 file and parses them
  // again, so the tests see what a written file would play. A failure gives an empty file, which
  // the callers' searches then miss.
  SmfFile Sequence() {
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {};
    return ReadSmf(bytes);
  }
  // Selecting within an empty rectangle leaves nothing selected. Tests call it after drawing a
  // mark and before taking the bytes they compare with.
  void Deselect() {
    Rect none{0, 0, 0, 0};
    SelectInRect(Ed(), kEditRow, &none, true, kAllVoices);
    Enter(0);
  }
  std::vector<SmfNote> Treble() {
    std::vector<SmfNote> out;
    for (const SmfNote& n : Played())
      if (n.track == kTrebleTrack) out.push_back(n);
    return out;
  }

  // Declared before m_previous, so it is already built when that member's initializer installs it.
  // The destructor puts the old dialogs back before this one is destroyed.
  ScriptedPropertyDialogs m_dialogs;
  IPropertyDialogs* m_previous;
};

TEST_F(PropertyMode, ADynamicsVolumeGoesToEveryMarkOfItsLevelAndNoOther) {
  // Halfway between two stems and above the staff, so that each click lands beside the notes.
  const Point first{(StemPoint(0).x + StemPoint(1).x) / 2, kEditTrebleTop - 30};
  const Point second{(StemPoint(4).x + StemPoint(5).x) / 2, kEditTrebleTop - 30};
  const Point third{(StemPoint(6).x + StemPoint(7).x) / 2, kEditTrebleTop - 30};
  Use(kModeInsert, kToolPiano);
  Click(first);
  Click(second);
  Use(kModeInsert, kToolForte);
  Click(third);
  ASSERT_EQ(Count(0, kTagDynamic), 3);
  // Read before any dialog opens, to show later that applying to every p did not touch the f.
  const int forte = RecU8(At(Nth(kTagDynamic, 2)), kDynamicVelocityOffset);

  // Cancel: nothing changes and no step is left.
  std::string before = Bytes();
  // The script moves the slider but never accepts, so Modal cancels the dialog.
  Properties(Centre(kTagDynamic, 0), [](CDialog& d) { SetSlider(d, kIdcSecondSlider, 33); });
  EXPECT_EQ(m_dialogs.runs, 1);
  EXPECT_TRUE(Bytes() == before);

  // OK with "apply to all" ticked (as it opens for dynamics).
  Properties(Centre(kTagDynamic, 0), [](CDialog& d) {
    EXPECT_TRUE(d.Item<QCheckBox>(kIdcApplyAll)->isChecked());
    EXPECT_FALSE(d.item(kIdcFirstSlider)->isVisibleTo(&d)) << "one value";
    SetSlider(d, kIdcSecondSlider, 33);
    Ok(d);
  });
  EXPECT_EQ(RecU8(At(Nth(kTagDynamic, 0)), kDynamicVelocityOffset), 33);
  EXPECT_EQ(RecU8(At(Nth(kTagDynamic, 1)), kDynamicVelocityOffset), 33);
  EXPECT_EQ(RecU8(At(Nth(kTagDynamic, 2)), kDynamicVelocityOffset), forte) << "an f keeps its volume";
  // Controller 7 is MIDI's channel volume; the new value has to appear in it, not only in the
  // records.
  const std::string volume = ControllerString(Sequence(), 7);
  EXPECT_NE(volume.find("33@"), std::string::npos) << "the sequence was built again: " << volume;
  ExpectOneUndoStep(before, Bytes(), "apply to all p");

  // OK for this mark alone.
  before = Bytes();
  // Both p marks hold 33 by now, so 99 in the second alone shows that the box was obeyed.
  Properties(Centre(kTagDynamic, 1), [](CDialog& d) {
    Tick(d, kIdcApplyAll, false);
    SetSlider(d, kIdcSecondSlider, 99);
    Ok(d);
  });
  EXPECT_EQ(RecU8(At(Nth(kTagDynamic, 1)), kDynamicVelocityOffset), 99);
  EXPECT_NE(RecU8(At(Nth(kTagDynamic, 0)), kDynamicVelocityOffset), 99);
  ExpectOneUndoStep(before, Bytes(), "one p");
}

TEST_F(PropertyMode, AValueTypedOutsideTheRangeIsKeptWithinIt) {
  Use(kModeInsert, kToolAllegro);
  Click({StemPoint(3).x, kEditTrebleTop - 40});
  ASSERT_EQ(Count(0, kTagTempoWord), 1);
  const struct {
    const char* typed;
    uint32_t bpm;
  } cases[] = {{"500", 400}, {"5", 20}, {"222", 222}};
  // The limits are 20 and 400: 500 comes back as 400 and 5 as 20, while 222 is kept. The case
  // within the range stays last because the sequence checked after the loop must play it.
  for (const auto& c : cases) {
    Properties(Centre(kTagTempoWord), [&](CDialog& d) {
      Tick(d, kIdcApplyAll, false);
      d.Item<QLineEdit>(kIdcSecondEdit)->setText(c.typed);
      Ok(d);
    });
    EXPECT_EQ(RecU32(At(Nth(kTagTempoWord)), kTempoWordBpmOffset), c.bpm) << c.typed;
  }
  EXPECT_NE(TempoString(Sequence()).find("222@"), std::string::npos) << TempoString(Sequence());
}

TEST_F(PropertyMode, AGrowingHairpinsEndingFollowsItsStartUpAndBothRecordsTakeTheRange) {
  Use(kModeInsert, kToolCrescendo);
  Drag({StemPoint(0).x - 10, kEditTrebleTop - 20}, {StemPoint(3).x, kEditTrebleTop + 140});
  ASSERT_EQ(Count(0, kTagDynamicLine), 1);
  Deselect();
  const std::string before = Bytes();
  Properties(Centre(kTagDynamicLine), [](CDialog& d) {
    EXPECT_FALSE(d.Item<QCheckBox>(kIdcApplyAll)->isChecked());
    // The pair moves from an ending of 90 to 120 and 120, then to 60 and 60. Raising the ending to
    // 110 does not conflict with the start, so 60 and 110 are stored.
    SetSlider(d, kIdcSecondSlider, 90);
    SetSlider(d, kIdcFirstSlider, 120);  // above the ending: it pushes the ending up
    EXPECT_EQ(d.Item<QSlider>(kIdcSecondSlider)->value(), 120);
    SetSlider(d, kIdcSecondSlider, 60);  // below the start: it pulls the start down
    EXPECT_EQ(d.Item<QSlider>(kIdcFirstSlider)->value(), 60);
    SetSlider(d, kIdcSecondSlider, 110);
    Ok(d);
  });
  EXPECT_EQ(RecU8(At(Nth(kTagDynamicLine)), kMarkingPlaybackOffset), 60);
  EXPECT_EQ(RecU8(At(Nth(kTagDynamicLineEnd)), kMarkingPlaybackOffset), 110);
  ExpectOneUndoStep(before, Bytes(), "hairpin");
}

TEST_F(PropertyMode, ASlurSetToNoneStoresBit7InBothRecords) {
  ASSERT_EQ(Count(0, kTagSlur), 1) << "the fixture's slur";
  const std::string before = Bytes();
  Enter(0);
  const Rect slur = PageRect(Nth(kTagSlur));
  Properties({(slur.left + slur.right) / 2, (slur.top + slur.bottom) / 2}, [](CDialog& d) {
    EXPECT_TRUE(d.item(kIdcNone)->isVisibleTo(&d));
    Tick(d, kIdcApplyAll, false);
    SetSlider(d, kIdcSecondSlider, 40);
    Tick(d, kIdcNone, true);
    Ok(d);
  });
  // Bit 7 says none and the low seven bits keep the slider's 40, giving 0xA8, so the value is not
  // lost while it is switched off.
  EXPECT_EQ(RecU8(At(Nth(kTagSlur)), 19), 0x80 | 40);
  EXPECT_EQ(RecU8(At(Nth(kTagSlurEnd)), 19), 0x80 | 40);
  ExpectOneUndoStep(before, Bytes(), "slur");
}

TEST_F(PropertyMode, ATrillsPlaybackByteAndItsDefault) {
  Use(kModeInsert, kToolTrill);
  const Point stem = StemPoint(5);
  Drag({stem.x - 2, stem.y - 40}, {stem.x + 60, stem.y - 20});
  ASSERT_EQ(Count(0, kTagTrill), 1);
  // The new trill is not deselected here, so the comparison leaves the selection out.
  const std::string before = RecordsWithoutSelection();
  Properties(Centre(kTagTrill), [](CDialog& d) {
    d.Item<QRadioButton>(kIdcFixedDivisions)->click();
    SetSlider(d, kIdcTrillSlider, 5);
    Ok(d);
  });
  // 0x40 marks fixed divisions and the low bits hold the 5. The start and end records must agree.
  EXPECT_EQ(RecU8(At(Nth(kTagTrill)), 19), 0x45);
  EXPECT_EQ(RecU8(At(Nth(kTagTrillEnd)), 19), 0x45);
  ExpectOneUndoStepOfSymbols(before, RecordsWithoutSelection(), "trill");

  // "Reset Defaults" changes the default at once, though the dialog is then cancelled; the
  // score's symbols stay as they were.
  uint8_t odd = 0x03;
  // Byte 98 of the score's settings is the trill default. It is set by hand first, so that the
  // reset has a value to replace.
  SetScoreDocBytes(Doc().GetScoreStore(), 98, &odd, 1);
  const std::string records = RecordsWithoutSelection();
  Properties(Centre(kTagTrill), [](CDialog& d) { d.Item<QAbstractButton>(kIdcTrillResetDefaults)->click(); });
  EXPECT_EQ(ScoreDocSettings(Doc().GetScoreStore())[98], kTrillFactoryByte);
  EXPECT_TRUE(RecordsWithoutSelection() == records);
}

TEST_F(PropertyMode, NoteProperties) {
  Use(kModeInsert, kToolStaccato);
  Click(StemPoint(0));
  // The top two bits of byte 21 hold the mark on the stem; 0x80 is the staccato just inserted.
  ASSERT_EQ(RecU8(At(Nth(kTagStem, 0)), 21) & 0xC0, 0x80);
  const uint8_t defaultStaccato = ScoreDocSettings(Doc().GetScoreStore())[104];
  const std::vector<SmfNote> shortened = Treble();
  std::string before = Bytes();
  Properties(StemPoint(0), [&](CDialog& d) {
    EXPECT_EQ(d.Item<QSlider>(kIdcStemSlider)->value(), defaultStaccato & 0x7F) << "one tab, the stem's value";
    // click() toggles the box and runs its click handler, which is what disables the slider.
    d.Item<QCheckBox>(kIdcStemDoNot)->click();
    EXPECT_FALSE(d.item(kIdcStemSlider)->isEnabled());
    Ok(d);
  });
  // "Do not" sets bit 7 and keeps the value below it: 72 would be stored as 0xC8.
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 0)), 32), 0x80 | (defaultStaccato & 0x7F));
  const std::vector<SmfNote> played = Treble();
  ASSERT_FALSE(played.empty());
  EXPECT_GT(played[0].length, shortened[0].length) << "no longer shortened";
  ExpectOneUndoStep(before, Bytes(), "note properties");
  // A click beside every symbol opens nothing.
  const int runs = m_dialogs.runs;
  Properties({(StemPoint(0).x + StemPoint(1).x) / 2, kEditTrebleTop - 100}, Ok);
  EXPECT_EQ(m_dialogs.runs, runs);
}

TEST_F(PropertyMode, ATupletsNumbersAreChangedInTheRhythmicGroupsDialog) {
  constexpr int kEighth = 48;
  Use(kModeInsert, kToolTriplet);
  Drag({530, kEditTrebleTop - 40}, {665, kEditTrebleTop + 100});
  ASSERT_GE(Nth(kTagTuplet), 0);
  Deselect();
  // Counts the treble notes of a given length in ticks, allowing one tick for rounding.
  auto played = [&](int64_t length) {
    const std::vector<SmfNote> notes = Treble();
    return std::count_if(notes.begin(), notes.end(), [&](const SmfNote& n) { return std::abs(n.length - length) <= 1; });
  };
  ASSERT_EQ(played(kEighth * 2 / 3), 2) << "a triplet's two eighths";
  // The script also checks the numbers on opening, so each use needs a tuplet that is still 3 in
  // the time of 2.
  auto type = [](const char* divisions, const char* value) {
    return [=](CDialog& d) {
      EXPECT_EQ(d.GetDlgItemText(kIdcParamEditA), "3") << "the tuplet's own numbers";
      EXPECT_EQ(d.GetDlgItemText(kIdcParamEditB), "2");
      d.SetDlgItemText(kIdcParamEditA, divisions);
      d.SetDlgItemText(kIdcParamEditB, value);
      Ok(d);
    };
  };

  // Cancel, and numbers the dialog refuses (it says so and stays open until cancelled), leave
  // the bytes and the undo history alone.
  const std::string before = Bytes();
  // One wrong field in each: below 1, above 64, and not a number.
  const struct {
    const char* divisions;
    const char* value;
  } refused[] = {{"0", "2"}, {"5", "65"}, {"x", "2"}};
  Properties(Centre(kTagTuplet), [](CDialog&) {});
  for (const auto& r : refused) {
    m_harness->Ui().Clear();
    Properties(Centre(kTagTuplet), type(r.divisions, r.value));
    ASSERT_EQ(m_harness->Ui().Messages().size(), 1u) << r.divisions << " " << r.value;
    EXPECT_EQ(m_harness->Ui().Messages()[0].text, "Please enter an integer between 1 and 64.");
  }
  // One plain cancel and three refusals.
  EXPECT_EQ(m_dialogs.runs, 4);
  EXPECT_TRUE(Bytes() == before);
  // Had a cancelled dialog left a step of its own, this undo would take that one back and the
  // triplet would still be there.
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(Nth(kTagTuplet), -1) << "the last step is still the triplet's own";
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);
  EXPECT_TRUE(Bytes() == before);

  // OK: the head and its continuation take both numbers, and the notes play their new share.
  Properties(Centre(kTagTuplet), type("5", "4"));
  // The head keeps its numbers at bytes 24 and 25, the continuation at 12 and 13; both must change
  // together.
  EXPECT_EQ(RecU8(At(Nth(kTagTuplet)), 24), 5);
  EXPECT_EQ(RecU8(At(Nth(kTagTuplet)), 25), 4);
  EXPECT_EQ(RecU8(At(Nth(kTagTupletCont)), 12), 5);
  EXPECT_EQ(RecU8(At(Nth(kTagTupletCont)), 13), 4);
  // 48 * 4 / 5 is 38 in whole ticks, against 32 for the triplet's eighths.
  EXPECT_EQ(played(kEighth * 4 / 5), 2) << "five in the time of four";
  ExpectOneUndoStep(before, Bytes(), "tuplet numbers");
}

// The dialogs' own rules, without a score.
TEST(PlaybackDialogs, AnArpeggioCodeOutsideTheFiveIsShownAndWrittenAsHalfDuration) {
  uint8_t defaultCode = 96;
  const struct {
    int code;
    int position;
    int written;
  } cases[] = {{0, 0, 0}, {32, 1, 32}, {48, 2, 64}, {64, 2, 64}, {96, 3, 96}, {128, 4, 128}, {200, 2, 64}};
  // 48 and 200 are not among the five codes, so both show position 2 and are written as 64.
  for (const auto& c : cases) {
    ArpeggioPlaybackValues v;
    v.code = c.code;
    v.defaultCode = &defaultCode;
    CArpeggioPropDlg dlg(v);
    EXPECT_EQ(dlg.Item<QSlider>(kIdcFirstSlider)->value(), c.position) << c.code;
    EXPECT_EQ(dlg.GetPlayCode(), c.written) << c.code;
  }
  ArpeggioPlaybackValues v;
  v.defaultCode = &defaultCode;
  CArpeggioPropDlg dlg(v);
  // Going back to the default only loads 96 into the dialog; resetting the defaults writes 64
  // through the pointer while the dialog is still open.
  dlg.OnBackToDefault();
  EXPECT_EQ(dlg.GetPlayCode(), 96);
  dlg.OnResetDefaults();
  EXPECT_EQ(defaultCode, 64) << "at once, whatever ends the dialog";
}

TEST(PlaybackDialogs, ABeamTabPutsTheLargerCountOnTheChosenSide) {
  uint8_t stem[36] = {};
  stem[4] = 36;
  SetRecU8(stem, 20, 0x21);  // two beams left, one right
  CStemProperties p;
  ASSERT_TRUE(p.ReadStem(reinterpret_cast<SymbolRecord*>(stem)));
  ASSERT_EQ(p.m_nTabs, 1);
  EXPECT_EQ(p.m_tabs[0].kind, kTabBeam);
  EXPECT_EQ(p.m_tabs[0].value, 0) << "left beam";
  uint8_t defaults[4] = {72, 25, 50, 25};
  CStemPropDlg dlg(p, defaults);
  EXPECT_TRUE(dlg.Item<QRadioButton>(kIdcLeftBeam)->isChecked());
  dlg.Item<QRadioButton>(kIdcRightBeam)->setChecked(true);
  static_cast<QDialog&>(dlg).accept();
  p.WriteStem(reinterpret_cast<SymbolRecord*>(stem));
  // The high half of the byte counts the left beams, the low half the right. Choosing the right
  // side moves the 2 there and leaves 1 on the left: 0x21 becomes 0x12.
  EXPECT_EQ(RecU8(stem, 20), 0x12);
}

TEST(PlaybackDialogs, ATenutoOf25Shows125AndIsWrittenBackAs25) {
  uint8_t stem[36] = {};
  stem[4] = 36;
  SetRecU8(stem, 21, 0x20);
  SetRecU8(stem, 33, 25);
  CStemProperties p;
  ASSERT_TRUE(p.ReadStem(reinterpret_cast<SymbolRecord*>(stem)));
  uint8_t defaults[4] = {72, 25, 50, 25};
  CStemPropDlg dlg(p, defaults);
  // The slider shows a tenuto as 100 plus the stored byte.
  EXPECT_EQ(dlg.Item<QSlider>(kIdcStemSlider)->value(), 125);
  // Cleared so that the 25 found at the end can only come from WriteStem.
  SetRecU8(stem, 33, 0);
  static_cast<QDialog&>(dlg).accept();
  p.WriteStem(reinterpret_cast<SymbolRecord*>(stem));
  EXPECT_EQ(RecU8(stem, 33), 25);
}

TEST(PlaybackDialogs, AFixedDurationTrillOpensWithItsValueDisabled) {
  uint8_t defaultByte = 0x04;
  TrillPlaybackValues v;
  v.value = 4;
  // The top two bits give the mode: none set is fixed duration, 0x40 fixed divisions, 0x80
  // variable duration. 0x04 is thus a fixed duration with the value 4.
  v.mode = TrillModeOfByte(0x04);
  v.defaultByte = &defaultByte;
  CTrillPropDlg dlg(v);
  EXPECT_FALSE(dlg.item(kIdcTrillSlider)->isEnabled());
  dlg.OnModeChosen(kTrillVariableDuration);
  EXPECT_TRUE(dlg.item(kIdcTrillSlider)->isEnabled());
  EXPECT_EQ(TrillByte(5, kTrillFixedDivisions), 0x45);
  EXPECT_EQ(TrillByte(4, kTrillVariableDuration), 0x84);
}

}  // namespace
}  // namespace vuvoze::test
