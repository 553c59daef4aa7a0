#include "platform/stack_switch.h"

#include <atomic>
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <exception>
#include <new>
#include <utility>

namespace zrz::platform {
namespace ctx = boost::context;

namespace {
std::atomic<std::size_t> stack_size{DEFAULT_MACHINE_STACK_SIZE};
}

std::size_t machine_stack_size() { return stack_size.load(std::memory_order_relaxed); }

void set_machine_stack_size(std::size_t bytes) {
  stack_size.store(bytes < MIN_MACHINE_STACK_SIZE ? MIN_MACHINE_STACK_SIZE : bytes,
                   std::memory_order_relaxed);
}

struct StackSwitch::State {
  ctx::fiber body;  // the suspended body, while the host side runs
  ctx::fiber host;  // the suspended host side, while the body runs
  bool started = false;
  bool finished = false;
};

StackSwitch::StackSwitch() : state_(std::make_unique<State>()) {}

StackSwitch::~StackSwitch() = default;

bool StackSwitch::start(std::function<void()> body) {
  State* s = state_.get();
  try {
    s->body = ctx::fiber(std::allocator_arg, ctx::protected_fixedsize_stack(machine_stack_size()),
                         [s, fn = std::move(body)](ctx::fiber&& host) mutable {
                           s->host = std::move(host);
                           fn();
                           s->finished = true;
                           return std::move(s->host);
                         });
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::system_error&) {
    return false;
  }
  s->started = true;
  s->body = std::move(s->body).resume();
  return true;
}

void StackSwitch::resume() {
  State* s = state_.get();
  if (!s->started || s->finished || !s->body) return;
  s->body = std::move(s->body).resume();
}

void StackSwitch::suspend() {
  State* s = state_.get();
  s->host = std::move(s->host).resume();
}

bool StackSwitch::finished() const { return state_->finished; }
bool StackSwitch::started() const { return state_->started; }

}  // namespace zrz::platform
