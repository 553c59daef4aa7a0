// Result codes, the ways a conversion ends, and progress reports to the host.
#pragma once

#include <cstdint>

#include "core/instance.h"

namespace zrz {

enum ResultCode : int16_t {
  RESULT_SUCCESS = 0,
  RESULT_READ_FAILED = 2,
  RESULT_CANNOT_OPEN = 3,
  RESULT_WRITE_FAILED = 4,
  RESULT_READ_PAST_END = 5,  // warning
  RESULT_NO_MEMORY = 8,
  RESULT_DISK_FULL = 10,
  RESULT_WARNINGS = 12,
  RESULT_STOPPED = 13,
  RESULT_FINISHED = 99,
  RESULT_BUSY = -1,  // the library's own data is in use by another conversion
};

// Records a warning (5, 12) and returns 0; any other code closes both files,
// deletes the intermediate document (and, after the progress start, the
// worksheet) and ends the conversion.
int16_t abort_conversion(ConversionInstance& c, int16_t code);
// Ends the conversion with code; closes nothing.
[[noreturn]] void fatal_exit(ConversionInstance& c, int16_t code);
// Normal end: completes progress, flushes, closes, deletes the intermediate
// document; returns the final code.
int16_t finish_conversion(ConversionInstance& c);
// Out of memory in the middle of a run: keeps the worksheet written so far.
[[noreturn]] void fail_conversion(ConversionInstance& c, int16_t code);

int16_t progress_start(ConversionInstance& c, int16_t kind);
int16_t report_progress(ConversionInstance& c, int16_t value);
int16_t progress_finish(ConversionInstance& c);
// -1 when the host's callback answered -1, else 0.
int16_t call_host_progress(ConversionInstance& c);

}  // namespace zrz
