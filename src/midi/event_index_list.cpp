/*
 * Keeps an ordered list of object pointers as doubly linked nodes inside one movable memory block.
 * Links and positions are 16-bit node indices, not addresses, so they stay valid when the block
 * grows and moves; index 0 means none. Freed nodes below the high-water mark wait in a second
 * chain that uses the same link fields, and a null object marks a node as free. Insertion takes a
 * node from that chain or raises the mark, then links it; removal unlinks first and frees after.
 * The list does not own the objects: clearing it releases only the block.
 */
#include "midi/event_index_list.h"

#include <algorithm>

namespace vuvoze {

// Locks the block for one operation unless the list is already locked (by Lock or an outer
// operation); always reads the current handle, which growth may replace meanwhile.
class CEventIndexList::Access {
 public:
  explicit Access(const CEventIndexList& list) : m_list(list) {
    if (list.m_hBlock && !list.m_pNodes) {
      list.m_pNodes = static_cast<Node*>(MemLock(list.m_hBlock));
      m_locked = list.m_pNodes != nullptr;
    }
  }
  // Unlocks through the list's current handle, because Grow may have replaced the block since the
  // constructor locked it. A nested Access finds the nodes already locked, leaves m_locked false
  // and so unlocks nothing.
  ~Access() {
    if (m_locked && m_list.m_pNodes) {
      MemUnlock(m_list.m_hBlock);
      m_list.m_pNodes = nullptr;
    }
  }
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

