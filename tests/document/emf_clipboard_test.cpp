// The score document's Edit commands: Copy then Paste of symbols, systems and a whole
// score-part, Paste Replace, Delete and Cut, each one undo step; a damaged clipboard content
// refused with a message and the score unchanged; Unify Signatures.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/score_clipboard.h"
#include "document/vez_test.h"
#include "editor/store_services.h"
#include "recognition/driver/recognition_dialogs.h"
#include "scorecontext/score_controllers.h"
#include "scorefile/vez_file.h"
#include "store/edit_score.h"
#include "store/memory_undo_files.h"
#include "store/program_options_fake.h"
#include "store/record_tags.h"
#include "store/score_dump.h"
#include "store/selection.h"
#include "store/signatures.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Answers the Unify Score and Paste Part dialogs with the test's choices (or cancels them).
class ScriptedDialogs : public IScoreDialogs {
 public:
  // Installs itself and keeps what was installed before, which the destructor puts back. Instances
  // must therefore end in the reverse order of their creation, as local variables do.
  ScriptedDialogs() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedDialogs() override { SetScoreDialogs(m_previous); }
  // The caller's data is written only on OK, so a cancelled dialog leaves it as it was. The run is
  // counted either way.
  bool RunUnifyScore(UnifyScoreData& d) override {
    ++runs;
    if (ok) d = data;
    return ok;
  }
  bool RunPastePart(int& c) override {
    ++runs;
    if (ok) c = choice;
    return ok;
  }
  UnifyScoreData data;
  int choice = 0;
  bool ok = true;
  int runs = 0;

 private:
  IScoreDialogs* m_previous;
};


class EmfClipboard : public VezTest {
 protected:
  // The document's editor lays out what the store's operations insert (its context carries
  // the editor's services).
  void TearDown() override {
    // The document is closed before the base class takes down what it set up, and the test's own
    // pointer h is dead from here on.
    doc.reset();
    VezTest::TearDown();
  }
  void SetUp() override {
    VezTest::SetUp();
    doc = std::make_unique<CEMFDoc>();
    folder = MakeTempDir("clip");
    // The chord score of the editing tests, saved and opened as a document.
    const fs::path path = folder / "score.vez";
    {
      // The inner scope ends the editing score and its context before the document opens the file,
      // so the tests work on the loaded score alone.
      EditScore s;
      ASSERT_TRUE(s.ok);
      // The file is to hold just the score, so no symbol is left marked and no cursor row is left
      // standing in a staff when it is written.
      ClearAllSelectionMarks(s.h);
      for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(s.h, r);
      CScoreContext context(s.score.store, s.score.header);
      DrumTrackList drums;
      ASSERT_TRUE(SaveVEZ(context, drums, path.string()));
    }
    ASSERT_TRUE(doc->OnOpenDocument(path.string()));
    h = doc->GetEditorHeader();
    ASSERT_NE(h, nullptr);
  }
  // Moves the edit row, and Staff() returns whatever staff that row stands on. Staff() is thus
  // meaningful only after a successful Enter, and later calls that move the row change its result.
  bool Enter(int staff, int system = 0) { return EnterStaff(h, kEditRow, 0, 0, system, staff); }
  StaffBlock* Staff() { return h->m_aRow[kEditRow].m_pStaff; }
  // Selects the records of the first measure of both staves of system 0.
  void SelectFirstMeasure() {
    // Both staves are marked from their first record to their own first barline, since the barline
    // may lie at a different offset in each. An ASSERT that fails here ends this helper, not the
    // test that called it.
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(Enter(t));
      StaffBlock* sb = Staff();
      int barline = -1;
      // Records lie one after another and each holds its own length, so adding the length gives
      // the offset of the next one. m_nLastRecord is the offset of the last record, hence the
      // inclusive comparison.
      for (int at = 0; at <= sb->m_nLastRecord; at += sb->RecordArea()[at + kRecordLengthOffset])
        if (RecU32(sb->RecordArea(), at) == kTagBarline && barline < 0) barline = at;
      // Fails both when no barline was found, which leaves -1, and when the barline is the very
      // first record and there would be nothing before it to select.
      ASSERT_GT(barline, 0);
      SelectVoiceRange(sb, 0, barline, nullptr, true, true);
    }
  }
  // Counting has a side effect: it leaves the edit row on staff 0 of system 0. A test that needs
  // another place must enter it again afterwards.
  int Systems() {
    EXPECT_TRUE(Enter(0));
    return GetSystemCount(h, kEditRow);
  }
  // Gives the four-letter tags of a staff's records in order, each followed by a space, which is
  // enough to compare content and sequence without positions. It moves the edit row like Enter. A
  // length of zero ends the walk, because a step of zero would never get further.
  std::string Records(int staff, int system) {
    EXPECT_TRUE(Enter(staff, system));
    std::string tags;
    const StaffBlock* sb = Staff();
    for (int at = 0; at <= sb->m_nLastRecord && sb->RecordArea()[at + kRecordLengthOffset];
         at += sb->RecordArea()[at + kRecordLengthOffset])
      tags += std::string(reinterpret_cast<const char*>(sb->RecordArea() + at), 4) + " ";
    return tags;
  }

  // As a member of the fixture it exists before SetUp makes the document and is still there when
  // TearDown closes it.
  MemoryUndoFiles undoFiles;
  fs::path folder;
  std::unique_ptr<CEMFDoc> doc;
  // Borrowed from the document. The tests fetch it again after an undo instead of going on with
  // the old pointer.
  ScoreHeader* h = nullptr;
};

