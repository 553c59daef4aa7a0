// The streaming entry points: the host pushes the intermediate document block
// by block; between blocks the converter waits on its private stack.
#include <new>

#include "converter/frame/conversion_driver.h"
#include "converter/frame/frame_link.h"
#include "converter/frame/instance_registry.h"
#include "converter/frame/library_data.h"
#include "converter/services/file_services.h"
#include "core/result_codes.h"
#include "include/zrz20t.h"
#include "platform/data_segment.h"
#include "platform/global_memory.h"
#include "platform/local_heap.h"
#include "platform/win_flags.h"

namespace zrz {
namespace {

constexpr uint16_t STREAM_BUFFER_MAXIMUM = 3000;

// The instance behind a handle the host gives back, while it is registered.
ConversionInstance* streaming_instance(uint16_t handle) {
  if (is_registered_instance(handle) == 0) return nullptr;
  void* block = platform::global_lock(handle);
  if (block == nullptr) return nullptr;
  platform::global_unlock(handle);
  return static_cast<ConversionInstance*>(block);
}

int16_t negated(int16_t code) {
  if (code == RESULT_FINISHED) return 0;
  return code > 0 ? static_cast<int16_t>(-code) : code;
}

// Runs the converter until it wants the next block or ends.
int16_t run_until_block_used(ConversionInstance& c) {
  const int16_t code = run_to_frame(c);
  if (code == RESULT_WAITING) return 0;
  c.streaming.conversion_finished = 1;
  return negated(code);
}

}  // namespace
}  // namespace zrz

using namespace zrz;

extern "C" {

ZRZ_API uint16_t STARTXNVCONVERTER(const char* intermediate_name, const char* output_path,
                                   const char* format_name, const char* const* host_options,
                                   const zrz_host_function* host_file_table) {
  platform::DataSegmentScope library_scope(library_selector());
  // In shared mode the handle is the library's own selector, which is never
  // registered, so no block is ever taken: the library's data is left as it
  // is rather than turned into a stream that no later conversion could read.
  if (platform::shared_mode()) return library_selector();
  ConversionInstance* c = create_instance(nullptr);
  if (c == nullptr) return 0;
  // Blocks and the stop reach only registered instances: with every slot
  // taken by other conversions, a handle given out now could never be used
  // nor released. The host is refused as when memory is short.
  if (is_registered_instance(c->frame.selector) == 0) {
    release_instance(c);
    return 0;
  }
  platform::set_current_data_segment(c->frame.selector);
  take_over_arguments(*c, OptionBlock{intermediate_name, output_path, format_name, host_options,
                                      nullptr, host_file_table, 0, nullptr});
  c->streaming.converter_started = 0;
  reset_open_file_list(*c);
  c->frame.max_buffer_size = STREAM_BUFFER_MAXIMUM;
  c->files.streaming_active = 1;
  c->streaming.streaming_instance = 1;
  c->streaming.conversion_finished = 0;
  return c->frame.selector;
}

ZRZ_API int16_t PUTXNVTEMPBLOCK(const void* block, uint16_t length, uint16_t instance) {
  platform::DataSegmentScope library_scope(library_selector());
  ConversionInstance* c = streaming_instance(instance);
  if (c == nullptr) return 0;
  platform::DataSegmentScope instance_scope(c->frame.selector);
  StreamingState& s = c->streaming;
  if (s.streaming_instance == 0 || s.conversion_finished == 1) return 0;
  s.pushed_block = static_cast<const uint8_t*>(block);
  s.pushed_length = block != nullptr ? length : 0;
  s.pushed_position = 0;
  s.block_fresh = 1;
  if (s.converter_started == 0) {
    s.converter_started = 1;
    c->frame.private_stack = c->memory.heap->alloc(PRIVATE_STACK_SIZE);
    FrameLink* link = c->frame.private_stack != nullptr ? new (std::nothrow) FrameLink() : nullptr;
    if (link == nullptr || !enter_private_stack(*c, *link)) {
      // The converter never started: the conversion counts as ended, and
      // later blocks are answered with 0.
      delete link;
      c->frame.link = nullptr;
      s.conversion_finished = 1;
      return -RESULT_NO_MEMORY;
    }
    return run_until_block_used(*c);
  }
  c->frame.link->stack.resume();
  return run_until_block_used(*c);
}

ZRZ_API int16_t STOPXNVCONVERTER(uint16_t instance) {
  platform::DataSegmentScope library_scope(library_selector());
  ConversionInstance* c = streaming_instance(instance);
  if (c == nullptr) return 0;
  unregister_instance(instance);
  if (c->streaming.streaming_instance == 0) return 0;
  platform::DataSegmentScope instance_scope(c->frame.selector);
  final_cleanup(*c);
  // A converter still waiting for a block is unwound with its stack.
  delete c->frame.link;
  c->frame.link = nullptr;
  release_instance(c);
  return 0;
}

}  // extern "C"
