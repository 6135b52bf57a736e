// Score Structure's model: the grid filled from two open scores, the description that an
// edited grid turns into, and the queries the build asks of it.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/staff_order.h"
#include "midi/instrument_names.h"
#include "open_scores_fixture.h"
#include "scorestructure/score_structure.h"

namespace vuvoze::test {
namespace {

// Fills a structure grid from two open scores, edits it as a user would and checks the description
// that BuildScoreStructure makes of it. CStructureSources fills the four columns (documents, score
// parts, parts, voices), keeps an untouched copy as m_Initial and maps each initial item id to its
// place in a source score. An edited item finds its source through m_nOrigin, so moved, duplicated
// and renamed items still lead back to the score they came from. The grid therefore has to be
// filled before it is edited, and edited before it is described. The last test needs no grid and
// queries parts put together by hand.
class ScoreStructureTest : public OpenScoresTest {
 protected:
  void SetUp() override {
    OpenScoresTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function. Without this check the
    // lines below would go on to use scores that may not have been made.
    if (HasFatalFailure()) return;
    NameStaves(*piano, {"Right", "Left"});
    NameStaves(*flute, {"Flute"});
    // Piano: voices 0 and 1 on the upper staff, voice 0 on the lower; flute: voice 0.
    ASSERT_TRUE(AddNote(*piano, 0, 0, 300));
    // The step of -4 sets the second voice's note lower than the first voice's at the same x.
    ASSERT_TRUE(AddNote(*piano, 0, 1, 300, -4));
    ASSERT_TRUE(AddNote(*piano, 1, 0, 300));
    ASSERT_TRUE(AddNote(*flute, 0, 0, 300));
  }
  // ASSERT_TRUE leaves only this helper, so a failure here marks the test as failed while SetUp
  // goes on. The names are set through the edit row, which is why the row enters the score first.
  static void NameStaves(CEMFDoc& doc, std::vector<const char*> names) {
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    for (size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(SetStaffNames(h, kEditRow, int(i), names[i], nullptr));
  }
  // The order fixes the ids the tests rely on: the piano's items are numbered first in every
  // column, the flute's after them.
  std::vector<CEMFDoc*> Docs() { return {piano.get(), flute.get()}; }

  CInstrumentNames names;
};

std::vector<std::string> Names(const StructureColumn& column) {
  std::vector<std::string> out;
  for (const StructureItem& item : column.m_aItems) out.push_back(item.m_strName);
  return out;
}
std::vector<int> Parents(const StructureColumn& column) {
  std::vector<int> out;
  for (const StructureItem& item : column.m_aItems) out.push_back(item.m_nParent);
  return out;
}

TEST_F(ScoreStructureTest, TheGridShowsDocumentsScorePartsStavesAndTheVoicesThatHoldNotes) {
  // Row 0 of a source stands somewhere else; filling walks it and puts it back.
  ScoreHeader* h = piano->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 1));
  StructureGrid grid;
  CStructureSources sources(grid, Docs(), names);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);

