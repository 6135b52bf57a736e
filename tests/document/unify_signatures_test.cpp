// Edit > Unify Signatures and the unifying offered after a recognition, on recognised engraved
// pages (tests/recognition/engraved, each with its recipe): the score plays the same notes
// before and after, and its chords keep their places in their measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "recognize_tool.h"
#include "store/memory_undo_files.h"
#include "store/program_options_fake.h"
#include "store/record_tags.h"
#include "store/signatures.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kUnifyAnswerYes = 0x400;  // the stored answer to the question after a recognition
constexpr size_t kRecogAnswers = 42;         // its word in the VEZDocument settings

// A chord's place: its staff (part, page, system, staff) and the page x of its column.
struct ChordPlace {
  int part, page, system, staff, x;
};

class UnifySignaturesTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    m_previousMidi = SetScoreMidi(&midi);
    std::memcpy(settings, DefaultVezDocSettings(), sizeof settings);
    options.docSettings = settings;
  }
  void TearDown() override {
    doc.reset();
    SetScoreMidi(m_previousMidi);
    VezTest::TearDown();
  }

  // The engraved page recognised as vuvoze_recognize does and opened as a score document.
  void Open(const std::string& page) {
    const fs::path dir = MakeTempDir("unify");
    recognize::Options o;
    o.pages = {(fs::path(VUVOZE_ENGRAVED_DIR) / (page + ".tif")).string()};
    o.output = (dir / (page + ".vez")).string();
    o.jobs = 1;
    std::ostringstream err;
    ASSERT_EQ(recognize::Run(o, err), 0) << err.str();
    doc = std::make_unique<CEMFDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(o.output));
    ASSERT_NE(doc->GetEditorHeader(), nullptr);
  }

  // The notes the score's sequence plays, rebuilt from the score (96 ticks a quarter).
  std::vector<SmfNote> Played() {
    ScoreHeader* h = doc->GetEditorHeader();
    ScoreMidi().RebuildScoreMidi(h, kMidiRow, 0);
    CMidDoc* seq = midi.GetScoreMidDoc(doc->GetScoreStore(), h, false);
    std::vector<uint8_t> bytes;
    if (!seq || !seq->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {};
    std::vector<SmfNote> notes = NotesOf(ReadSmf(bytes), 96);
    std::sort(notes.begin(), notes.end());
    return notes;
  }

  // Every chord column of the score with its place.
  std::vector<ChordPlace> Chords() {
    ScoreHeader* h = doc->GetEditorHeader();
    std::vector<ChordPlace> out;
    LeaveToHeader(h, kWalkRow);
    for (int p = 0; GoToPart(h, kWalkRow, p); ++p) {
      for (int g = 0; GoToPage(h, kWalkRow, g); ++g) {
        for (int y = 0; GoToSystem(h, kWalkRow, y); ++y) {
          for (int s = 0; GoToStaff(h, kWalkRow, s); ++s) {
            const StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
            for (int at = 0; at <= sb->m_nLastRecord;) {
              const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
              if (r->m_nLength == 0) break;
              if (r->m_dwTag == kTagChordColumn) out.push_back({p, g, y, s, sb->m_rcStaff.left + r->m_rcBounds.left});
              at += r->m_nLength;
            }
            LeaveStaff(h, kWalkRow);
          }
          LeaveSystem(h, kWalkRow);
        }
        LeavePage(h, kWalkRow);
      }
      LeaveToHeader(h, kWalkRow);
    }
    return out;
  }

  CScoreMidiService midi{&EditorStoreServices()};
  MemoryUndoFiles undoFiles;
  uint8_t settings[kVezDocSettingsBytes];
  FakeProgramOptions options{0};
  std::unique_ptr<CEMFDoc> doc;

 private:
  IScoreMidi* m_previousMidi = nullptr;
};

// The chords that moved by more than a staff space (25 units of a 300 dpi page).
int MovedChords(const std::vector<ChordPlace>& before, const std::vector<ChordPlace>& after) {
  constexpr int kStaffSpaceUnits = 25;
  if (before.size() != after.size()) return int(std::max(before.size(), after.size()));
  int moved = 0;
  for (size_t i = 0; i < before.size(); ++i) moved += std::abs(before[i].x - after[i].x) > kStaffSpaceUnits;
  return moved;
}

