// A conversion instance for unit tests: a fresh copy of the library's
// initial data with a local heap of its own.
#pragma once

#include <memory>

#include "core/instance.h"
#include "platform/local_heap.h"

namespace zrz::testing {

class TestInstance {
 public:
  TestInstance();
  ~TestInstance();
  TestInstance(const TestInstance&) = delete;
  TestInstance& operator=(const TestInstance&) = delete;

  ConversionInstance& get() { return *instance_; }
  platform::LocalHeap& heap() { return *heap_; }

 private:
  std::unique_ptr<ConversionInstance> instance_;
  std::unique_ptr<platform::LocalHeap> heap_;
};

}  // namespace zrz::testing
