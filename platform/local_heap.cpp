/*
 * Serves malloc blocks behind a hidden header that links them into a list, so the destructor can
 * release whatever is still live. Byte and block counts move with the list. Each heap copies the
 * process-wide defaults when made, so later changes leave it alone.
 */
#include "platform/local_heap.h"

#include <atomic>
#include <cstdlib>

namespace zrz::platform {
namespace {

std::atomic<std::size_t> default_capacity{DEFAULT_LOCAL_HEAP_CAPACITY};
std::atomic<uint32_t> default_fail_at{0};
std::atomic<uint32_t> default_fail_count{1};

}  // namespace

// The alignment makes the header's size a multiple of it, so the block that follows is aligned
// too.
struct alignas(std::max_align_t) LocalHeap::RawHeader {
  RawHeader* prev;
  RawHeader* next;
  std::size_t size;
};

LocalHeapSettings local_heap_defaults() {
  return {default_capacity.load(std::memory_order_relaxed),
          default_fail_at.load(std::memory_order_relaxed),
          default_fail_count.load(std::memory_order_relaxed)};
}

void set_local_heap_defaults(LocalHeapSettings settings) {
  default_capacity.store(settings.capacity, std::memory_order_relaxed);
  default_fail_at.store(settings.fail_at, std::memory_order_relaxed);
  default_fail_count.store(settings.fail_count == 0 ? 1 : settings.fail_count,
                           std::memory_order_relaxed);
}

LocalHeap::LocalHeap() : settings_(local_heap_defaults()) {}

LocalHeap::~LocalHeap() {
  RawHeader* h = first_;
  while (h != nullptr) {
    RawHeader* next = h->next;
    std::free(h);
    h = next;
  }
}

void* LocalHeap::alloc(std::size_t size) {
  ++allocations_;
  // Refused requests count as well: with fail_at 3 and fail_count 2, allocations 3 and 4 fail and
  // 5 passes.
  if (settings_.fail_at != 0 && allocations_ >= settings_.fail_at &&
      allocations_ - settings_.fail_at < settings_.fail_count) {
    return nullptr;
  }
  // Checking size first keeps the subtraction from wrapping; headers are not charged to the
  // capacity.
  if (size > settings_.capacity || in_use_ > settings_.capacity - size) return nullptr;
  auto* h = static_cast<RawHeader*>(std::malloc(sizeof(RawHeader) + size));
  if (h == nullptr) return nullptr;
  h->prev = nullptr;
  h->next = first_;
  h->size = size;
  if (first_ != nullptr) first_->prev = h;
  first_ = h;
  in_use_ += size;
  ++live_;
  return h + 1;
}

void LocalHeap::free(void* block) {
  if (block == nullptr) return;
  // The header sits directly before the block, so only pointers from this heap's alloc may come
  // here.
  RawHeader* h = static_cast<RawHeader*>(block) - 1;
  if (h->prev != nullptr) h->prev->next = h->next;
  if (h->next != nullptr) h->next->prev = h->prev;
  if (first_ == h) first_ = h->next;
  in_use_ -= h->size;
  --live_;
  std::free(h);
}

}  // namespace zrz::platform