  EXPECT_EQ(Names(grid.m_aColumns[0]), (std::vector<std::string>{"Piano.vez", "Flute.vez"}));
  EXPECT_EQ(Names(grid.m_aColumns[1]), (std::vector<std::string>{"Piano", "Super System"}))
      << "the only, unnamed score part of a score";
  EXPECT_EQ(Parents(grid.m_aColumns[1]), (std::vector<int>{0, 1}));
  EXPECT_EQ(Names(grid.m_aColumns[2]), (std::vector<std::string>{"Right", "Left", "Flute"}));
  // A parent is the id of an item in the column to the left, not an index within its own score:
  // Flute is staff 0 of its score but hangs under score part 1.
  EXPECT_EQ(Parents(grid.m_aColumns[2]), (std::vector<int>{0, 0, 1}));
  ASSERT_EQ(grid.m_aColumns[3].m_aItems.size(), 4u);
  // Voices 0 and 1 belong to Right, voice 2 to Left and voice 3 to Flute.
  EXPECT_EQ(Parents(grid.m_aColumns[3]), (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(grid.m_aColumns[3].m_aItems[3].m_strName, "Grand Piano")
      << "a voice is named by its program (the flute preset plays program 0 until set)";
  for (const StructureColumn& column : grid.m_aColumns)
    for (size_t i = 0; i < column.m_aItems.size(); ++i) {
      EXPECT_EQ(column.m_aItems[i].m_nId, int(i)) << "ids in fill order";
      EXPECT_EQ(column.m_aItems[i].m_nOrigin, int(i)) << "an initial item stands for itself";
      EXPECT_EQ(column.m_aItems[i].m_nRow, int(i)) << "rows follow the order of filling";
    }
  EXPECT_EQ(sources.m_DocumentMap, (std::map<int, CEMFDoc*>{{0, piano.get()}, {1, flute.get()}}));
  // Ids run on across the documents while the mapped values start again in each score: score part
  // 1 of the grid is part 0 of the flute.
  EXPECT_EQ(sources.m_ScorePartMap, (std::map<int, int>{{0, 0}, {1, 0}}));
  EXPECT_EQ(sources.m_PartMap, (std::map<int, int>{{0, 0}, {1, 1}, {2, 0}}));
  // Voice ids 2 and 3 both map to voice 0, one on the piano's lower staff and one on the flute's.
  // The staff is known only through the voice's parent.
  EXPECT_EQ(sources.m_VoiceMap, (std::map<int, int>{{0, 0}, {1, 1}, {2, 0}, {3, 0}}));
  EXPECT_EQ(sources.m_Initial.m_aColumns[3].m_aItems.size(), 4u) << "the initial grid is a copy";
}

TEST_F(ScoreStructureTest, TwoUnnamedScorePartsKeepTheirEmptyNamesAndAStaffWithoutNotesHasNoVoices) {
  ScoreHeader* h = flute->GetEditorHeader();
  LeaveToHeader(h, kEditRow);
  ASSERT_TRUE(GoToPart(h, kEditRow, 0));
  ASSERT_TRUE(InsertPart(flute->m_pStore, h, 1, nullptr, nullptr));
  ASSERT_TRUE(InsertPage(flute->m_pStore, h, 0));
  StructureGrid grid;
  const std::vector<CEMFDoc*> docs{flute.get()};
  CStructureSources sources(grid, docs, names);
  EXPECT_EQ(Names(grid.m_aColumns[1]), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Parents(grid.m_aColumns[3]), (std::vector<int>{0})) << "the new part's staff holds no notes";
  EXPECT_EQ(sources.m_ScorePartMap, (std::map<int, int>{{0, 0}, {1, 1}}));
}

TEST_F(ScoreStructureTest, TheEditedGridDescribesTheNewScoresByTheInitialItemsSources) {
  StructureGrid grid;
  CStructureSources sources(grid, Docs(), names);
  // Edits below change grid alone. Reconnect, Check and the description need this unedited state
  // to compare with.
  const StructureGrid& initial = sources.m_Initial;
  grid.m_nVisibleColumns = 4;
  grid.Arrange();
  // Removing, duplicating and reconnecting act on the selection, so an earlier one is cleared
  // first. Items are looked up by id because their positions in the column shift once others are
  // removed.
  auto select = [&grid](int c, int id) {
    grid.DeselectAll();
    grid.m_aColumns[c].m_aItems[grid.m_aColumns[c].FindById(id)].m_wFlags |= kItemSelected;
  };
  // A new document takes the piano's score part; the piano's own document and the new
  // document's empty score part go.
  ASSERT_GE(grid.AddItem(kColumnDocuments, 0), 0);
  select(kColumnScoreParts, 0);
  // The new document and the empty score part that came with it both have id 2, as 0 and 1 belong
  // to the piano and the flute. The score part moves before its old document is removed, so it
  // already hangs elsewhere when that goes.
  ASSERT_TRUE(grid.Reconnect(kColumnScoreParts, 2, initial));
  select(kColumnDocuments, 0);
  grid.RemoveSelected();
  select(kColumnScoreParts, 2);
  grid.RemoveSelected();
  // The flute's part is duplicated into the piano's score part.
  select(kColumnParts, 2);
  const int copy = grid.DuplicateSelected();
  ASSERT_GE(copy, 0);
  // DuplicateSelected returns a position, which later edits may change. The id stays with the item
  // and finds it again at the end of the test.
  const int copyId = grid.m_aColumns[kColumnParts].m_aItems[copy].m_nId;
  // The copy is what moves here. The original stays under the flute's score part, which is why
  // that one still counts as a whole copy below.
  ASSERT_TRUE(grid.Reconnect(kColumnParts, 0, initial));
  // The lower staff's voice goes; the upper staff's second voice moves under the lower staff.
  select(kColumnVoices, 2);
  grid.RemoveSelected();
  select(kColumnVoices, 1);
  // The voice goes under part 1, Left, but keeps its origin, voice 1 of the upper staff. That
  // mismatch is what makes Left fail IsFromOneStaff.
  ASSERT_TRUE(grid.Reconnect(kColumnVoices, 1, initial));
  grid.Arrange();
  ASSERT_EQ(grid.Check(initial).m_nError, 0);

  CScoreStructure structure;
  ASSERT_TRUE(BuildScoreStructure(sources, grid, structure));
  ASSERT_EQ(structure.m_Documents.size(), 2u);
  const StructureDocument* made = nullptr;
  const StructureDocument* fluteDoc = nullptr;
  // The order of the two documents is left open, so they are told apart by their source: only the
  // inserted one has none.
  for (size_t i = 0; i < structure.m_Documents.size(); ++i) {
    EXPECT_EQ(structure.m_Documents[i].m_nIndex, int(i));
    (structure.m_Documents[i].m_pSourceDoc ? fluteDoc : made) = &structure.m_Documents[i];
  }
  ASSERT_TRUE(made && fluteDoc);
  EXPECT_EQ(fluteDoc->m_pSourceDoc, flute.get());
  EXPECT_EQ(fluteDoc->m_strName, "Flute.vez");
  ASSERT_EQ(fluteDoc->m_ScoreParts.size(), 1u);
  EXPECT_TRUE(fluteDoc->m_ScoreParts[0].IsWholeCopy(true));

  EXPECT_EQ(made->GetSourceEditor(), piano->m_pEditor.get()) << "found through its score part";
  ASSERT_EQ(made->m_ScoreParts.size(), 1u);
  const StructureScorePart& scorePart = made->m_ScoreParts[0];
  EXPECT_EQ(scorePart.m_pSourceDoc, piano.get()) << "a score part dragged under a new document keeps its source";
  EXPECT_EQ(scorePart.m_nSourcePart, 0);
  EXPECT_EQ(scorePart.m_strName, "Piano");
  EXPECT_FALSE(scorePart.IsWholeCopy(true)) << "one of its parts comes from the flute score";
  ASSERT_EQ(scorePart.m_Parts.size(), 3u);
  struct Expected {
    const char* name;
    CEMFDoc* doc;
    int staff;
    std::vector<int> voices;  // source voice and staff, pairwise
    bool oneStaff;
  };
  const Expected expected[] = {
      {"Right", piano.get(), 0, {0, 0}, true},
      {"Left", piano.get(), 1, {1, 0}, false},  // the moved voice still names the upper staff
      {"Flute", flute.get(), 0, {0, 0}, true},
  };
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(expected[k].name);
    const StructurePart& part = scorePart.m_Parts[k];
    EXPECT_EQ(part.m_nIndex, k);
    EXPECT_EQ(part.m_strName, expected[k].name);
    EXPECT_EQ(part.m_pSourceDoc, expected[k].doc);
    EXPECT_EQ(part.m_nSourcePart, 0);
    EXPECT_EQ(part.m_nSourceStaff, expected[k].staff);
    // The expected voices are listed as pairs, so {1, 0} is one voice: voice 1 of staff 0.
    ASSERT_EQ(part.m_Voices.size() * 2, expected[k].voices.size());
    for (size_t j = 0; j < part.m_Voices.size(); ++j) {
      EXPECT_EQ(part.m_Voices[j].m_nSourceVoice, expected[k].voices[2 * j]);
      EXPECT_EQ(part.m_Voices[j].m_nSourceStaff, expected[k].voices[2 * j + 1]);
      EXPECT_EQ(part.m_Voices[j].m_pSourceDoc, expected[k].doc);
    }
    EXPECT_EQ(part.IsFromOneStaff(true), expected[k].oneStaff);
  }
  EXPECT_EQ(grid.m_aColumns[kColumnParts].m_aItems[grid.m_aColumns[kColumnParts].FindById(copyId)].m_nOrigin, 2)
      << "the duplicate stands for the flute's part";

  // An item whose origin no initial item carries cannot be described.
  grid.m_aColumns[kColumnVoices].m_aItems[0].m_nOrigin = 99;
  CScoreStructure broken;
  // The initial voices have ids 0 to 3, so 99 leads nowhere. This is reported by an exception, not
  // by a false return.
  EXPECT_THROW(BuildScoreStructure(sources, grid, broken), std::invalid_argument);
}

// Apply to New makes a new score of each document the user changed and leaves the others
// alone: an unchanged open score was copied into a new unsaved one. With nothing changed,
// the score the command was given in is copied.
TEST_F(ScoreStructureTest, ApplyToNewMakesOnlyTheScoresTheUserChanged) {
  // The written return type keeps this a reference. With plain auto deduction the lambda would
  // return a copy, and edits through it would be lost.
  auto item = [](StructureGrid& g, int c, int id) -> StructureItem& {
    return g.m_aColumns[c].m_aItems[g.m_aColumns[c].FindById(id)];
  };
  auto select = [&item](StructureGrid& g, int c, int id) {
    g.DeselectAll();
    item(g, c, id).m_wFlags |= kItemSelected;
  };
  // Ids: documents piano 0, flute 1; score parts 0, 1; parts Right 0, Left 1, Flute 2;
  // voices 0 and 1 (Right), 2 (Left), 3 (Flute).
  const struct {
    const char* what;
    // The edits return void because the ASSERT macros inside them can only be used in functions
    // that return nothing.
    std::function<void(StructureGrid&)> edit;
    CEMFDoc* made;
  } cases[] = {
      {"nothing changed", [](StructureGrid&) {}, piano.get()},
      {"a part added to the piano",
       [&](StructureGrid& g) {
         const int at = g.AddItem(kColumnParts, 2);
         ASSERT_GE(at, 0);
         // AddItem gives a position, so it indexes the column directly, while the parent is an id:
         // 0 is the piano's score part.
         g.m_aColumns[kColumnParts].m_aItems[at].m_nParent = 0;
       },
       piano.get()},
      {"the piano's right hand duplicated",
       [&](StructureGrid& g) {
         select(g, kColumnParts, 0);
         ASSERT_GE(g.DuplicateSelected(), 0);
       },
       piano.get()},
      {"the piano's staves swapped",
       [&](StructureGrid& g) { std::swap(item(g, kColumnParts, 0).m_nRow, item(g, kColumnParts, 1).m_nRow); },
       piano.get()},
      {"a voice of the piano's right hand removed",
       [&](StructureGrid& g) {
         select(g, kColumnVoices, 1);
         g.RemoveSelected();
       },
       piano.get()},
      {"the flute's part renamed", [&](StructureGrid& g) { item(g, kColumnParts, 2).m_strName = "Flute 1"; },
       flute.get()},
      {"the flute's score renamed", [&](StructureGrid& g) { item(g, kColumnDocuments, 1).m_strName = "Fl.vez"; },
       flute.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StructureGrid grid;
    CStructureSources sources(grid, Docs(), names);
    grid.m_nVisibleColumns = 4;
    grid.Arrange();
    c.edit(grid);
    grid.Arrange();
    CScoreStructure structure;
    ASSERT_TRUE(BuildScoreStructure(sources, grid, structure));
    ASSERT_EQ(structure.m_Documents.size(), 2u) << "both documents are still described";
    // The second argument is the score the command was given in, and it counts only when nothing
    // changed. In the two flute cases the piano is passed as well, yet the flute alone is made.
    const std::vector<StructureDocument> made = DocumentsToMake(structure, piano.get());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].m_pSourceDoc, c.made);
  }
}