TEST_F(EmfClipboard, SymbolsPastedIntoTheSameScoreAreOneUndoStep) {
  SelectFirstMeasure();
  const std::vector<uint8_t> bytes = doc->CopySelection();
  ASSERT_FALSE(bytes.empty());
  ClearAllSelectionMarks(h);
  const std::string source = Records(0, 0);
  const ScoreDump before = DumpScore(h);
  ASSERT_TRUE(Enter(0, 1));
  // The point decides where the symbols go: just inside the left edge of the first staff of system
  // 1, while the copy came from system 0.
  const Point at{Staff()->m_rcStaff.left + 5, Staff()->m_rcStaff.top + 20};
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, false), kClipSymbols);
  EXPECT_TRUE(doc->IsModified());
  const std::string pasted = Records(0, 1);
  EXPECT_NE(pasted.find("vrte stem not~ vrte stem not~ not~ dyns"), std::string::npos) << pasted;
  // Makes the undo check below mean something: the paste has to have changed the dump before undo
  // can be seen to restore it.
  EXPECT_NE(DumpDifference(before, DumpScore(h)), "");
  ASSERT_TRUE(doc->OnEditUndo());
  // One call has to take back the whole paste; if it were several steps, the dump would still
  // differ from the first one.
  h = doc->GetEditorHeader();
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << "undo gives back the bytes";
  EXPECT_EQ(Records(0, 0), source);
}

TEST_F(EmfClipboard, PasteReplaceClearsTheAreaBeforeItPastes) {
  SelectFirstMeasure();
  const std::vector<uint8_t> bytes = doc->CopySelection();
  ClearAllSelectionMarks(h);
  ASSERT_TRUE(Enter(0));
  // Pasted over the first measure itself: without Replace every chord would meet its twin;
  // with it the measure holds each chord once.
  const Point at{Staff()->m_rcStaff.left + 5, Staff()->m_rcStaff.top + 20};
  const std::string source = Records(0, 0);
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, true), kClipSymbols);
  // The area cleared and the symbols pasted are the same measure, so the result must equal the
  // source record for record.
  EXPECT_EQ(Records(0, 0), source);
  // Without Replace the dynamic arrives a second time beside its twin.
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, false), kClipSymbols);
  EXPECT_NE(Records(0, 0).find("dyns dyns"), std::string::npos) << Records(0, 0);
}