// A waltz of four systems laid out two to a page, unified with every choice of the dialog: its
// 3/4 and its key hold on both pages, so every note sounds where it did (the clef pass used to
// leave the editing position on the last system, from which the time pass then took no time
// signature for common time: measures 9-16 in 4/4).
TEST_F(UnifySignaturesTest, EveryChoiceOfTheDialogKeepsTheNotesOfATwoPageWaltz) {
  Open("pickup");
  ArrangeSystemsData arrange;
  arrange.m_nChoice = kArrangeSystemsPerPage;
  arrange.m_nSpacing = 200;
  arrange.m_nSystemsPerPage = 2;
  ASSERT_TRUE(doc->ArrangeSystems(arrange));
  ScoreHeader* h = doc->GetEditorHeader();
  LeaveToHeader(h, kWalkRow);
  ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
  ASSERT_EQ(GetPageCount(h, kWalkRow), 2) << "two systems a page";
  LeaveToHeader(h, kWalkRow);
  const std::vector<SmfNote> before = Played();
  ASSERT_GE(before.size(), 30u);
  const std::vector<ChordPlace> places = Chords();
  const struct {
    const char* name;
    UnifyScoreData data;
  } cases[] = {
      {"key and time from each system's top staff", {true, false, false, true, false}},
      {"key and time from the first system", {true, false, true, true, false}},
      {"clefs and empty rests besides", {true, true, false, true, true}},
      {"clefs parsed in every measure, key from the first system", {true, true, true, false, true}},
      {"clefs alone", {false, true, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h = doc->GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    doc->UnifySignatures(c.data);
    EXPECT_EQ(NoteString(Played()), NoteString(before));
    EXPECT_EQ(MovedChords(places, Chords()), 0);
    ASSERT_TRUE(doc->OnEditUndo()) << "one undo step";
    EXPECT_EQ(NoteString(Played()), NoteString(before));
  }
}

// Answering Yes to unifying after a recognition, on pages with key and time changes inside a
// system: every note sounds where it did and every chord stays where it stood (each key
// signature entered again used to push what followed it a gap further right, piling the
// notes of several measures at their measures' ends). A time change that recognition missed on
// one staff is entered there from the top staff, also from where a recognition leaves the
// editing position (on the score-part, above its systems, where the passes did nothing).
TEST_F(UnifySignaturesTest, UnifyingAfterARecognitionMovesNoNote) {
  SetRecU16(settings, kRecogAnswers, uint16_t(RecU16(settings, kRecogAnswers) | kUnifyAnswerYes));
  const struct {
    const char* page;
    bool missedTime;  // the lower staff's first time change of the first system taken away
    bool rowOnPart;   // row 0 on the first score-part, as a recognition leaves it
  } cases[] = {
      {"clef_keys", false, false},
      {"keys", false, false},
      {"clef_keys", true, false},
      {"clef_keys", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + (c.missedTime ? ", a time change missed" : "") +
                 (c.rowOnPart ? ", row 0 on the part" : ""));
    Open(c.page);
    const std::vector<SmfNote> truth = Played();
    const std::vector<ChordPlace> places = Chords();
    ASSERT_FALSE(truth.empty());
    ScoreHeader* h = doc->GetEditorHeader();
    if (c.missedTime) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
      const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
      int change = -1;
      for (int at = 0, seen = 0; at <= sb->m_nLastRecord && change < 0;) {
        const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
        if (r->m_nLength == 0) break;
        if (r->m_dwTag == kTagTimeSig && seen++ == 1) change = at;
        at += r->m_nLength;
      }
      ASSERT_GE(change, 0) << "the page changes time within its first system";
      ASSERT_GE(DeleteKindAt(h, SK_TIME_SIG, {-1, change}), 0);
      ASSERT_NE(NoteString(Played()), NoteString(truth)) << "the lower staff keeps the old time";
    }
    LeaveToHeader(h, kEditRow);
    if (c.rowOnPart)
      ASSERT_TRUE(GoToPart(h, kEditRow, 0));
    else
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_TRUE(doc->OnUnifyAfterRecognition()) << "the page's systems differ in key";
    EXPECT_EQ(NoteString(Played()), NoteString(truth));
    EXPECT_EQ(MovedChords(places, Chords()), 0);
  }
}

}  // namespace
}  // namespace vuvoze::test
