#pragma once
// The palette tools used through the score view: the editing fixture score opened in a view
// with the store's editor services and the score's sequence made by the conversion, as the
// program installs them; clicks and bands of the mouse in the palettes' edit modes; the
// score's bytes for Undo and Redo; what its sequence plays.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/undo_temp_files.h"
#include "editor/store_services.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "scorefile/vez_file.h"
#include "store/barlines.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/score_editor_bridge.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/palette_tools.h"
#include "view/view_fixture.h"

namespace vuvoze::test {

// Public, so that the tables of cases can reach the fixture.
class ToolEditing : public ::testing::Test {
 public:
  // Whole-score undo steps keep their snapshots in files, as the program keeps them.
  ToolEditing()
      : m_previousMidi(SetScoreMidi(&m_midi)),
        m_undoFiles(MakeTempDir("tool undo")),
        m_previousUndoFiles(SetScoreUndoFiles(&m_undoFiles)) {}
  ~ToolEditing() override {
    m_harness.reset();
    SetScoreUndoFiles(m_previousUndoFiles);
    SetScoreMidi(m_previousMidi);
  }

  void SetUp() override {
    m_dir = MakeTempDir("tools");
    m_path = m_dir / "tool fixture.vez";
    std::string error;
    ASSERT_TRUE(WriteEditFixtureScore(m_path, &error)) << error;
    OpenScore();
  }
  // Opens the score at m_path in the view, the whole first system in the window.
  void OpenScore() {
    m_view = m_harness->Open(m_path.string());
    ASSERT_NE(m_view, nullptr);
    m_view->parentWidget()->resize(1400, 1000);
    ViewHarness::Pump();
    // At half size the whole system lies in the window.
    m_view->SetZoom(kZoom100 - 1);
    m_view->ScrollToDevicePoint(0, 0);
    ViewHarness::Pump();
    // The fixture is written with provisional measure numbers and barlines that stop at each
    // staff; an undo or redo of a system joins the barlines and numbers the measures again, so
    // the score starts as the program leaves a system.
    ASSERT_TRUE(Enter(0));
    ASSERT_EQ(UpdateBarlines(H(), kDepthSystem, true), 0);
    ASSERT_TRUE(Enter(0));
  }