TEST_F(ScoreStructureTest, InsertedItemsHaveNoSource) {
  StructureGrid grid;
  CStructureSources sources(grid, Docs(), names);
  grid.Arrange();
  ASSERT_GE(grid.AddItem(kColumnDocuments, 0), 0);  // with its score part
  const int part = grid.AddItem(kColumnParts, 0);
  ASSERT_GE(part, 0);
  // Score parts 0 and 1 come from the open scores, so the one added with the new document has id
  // 2.
  grid.m_aColumns[kColumnParts].m_aItems[part].m_nParent = 2;  // under the new score part
  CScoreStructure structure;
  ASSERT_TRUE(BuildScoreStructure(sources, grid, structure));
  const StructureDocument* made = nullptr;
  for (const StructureDocument& d : structure.m_Documents)
    if (!d.m_pSourceDoc) made = &d;
  ASSERT_TRUE(made);
  ASSERT_EQ(made->m_ScoreParts.size(), 1u);
  EXPECT_EQ(made->m_ScoreParts[0].m_pSourceDoc, nullptr);
  EXPECT_EQ(made->m_ScoreParts[0].m_nSourcePart, -1);
  ASSERT_EQ(made->m_ScoreParts[0].m_Parts.size(), 1u);
  EXPECT_EQ(made->m_ScoreParts[0].m_Parts[0].m_nSourceStaff, -1);
  EXPECT_EQ(made->GetSourceEditor(), nullptr);
  // Starting from 5 shows that the query writes -1 itself when it finds no source, and does not
  // leave the caller's value alone.
  int p = 5;
  EXPECT_EQ(made->m_ScoreParts[0].GetSourceEditor(&p), nullptr);
  EXPECT_EQ(p, -1);
}

