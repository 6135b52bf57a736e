#pragma once
// What the tests of the score operations (barlines, signatures, markings, chord edits) share:
// a bridge that logs every call the operations make into the score's MIDI sequence, a score
// of several staves with row 0 on one of them, and small readers of records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {

// RecordingBridge that also logs the calls that keep the sequence in step with edits, and
// answers the time of a linked object as 1000 + its link word.
class MidiLog : public RecordingBridge {
 public:
  int UpdateMidiAtCursor(ScoreHeader*, int, int offset) override {
    calls.push_back("AtCursor " + std::to_string(offset));
    return 1;
  }
  int32_t GetScoreNoteEndTime(CScoreStore*, ScoreHeader*, int, int, uint16_t link) override {
    return link ? 1000 + link : -1;
  }
  void SetNoteMidiFlags(const BarlineMidiEvent& e) override {
    calls.push_back("SetNoteMidiFlags link=" + std::to_string(e.oldLink) + " after=" + std::to_string(e.dotsAfter) +
                    " before=" + std::to_string(e.dotsBefore));
  }
  void RemoveScoreNoteEvents(CScoreStore*, ScoreHeader*, int, int, uint16_t link, int index) override {
    calls.push_back("RemoveScoreNoteEvents link=" + std::to_string(link) + " index=" + std::to_string(index));
  }
  int UpdateMidiForSymbol(const SymbolMidiUpdate& u) override {
    calls.push_back("ForSymbol " + std::to_string(u.offset) + " end=" + std::to_string(u.endOffset) + "@" +
                    std::to_string(u.endSystem));
    return 1;
  }
  // The logged calls that start with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
};

// A test on a score of `staves` staves a system (40 pixels high, 100 apart), row 0 entered on
// staff `staff` of system 0.
class ScoreOpsTest : public StoreTest {
 protected:
  void Start(const ScoreShape& shape, int staff = 0) {
    score.reset();  // first, so that the new score's store stays the current one
    score = std::make_unique<TestScore>(shape);
    ASSERT_TRUE(score->ok());
    h = score->header;
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, staff));
  }
  void TearDown() override {
    score.reset();
    StoreTest::TearDown();
  }
  // Row `row` on staff `staff` of the part's page and system.
  void Enter(int staff, int system = 0, int page = 0, int row = kEditRow) {
    ASSERT_TRUE(EnterStaff(h, row, 0, page, system, staff));
  }
  // The page point of staff x `x` at the middle of row 0's staff.
  Point At(int x, int row = kEditRow) const {
    const Rect16 r = h->m_aRow[row].m_pStaff->m_rcStaff;
    return {r.left + x, (r.top + r.bottom) / 2};
  }
  // The offsets of the row's records of `kind`, in order.
  std::vector<int> OffsetsOf(int kind, int row = kEditRow) {
    std::vector<int> out;
    const StaffBlock* sb = h->m_aRow[row].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord;) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
      if (GetKindOfTag(r) == kind) out.push_back(at);
      if (r->m_nLength == 0) break;
      at += r->m_nLength;
    }
    return out;
  }
  SymbolRecord* Record(int offset, int row = kEditRow) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + offset);
  }
  // The tags of the row's staff from the first record, one string ("sbeg clef barl send").
  std::string Tags(int row = kEditRow) const {
    std::string out;
    const StaffBlock* sb = h->m_aRow[row].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord;) {
      const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
      out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(r), 4);
      if (r->m_nLength == 0) break;
      at += r->m_nLength;
    }
    return out;
  }

  std::unique_ptr<TestScore> score;
  ScoreHeader* h = nullptr;
  MidiLog midi;
};

}  // namespace vuvoze::test