TEST_F(EmfClipboard, DeleteAndCutRemoveTheSelectedSymbolsAsOneUndoStep) {
  const ScoreDump before = DumpScore(h);
  SelectFirstMeasure();
  std::vector<uint8_t> bytes;
  // The function given to CutSelection puts the bytes on the clipboard and reports whether that
  // worked. When it answers false nothing may be deleted, or the symbols would be lost; the
  // selection also stays, since the next cut uses it without selecting again.
  EXPECT_EQ(doc->CutSelection([](std::span<const uint8_t>) { return false; }), 0) << "the clipboard refused it";
  EXPECT_NE(Records(0, 0).find("vrte stem not~ vrte"), std::string::npos) << "nothing deleted then";
  EXPECT_EQ(doc->CutSelection([&](std::span<const uint8_t> b) {
    // The span is only lent for the call, so the bytes are copied out to be examined afterwards.
    bytes.assign(b.begin(), b.end());
    return true;
  }),
            1);
  EXPECT_EQ(ClipboardKind(bytes), kClipSymbols);
  EXPECT_EQ(Records(0, 0).find("vrte stem not~ vrte"), std::string::npos);
  // The selection ran as far as the barline, yet deleting symbols must leave the measure structure
  // in place.
  EXPECT_NE(Records(0, 0).find("barl"), std::string::npos) << "barlines stay";
  ASSERT_TRUE(doc->OnEditUndo());
  h = doc->GetEditorHeader();
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  EXPECT_EQ(doc->DeleteSelection(true), 0) << "undo left nothing selected";
}

TEST_F(EmfClipboard, WholeSystemsArePastedBeforeOrAfterTheSystemAtThePointAndReplaceSelectedOnes) {
  ASSERT_TRUE(Enter(0, 0));
  // Level 128 marks a whole system, and the Enter before it decides which one. The kind of the
  // clipboard content follows from that mark.
  SetLevelSelection(h, 128, true);
  const std::vector<uint8_t> bytes = doc->CopySelection();
  ASSERT_EQ(ClipboardKind(bytes), kClipSystem);
  ClearAllSelectionMarks(h);
  const std::string first = Records(0, 0), second = Records(0, 1);
  // If the two systems had the same records, the checks on their order below could not tell which
  // is which.
  ASSERT_NE(first, second);
  ASSERT_EQ(Systems(), 2);
  // A point in the lower half of system 1: the copy goes after it.
  ASSERT_TRUE(Enter(0, 1));
  // Two units above the bottom edge is well in the lower half, and the half decides whether the
  // copy goes before or after this system.
  Point at{Staff()->m_rcStaff.left + 10, GetSystemRect(h, kEditRow)->bottom - 2};
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, false), kClipSystem);
  h = doc->GetEditorHeader();
  ASSERT_EQ(Systems(), 3);
  EXPECT_EQ(Records(0, 1), second);
  // The order is now first, second, first: the old system 1 kept its place and the copy follows
  // it.
  EXPECT_EQ(Records(0, 2), first);
  ASSERT_TRUE(doc->OnEditUndo());
  h = doc->GetEditorHeader();
  ASSERT_EQ(Systems(), 2);
  // Paste Replace onto a selected system: it takes that system's place.
  ASSERT_TRUE(Enter(0, 1));
  SetLevelSelection(h, 128, true);
  // With no point given, the marked system itself is the target. The count stays at 2 because one
  // system goes out and one comes in.
  ASSERT_EQ(doc->PasteScoreBytes(bytes, nullptr, true), kClipSystem);
  h = doc->GetEditorHeader();
  ASSERT_EQ(Systems(), 2);
  EXPECT_EQ(Records(0, 0), first);
  EXPECT_EQ(Records(0, 1), first);
}

