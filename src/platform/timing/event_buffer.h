#pragma once
// A circular buffer of playback records between the program (which appends) and the timing
// thread (which takes them as they come due): a lock-free single-producer single-consumer
// queue with the direction of play beside it.
//
// Playing backward happens only while the play position is dragged (scrubbing): when the
// direction turns, the timing side drops the records still ahead in the old direction and
// remembers the last one it played, which the program then reads through GetLastPut to walk
// its event cursor back into step.

#include <atomic>
#include <cstdint>

#include "platform/timing/spsc_ring.h"
#include "platform/timing/timing_types.h"

namespace vuvoze {

class CEventBuffer {
 public:
  explicit CEventBuffer(size_t capacity) : m_ring(capacity) {}

  size_t Capacity() const { return m_ring.Capacity(); }
  bool IsFull() const { return m_ring.Full(); }
  bool IsEmpty() const { return m_ring.Empty(); }
  size_t Size() const { return m_ring.Size(); }

  // Program side (the producer).
  bool Put(const PlaybackRecord& record);
  // The newest record put, or after a turn of direction the last one played; false when
  // there is none.
  bool GetLastPut(PlaybackRecord& record) const;
  int Direction() const { return m_direction.load(std::memory_order_acquire); }

  // Timing side (the consumer). For an input buffer the roles swap: the timing thread puts
  // and the program takes (Take).
  const PlaybackRecord* Peek() const { return m_ring.Peek(); }
  bool Take(PlaybackRecord& record) { return m_ring.Pop(record); }
  // Marks a record played (remembered for a turn of direction).
  void NotePlayed(const PlaybackRecord& record) { m_lastPlayed = record, m_bPlayedAny = true; }
  // Turns the direction (+1 or -1): drops what is ahead and makes the last played record the
  // one GetLastPut answers. Nothing happens when the direction is already that one.
  void Turn(int direction);

 private:
  CSpscRing<PlaybackRecord> m_ring;
  std::atomic<int> m_direction{1};
  PlaybackRecord m_lastPut;
  bool m_bPutAny = false;
  PlaybackRecord m_lastPlayed;
  bool m_bPlayedAny = false;
  // Set by a turn: GetLastPut answers the last played record until the next Put.
  std::atomic<bool> m_bTurned{false};
};

}  // namespace vuvoze
