// A host file table over files held in memory, with failures on demand.
// Host callbacks carry no context, so the files live in one object per
// thread: conversions on different threads each see a host of their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "include/zrz20t.h"

namespace zrz::testing {

struct MemoryHost {
  std::map<std::string, std::string> files;
  std::vector<std::string>
      calls;  // "open NAME", "read", "write N", "close NAME", "delete NAME", "size NAME"
  std::vector<uint16_t> write_sizes;  // counts asked of every write
  int fail_read_at = 0;               // the n-th read answers read_failure (0: never)
  int16_t read_failure = -1;
  int16_t short_read = 0;  // >0: every read delivers at most this many bytes
  int fail_write_at = 0;   // the n-th write answers write_result (0: never)
  int16_t write_result = -1;
  int16_t short_write = 0;  // >0: every write takes at most this many bytes
  int reads = 0;
  int writes = 0;
  int open_count = 0;  // files open now

  static MemoryHost& get();
  void reset();
  // The full table, ended by a null entry.
  static const zrz_host_function* table();
};

}  // namespace zrz::testing
