#pragma once
// The one container of the sequence model: a doubly linked list of object pointers whose
// nodes live in a single movable memory block and are named by 16-bit indexes.
//
// A node keeps its index for as long as it stays in the list, so an object can remember where
// it sits (an event its place in its track and in the selection, a tool its place in its
// view's list) and every step, removal or move is a direct step on a node, never a search.
// Index 0 is never a node: it means "none" in links and positions.
//
// Growth: the first insertion allocates 1,000 nodes; the block then grows by half (integer
// arithmetic) up to 0xFFFE nodes, so the largest index ever handed out is 0xFFFD and a list
// holds at most 65,533 objects. A failed allocation is retried once; when it fails again the
// insertion returns 0 and the list is unchanged.
//
// The list owns its nodes, never the objects. Null objects cannot be stored.

#include <cstddef>
#include <cstdint>

#include "platform/core/memory.h"

namespace vuvoze {

class CEventIndexList {
 public:
  static constexpr uint16_t kInitialCapacity = 1000;
  static constexpr uint16_t kMaxCapacity = 0xFFFE;
  static constexpr uint16_t kMaxIndex = kMaxCapacity - 1;  // 65,533 nodes at most
  static constexpr int kGrowthPercent = 150;

  CEventIndexList() = default;
  ~CEventIndexList();
  CEventIndexList(const CEventIndexList&) = delete;
  CEventIndexList& operator=(const CEventIndexList&) = delete;

  // Frees the block; the list is empty and has no block.
  void RemoveAll();

  // Keeps the block locked across many operations (a walk); nests. Lock returns the new depth
  // (0 when there is no block), Unlock the remaining depth.
  int Lock() const;
  int Unlock() const;
  // Lock and Unlock for the length of a scope.
  class WalkLock {
   public:
    explicit WalkLock(const CEventIndexList& list) : m_list(list) { m_list.Lock(); }
    ~WalkLock() { m_list.Unlock(); }
    WalkLock(const WalkLock&) = delete;
    WalkLock& operator=(const WalkLock&) = delete;

   private:
    const CEventIndexList& m_list;
  };

  void* GetHead() const;
  void* GetTail() const;
  // The object at pos, then pos moves to the next (forward) or previous node, 0 after the
  // end. A pos of 0 or above the high-water mark gives nullptr and stays.
  void* GetNext(uint16_t& pos, bool forward = true) const;
  // The object at pos, nullptr for a free node or a pos out of range. While the block is
  // locked (a walk under WalkLock) these steps read the nodes directly: a walk along a long
  // track takes them for every event.
  void* GetAt(uint16_t pos) const {
    if (m_pNodes) return pos != 0 && pos <= m_wHigh ? m_pNodes[pos].object : nullptr;
    return GetAtUnlocked(pos);
  }
  uint16_t GetHeadPosition() const { return m_wHead; }
  uint16_t GetTailPosition() const { return m_wTail; }
  // The position after / before pos, 0 at either end or for a pos out of range.
  uint16_t NextPosition(uint16_t pos) const {
    if (m_pNodes) return pos != 0 && pos <= m_wHigh && m_pNodes[pos].object ? m_pNodes[pos].next : 0;
    return StepUnlocked(pos, true);
  }
  uint16_t PrevPosition(uint16_t pos) const {
    if (m_pNodes) return pos != 0 && pos <= m_wHigh && m_pNodes[pos].object ? m_pNodes[pos].prev : 0;
    return StepUnlocked(pos, false);
  }

  // Insertions return the new position, or 0 when nothing was inserted.
  uint16_t AddHead(void* object);
  uint16_t AddTail(void* object);
  uint16_t InsertBefore(uint16_t pos, void* object);  // pos 0: at the end
  uint16_t InsertAfter(uint16_t pos, void* object);   // pos 0: at the head
  void RemoveAt(uint16_t pos);
  void* RemoveTail();
  // Moves node `node` just before / after `target` (target 0: to the end / the head); returns
  // node, or 0 when either position is not in the list.
  uint16_t MoveBefore(uint16_t target, uint16_t node);
  uint16_t MoveAfter(uint16_t target, uint16_t node);
  // Replaces the object of a node in use; claims exactly index pos and links it at the tail
  // when the node is free or beyond the high-water mark.
  void SetAt(uint16_t pos, void* object);

  uint16_t GetCount() const { return m_wCount; }
  bool IsEmpty() const { return m_wCount == 0; }
  // True when no further node can be handed out (the list holds kMaxIndex objects).
  bool IsFull() const { return m_wFreeCount == 0 && m_wHigh >= kMaxIndex; }
  uint16_t GetCapacity() const { return m_wCapacity; }
  uint16_t GetHighWater() const { return m_wHigh; }
  uint16_t GetFreeCount() const { return m_wFreeCount; }
  bool HasBlock() const { return m_hBlock != 0; }

 private:
  struct Node {
    void* object;
    uint16_t next;
    uint16_t prev;
  };
  class Access;

  Node* Nodes() const;
  bool EnsureBlock();
  bool Grow(uint16_t newCapacity);
  uint16_t AllocNode();
  uint16_t AllocNodeAt(uint16_t index);
  void FreeNode(uint16_t index);
  uint16_t TakeFreeNode(uint16_t index);
  void PutFreeNode(uint16_t index);
  bool InList(uint16_t pos) const;
  void* GetAtUnlocked(uint16_t pos) const;
  uint16_t StepUnlocked(uint16_t pos, bool forward) const;
  void Link(uint16_t node, uint16_t prev, uint16_t next);
  void Unlink(uint16_t node);
  uint16_t Move(uint16_t target, uint16_t node, bool before);
  uint16_t Insert(uint16_t pos, void* object, bool before);
  static uint16_t GrownCapacity(uint16_t capacity);

  MemHandle m_hBlock = 0;
  mutable Node* m_pNodes = nullptr;  // the block's address while locked
  uint16_t m_wHead = 0;
  uint16_t m_wTail = 0;
  uint16_t m_wFreeHead = 0;
  uint16_t m_wCapacity = 0;
  uint16_t m_wCount = 0;
  uint16_t m_wFreeCount = 0;
  uint16_t m_wHigh = 0;
  mutable uint16_t m_wLockCount = 0;
};

}  // namespace vuvoze
