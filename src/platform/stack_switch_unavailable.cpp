// The stack switch where no private stack can be had: the WebAssembly build,
// whose machine has no Boost.Context. Every start() fails as when no stack
// could be allocated, so a document conversion ends with its out-of-memory
// result before a single token is read; the worksheet toolkit (tables, the
// writer, the reader, formulas) needs no switch and runs in full.
#include <atomic>

#include "platform/stack_switch.h"

namespace zrz::platform {
namespace {

std::atomic<std::size_t> stack_size{DEFAULT_MACHINE_STACK_SIZE};

}  // namespace

std::size_t machine_stack_size() { return stack_size.load(std::memory_order_relaxed); }

void set_machine_stack_size(std::size_t bytes) {
  stack_size.store(bytes < MIN_MACHINE_STACK_SIZE ? MIN_MACHINE_STACK_SIZE : bytes,
                   std::memory_order_relaxed);
}

struct StackSwitch::State {};

StackSwitch::StackSwitch() = default;
StackSwitch::~StackSwitch() = default;
bool StackSwitch::start(std::function<void()>) { return false; }
void StackSwitch::resume() {}
void StackSwitch::suspend() {}
bool StackSwitch::finished() const { return false; }
bool StackSwitch::started() const { return false; }

}  // namespace zrz::platform
