// Edit > System, Edit > Staff and Edit > Score-Part > Remove on a small score: the systems and
// staves each command leaves, the heads new staves take from their neighbours, and Undo
// bringing back the score byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "editor/barline_layout.h"
#include "platform/core/files.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/score_context.h"
#include "scorecontext/score_controllers.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

using StaffSets = std::vector<std::vector<int>>;
// InsertKeySignature's signs.
constexpr int kFlats = 1, kSharps = 16;

// One part of two staves on two systems; each system starts with two sharps and 3/4 after
// its clefs, the lower staff in the bass clef.
class SystemCommandsTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    ScoreHeader* h = doc.GetEditorHeader();
    for (int s : {0, 1}) {
      ASSERT_TRUE(EnterNthSystem(h, kEditRow, s) && GoToStaff(h, kEditRow, 1));
      const uint8_t* clef = FindRecord(h, kEditRow, "clef");
      ASSERT_NE(clef, nullptr);
      const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
      const auto* r = reinterpret_cast<const SymbolRecord*>(clef);
      ASSERT_GE(
          ChangeClef(*doc.m_pEditor,
                     {staff.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2, staff.top + staff.Height() / 2},
                     kClefBass),
          0);
      ASSERT_TRUE(GoToStaff(h, kEditRow, 0));
      const Rect16 top = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
      const int space = (top.Height() + 2) >> 2;
      ASSERT_GE(InsertKeySignature(*doc.m_pEditor, {top.left + 4 * space, top.top}, kSharps, 2), 0);
      ASSERT_GE(InsertTimeSignature(*doc.m_pEditor, {top.left + 7 * space, top.top}, 3, 4, 0), 0);
    }
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 2;
    d.m_nSystems = 2;
    BuildCustomLayout(d);
    return true;
  }
  // Row 0 on staff t of system s.
  void GoTo(int s, int t) {
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, s) && GoToStaff(h, kEditRow, t));
  }
  int Systems() {
    ScoreHeader* h = doc.GetEditorHeader();
    int n = 0;
    while (EnterNthSystem(h, kWalkRow, n)) ++n;
    LeaveToHeader(h, kWalkRow);
    return n;
  }
  // The part staves each system shows, in order.
  StaffSets Shows() {
    ScoreHeader* h = doc.GetEditorHeader();
    StaffSets out;
    for (int s = 0; EnterNthSystem(h, kWalkRow, s); ++s) {
      const StaffList* list = GetStaffList(h, kWalkRow);
      out.emplace_back();
      for (int i = 0; list && i < list->Count(); ++i) out.back().push_back(list->m_aEntry[i].m_nPartStaff);
      EXPECT_EQ(GetStaffCount(h, kWalkRow), int(out.back().size())) << "one staff block per entry";
    }
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  // The head records (clef, key and time signatures before the first other record but the
  // leading barline) of staff t of system s, whole.
  std::vector<std::vector<uint8_t>> Head(int s, int t) {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<std::vector<uint8_t>> out;
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, s) && GoToStaff(h, kWalkRow, t));
    for (int off : RecordOffsets(h, kWalkRow)) {
      const uint8_t* r = RecordAt(h, kWalkRow, off);
      const uint32_t tag = RecU32(r, 0);
      if ((tag == TagWord("sbeg") || tag == TagWord("barl")) && out.empty()) continue;
      if (tag != TagWord("clef") && tag != TagWord("kysg") && tag != TagWord("tmsg")) break;
      out.emplace_back(r, r + reinterpret_cast<const SymbolRecord*>(r)->m_nLength);
    }
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  static std::vector<std::string> Tags(const std::vector<std::vector<uint8_t>>& head) {
    std::vector<std::string> out;
    for (const auto& r : head) out.emplace_back(reinterpret_cast<const char*>(r.data()), 4);
    return out;
  }
  ScriptedUi ui;
  ScopedUserInterface installUi{ui};
};