TEST_F(EmfClipboard, AWholeScorePartIsPastedWithItsPagesAndTheLastPartIsNeverDeleted) {
  ASSERT_TRUE(Enter(0));
  // Level 32 marks the whole part, where 128 marks a system.
  SetLevelSelection(h, 32, true);
  EXPECT_EQ(doc->DeleteSelection(true), 0);
  EXPECT_EQ(Shown().size(), 1u) << "the last part cannot be deleted";
  const std::vector<uint8_t> bytes = doc->CopySelection();
  ASSERT_EQ(ClipboardKind(bytes), kClipPart);
  ClearAllSelectionMarks(h);
  const std::string first = Records(0, 0);
  const Point at{0, 0};
  ScriptedDialogs dialog;
  // The bytes are valid here, so the 0 comes from the cancelled dialog alone and no second part
  // may appear.
  dialog.ok = false;
  EXPECT_EQ(doc->PasteScoreBytes(bytes, &at, false), 0) << "Paste Part cancelled";
  EXPECT_EQ(GetPartCount(doc->GetEditorHeader()), 1);
  dialog.ok = true;
  dialog.choice = 0x1000;  // below the current part
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, false), kClipPart);
  h = doc->GetEditorHeader();
  ASSERT_EQ(GetPartCount(h), 2);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 0, 0, 0));
  EXPECT_EQ(GetSystemCount(h, kEditRow), 2);
  // Records() reads part 0 only, so the walk is repeated here for part 1. The tags are joined in
  // the same form, with a space after each, because they are compared with a string that Records()
  // made.
  std::string tags;
  const StaffBlock* sb = Staff();
  for (int at2 = 0; at2 <= sb->m_nLastRecord && sb->RecordArea()[at2 + 4]; at2 += sb->RecordArea()[at2 + 4])
    tags += std::string(reinterpret_cast<const char*>(sb->RecordArea() + at2), 4) + " ";
  EXPECT_EQ(tags, first);
  // Now the second part can go.
  SetLevelSelection(h, 32, true);
  // The same call gave 0 while there was a single part. With two it goes through, and its result
  // is 5 where deleting symbols gives 1.
  EXPECT_EQ(doc->DeleteSelection(true), 5);
  EXPECT_EQ(GetPartCount(doc->GetEditorHeader()), 1);
}

TEST_F(EmfClipboard, ADamagedClipboardIsRefusedWithAMessageAndChangesNothing) {
  SelectFirstMeasure();
  const std::vector<uint8_t> good = doc->CopySelection();
  ClearAllSelectionMarks(h);
  size_t body = 0;
  // Besides the kind this returns the offset of the symbol data, which is needed below to damage
  // one particular byte.
  ASSERT_EQ(ClipboardKind(good, &body), kClipSymbols);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))});
  std::vector<uint8_t> count = good;
  count[0] = 0xFF;
  cases.push_back({"a style count past its end", count});
  std::vector<uint8_t> length = good;
  // Aims at the length byte of the first record, so that the record claims to reach beyond the
  // bytes there are, while the header in front of it stays intact.
  length[body + kClipSymbolHeaderBytes - 1 + kRecordLengthOffset] = 0xFF;
  cases.push_back({"a record length past its end", length});
  cases.push_back({"foreign bytes", {'h', 'e', 'l', 'l', 'o'}});
  const ScoreDump before = DumpScore(h);
  ASSERT_TRUE(Enter(0, 1));
  const Point at{Staff()->m_rcStaff.left + 5, Staff()->m_rcStaff.top + 20};
  for (const Case& c : cases) {
    // The count is taken anew for each case, because messages add up over the loop and each
    // refusal must add exactly one.
    const size_t shown = Shown().size();
    EXPECT_EQ(doc->PasteScoreBytes(c.bytes, &at, false), 0) << c.what;
    ASSERT_EQ(Shown().size(), shown + 1) << c.what;
    EXPECT_NE(Shown().back().find("damaged"), std::string::npos) << Shown().back();
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << c.what;
    // A refused paste must not leave an empty undo step either.
    EXPECT_FALSE(doc->CanEditUndo()) << c.what;
  }
}