TEST_F(ScoreStructureTest, SourceQueriesFallBackFromPartToVoicesInOrder) {
  auto voice = [](CEMFDoc* doc, int part, int staff, int v) {
    StructureVoice out;
    out.m_pSourceDoc = doc, out.m_nSourcePart = part, out.m_nSourceStaff = staff, out.m_nSourceVoice = v;
    return out;
  };
  StructurePart inserted;  // no source of its own
  // The first voice has no source and is passed over. The flute's voice then wins over the piano's
  // because it comes earlier.
  inserted.m_Voices = {voice(nullptr, -1, -1, -1), voice(flute.get(), 0, 0, 0), voice(piano.get(), 0, 1, 0)};
  int part = 9, staff = 9;
  EXPECT_EQ(inserted.GetSourceEditor(&part, &staff), flute->m_pEditor.get()) << "the first voice that has one";
  EXPECT_EQ(part, 0);
  EXPECT_EQ(staff, 0);
  // The sourced voices come from two different scores, so they cannot share a staff even when the
  // part's own staff is not asked for.
  EXPECT_FALSE(inserted.IsFromOneStaff(false));

  struct Case {
    const char* name;
    std::vector<StructureVoice> voices;
    int ownStaff;
    bool own;
    bool expected;
  };
  // With own true, each voice must come from the part's own staff, 1. With own false, the voices
  // may come from another staff as long as they share it and it lies in the part's score: two
  // voices of staff 0 pass, staves 0 and 1 mixed do not, and neither does a voice of the flute. A
  // part without voices passes.
  const Case cases[] = {
      {"no voices", {}, 1, true, true},
      {"its own staff", {voice(piano.get(), 0, 1, 0), voice(piano.get(), 0, 1, 1)}, 1, true, true},
      {"another staff, own", {voice(piano.get(), 0, 0, 1)}, 1, true, false},
      {"another staff, the first voice's", {voice(piano.get(), 0, 0, 1), voice(piano.get(), 0, 0, 0)}, 1, false, true},
      {"two staves", {voice(piano.get(), 0, 0, 1), voice(piano.get(), 0, 1, 0)}, 1, false, false},
      {"another document", {voice(flute.get(), 0, 1, 0)}, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StructurePart p;
    p.m_pSourceDoc = piano.get(), p.m_nSourcePart = 0, p.m_nSourceStaff = c.ownStaff, p.m_Voices = c.voices;
    EXPECT_EQ(p.IsFromOneStaff(c.own), c.expected);
    StructureScorePart s;
    // The score part holds a single part although the piano has two staves. IsWholeCopy can still
    // be true, so it judges where the parts come from and not whether every source staff is
    // present.
    s.m_pSourceDoc = piano.get(), s.m_nSourcePart = 0, s.m_Parts = {p};
    EXPECT_EQ(s.IsWholeCopy(c.own), c.expected);
  }
}

}  // namespace
}  // namespace vuvoze::test
