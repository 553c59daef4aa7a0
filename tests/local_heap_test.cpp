// The local heap: blocks of every size class and large blocks live side by
// side without touching each other, released blocks are handed out again,
// and the capacity and the failures on demand count as they always did.
#include "platform/local_heap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zrz::testing {
namespace {

using platform::LocalHeap;
using platform::LocalHeapSettings;

// Heaps made while this lives start with the given settings.
class HeapDefaults {
 public:
  explicit HeapDefaults(LocalHeapSettings s) : saved_(platform::local_heap_defaults()) {
    platform::set_local_heap_defaults(s);
  }
  ~HeapDefaults() { platform::set_local_heap_defaults(saved_); }
  HeapDefaults(const HeapDefaults&) = delete;
  HeapDefaults& operator=(const HeapDefaults&) = delete;

 private:
  LocalHeapSettings saved_;
};

struct Live {
  uint8_t* p;
  std::size_t size;
  uint8_t fill;
};

bool intact(const Live& b) {
  for (std::size_t i = 0; i < b.size; ++i) {
    if (b.p[i] != b.fill) return false;
  }
  return true;
}

TEST(LocalHeap, BlocksOfEverySizeKeepTheirBytesWhileOthersComeAndGo) {
  const std::vector<std::size_t> sizes = {0,    1,    15,   16,   17,   31,    100, 1034,
                                          2058, 4095, 4096, 4097, 6150, 70000, 12,  2058};
  LocalHeap heap;
  std::vector<Live> live;
  uint8_t fill = 1;
  auto take = [&](std::size_t size) {
    auto* p = static_cast<uint8_t*>(heap.alloc(size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
    std::memset(p, fill, size);
    live.push_back({p, size, fill});
    ++fill;
  };
  for (int round = 0; round < 3; ++round) {
    for (std::size_t s : sizes) take(s);
    // Give every other block back and take the same sizes again: the new
    // blocks (reused or not) must not overlap any block still held.
    std::vector<Live> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (i % 2 == 0) {
        heap.free(live[i].p);
      } else {
        kept.push_back(live[i]);
      }
    }
    live = kept;
  }
  for (std::size_t s : sizes) take(s);
  for (const Live& b : live) EXPECT_TRUE(intact(b)) << "block of " << b.size << " bytes";
  std::size_t bytes = 0;
  for (const Live& b : live) bytes += b.size;
  EXPECT_EQ(heap.blocks_in_use(), live.size());
  EXPECT_EQ(heap.bytes_in_use(), bytes);
  for (const Live& b : live) heap.free(b.p);
  EXPECT_EQ(heap.blocks_in_use(), 0u);
  EXPECT_EQ(heap.bytes_in_use(), 0u);
  heap.free(nullptr);
  EXPECT_EQ(heap.blocks_in_use(), 0u);
}

TEST(LocalHeap, CapacityCountsTheBytesAskedFor) {
  HeapDefaults d({10000, 0, 1});
  LocalHeap heap;
  void* a = heap.alloc(6000);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(heap.alloc(4001), nullptr) << "6000 + 4001 bytes exceed the capacity";
  ASSERT_NE(heap.alloc(4000), nullptr) << "6000 + 4000 bytes fit exactly";
  EXPECT_NE(heap.alloc(0), nullptr) << "an empty block takes none of the capacity";
  heap.free(a);
  EXPECT_EQ(heap.bytes_in_use(), 4000u);
  EXPECT_NE(heap.alloc(6000), nullptr) << "released bytes count no more";
  EXPECT_EQ(heap.alloc(1), nullptr);
}

TEST(LocalHeap, FailuresOnDemandCountEveryAllocation) {
  // Allocations 3 and 4 fail, small or large; a request the capacity refuses counts too.
  HeapDefaults d({std::size_t{1} << 20, 3, 2});
  LocalHeap heap;
  EXPECT_NE(heap.alloc(10), nullptr);
  EXPECT_EQ(heap.alloc(std::size_t{2} << 20), nullptr);
  EXPECT_EQ(heap.alloc(10), nullptr);
  EXPECT_EQ(heap.alloc(70000), nullptr);
  EXPECT_NE(heap.alloc(70000), nullptr);
  EXPECT_NE(heap.alloc(10), nullptr);
  EXPECT_EQ(heap.blocks_in_use(), 3u);
  EXPECT_EQ(heap.bytes_in_use(), 70020u);
}

}  // namespace
}  // namespace zrz::testing