 private:
  const CEventIndexList& m_list;
  bool m_locked = false;
};

CEventIndexList::~CEventIndexList() { RemoveAll(); }

void CEventIndexList::RemoveAll() {
  if (m_hBlock) {
    if (m_pNodes) MemUnlock(m_hBlock);
    MemFree(m_hBlock);
  }
  m_hBlock = 0;
  m_pNodes = nullptr;
  m_wHead = m_wTail = m_wFreeHead = m_wCapacity = m_wCount = m_wFreeCount = m_wHigh = 0;
  // Locks still held are dropped with the block; an Unlock that comes later finds the count at 0
  // and does nothing.
  m_wLockCount = 0;
}

// Locks nest by count, and the block is released at the last Unlock. With no block yet it returns
// 0 and counts nothing.
int CEventIndexList::Lock() const {
  if (!m_hBlock) return 0;
  if (m_wLockCount == 0 && !m_pNodes) m_pNodes = static_cast<Node*>(MemLock(m_hBlock));
  return ++m_wLockCount;
}

int CEventIndexList::Unlock() const {
  if (m_wLockCount == 0) return 0;
  if (--m_wLockCount == 0 && m_pNodes) {
    MemUnlock(m_hBlock);
    m_pNodes = nullptr;
  }
  return m_wLockCount;
}

CEventIndexList::Node* CEventIndexList::Nodes() const { return m_pNodes; }

uint16_t CEventIndexList::GrownCapacity(uint16_t capacity) {
  // Multiplied in 32 bits, since the product can exceed 16 bits before the division and the cap.
  uint32_t grown = uint32_t(capacity) * kGrowthPercent / 100;
  return uint16_t(std::min<uint32_t>(grown, kMaxCapacity));
}

// The block is not zeroed: a node above the high-water mark is never read, and each one is
// written whole when the mark passes it. Zeroing 1,000 nodes for every track read showed in
// the profile of reading many small files.
bool CEventIndexList::EnsureBlock() {
  if (m_hBlock) return true;
  for (int attempt = 0; attempt < 2 && !m_hBlock; ++attempt)
    m_hBlock = MemAlloc(kMemMovable, size_t(kInitialCapacity) * sizeof(Node));
  if (!m_hBlock) return false;
  m_wCapacity = kInitialCapacity;
  return true;
}

// Unlocks the block so that it can move, and locks it again afterwards if it was locked, even when
// growth failed and the old block stays in use. A Node pointer read before this call is stale
// after it; callers must ask Nodes() again.
bool CEventIndexList::Grow(uint16_t newCapacity) {
  bool wasLocked = m_pNodes != nullptr;
  if (wasLocked) MemUnlock(m_hBlock);
  m_pNodes = nullptr;
  MemHandle grown = 0;
  for (int attempt = 0; attempt < 2 && !grown; ++attempt)
    grown = ReallocGlobalBlock(m_hBlock, size_t(newCapacity) * sizeof(Node), kMemMovable);
  if (grown && grown != m_hBlock) {
    MemFree(m_hBlock);
    m_hBlock = grown;
  }
  if (grown) m_wCapacity = newCapacity;
  if (wasLocked) m_pNodes = static_cast<Node*>(MemLock(m_hBlock));
  return grown != 0;
}

// Takes a given free node out of the middle of the chain, or the chain's head when index is 0 or
// above the mark. Returns 0 when the node holds an object.
uint16_t CEventIndexList::TakeFreeNode(uint16_t index) {
  if (!m_hBlock || m_wFreeHead == 0) return 0;
  Access access(*this);
  Node* n = Nodes();
  if (index == 0 || index > m_wHigh) index = m_wFreeHead;
  if (n[index].object) return 0;
  uint16_t prev = n[index].prev;
  uint16_t next = n[index].next;
  if (prev)
    n[prev].next = next;
  else
    m_wFreeHead = next;
  if (next) n[next].prev = prev;
  n[index].next = n[index].prev = 0;
  --m_wFreeCount;
  return index;
}

void CEventIndexList::PutFreeNode(uint16_t index) {
  if (index == 0 || index >= m_wCapacity) return;
  Access access(*this);
  Node* n = Nodes();
  n[index].object = nullptr;
  n[index].next = m_wFreeHead;
  n[index].prev = 0;
  if (m_wFreeHead) n[m_wFreeHead].prev = index;
  m_wFreeHead = index;
  ++m_wFreeCount;
}

uint16_t CEventIndexList::AllocNode() {
  if (!EnsureBlock()) return 0;
  Access locked(*this);
  uint16_t index = 0;
  if (m_wFreeHead) {
    index = TakeFreeNode(0);
  } else {
    // Index 0 is never handed out, so a block of 1,000 nodes holds 999 objects: with the mark at
    // 999 the next request must grow it.
    if (uint32_t(m_wHigh) + 1 >= m_wCapacity) {
      if (m_wCapacity >= kMaxCapacity || !Grow(GrownCapacity(m_wCapacity))) return 0;
    }
    index = ++m_wHigh;
    Nodes()[index] = Node{};
  }
  // The node still has a null object and looks free, so the caller must store an object before
  // another operation tests it.
  if (index) ++m_wCount;
  return index;
}

uint16_t CEventIndexList::AllocNodeAt(uint16_t index) {
  if (index == 0) return 0;
  if (!EnsureBlock()) return 0;
  Access locked(*this);
  if (m_wFreeHead && index <= m_wHigh) {
    uint16_t taken = TakeFreeNode(index);
    if (taken) ++m_wCount;
    return taken;
  }
  if (index <= m_wHigh) return 0;  // in use
  if (index >= m_wCapacity) {
    if (index >= kMaxCapacity) return 0;
    uint16_t capacity = m_wCapacity;
    while (capacity <= index) capacity = GrownCapacity(capacity);
    if (!Grow(capacity)) return 0;
  }
  // The skipped nodes go to the free chain. With the mark at 3 and index 7, nodes 4, 5 and 6
  // become free and the mark moves to 7.
  for (uint16_t i = uint16_t(m_wHigh + 1); i < index; ++i) PutFreeNode(i);
  Nodes()[index] = Node{};
  m_wHigh = index;
  ++m_wCount;
  return index;
}

// Expects a node already unlinked, since its links are overwritten here.
void CEventIndexList::FreeNode(uint16_t index) {
  Access access(*this);
  Node* n = Nodes();
  if (index == m_wHigh) {
    n[index] = Node{};
    --m_wHigh;
    // The high-water mark never rests on a free node.
    while (m_wHigh != 0 && !n[m_wHigh].object) {
      // Must come before the mark is lowered, because TakeFreeNode treats an index above the mark
      // as a request for the chain's head. If 3 and 4 are free and 5 is removed, the mark falls
      // from 5 to 2 and both leave the chain.
      TakeFreeNode(m_wHigh);
      n[m_wHigh] = Node{};
      --m_wHigh;
    }
  } else {
    PutFreeNode(index);
  }
  --m_wCount;
}

bool CEventIndexList::InList(uint16_t pos) const {
  if (pos == 0 || pos > m_wHigh || !m_hBlock) return false;
  Access access(*this);
  return Nodes()[pos].object != nullptr;
}

// Needs the block locked by the caller. A prev of 0 makes the node the head, a next of 0 the tail.
void CEventIndexList::Link(uint16_t node, uint16_t prev, uint16_t next) {
  Node* n = Nodes();
  n[node].prev = prev;
  n[node].next = next;
  if (prev)
    n[prev].next = node;
  else
    m_wHead = node;
  if (next)
    n[next].prev = node;
  else
    m_wTail = node;
}

void CEventIndexList::Unlink(uint16_t node) {
  Node* n = Nodes();
  uint16_t prev = n[node].prev;
  uint16_t next = n[node].next;
  if (prev)
    n[prev].next = next;
  else
    m_wHead = next;
  if (next)
    n[next].prev = prev;
  else
    m_wTail = prev;
  n[node].prev = n[node].next = 0;
}

void* CEventIndexList::GetHead() const { return GetAt(m_wHead); }

void* CEventIndexList::GetTail() const { return GetAt(m_wTail); }

void* CEventIndexList::GetAtUnlocked(uint16_t pos) const {
  if (pos == 0 || pos > m_wHigh || !m_hBlock) return nullptr;
  Access access(*this);
  return Nodes()[pos].object;
}

// Returns the object at pos and moves pos on before the caller uses it, so that object may be
// removed during a walk.
void* CEventIndexList::GetNext(uint16_t& pos, bool forward) const {
  if (pos == 0 || pos > m_wHigh || !m_hBlock) return nullptr;
  Access access(*this);
  const Node& node = Nodes()[pos];
  if (!node.object) {
    // A free node's links belong to the free chain, so the walk ends here.
    pos = 0;
    return nullptr;
  }
  pos = forward ? node.next : node.prev;
  return node.object;
}

uint16_t CEventIndexList::StepUnlocked(uint16_t pos, bool forward) const {
  if (pos == 0 || pos > m_wHigh || !m_hBlock) return 0;
  Access access(*this);
  const Node& node = Nodes()[pos];
  if (!node.object) return 0;
  return forward ? node.next : node.prev;
}

uint16_t CEventIndexList::AddHead(void* object) { return InsertAfter(0, object); }

uint16_t CEventIndexList::AddTail(void* object) { return InsertBefore(0, object); }

uint16_t CEventIndexList::Insert(uint16_t pos, void* object, bool before) {
  if (!object || (pos && !InList(pos))) return 0;
  Access access(*this);
  uint16_t node = AllocNode();
  if (!node) return 0;
  // When the first insertion creates the block, the Access above had nothing to lock; this one
  // does.
  Access locked(*this);
  Node* n = Nodes();  // read after the allocation, which may have moved the block
  n[node].object = object;
  if (before)
    Link(node, pos ? n[pos].prev : m_wTail, pos);
  else
    Link(node, pos, pos ? n[pos].next : m_wHead);
  return node;
}

uint16_t CEventIndexList::InsertBefore(uint16_t pos, void* object) { return Insert(pos, object, true); }

uint16_t CEventIndexList::InsertAfter(uint16_t pos, void* object) { return Insert(pos, object, false); }

void CEventIndexList::RemoveAt(uint16_t pos) {
  if (!InList(pos)) return;
  Access access(*this);
  Unlink(pos);
  FreeNode(pos);
}

void* CEventIndexList::RemoveTail() {
  if (!m_wTail) return nullptr;
  Access access(*this);
  uint16_t pos = m_wTail;
  void* object = Nodes()[pos].object;
  Unlink(pos);
  FreeNode(pos);
  return object;
}

uint16_t CEventIndexList::Move(uint16_t target, uint16_t node, bool before) {
  if (!InList(node) || (target && !InList(target))) return 0;
  Access access(*this);
  Node* n = Nodes();
  // Where the node would go: between prev and next (target 0: the end, or the head).
  uint16_t prev = before ? (target ? n[target].prev : m_wTail) : target;
  uint16_t next = before ? target : (target ? n[target].next : m_wHead);
  // Without this test, moving B before C in A, B, C would link B to itself, as B is already C's
  // prev.
  if (node == target || node == prev || node == next) return node;  // already there
  Unlink(node);
  Link(node, prev, next);
  return node;
}

uint16_t CEventIndexList::MoveBefore(uint16_t target, uint16_t node) { return Move(target, node, true); }

uint16_t CEventIndexList::MoveAfter(uint16_t target, uint16_t node) { return Move(target, node, false); }

void CEventIndexList::SetAt(uint16_t pos, void* object) {
  if (!object || pos == 0) return;
  Access access(*this);
  if (InList(pos)) {
    Nodes()[pos].object = object;
    return;
  }
  // A position not in use is claimed and appended at the tail: setting 5, 2 and 9 on an empty list
  // gives that order, whatever the indices.
  uint16_t node = AllocNodeAt(pos);
  if (!node) return;
  Access locked(*this);
  Nodes()[node].object = object;
  Link(node, m_wTail, 0);
}

}  // namespace vuvoze