TEST_F(SystemCommandsTest, EachCommandChangesTheSystemsAndUndoBringsTheScoreBack) {
  const struct {
    const char* name;
    std::function<void()> before;  // a first edit the case starts from
    int system, staff;
    std::function<bool(CEMFDoc&)> command;
    int systems;
    StaffSets shows;
  } cases[] = {
      {"system inserted above the first", nullptr, 0, 0, [](CEMFDoc& d) { return d.OnSystemInsert(true); }, 3,
       {{0, 1}, {0, 1}, {0, 1}}},
      {"system inserted below the last", nullptr, 1, 0, [](CEMFDoc& d) { return d.OnSystemInsert(false); }, 3,
       {{0, 1}, {0, 1}, {0, 1}}},
      {"first system removed", nullptr, 0, 1, [](CEMFDoc& d) { return d.OnSystemRemove(); }, 1, {{0, 1}}},
      // No part staff is free between 0 and 1: a new one is made and system 1 renumbered.
      {"staff inserted below the upper one", nullptr, 0, 0, [](CEMFDoc& d) { return d.OnStaffInsert(false); }, 2,
       {{0, 1, 2}, {0, 2}}},
      {"staff inserted above the upper one", nullptr, 0, 0, [](CEMFDoc& d) { return d.OnStaffInsert(true); }, 2,
       {{0, 1, 2}, {1, 2}}},
      {"staff inserted below the lower one", nullptr, 0, 1, [](CEMFDoc& d) { return d.OnStaffInsert(false); }, 2,
       {{0, 1, 2}, {0, 1}}},
      {"lower staff removed from the first system", nullptr, 0, 1, [](CEMFDoc& d) { return d.OnStaffRemove(); }, 2,
       {{0}, {0, 1}}},
      // The system hides part staff 1: Insert Below shows it again instead of making one.
      {"hidden staff shown again",
       [this] {
         GoTo(0, 1);
         ASSERT_TRUE(doc.OnStaffRemove());
       },
       0, 0, [](CEMFDoc& d) { return d.OnStaffInsert(false); }, 2, {{0, 1}, {0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (doc.CanEditUndo()) doc.OnEditUndo();
    const std::string original = Saved();
    if (c.before) c.before();
    ASSERT_FALSE(HasFatalFailure());
    const std::string start = Saved();
    GoTo(c.system, c.staff);
    ASSERT_TRUE(c.command(doc));
    EXPECT_EQ(Systems(), c.systems);
    EXPECT_EQ(Shows(), c.shows);
    ASSERT_TRUE(doc.OnEditUndo());
    EXPECT_EQ(Saved(), start) << "one undo step takes the command back whole";
    while (doc.CanEditUndo()) doc.OnEditUndo();
    EXPECT_EQ(Saved(), original);
  }
}

TEST_F(SystemCommandsTest, SystemCommandsWarnThatATempoGraphBehindTheStavesMayNeedDrawingAgain) {
  ShowBitsOptions options;
  IProgramOptions* previous = SetProgramOptions(&options);
  const struct {
    const char* name;
    uint8_t view;  // the score view's controller byte
    int system;
    std::function<bool(CEMFDoc&)> command;
    bool warned;
  } cases[] = {
      {"system inserted above", kPanesTempo | kPanesBackground, 0, [](CEMFDoc& d) { return d.OnSystemInsert(true); },
       true},
      {"system inserted below", kPanesTempo | kPanesBackground, 1, [](CEMFDoc& d) { return d.OnSystemInsert(false); },
       true},
      {"system removed", kPanesTempo | kPanesBackground, 1, [](CEMFDoc& d) { return d.OnSystemRemove(); }, true},
      {"a velocity graph behind the staves", kPanesVelocity | kPanesBackground, 0,
       [](CEMFDoc& d) { return d.OnSystemInsert(true); }, false},
      {"a tempo graph in a window pane", kPanesTempo | kPanesFilled, 0,
       [](CEMFDoc& d) { return d.OnSystemInsert(true); }, false},
  };
  constexpr size_t kControllerByte = 104;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    options.bits = kAppShowTempoGraphWarning;
    ScoreViewSettings(doc.m_pStore)[kControllerByte] = c.view;
    if (c.warned) ui.Answer(kIdOk);
    GoTo(c.system, 0);
    ASSERT_TRUE(c.command(doc));
    ASSERT_EQ(ui.Messages().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(ui.Messages()[0].text.rfind("Graphical controller of tempo in background may need update.", 0), 0u);
    }
    ASSERT_TRUE(doc.OnEditUndo());
  }
  SetProgramOptions(previous);
}

TEST_F(SystemCommandsTest, RemovingTheOnlySystemOrStaffIsRefused) {
  GoTo(0, 0);
  ASSERT_TRUE(doc.OnSystemRemove());
  EXPECT_FALSE(doc.CanRemoveSystem()) << "the part keeps its last system";
  EXPECT_FALSE(doc.OnSystemRemove());
  EXPECT_EQ(Systems(), 1);
  GoTo(0, 1);
  ASSERT_TRUE(doc.OnStaffRemove());
  EXPECT_FALSE(doc.CanRemoveStaff());
  EXPECT_FALSE(doc.OnStaffRemove());
  EXPECT_EQ(Shows(), (StaffSets{{0}}));
}

// A new staff or system starts with the clef (bass clefs too), key and time signature of the
// staff beside it, and nothing else of it.
TEST_F(SystemCommandsTest, NewStavesTakeTheirNeighboursHeads) {
  const struct {
    const char* name;
    int system, staff;
    std::function<bool(CEMFDoc&)> command;
    int newSystem, newStaff;  // where the new staff stands
    int nbSystem, nbStaff;    // where the neighbour it takes its head from stands then
  } cases[] = {
      {"upper staff of a system inserted above", 0, 0, [](CEMFDoc& d) { return d.OnSystemInsert(true); }, 0, 0, 1, 0},
      {"lower staff of a system inserted above", 0, 0, [](CEMFDoc& d) { return d.OnSystemInsert(true); }, 0, 1, 1, 1},
      {"lower staff of a system inserted below", 1, 0, [](CEMFDoc& d) { return d.OnSystemInsert(false); }, 2, 1, 1, 1},
      {"staff inserted below the bass staff", 1, 1, [](CEMFDoc& d) { return d.OnStaffInsert(false); }, 1, 2, 1, 1},
      {"staff inserted above the treble staff", 1, 0, [](CEMFDoc& d) { return d.OnStaffInsert(true); }, 1, 0, 1, 1},
  };
  // A key change inside the first system's measures is no part of its staves' heads.
  {
    ScoreHeader* h = doc.GetEditorHeader();
    GoTo(0, 0);
    const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const int space = (r.Height() + 2) >> 2;
    ASSERT_GT(InsertChord(*doc.m_pEditor, {r.left + r.Width() / 3, r.top + 2 * space}, 4, 0, 0, true, 0, 0, false), 0);
    ASSERT_GE(InsertKeySignatureRecord(*doc.m_pEditor, r.Width() / 2, kFlats, 1), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (doc.CanEditUndo() && Systems() != 2) doc.OnEditUndo();
    GoTo(c.system, c.staff);
    ASSERT_TRUE(c.command(doc));
    const auto neighbour = Head(c.nbSystem, c.nbStaff);
    ASSERT_EQ(Tags(neighbour), (std::vector<std::string>{"clef", "kysg", "tmsg"}));
    EXPECT_EQ(Head(c.newSystem, c.newStaff), neighbour);
    if (Systems() == 3) {
      // An empty new system: its staves hold the head alone, not the reference's key change.
      ScoreHeader* h = doc.GetEditorHeader();
      ASSERT_TRUE(EnterNthSystem(h, kWalkRow, c.newSystem) && GoToStaff(h, kWalkRow, c.newStaff));
      int keys = 0;
      for (int off : RecordOffsets(h, kWalkRow)) keys += RecU32(RecordAt(h, kWalkRow, off), 0) == TagWord("kysg");
      EXPECT_EQ(keys, 1) << "only the key the staff starts with";
      LeaveToHeader(h, kWalkRow);
    }
    ASSERT_TRUE(doc.OnEditUndo());
  }
}

TEST_F(SystemCommandsTest, APartIsRemovedOnlyWhenTheUserAgrees) {
  GoTo(0, 0);
  EXPECT_FALSE(doc.CanRemovePart()) << "the score's only part";
  ASSERT_TRUE(doc.OnInsertPart(false));
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_EQ(GetPartCount(h), 2);
  const std::string twoParts = Saved();
  ASSERT_TRUE(doc.CanRemovePart());
  ui.Answer(kIdNo);
  EXPECT_FALSE(doc.OnPartRemove());
  EXPECT_EQ(Saved(), twoParts);
  ui.Answer(kIdYes);
  EXPECT_TRUE(doc.OnPartRemove());
  EXPECT_EQ(GetPartCount(doc.GetEditorHeader()), 1);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[0].text, "Are you sure you want to delete current part?");
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(Saved(), twoParts);
}

// Merging two systems of the fixture (two staves each, one barline splitting each staff at
// another place): the kept system shows four staves, the added ones start with the other
// system's clef and key and the kept system's time, and the other system's notes and lyrics
// stand in the same measures, at the same fraction of each measure.
class SystemMergeTest : public SystemCommandsTest {
 protected:
  void SetUp() override {
    SystemCommandsTest::SetUp();
    if (HasFatalFailure()) return;
    ScoreHeader* h = doc.GetEditorHeader();
    for (int s : {0, 1}) {
      // The barline goes through the whole system.
      GoTo(s, 0);
      const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
      const int at = InsertBarline(h, {r.left + r.Width() * kSplit[s] / 100, (r.top + r.bottom) / 2}, kBarlineSingle);
      ASSERT_GE(at, 0);
      ASSERT_GE(LayoutBarline(*doc.m_pEditor, at), 0);
    }
    // One note in each staff: in the second measure of the first system, in the first
    // measure of the second, with a lyric on the upper staff's.
    for (int s : {0, 1})
      for (int t : {0, 1}) {
        GoTo(s, t);
        const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
        const int column = InsertChord(*doc.m_pEditor, {r.left + r.Width() * kNoteAt[s] / 100, r.top + r.Height() / 2},
                                       4, 0, 0, true, 0, 0, false);
        ASSERT_GT(column, 0);
        if (t == 0) {
          ASSERT_GT(CVrteCursor(doc.m_pEditor.get(), kEditRow, column).SetLyric(kLyric[s]), 0);
        }
      }
    ASSERT_EQ(RenumberMeasures(h, 0), 1);
  }
  // Where (as a fraction of its measure, in thousandths) the chord of staff t of system s
  // stands, in which measure (counting the staff's leading barline), and its lyric.
  struct Placed {
    int measure = -1, permille = -1;
    std::string lyric;
  };
  Placed Chord(int s, int t) {
    ScoreHeader* h = doc.GetEditorHeader();
    Placed out;
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, s) && GoToStaff(h, kWalkRow, t));
    const int width = h->m_aRow[kWalkRow].m_pStaff->m_rcStaff.Width();
    std::vector<std::pair<int, int>> bars;  // left, right of each barline
    int chord = -1, at = -1, measure = 0, from = 0;
    for (int off : RecordOffsets(h, kWalkRow)) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(RecordAt(h, kWalkRow, off));
      const bool opens = r->m_dwTag == TagWord("barl") || r->m_dwTag == TagWord("clef") ||
                         r->m_dwTag == TagWord("kysg") || r->m_dwTag == TagWord("tmsg");
      if (r->m_dwTag == TagWord("barl")) bars.emplace_back(r->m_rcBounds.left, r->m_rcBounds.right);
      if (opens && chord < 0) from = r->m_rcBounds.right;
      if (r->m_dwTag == TagWord("vrte")) chord = r->m_rcBounds.left, at = off, measure = int(bars.size());
    }
    if (chord >= 0) {
      // The measure's room: from the barline, clef or signature that opens it to the next
      // barline.
      const int to = measure < int(bars.size()) ? bars[measure].first : width;
      out.measure = measure;
      out.permille = (chord - from) * 1000 / std::max(1, to - from);
      CVrteCursor column(doc.m_pEditor.get(), kWalkRow, at);
      if (const char* lyric = column.GetLyric()) out.lyric = lyric;
    }
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  // What head records say, without where they stand: tag and own fields.
  static std::vector<std::vector<uint8_t>> Values(std::vector<std::vector<uint8_t>> head) {
    for (auto& r : head) r.erase(r.begin() + 4, r.begin() + std::min<size_t>(r.size(), kRecordHeaderBytes));
    return head;
  }
  int Barlines(int s, int t) {
    ScoreHeader* h = doc.GetEditorHeader();
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, s) && GoToStaff(h, kWalkRow, t));
    int n = 0;
    for (int off : RecordOffsets(h, kWalkRow)) n += RecU32(RecordAt(h, kWalkRow, off), 0) == TagWord("barl");
    LeaveToHeader(h, kWalkRow);
    return n;
  }
  static constexpr int kSplit[2] = {40, 60};   // the middle barline, percent of the staff
  static constexpr int kNoteAt[2] = {80, 30};  // the note, percent of the staff
  static constexpr const char* kLyric[2] = {"first", "second"};
};

