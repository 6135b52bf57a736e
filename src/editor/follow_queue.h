#pragma once
// CFollowQueue: what the score shows lit while its sequence plays. The score view puts each
// played chord and lyric syllable here as the follow messages arrive and takes them out
// again as they end; the editor's drawing asks it whether a chord or a syllable is lit, so a
// repaint of any kind shows the state of playback.
//
// Chords are kept in a ring of the last 64 started and not yet ended (an overflowing ring
// drops the oldest: it stays drawn lit until the next repaint). A lit syllable is kept per
// score-part and part-staff; a syllable replaced by a later one waits in one slot until the
// view has drawn it unlit.
//
// Positions are packed ScorePos values (scorecontext/score_context.h): the score-part index in
// the low five bits of the top byte, then page, system and staff. Offsets are record offsets
// in the staff's record area; a stem offset of 0 marks an entry that is no longer lit.

#include <array>
#include <cstdint>

namespace vuvoze {

struct FollowEntry {
  uint16_t column = 0;  // the chord column record
  uint16_t stem = 0;    // the stem record; 0: no longer lit
  uint32_t position = 0;
  uint16_t partStaff = 0;

  // Same chord: the same stem at the same position.
  bool Matches(const FollowEntry& e) const { return stem == e.stem && position == e.position; }
};

// A lit syllable: its chord column, position and verse; column -1 when none.
struct FollowMark {
  int16_t column = -1;
  uint32_t position = 0;
  int16_t verse = -1;
  bool Empty() const { return column < 0; }
};

class CFollowQueue {
 public:
  static constexpr int kRingSize = 64;
  static constexpr int kParts = 32;
  static constexpr int kPartStaves = 36;

  CFollowQueue() { Reset(); }

  // Nothing lit, no marks, no replaced mark.
  void Reset();

  // A chord starts (on) or ends (off) sounding. On: lit once (the same chord started twice in
  // a row stays one entry); the 65th lit chord drops the oldest. Off: the first matching
  // entry is unlit and the ring shrinks over unlit entries at its ends. Either way a syllable
  // mark of the same part-staff that lies before the chord goes to the replaced slot.
  // Returns whether anything changed (the ring or the marks).
  bool AddNote(const FollowEntry& entry, bool on);
  // Removes every entry on that page (of any score-part), keeping the order of the rest.
  void DropPage(int page);
  // Takes entries from the head until one is still lit; false when none is.
  bool PopLit(FollowEntry* out);
  // Whether the chord of the entry (stem and position) is lit.
  bool IsLit(const FollowEntry& entry) const;
  bool IsLit(uint16_t stem, uint32_t position) const { return IsLit(FollowEntry{0, stem, position, 0}); }

  // The verse lit on the entry's column (its part-staff's mark), -1 when none.
  int GetMark(const FollowEntry& entry) const;
  // The entry's part-staff lights the verse of its column; a different mark there first goes
  // to the replaced slot. True.
  bool SetMark(const FollowEntry& entry, int verse);
  // The mark of that part-staff goes to the replaced slot and is emptied.
  void ClearMark(int part, int partStaff);
  // A replaced mark waiting to be drawn unlit: copied out and the slot emptied; false when none.
  bool TakeReplaced(FollowMark* out);
  const FollowMark& Replaced() const { return m_replaced; }

  // Entries ever added (ring index modulo 64) and the first still held.
  uint32_t Tail() const { return m_nTail; }
  uint32_t Head() const { return m_nHead; }
  // The lit entries from head to tail (unlit ones between them included).
  int Count() const { return int(m_nTail - m_nHead); }
  const FollowEntry& At(uint32_t index) const { return m_ring[index % kRingSize]; }

 private:
  FollowEntry& Slot(uint32_t index) { return m_ring[index % kRingSize]; }
  FollowMark* MarkOf(const FollowEntry& entry);
  const FollowMark* MarkOf(const FollowEntry& entry) const;
  // A mark of the entry's part-staff that lies before it (or is the entry's own column as it
  // ends) goes to the replaced slot; true when one went.
  bool RetireMark(const FollowEntry& entry, bool on);

  uint32_t m_nTail = 0;
  uint32_t m_nHead = 0;
  std::array<FollowEntry, kRingSize> m_ring{};
  FollowMark m_replaced;
  std::array<std::array<FollowMark, kPartStaves>, kParts> m_marks;
};

}  // namespace vuvoze
