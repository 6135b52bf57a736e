/*
 * Keeps the newest record put and the newest one played beside the ring, and lets a turn of
 * direction switch which of them GetLastPut answers.
 */
#include "platform/timing/event_buffer.h"

namespace vuvoze {

bool CEventBuffer::Put(const PlaybackRecord& record) {
  if (!m_ring.Push(record)) return false;
  m_lastPut = record;
  m_bPutAny = true;
  m_bTurned.store(false, std::memory_order_release);
  return true;
}

bool CEventBuffer::GetLastPut(PlaybackRecord& record) const {
  if (m_bTurned.load(std::memory_order_acquire)) {
    if (!m_bPlayedAny) return false;
    record = m_lastPlayed;
    return true;
  }
  if (!m_bPutAny) return false;
  record = m_lastPut;
  return true;
}

void CEventBuffer::Turn(int direction) {
  direction = direction < 0 ? -1 : 1;
  if (m_direction.load(std::memory_order_relaxed) == direction) return;
  m_ring.DropAll();
  m_bTurned.store(true, std::memory_order_release);
  // Published last, so a reader that sees the new direction also sees the turn that came with it.
  m_direction.store(direction, std::memory_order_release);
}

}  // namespace vuvoze