TEST_F(SystemMergeTest, TwoSystemsBecomeOneWithTheMusicInItsMeasures) {
  const struct {
    const char* name;
    int system;  // where row 0 stands
    bool next;
    int upper;  // the merged system's staff that shows the first system's upper staff
  } cases[] = {
      {"with the previous system", 1, false, 0},
      {"with the next system", 0, true, 0},
  };
  // Before: the note of system s in staff t, where it stands in its measure.
  const Placed first = Chord(0, 0), second = Chord(1, 0);
  ASSERT_EQ(first.measure, 2);
  ASSERT_EQ(second.measure, 1);
  ASSERT_EQ(Barlines(0, 1), 3) << "leading, middle and closing barline";
  const int bars = Barlines(0, 0);
  ASSERT_EQ(Barlines(1, 0), bars);
  const auto heads = std::vector{Head(0, 0), Head(0, 1)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    while (doc.CanEditUndo()) doc.OnEditUndo();
    const std::string start = Saved();
    GoTo(c.system, 0);
    ASSERT_TRUE(c.next ? doc.MergeWithNextSystem() : doc.MergeWithPreviousSystem());
    EXPECT_TRUE(ui.Messages().empty());
    ASSERT_EQ(Systems(), 1);
    EXPECT_EQ(Shows(), (StaffSets{{0, 1, 2, 3}})) << "two new part staves";
    // Staves 0-1 show the first system's music, 2-3 the second's.
    for (int t = 0; t < 4; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(Values(Head(0, t)), Values(heads[t % 2])) << "clef, key and time";
      EXPECT_EQ(Barlines(0, t), bars);
      const Placed now = Chord(0, t), was = t < 2 ? first : second;
      EXPECT_EQ(now.measure, was.measure);
      EXPECT_NEAR(now.permille, was.permille, 20) << "the same place in the measure";
      EXPECT_EQ(now.lyric, t % 2 == 0 ? kLyric[t / 2] : "");
    }
    ScoreHeader* h = doc.GetEditorHeader();
    EXPECT_EQ(GetSystemNumber(h), 0) << "the cursor stays on the merged system";
    ASSERT_TRUE(doc.OnEditUndo());
    EXPECT_EQ(Saved(), start) << "one undo step takes the merge back";
  }
}

