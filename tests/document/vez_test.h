#pragma once
// What the score-file tests share: a fixture that scripts the user interface, checks that no
// memory block is left behind and installs a score-to-MIDI stand-in with recognisable
// playback values; loading bytes into a fresh store; finding fields in a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_env.h"
#include "document/score_doc_services.h"
#include "document/undo_temp_files.h"
#include "midi/drum_tracks.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "scoremidi/score_midi_api.h"
#include "store/store_test.h"

namespace vuvoze::test {

// Records what the document asks of the score-to-MIDI conversion; its tempo and velocity
// values are recognisable: tempo 60 + code, velocity 100 + code. The document's own calls go
// to `calls`; the calls the store makes on the document's behalf to RecordingBridge::calls
// (reach them through a RecordingBridge reference).
class RecordingDocMidi : public RecordingBridge {
 public:
  bool CreateScoreMidDoc(CScoreStore*, ScoreHeader*) override { return Log("CreateScoreMidDoc"); }
  bool RemoveScoreMidDoc(CScoreStore*) override { return Log("RemoveScoreMidDoc"); }
  void RefreshScoreMidiOutputs(CScoreStore*, ScoreHeader*) override { Log("RefreshScoreMidiOutputs"); }
  void SetScoreMidDocModified(CScoreStore*, ScoreHeader*, bool modified) override {
    Log(modified ? "SetScoreMidDocModified 1" : "SetScoreMidDocModified 0");
  }
  bool ConvertMidiToScore(CScoreEditor&, CScoreStore*) override { return Log("ConvertMidiToScore") && convertSucceeds; }
  int InitAllVoiceSettings(ScoreHeader*) override { return Log("InitAllVoiceSettings"); }
  int AssignVoiceChannels(ScoreHeader*) override { return Log("AssignVoiceChannels"); }
  bool SetScoreMidiTempo(CScoreStore*, ScoreHeader*, int bpm) override {
    return Log("SetScoreMidiTempo " + std::to_string(bpm));
  }
  int GetTempoMarkBpm(int code) override { return 60 + code; }
  int GetDynamicsVelocity(int code) override { return 100 + code; }

  int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

  std::vector<std::string> calls;
  bool convertSucceeds = true;

 private:
  bool Log(const std::string& call) {
    calls.push_back(call);
    return true;
  }
};

// Whole-score undo files in a folder of the test's own, installed while the object lives, so
// that structure edits of an open score document can be undone.
class InstalledUndoFiles {
 public:
  InstalledUndoFiles() : m_files(MakeTempDir("undo")), m_previous(SetScoreUndoFiles(&m_files)) {}
  ~InstalledUndoFiles() { SetScoreUndoFiles(m_previous); }

 private:
  CScoreUndoTempFiles m_files;
  IScoreUndoFiles* m_previous;
};

// A fresh store and context that a file is read into, destroyed with the object.
struct LoadedScore {
  LoadedScore() : store(CreateScoreStore()), context(std::make_unique<CScoreContext>(store, nullptr)) {}
  ~LoadedScore() {
    context.reset();
    DestroyScoreStore(store);
  }
  bool Load(std::string_view bytes) { return LoadVEZFromMemory(*context, drums, bytes, "test.vez"); }
  ScoreHeader* header() const { return context->m_pHeader; }

  CScoreStore* store;
  std::unique_ptr<CScoreContext> context;
  DrumTrackList drums;
};

class VezTest : public StoreTest {
 protected:
  RecordingDocMidi midi;
};

// The offset of the first occurrence of `what` in `bytes` at or after `from`; fails the test
// when there is none.
inline size_t Find(const std::string& bytes, std::string_view what, size_t from = 0) {
  const size_t at = bytes.find(what, from);
  EXPECT_NE(at, std::string::npos) << "not in the file: " << what;
  return at;
}
inline void PutBE16(std::string& bytes, size_t at, int value) {
  bytes[at] = char(uint8_t(value >> 8));
  bytes[at + 1] = char(uint8_t(value));
}
inline int GetBE16(const std::string& bytes, size_t at) { return uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]); }

// The record of the row's staff at offset.
inline const uint8_t* RecordAt(ScoreHeader* h, int row, int offset) {
  return h->m_aRow[row].m_pStaff->RecordArea() + offset;
}
// Offsets of the records of the row's staff, in order, up to the staff-end record.
inline std::vector<int> RecordOffsets(ScoreHeader* h, int row) {
  std::vector<int> out;
  const StaffBlock* sb = h->m_aRow[row].m_pStaff;
  for (int off = 0; off < sb->m_nUsed; off += sb->RecordArea()[off + kRecordLengthOffset]) {
    out.push_back(off);
    if (RecU32(sb->RecordArea(), off) == kTagStaffEnd) break;
  }
  return out;
}
// The tag word of four characters.
inline uint32_t TagWord(const char* tag) {
  return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 | uint32_t(uint8_t(tag[2])) << 16 |
         uint32_t(uint8_t(tag[3])) << 24;
}
// The nth record of the row's staff with that tag; null when none.
inline const uint8_t* FindRecord(ScoreHeader* h, int row, const char* tag, int nth = 0) {
  for (int off : RecordOffsets(h, row))
    if (RecU32(RecordAt(h, row, off), 0) == TagWord(tag) && nth-- == 0) return RecordAt(h, row, off);
  return nullptr;
}

}  // namespace vuvoze::test
