// The descriptor interface: a host that keeps both documents in streams of
// its own asks what the filter offers (FILTERGETDESCRIPTOR), gives that
// answer back (FILTERCLEANUP), and runs conversions (FILTERRUN) in which
// every file operation and progress report is served by its callbacks.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "converter/frame/conversion_driver.h"
#include "converter/frame/format_descriptions.h"
#include "converter/frame/frame_link.h"
#include "converter/frame/library_data.h"
#include "converter/services/file_services.h"
#include "converter/services/memory_blocks.h"
#include "converter/services/proxy_backend.h"
#include "core/result_codes.h"
#include "include/zrz20t.h"
#include "platform/data_segment.h"
#include "platform/global_memory.h"
#include "platform/local_heap.h"

namespace zrz {
namespace {

constexpr char INPUT_FORMAT_NAME[] = "XNV Intermediate Format";
constexpr char BANNER_TEXT[] = "ZRZ20T: XNV Intermediate Format to Lotus 1-2-3 worksheet filter";
constexpr uint16_t INFO_WORD_1_VALUE = 5;
constexpr uint16_t INFO_WORD_2_VALUE = 0;
constexpr uint16_t GMEM_FIXED_SHARE = 0x2000;
constexpr int32_t RUN_REFUSED = -1;

// A block handed to the host: a global block holding its own handle just
// before the address the host receives. The handle sits at the end of a
// header as large as the strictest alignment, so the host's pointer is fit
// for the pointers stored in the block.
constexpr std::size_t DESCRIPTOR_HEADER = alignof(std::max_align_t);

void* descriptor_alloc(std::size_t size) {
  const uint16_t handle =
      platform::global_alloc(GMEM_FIXED_SHARE, static_cast<uint32_t>(size + DESCRIPTOR_HEADER));
  if (handle == 0) return nullptr;
  auto* base = static_cast<uint8_t*>(platform::global_lock(handle));
  if (base == nullptr) {
    platform::global_free(handle);
    return nullptr;
  }
  base[DESCRIPTOR_HEADER - 2] = static_cast<uint8_t>(handle & 0xFFu);
  base[DESCRIPTOR_HEADER - 1] = static_cast<uint8_t>(handle >> 8);
  return base + DESCRIPTOR_HEADER;
}

void descriptor_free(void* block) {
  if (block == nullptr) return;
  const auto* after = static_cast<const uint8_t*>(block);
  const auto handle = static_cast<uint16_t>(after[-2] | (after[-1] << 8));
  platform::global_unlock(handle);
  platform::global_free(handle);
}

char* descriptor_text(const char* text) {
  const std::size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(descriptor_alloc(n + 1));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

void describe_format_list(FilterDescriptor& d) {
  auto scratch = std::unique_ptr<ScratchDescriptions>(new (std::nothrow) ScratchDescriptions());
  if (scratch == nullptr) {
    d.format_list = nullptr;
    return;
  }
  const FormatDescriptionTable& t = scratch->table;
  auto** list = static_cast<char**>(
      descriptor_alloc(sizeof(char*) * (static_cast<std::size_t>(t.count) + 1)));
  d.format_list = list;
  if (list == nullptr) return;
  int16_t stored = 0;
  while (stored < t.count) {
    char* copy = descriptor_text(t.descriptions[stored]);
    if (copy == nullptr) break;
    list[stored++] = copy;
  }
  list[stored] = nullptr;
}

void set_version_from_description(ConversionInstance& c) {
  const char* name = c.proxy.format_name_buffer;
  FormatDescriptionTable table;
  load_format_descriptions(c, table);
  for (int16_t i = 0; i < table.count; ++i) {
    if (std::strcmp(name, table.descriptions[i]) != 0) continue;
    constexpr std::size_t kMax = VERSION_BUFFER_SIZE - 3;
    std::size_t n = std::strlen(table.version_codes[i]);
    if (n > kMax) n = kMax;
    std::memcpy(c.frame.v_option_buffer, "/V", 2);
    std::memcpy(c.frame.v_option_buffer + 2, table.version_codes[i], n);
    c.frame.v_option_buffer[2 + n] = '\0';
    break;
  }
  free_format_descriptions(c, table);
}

// Everything a FILTERRUN conversion starts from, in the library's data.
void prepare_run(ConversionInstance& c, const FilterRunRecord& record, ProxyEntry* table,
                 const char* output_path, const char* format_name) {
  c.proxy = ProxyState{};
  c.proxy.record = &record;
  c.files.proxy_active = 1;
  c.result = ResultState{0, 0, 0};
  proxy_reset_table(c, table);
  // Every file of the conversion goes to this host: no stream and no file
  // table of an earlier conversion in the library's data takes part.
  c.files.streaming_active = 0;
  c.files.host_table_present = 0;
  for (zrz_host_function& slot : c.files.host_table) slot = nullptr;
  reset_open_file_list(c);
  c.input.handle = NO_FILE;
  c.output.handle = NO_FILE;
  c.input.output_state = 0;
  c.output.active = nullptr;
  c.frame.name_too_long = 0;

  // Only a name that is one of the format descriptions changes the version
  // code; any other name, and none, leave the library's default.
  if (format_name != nullptr) {
    std::strncpy(c.proxy.format_name_buffer, format_name, FORMAT_NAME_BUFFER_SIZE - 1);
    c.proxy.format_name_buffer[FORMAT_NAME_BUFFER_SIZE - 1] = '\0';
    set_version_from_description(c);
  }

  // The worksheet's name only recognises the worksheet when the converter
  // opens it. A name too long is refused, as everywhere, never cut short.
  const char* output = output_path != nullptr ? output_path : "";
  const std::size_t n = std::strlen(output);
  if (n < sizeof c.frame.output_path_buffer) {
    std::memcpy(c.frame.output_path_buffer, output, n + 1);
  } else {
    c.frame.output_path_buffer[0] = '\0';
    c.frame.name_too_long = 1;
  }

  // The intermediate document is always the host's stream 1.
  static char empty_entry[] = "";
  static char b_entry[] = "/B";
  static char t_entry[] = "/T=ZRZ99INT.TMP";
  OptionList& list = c.frame.option_list;
  list.entries[0] = empty_entry;
  list.entries[1] = c.frame.output_path_buffer;
  list.entries[2] = c.frame.v_option_buffer;
  list.entries[3] = b_entry;
  list.entries[4] = t_entry;
  list.count = 5;
}

int32_t run_filter(ConversionInstance& c, const FilterRunRecord& record, const char* output_path,
                   const char* format_name) {
  // The private stack and the proxy table come from the library's heap and
  // go back to it when the call returns, so repeated calls take nothing.
  platform::LocalHeap& heap = *c.memory.heap;
  void* stack = heap.alloc(PRIVATE_STACK_SIZE);
  if (stack == nullptr) return RUN_REFUSED;
  // The run's blocks are chained apart from those the library's data
  // already holds, so that releasing all of them (also when the host breaks
  // the run off) leaves the earlier ones alone.
  const MemoryState earlier = c.memory;
  c.memory.first_block = nullptr;
  c.memory.last_block = nullptr;
  // Without a proxy table the converter could reach no file: the call is
  // refused before any callback.
  auto* table = static_cast<ProxyEntry*>(heap.alloc(PROXY_TABLE_BYTES));
  FrameLink* link = table != nullptr ? new (std::nothrow) FrameLink() : nullptr;
  int32_t result = RUN_REFUSED;
  if (link != nullptr) {
    c.frame.private_stack = stack;
    prepare_run(c, record, table, output_path, format_name);
    if (enter_private_stack(c, *link)) {
      int16_t code = run_to_frame(c);
      if (code == RESULT_FINISHED) code = RESULT_SUCCESS;
      c.frame.frame_result = code;
      final_cleanup(c);
      // The host's own stop and its failed reads and writes come back as
      // the value it gave; anything else as the result code.
      result = c.result.cancel_value != 0 ? c.result.cancel_value : int32_t{code};
    }
  }
  c.files.proxy_active = 0;
  c.frame.link = nullptr;
  delete link;
  release_run_memory(c, earlier);
  heap.free(table);
  heap.free(stack);
  c.frame.private_stack = nullptr;
  return result;
}

}  // namespace
}  // namespace zrz

using namespace zrz;

extern "C" {

ZRZ_API void FILTERGETDESCRIPTOR(FilterDescriptor* descriptor) {
  if (descriptor == nullptr) return;
  platform::DataSegmentScope scope(library_selector());
  FilterDescriptor& d = *descriptor;
  const uint16_t flags = d.request_flags;
  // Failed allocations show only as null pointers in the descriptor.
  if ((flags & ZRZ_DESCRIBE_FORMAT_BLOCK) != 0) {
    auto* block = static_cast<FilterFormatBlock*>(descriptor_alloc(sizeof(FilterFormatBlock)));
    d.format_block = block;
    if (block != nullptr) {
      block->format_name = descriptor_text(INPUT_FORMAT_NAME);
      block->reserved = 0;
    }
  }
  if ((flags & ZRZ_DESCRIBE_FORMAT_LIST) != 0) describe_format_list(d);
  if ((flags & ZRZ_DESCRIBE_BANNER) != 0) d.banner = descriptor_text(BANNER_TEXT);
  if ((flags & ZRZ_DESCRIBE_INFO_WORD_1) != 0) d.info_word_1 = INFO_WORD_1_VALUE;
  if ((flags & ZRZ_DESCRIBE_INFO_WORD_2) != 0) d.info_word_2 = INFO_WORD_2_VALUE;
}

ZRZ_API void FILTERCLEANUP(FilterDescriptor* descriptor) {
  if (descriptor == nullptr) return;
  platform::DataSegmentScope scope(library_selector());
  FilterDescriptor& d = *descriptor;
  const uint16_t flags = d.request_flags;
  // Every field freed is set to null, so that a second clean-up of the
  // same descriptor frees nothing twice.
  if ((flags & ZRZ_DESCRIBE_FORMAT_BLOCK) != 0 && d.format_block != nullptr) {
    descriptor_free(d.format_block->format_name);
    descriptor_free(d.format_block);
    d.format_block = nullptr;
  }
  if ((flags & ZRZ_DESCRIBE_FORMAT_LIST) != 0 && d.format_list != nullptr) {
    // A list holds at most as many descriptions as there can be.
    for (int i = 0; i < MAX_FORMAT_PAIRS && d.format_list[i] != nullptr; ++i) {
      descriptor_free(d.format_list[i]);
    }
    descriptor_free(static_cast<void*>(d.format_list));
    d.format_list = nullptr;
  }
  if ((flags & ZRZ_DESCRIBE_BANNER) != 0) {
    descriptor_free(d.banner);
    d.banner = nullptr;
  }
}

ZRZ_API int32_t FILTERRUN(const FilterRunRecord* record, const char* output_path,
                          const char* format_name) {
  // A record without every capability is refused before anything is
  // called or touched.
  if (record == nullptr ||
      (record->capability_flags & ZRZ_RUN_CAPABILITIES) != ZRZ_RUN_CAPABILITIES) {
    return RUN_REFUSED;
  }
  clear_rows_not_written_in_thread();
  platform::DataSegmentScope scope(library_selector());
  // The conversion runs in the library's own data, which serves one
  // conversion at a time: while another FILTERRUN or shared-mode conversion
  // runs there (in another thread, say) the call is refused at once.
  if (!begin_shared_run()) return RUN_REFUSED;
  const int32_t result = run_filter(library_data(), *record, output_path, format_name);
  end_shared_run();
  return result;
}

}  // extern "C"
