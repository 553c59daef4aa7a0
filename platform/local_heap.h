// The local heap of one data segment: fixed blocks with a capacity, all of
// which go away with the heap. Tests can make the N-th raw allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrz::platform {

struct LocalHeapSettings {
  std::size_t capacity;  // bytes the heap may hand out at once
  uint32_t fail_at;      // 0: never; n: the n-th allocation of a heap fails
  uint32_t fail_count;   // how many allocations from the fail_at-th on fail (at least 1)
};

constexpr std::size_t DEFAULT_LOCAL_HEAP_CAPACITY = std::size_t{64} << 20;

// Settings that every heap made from now on starts with.
LocalHeapSettings local_heap_defaults();
void set_local_heap_defaults(LocalHeapSettings settings);

class LocalHeap {
 public:
  LocalHeap();
  ~LocalHeap();
  LocalHeap(const LocalHeap&) = delete;
  LocalHeap& operator=(const LocalHeap&) = delete;

  // A fixed block of size bytes, not cleared; nullptr when there is no room.
  void* alloc(std::size_t size);
  // Releases a block of this heap; nullptr does nothing.
  void free(void* block);

  std::size_t bytes_in_use() const { return in_use_; }
  std::size_t blocks_in_use() const { return live_; }

 private:
  struct RawHeader;
  RawHeader* first_ = nullptr;
  std::size_t in_use_ = 0;
  std::size_t live_ = 0;
  uint32_t allocations_ = 0;
  LocalHeapSettings settings_;
};

}  // namespace zrz::platform
