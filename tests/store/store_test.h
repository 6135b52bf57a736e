#pragma once
// What the store's tests share: a fixture that scripts the user interface and checks that
// every memory block a test made is freed again, and a bridge that records what the store
// asks of the score-to-MIDI conversion.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/ui_recorder.h"
#include "scoremidi/score_midi_api.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { m_liveBlocks = MemLiveBlocks(); }
  void TearDown() override {
    MemFailAfter(-1);
    EXPECT_EQ(MemLiveBlocks(), m_liveBlocks) << "a test left memory blocks behind";
  }
  // The texts of the messages shown so far.
  std::vector<std::string> Shown() const { return ui.Texts(); }

  ScriptedUi ui;
  ScopedUserInterface scopedUi{ui};
  size_t m_liveBlocks = 0;
};

// A score of one staff (40 pixels high) with row 0 standing on it.
class OneStaffTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  }
  TestScore score;
  ScoreHeader* h = score.header;
};

// Records the calls of the store and answers InsertNoteMidiEvents with running link words.
class RecordingBridge : public IScoreMidi {
 public:
  RecordingBridge() : m_previous(SetScoreMidi(this)) {}
  ~RecordingBridge() override { SetScoreMidi(m_previous); }

  int ResetVoicePlayback(ScoreHeader* h) override { return Log("ResetVoicePlayback", h); }
  int ClearVoiceChannels(ScoreHeader* h) override { return Log("ClearVoiceChannels", h); }
  int InitPartVoiceSettings(ScoreHeader* h, int row) override {
    return Log("InitPartVoiceSettings part=" + std::to_string(GetPartIndex(h, row)), h);
  }
  void EnsureScoreVoiceTrack(CScoreStore*, ScoreHeader* h, int part, int staffNumber) override {
    Log("EnsureScoreVoiceTrack part=" + std::to_string(part) + " staff=" + std::to_string(staffNumber), h);
  }
  uint16_t InsertNoteMidiEvents(const BarlineMidiEvent& e) override {
    Log("InsertNoteMidiEvents offset=" + std::to_string(e.offset) + " staff=" + std::to_string(e.staffNumber) +
            " index=" + std::to_string(e.staffIndex),
        e.header);
    return m_nextLink++;
  }
  void UpdateScoreMidiRepeats(CScoreStore*, ScoreHeader* h) override { Log("UpdateScoreMidiRepeats", h); }
  int RebuildScoreMidi(ScoreHeader* h, int row, int progress) override {
    return Log("RebuildScoreMidi row=" + std::to_string(row) + " progress=" + std::to_string(progress), h);
  }
  int UpdateMidiForStaff(ScoreHeader* h, int, int staff, int system, int page, int part, int) override {
    return Log("UpdateMidiForStaff " + std::to_string(part) + "/" + std::to_string(page) + "/" +
                   std::to_string(system) + "/" + std::to_string(staff),
               h);
  }

  std::vector<std::string> calls;
  std::vector<ScoreHeader*> headers;
  uint16_t m_nextLink = 0x1000;

 private:
  int Log(const std::string& call, ScoreHeader* h) {
    calls.push_back(call);
    headers.push_back(h);
    return 1;
  }
  IScoreMidi* m_previous;
};

// Moves a row up to `depth` (it must stand at least that deep).
inline void LeaveTo(ScoreHeader* h, int row, int depth) {
  if (depth < kDepthStaff) LeaveStaff(h, row);
  if (depth < kDepthSystem) LeaveSystem(h, row);
  if (depth < kDepthPage) LeavePage(h, row);
  if (depth < kDepthPart) LeavePart(h, row);
}

// The bytes of the row's staff block.
inline std::vector<uint8_t> StaffBytes(ScoreHeader* h, int row) {
  const StaffBlock* sb = h->m_aRow[row].m_pStaff;
  return std::vector<uint8_t>(sb->Bytes(), sb->Bytes() + sb->m_nCapacity);
}

}  // namespace vuvoze::test
