// An arpeggio across the two staves of a grand staff plays as one roll: from the lowest note
// of the lower staff up to the highest of the upper one, each note a step after the one below.

#include <algorithm>
#include <vector>

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze::test {
namespace {

constexpr uint16_t kArpeggioId = 7;
constexpr uint8_t kFullDuration = 128;  // the roll takes the chord's whole length
constexpr int kColumnBytes = 24;

class Arpeggio : public ConvertTest {
 protected:
  // Puts an arpeggio of the given staves before the first chord of `staff` and marks the
  // chord's stems as rolled.
  void RollFirstChord(int staff, int first, int last, uint8_t style) {
    ScoreHeader* h = score->header();
    CStoreContext context(score->store(), h);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, staff));
    StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
    int column = -1;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag != kTagChordColumn) return true;
      column = at;
      return false;
    });
    ASSERT_GE(column, 0);
    const Rect16 staffRect = block->m_rcStaff;
    const Rect16 chord = RecordAt(block, column)->m_rcBounds;
    SeekRecord(h, kEditRow, column + kColumnBytes);
    CArpgCursor arpeggio(&context, kEditRow, column + kColumnBytes);
    const int left = staffRect.left + chord.left - 20;
    ASSERT_GT(arpeggio.InsertBefore({left, staffRect.top, left + 16, staffRect.bottom}, kTagArpeggio, kArpeggioBytes,
                                    SK_ARPEGGIO),
              0);
    block = h->m_aRow[kEditRow].m_pStaff;
    uint8_t* a = RecordAt(block, column + kColumnBytes)->Bytes();
    SetRecU16(RecordAt(block, column + kColumnBytes), kArpeggioIdOffset, kArpeggioId);
    a[kArpeggioFirstStaffOffset] = uint8_t(first);
    a[kArpeggioLastStaffOffset] = uint8_t(last);
    a[kArpeggioStyleOffset] = style;
    a[kArpeggioPlaybackOffset] = kFullDuration;
    WalkRecords(block, column + kColumnBytes, [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagChordColumn || r->m_dwTag == kTagBarline) return false;
      if (r->m_dwTag == kTagStem) r->Bytes()[kStemArpeggioOffset] |= kStemArpeggioMark;
      return true;
    });
  }
};

// The keys of the notes in the order they start (ties by key).
std::vector<int> KeysInStartOrder(std::vector<SmfNote> notes) {
  std::sort(notes.begin(), notes.end(),
            [](const SmfNote& a, const SmfNote& b) { return a.onset != b.onset ? a.onset < b.onset : a.key < b.key; });
  std::vector<int> keys;
  for (const SmfNote& n : notes) keys.push_back(n.key);
  return keys;
}

TEST_F(Arpeggio, OneArpeggioAcrossTheStavesPlaysOneRollFromTheLowestNoteUp) {
  ASSERT_TRUE(Make("staff treble time=4/4\nv1: <c' e' g'>1\nstaff bass time=4/4\nv1: <c e g>1\n"));
  RollFirstChord(0, 0, 1, 0);
  RollFirstChord(1, 0, 1, 0);
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  LeaveStaff(h, kEditRow);
  CStoreContext context(score->store(), h);
  UpdateArpeggioLinks(&context, kEditRow);
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  const std::vector<SmfNote> notes = Notes();
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(KeysInStartOrder(notes), (std::vector<int>{48, 52, 55, 60, 64, 67}));
  // Six different start times: no two notes of the roll start together.
  std::vector<int64_t> onsets;
  for (const SmfNote& n : notes) onsets.push_back(n.onset);
  std::sort(onsets.begin(), onsets.end());
  EXPECT_EQ(std::unique(onsets.begin(), onsets.end()) - onsets.begin(), 6) << NoteString(notes);
}

}  // namespace
}  // namespace vuvoze::test