TEST_F(EmfClipboard, UnifySignaturesGivesEverySystemTheFirstSystemsKeyAsOneUndoStep) {
  ASSERT_TRUE(Enter(0, 0));
  const Rect16 staff = Staff()->m_rcStaff;
  ASSERT_GE(InsertKeySignature(*doc->m_pEditor, {staff.left + 40, staff.top + 20}, 1, 2), 0)
      << "two sharps in system 0";
  // System 1 has no key signature to begin with, so one found there later can only come from
  // unifying.
  ASSERT_EQ(Records(0, 1).find("kysg"), std::string::npos);
  // Taken after the key was inserted, so the comparison after the cancelled dialog covers unifying
  // and not the preparation.
  const ScoreDump before = DumpScore(h);
  ScriptedDialogs dialog;
  dialog.ok = false;
  EXPECT_FALSE(doc->OnUnifySignatures());
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << "cancelled: nothing changes";
  dialog.ok = true;
  dialog.data.m_bKeyAndTime = true;
  dialog.data.m_bKeyFromFirstSystem = true;
  ASSERT_TRUE(Enter(0, 0));
  EXPECT_TRUE(doc->OnUnifySignatures());
  // The cancelled run counts too: one for the cancel and one for the OK.
  EXPECT_EQ(dialog.runs, 2);
  h = doc->GetEditorHeader();
  EXPECT_NE(Records(0, 1).find("kysg"), std::string::npos) << Records(0, 1);
  // The second staff of the system is checked as well, since the key has to reach each staff and
  // not just the topmost.
  EXPECT_NE(Records(1, 1).find("kysg"), std::string::npos) << Records(1, 1);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(doc->OnEditUndo());
  h = doc->GetEditorHeader();
  EXPECT_EQ(Records(0, 1).find("kysg"), std::string::npos);
}

// Answers the question after a recognition as the test says.
class ScriptedRecognitionDialogs : public IRecognitionDialogs {
 public:
  ScriptedRecognitionDialogs() : m_previous(g_RecognitionDialogs.Install(this)) {}
  ~ScriptedRecognitionDialogs() override { g_RecognitionDialogs.Install(m_previous); }
  // The answer goes both ways. What comes in is the choice offered to the user, so it is noted
  // before the reply overwrites it; on cancel it is left alone.
  bool RunUnifyAfterRecognition(int16_t* answer) override {
    ++runs;
    offered = *answer;
    if (ok) *answer = reply;
    return ok;
  }
  bool ok = true;
  // An offered value of -1 means that the question was never put.
  int16_t reply = 0, offered = -1;
  int runs = 0;

 private:
  IRecognitionDialogs* m_previous;
};