  CEMFDoc& Doc() { return *m_harness->Document(); }
  CScoreEditor& Ed() { return *Doc().m_pEditor; }
  ScoreHeader* H() { return Ed().GetScore(); }
  bool Enter(int staff) {
    ScoreHeader* h = H();
    return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
           GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, staff);
  }
  StaffBlock* Staff() { return Ed().GetStaffBlock(kEditRow); }
  // The offset of the n-th record of tag on row 0's staff; -1.
  int Nth(uint32_t tag, int n = 0) {
    int found = -1, seen = 0;
    WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == tag && seen++ == n) found = at;
      return found < 0;
    });
    return found;
  }
  // The records of tag on a staff.
  int Count(int staff, uint32_t tag) {
    Enter(staff);
    int n = 0;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == tag;
      return true;
    });
    Enter(0);
    return n;
  }
  SymbolRecord* At(int offset) { return RecordAt(Staff(), offset); }
  Rect PageRect(int offset) {
    Rect r;
    At(offset)->m_rcBounds.ToRect(&r);
    const Rect16 s = Staff()->m_rcStaff;
    return {r.left + s.left, r.top + s.top, r.right + s.left, r.bottom + s.top};
  }
  // The head of the n-th stem of a staff at its staff step.
  Point Head(int staff, int n, int step) {
    Enter(staff);
    const Point p{PageRect(Nth(kTagStem, n)).left + 4, EditStepY(staff == 0 ? kEditTrebleTop : kEditBassTop, step)};
    Enter(0);
    return p;
  }
  std::string Bytes() {
    std::string bytes;
    EXPECT_TRUE(EncodeVEZ(Ed(), DrumTrackList(), bytes));
    return bytes;
  }
  // The notes the score's sequence plays, in time order (96 ticks a quarter).
  std::vector<SmfNote> Played() {
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    if (!doc) return {};
    std::vector<uint8_t> bytes;
    if (!doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {};
    std::vector<SmfNote> notes = NotesOf(ReadSmf(bytes), 96);
    std::sort(notes.begin(), notes.end());
    return notes;
  }
  QPoint Client(Point page) { return m_view->PageToClient({page.x, page.y, page.x, page.y}).topLeft(); }
  void Mouse(QEvent::Type type, Point page, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF at(Client(page));
    QMouseEvent e(type, at, m_view->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(m_view, &e);
  }
  // The palettes in an edit mode with a tool.
  void Use(uint32_t mode, int tool) {
    m_harness->Palettes().SetMode(kEditModeMask, mode);
    if (tool && m_harness->Palettes().GetCurrentTool() != tool) m_harness->Palettes().SelectTool(tool);
  }
  void Click(Point at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, at, button, button);
    Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    ViewHarness::Pump();
    Enter(0);
  }
  void Drag(Point from, Point to) {
    Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ViewHarness::Pump();
    Enter(0);
  }
  bool Route(uint32_t id) { return m_harness->Frame().route(id); }
  // The records of every staff of the system, each barline's link to the sequence (+16) left
  // out: undoing or redoing a system builds the sequence again, which links the barlines anew.
  std::string RecordsWithoutSequenceLinks() {
    std::string out;
    for (int staff : {0, 1}) {
      Enter(staff);
      WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
        std::string bytes(reinterpret_cast<const char*>(r), r->m_nLength);
        if (r->m_dwTag == kTagBarline && bytes.size() >= 18) bytes[16] = bytes[17] = 0;
        out += bytes;
        return true;
      });
    }
    Enter(0);
    return out;
  }
  // RecordsWithoutSequenceLinks with each record's selected bit left out, for steps around a
  // selection: a press clears the selection before its step, and the step's snapshots keep the
  // symbols, not what was selected.
  std::string RecordsWithoutSelection() {
    std::string out = RecordsWithoutSequenceLinks();
    for (size_t at = 0; at + 6 <= out.size();) {
      const size_t length = uint8_t(out[at + 4]);
      if (length == 0) break;
      out[at + 5] = char(out[at + 5] & ~kRecordSelected);
      at += length;
    }
    return out;
  }
  // One undo step that gives back the symbols `before` (selection aside), and its redo `after`.
  void ExpectOneUndoStepOfSymbols(const std::string& before, const std::string& after, const char* what) {
    ASSERT_TRUE(Doc().CanEditUndo()) << what;
    EXPECT_TRUE(Doc().OnEditUndo()) << what;
    Enter(0);
    EXPECT_EQ(FirstDifference(RecordsWithoutSelection(), before), "same") << what << ": undo";
    EXPECT_TRUE(Doc().OnEditRedo()) << what;
    Enter(0);
    EXPECT_EQ(FirstDifference(RecordsWithoutSelection(), after), "same") << what << ": redo";
    EXPECT_TRUE(Doc().OnEditUndo()) << what;
    Enter(0);
  }
  // Where two encodings of the score first differ, for a readable failure; "same".
  static std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "same";
    auto hex = [&](const std::string& s) {
      std::string out;
      char buf[4];
      for (size_t k = i >= 8 ? i - 8 : 0; k < std::min(s.size(), i + 24); ++k) {
        std::snprintf(buf, sizeof buf, "%02x ", uint8_t(s[k]));
        out += buf;
      }
      return out;
    };
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i) + ":\n  " + hex(a) + "\n  " + hex(b);
  }
  // One undo step that gives back `before`, and its redo `after`.
  void ExpectOneUndoStep(const std::string& before, const std::string& after, const char* what) {
    ASSERT_TRUE(Doc().CanEditUndo()) << what;
    EXPECT_TRUE(Doc().OnEditUndo()) << what;
    Enter(0);
    // One undo gives back the bytes before: the action was one step.
    EXPECT_EQ(FirstDifference(Bytes(), before), "same") << what << ": undo";
    EXPECT_TRUE(Doc().OnEditRedo()) << what;
    Enter(0);
    EXPECT_EQ(FirstDifference(Bytes(), after), "same") << what << ": redo";
    EXPECT_TRUE(Doc().OnEditUndo()) << what;
    Enter(0);
  }

  CScoreMidiService m_midi{&EditorStoreServices()};
  IScoreMidi* m_previousMidi;
  CScoreUndoTempFiles m_undoFiles;
  IScoreUndoFiles* m_previousUndoFiles;
  std::filesystem::path m_dir, m_path;
  std::unique_ptr<ViewHarness> m_harness = std::make_unique<ViewHarness>();
  CEMFView* m_view = nullptr;
};

}  // namespace vuvoze::test