TEST_F(SystemMergeTest, SystemsWhoseBarlinesDifferAreLeftAlone) {
  const std::string start = Saved();
  // The first system has no previous one: nothing to say.
  GoTo(0, 0);
  EXPECT_FALSE(doc.MergeWithPreviousSystem());
  EXPECT_TRUE(ui.Messages().empty());
  // One barline more in the second system.
  GoTo(1, 0);
  ScoreHeader* h = doc.GetEditorHeader();
  const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  const int at = InsertBarline(h, {r.left + r.Width() * 9 / 10, (r.top + r.bottom) / 2}, kBarlineSingle);
  ASSERT_GE(at, 0);
  const std::string more = Saved();
  for (bool next : {true, false}) {
    SCOPED_TRACE(next ? "next" : "previous");
    GoTo(next ? 0 : 1, 0);
    EXPECT_FALSE(next ? doc.MergeWithNextSystem() : doc.MergeWithPreviousSystem());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text,
              "Numbers of barlines in systems aren't equal or there are no barlines. \nPlease check barlines before "
              "merging.");
    ui.Clear();
    EXPECT_EQ(Systems(), 2);
    EXPECT_EQ(Saved(), more);
  }
  EXPECT_NE(start, more);
}

}  // namespace
}  // namespace vuvoze::test