// After a recognition, signatures that disagree are made the same from each system's topmost
// staff when the stored answer (or the user's, while the program still asks) says so.
TEST_F(EmfClipboard, AfterRecognitionDisagreeingSignaturesAreUnifiedAsTheAnswerSays) {
  constexpr uint32_t kAsk = 0x100000;
  constexpr uint16_t kYes = 0x400;
  struct Case {
    const char* what;
    bool differ;
    uint32_t bits;
    bool storedYes, dialogOk;
    int16_t reply;  // bit 0 Yes, bit 1 ask again
    bool asked, unified, storedAfter, askAfter;
  };
  // A reply of 3 means Yes and keep asking; 0 means No and do not ask again, which clears both
  // stored flags. In the Cancel row the reply of 0 is never delivered, so the stored Yes decides
  // and the signatures are unified. The first row shows that nothing is asked when nothing
  // disagrees.
  const Case cases[] = {
      {"signatures agree", false, kAsk, true, true, 3, false, false, true, true},
      {"asked, Yes", true, kAsk, false, true, 3, true, true, true, true},
      {"asked, No, not again", true, kAsk, true, true, 0, true, false, false, false},
      {"asked, Cancel keeps the stored Yes", true, kAsk, true, false, 0, true, true, true, true},
      {"not asked, stored No", true, 0, false, true, 3, false, false, false, false},
      {"not asked, stored Yes", true, 0, true, true, 3, false, true, true, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {
      TearDown();  // a fresh document for each case
      SetUp();
    }
    first = false;
    uint8_t settings[kVezDocSettingsBytes];
    // A copy, because the code under test writes the answer back and the shared defaults must not
    // change from one case to the next.
    std::memcpy(settings, DefaultVezDocSettings(), sizeof settings);
    // Sets or clears the one flag and keeps the other bits of the word as the defaults have them.
    SetRecU16(settings, 42, uint16_t(c.storedYes ? RecU16(settings, 42) | kYes : RecU16(settings, 42) & ~kYes));
    FakeProgramOptions options(c.bits);
    // The options only point at the array, which is declared before them and so outlives them.
    options.docSettings = settings;
    ScriptedRecognitionDialogs dialog;
    dialog.ok = c.dialogOk;
    dialog.reply = c.reply;
    if (c.differ) {
      ASSERT_TRUE(Enter(0, 0));
      const Rect16 staff = Staff()->m_rcStaff;
      ASSERT_GE(InsertKeySignature(*doc->m_pEditor, {staff.left + 40, staff.top + 20}, 1, 2), 0)
          << "two sharps in system 0";
    }
    // Inserting the key has already marked the document as modified. With the mark cleared, the
    // check below answers for unifying alone.
    doc->SetModifiedFlag(false);
    EXPECT_EQ(doc->OnUnifyAfterRecognition(), c.unified);
    h = doc->GetEditorHeader();
    EXPECT_EQ(dialog.runs, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(dialog.offered & 1, c.storedYes ? 1 : 0) << "the stored answer is offered";
    }
    EXPECT_EQ((RecU16(settings, 42) & kYes) != 0, c.storedAfter);
    EXPECT_EQ((options.showBits & kAsk) != 0, c.askAfter);
    EXPECT_EQ(Records(0, 1).find("kysg") != std::string::npos, c.unified) << "the second system takes the key";
    EXPECT_EQ(doc->IsModified(), c.unified);
    if (c.unified) {
      // The signatures agree now, so this call must neither change anything nor add an undo step;
      // the undo that follows has to take back the unifying itself.
      EXPECT_FALSE(doc->OnUnifyAfterRecognition()) << "nothing disagrees any more";
      ASSERT_TRUE(doc->OnEditUndo()) << "one undo step";
      h = doc->GetEditorHeader();
      EXPECT_EQ(Records(0, 1).find("kysg"), std::string::npos);
    }
  }
}

// A deletion or a paste tells that a tempo curve drawn behind the staves may need drawing
// again, while the program still tells it; ticking the box stops it.
TEST_F(EmfClipboard, DeleteAndPasteWarnThatATempoCurveBehindTheStavesMayBeOutdated) {
  constexpr uint32_t kWarn = 0x4000;
  FakeProgramOptions options(kWarn);
  // Kind and mode share byte 104 of the view settings. Tempo drawn behind the staves is the
  // combination that brings the warning, so it is set before the first edit.
  ScoreViewSettings(StoreOf(h))[104] = uint8_t(kPanesTempo | kPanesBackground);
  SelectFirstMeasure();
  const std::vector<uint8_t> bytes = doc->CopySelection();
  ASSERT_FALSE(bytes.empty());
  // Without the tick the flag stays set, so the paste further down can show the warning a second
  // time.
  ui.Answer(kIdOk, false);
  ASSERT_EQ(doc->DeleteSelection(true), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("Graphical controller of tempo in background may need update.", 0), 0u);
  ui.Answer(kIdOk, true);  // "Do not display this information in the future"
  h = doc->GetEditorHeader();
  ASSERT_TRUE(Enter(0, 1));
  const Rect16 staff = Staff()->m_rcStaff;
  const Point at{staff.left + 5, (staff.top + staff.bottom) / 2};
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, false), kClipSymbols);
  EXPECT_EQ(Shown().size(), 2u);
  // The tick given with the second warning has cleared the flag, which is why the third edit adds
  // no message.
  EXPECT_EQ(options.showBits & kWarn, 0u);
  ASSERT_EQ(doc->PasteScoreBytes(bytes, &at, false), kClipSymbols);
  EXPECT_EQ(Shown().size(), 2u) << "not told again";
}

}  // namespace
}  // namespace vuvoze::test
