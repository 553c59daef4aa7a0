#include "core/result_codes.h"

#include "frame/frame_link.h"
#include "input/input_stream.h"
#include "services/file_services.h"
#include "services/proxy_backend.h"
#include "worksheet/output_stream.h"

namespace zrz {
namespace {

// Closes one of the conversion's two files once; a handle is never closed
// twice, since the system may already have given its number to another file.
void close_once(ConversionInstance& c, int16_t& handle) {
  if (handle == NO_FILE) return;
  const int16_t h = handle;
  handle = NO_FILE;
  file_close(c, h);
}

bool is_warning(int16_t code) { return code == RESULT_READ_PAST_END || code == RESULT_WARNINGS; }

void deliver_progress(ConversionInstance& c) {
  if (c.files.proxy_active == 1) {
    // Under the descriptor interface the host's progress callback answers
    // through the proxy: anything but 0 asks to stop.
    c.result.cancel_value = proxy_progress(c, c.frame.reported_percent) != 0 ? 1 : 0;
    if (c.result.cancel_value == 1) abort_conversion(c, RESULT_STOPPED);
    return;
  }
  if (c.frame.host_callback != nullptr && call_host_progress(c) == -1) {
    abort_conversion(c, RESULT_STOPPED);
  }
}

}  // namespace

int16_t abort_conversion(ConversionInstance& c, int16_t code) {
  ResultState& r = c.result;
  if (r.first_result == 0 || is_warning(r.first_result)) r.first_result = code;
  if (is_warning(code)) {
    r.warning_flag = 1;
    return 0;
  }
  close_once(c, c.input.handle);
  close_once(c, c.output.handle);
  file_delete(c, c.files.intermediate_file_name);
  if (c.input.output_state == 2 && c.options.output_file_name != nullptr) {
    file_delete(c, c.options.output_file_name);
  }
  fatal_exit(c, code);
}

void fatal_exit(ConversionInstance& /*c*/, int16_t code) {
  throw ConversionExit{code == 0 ? static_cast<int16_t>(RESULT_FINISHED) : code};
}

int16_t finish_conversion(ConversionInstance& c) {
  input_progress_finish(c);
  flush_output_stream(c);
  close_once(c, c.output.handle);
  close_once(c, c.input.handle);
  file_delete(c, c.files.intermediate_file_name);
  if (c.result.warning_flag == 1 || c.result.first_result == RESULT_READ_PAST_END) {
    c.result.first_result = RESULT_WARNINGS;
  }
  return c.result.first_result;
}

void fail_conversion(ConversionInstance& c, int16_t code) {
  flush_output_stream(c);
  close_once(c, c.input.handle);
  close_once(c, c.output.handle);
  file_delete(c, c.files.intermediate_file_name);
  fatal_exit(c, code);
}

int16_t progress_start(ConversionInstance& c, int16_t /*kind*/) {
  c.frame.reported_percent = 0;
  deliver_progress(c);
  return 0;
}

int16_t report_progress(ConversionInstance& c, int16_t /*value*/) {
  if (c.frame.reported_percent >= 98) return 0;
  c.frame.reported_percent = static_cast<int16_t>(c.frame.reported_percent + 2);
  deliver_progress(c);
  return 0;
}

int16_t progress_finish(ConversionInstance& c) {
  while (c.frame.reported_percent < 100) {
    c.frame.reported_percent = static_cast<int16_t>(c.frame.reported_percent + 2);
    deliver_progress(c);
  }
  return 0;
}

int16_t call_host_progress(ConversionInstance& c) {
  const int32_t answer = ask_host(c, REQUEST_PROGRESS);
  return answer == -1 ? int16_t{-1} : int16_t{0};
}

}  // namespace zrz
