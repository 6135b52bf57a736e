/*
 * Tracks the chords and syllables lit during playback. Head and tail are counters reduced modulo
 * 64 on access, so their difference is the number of entries held and equality means none. A chord
 * ending in mid-ring is blanked by a zero stem and stays until an end of the ring shrinks over it.
 * Marks displaced by later chords or syllables share one slot.
 */
#include "editor/follow_queue.h"

#include <cstddef>

namespace vuvoze {
namespace {

int PartOf(uint32_t position) { return int(position >> 24 & 0x1F); }

}  // namespace

void CFollowQueue::Reset() {
  m_nTail = m_nHead = 0;
  m_replaced = FollowMark{};
  for (auto& part : m_marks) part.fill(FollowMark{});
}

FollowMark* CFollowQueue::MarkOf(const FollowEntry& entry) {
  return const_cast<FollowMark*>(static_cast<const CFollowQueue*>(this)->MarkOf(entry));
}

const FollowMark* CFollowQueue::MarkOf(const FollowEntry& entry) const {
  // A part-staff beyond the table has no mark (the part index is five bits by construction).
  if (entry.partStaff >= kPartStaves) return nullptr;
  return &m_marks[std::size_t(PartOf(entry.position))][entry.partStaff];
}

bool CFollowQueue::RetireMark(const FollowEntry& entry, bool on) {
  FollowMark* mark = MarkOf(entry);
  if (!mark || mark->Empty()) return false;
  // Positions compare as whole numbers, so score-part outranks page, system and staff, and columns
  // decide only at equal positions. A mark at column 40 outlives a chord's start there, but not
  // its end.
  const bool before = mark->position < entry.position ||
                      (mark->position == entry.position && mark->column < int(entry.column)) ||
                      (!on && mark->position == entry.position && mark->column == int(entry.column));
  if (!before) return false;
  m_replaced = *mark;
  *mark = FollowMark{};
  return true;
}

bool CFollowQueue::AddNote(const FollowEntry& entry, bool on) {
  bool changed = false;
  if (on) {
    if (m_nTail == m_nHead || !At(m_nTail - 1).Matches(entry)) {
      Slot(m_nTail++) = entry;
      // The 65th entry has overwritten the oldest, index 64 falling on slot 0, so head moves on to
      // 1.
      if (m_nTail - m_nHead > uint32_t(kRingSize)) ++m_nHead;
      changed = true;
    }
  } else if (m_nTail != m_nHead) {
    if (At(m_nHead).Matches(entry)) {
      // With A, B and C held and B already blank, ending A carries head past both to C.
      Slot(m_nHead).stem = 0;
      while (m_nHead != m_nTail && At(m_nHead).stem == 0) ++m_nHead;
      changed = true;
    } else {
      for (uint32_t i = m_nHead + 1; i != m_nTail; ++i) {
        if (!At(i).Matches(entry)) continue;
        Slot(i).stem = 0;
        while (m_nTail != m_nHead && At(m_nTail - 1).stem == 0) --m_nTail;
        changed = true;
        break;
      }
    }
  }
  // Runs whether or not the ring held the chord, so an end without an entry can still retire a
  // mark.
  if (RetireMark(entry, on)) changed = true;
  return changed;
}

void CFollowQueue::DropPage(int page) {
  uint32_t kept = m_nHead;
  // Compacts in place: kept never passes i, so no entry is overwritten before it has been read.
  for (uint32_t i = m_nHead; i != m_nTail; ++i) {
    const FollowEntry e = At(i);
    if (int(e.position >> 16 & 0xFF) == (page & 0xFF)) continue;
    Slot(kept++) = e;
  }
  m_nTail = kept;
}

bool CFollowQueue::PopLit(FollowEntry* out) {
  while (m_nHead != m_nTail) {
    const FollowEntry e = At(m_nHead++);
    if (e.stem == 0) continue;
    *out = e;
    return true;
  }
  return false;
}

bool CFollowQueue::IsLit(const FollowEntry& entry) const {
  // A blanked entry keeps its position, so a zero stem would match it and pass for lit.
  if (entry.stem == 0) return false;
  for (uint32_t i = m_nHead; i != m_nTail; ++i)
    if (At(i).Matches(entry)) return true;
  return false;
}

int CFollowQueue::GetMark(const FollowEntry& entry) const {
  const FollowMark* mark = MarkOf(entry);
  return mark && !mark->Empty() && mark->column == int(entry.column) && mark->position == entry.position
             ? mark->verse
             : -1;
}

bool CFollowQueue::SetMark(const FollowEntry& entry, int verse) {
  FollowMark* mark = MarkOf(entry);
  if (!mark) return true;
  // Another verse on the same column overwrites the mark without passing through the slot.
  if (!mark->Empty() && (mark->column != int(entry.column) || mark->position != entry.position)) m_replaced = *mark;
  mark->column = int16_t(entry.column);
  mark->position = entry.position;
  mark->verse = int16_t(verse);
  return true;
}

void CFollowQueue::ClearMark(int part, int partStaff) {
  if (part < 0 || part >= kParts || partStaff < 0 || partStaff >= kPartStaves) return;
  FollowMark& mark = m_marks[std::size_t(part)][std::size_t(partStaff)];
  m_replaced = mark;
  mark = FollowMark{};
}

bool CFollowQueue::TakeReplaced(FollowMark* out) {
  if (m_replaced.Empty()) return false;
  *out = m_replaced;
  m_replaced = FollowMark{};
  return true;
}

}  // namespace vuvoze
