// The intermediate document as a stream of bytes 0 to 255, -1 at its end,
// read block by block, with push-back for look-ahead and the input progress
// count that drives the host's progress reports.
#pragma once

#include <cstdint>

#include "frame/conversion_instance.h"

namespace zrz {

constexpr int16_t END_OF_INPUT = -1;
constexpr uint16_t MAX_PROGRESS_PERIOD = 65500;
constexpr int16_t READ_PAST_END_LIMIT = 50;
constexpr uint16_t OPTION_NO_PROGRESS = 0x0080;

// The rarer paths of get_byte, out of line.
void input_progress_step(ConversionInstance& c);
void input_refill(ConversionInstance& c);
int16_t input_past_end(ConversionInstance& c);

inline int16_t get_byte(ConversionInstance& c) {
  InputStream& in = c.input;
  if (in.push_back_top > 0) {
    --in.push_back_top;
    return in.push_back[in.push_back_top];
  }
  if (++in.progress_counter >= in.progress_period) {
    in.progress_counter = 0;
    input_progress_step(c);
  }
  if (in.read_position < in.end_position) {
    const uint8_t b = *in.read_position++;
    if (in.read_position == in.end_position) input_refill(c);
    return b;
  }
  return input_past_end(c);
}

// Pushes the low 8 bits back; the next get_byte returns them. A full store
// drops the byte.
inline int16_t unget_byte(ConversionInstance& c, int16_t byte) {
  InputStream& in = c.input;
  if (in.push_back_top < in.push_back_capacity) {
    in.push_back[in.push_back_top++] = static_cast<uint8_t>(byte & 0xFF);
  }
  return 0;
}

// Opens the input side inside the stream buffer set-up: the first block is
// read. 0, or 2 when the read fails.
int16_t open_input_side(ConversionInstance& c);

void input_progress_start(ConversionInstance& c, uint32_t document_size, int16_t output_state);
void input_progress_finish(ConversionInstance& c);
inline int16_t input_progress_percent(const ConversionInstance& c) {
  return c.input.progress_percent;
}

}  // namespace zrz
