#pragma once
// A bounded queue between exactly one producer thread and one consumer thread, without locks
// and without allocation after construction: the timing thread may use it while playing.
//
// Each side owns one 64-bit counter (the producer the tail, the consumer the head); a side
// reads the other's counter with acquire order and publishes its own with release order, so
// an item is fully written before the consumer can see it. The counters never wrap in
// practice (2^64 items). Capacity is exact: Full() holds after `capacity` pushes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/core/zeroed_array.h"

namespace vuvoze {

template <class T>
class CSpscRing {
 public:
  explicit CSpscRing(size_t capacity) : m_capacity(capacity ? capacity : 1), m_items(Allocate(m_capacity)) {}
  CSpscRing(const CSpscRing&) = delete;
  CSpscRing& operator=(const CSpscRing&) = delete;

  size_t Capacity() const { return m_capacity; }

  // Producer: appends a copy; false (nothing stored) when full.
  bool Push(const T& item) {
    uint64_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail - m_head.load(std::memory_order_acquire) >= m_capacity) return false;
    m_items.get()[tail % m_capacity] = item;
    m_tail.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer: takes the oldest item; false when empty.
  bool Pop(T& item) {
    uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire)) return false;
    item = m_items.get()[head % m_capacity];
    m_head.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest item without taking it; nullptr when empty. Valid until the next Pop.
  const T* Peek() const {
    uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head == m_tail.load(std::memory_order_acquire)) return nullptr;
    return &m_items.get()[head % m_capacity];
  }

  // Consumer: drops every item present now.
  void DropAll() { m_head.store(m_tail.load(std::memory_order_acquire), std::memory_order_release); }

  // Either side (a snapshot that may be stale by the time it is used).
  size_t Size() const {
    uint64_t tail = m_tail.load(std::memory_order_acquire);
    uint64_t head = m_head.load(std::memory_order_acquire);
    return size_t(tail - head);
  }
  bool Empty() const { return Size() == 0; }
  bool Full() const { return Size() >= m_capacity; }

 private:
  // An item is read only after a Push wrote it, so plain data needs no construction: its
  // storage comes zeroed from the allocator, and a large ring costs no memory pages until it
  // is used (the timing library makes a half-megabyte one at every start of the program).
  static constexpr bool kPlain = kZeroStorable<T>;
  using Items = std::conditional_t<kPlain, ZeroedArray<T>, std::unique_ptr<T[]>>;
  static Items Allocate(size_t n) {
    if constexpr (kPlain)
      return MakeZeroedArray<T>(n);
    else
      return Items(new T[n]);
  }

  const size_t m_capacity;
  Items m_items;
  alignas(64) std::atomic<uint64_t> m_head{0};
  alignas(64) std::atomic<uint64_t> m_tail{0};
};

}  // namespace vuvoze
