// The one way out for worksheet bytes: two alternating buffers, each full
// buffer written one buffer late. The set-up here also allocates the input
// buffer and push-back store, all of one size, backing off when memory is
// short.
#pragma once

#include <cstdint>

#include "frame/conversion_instance.h"

namespace zrz {

constexpr int16_t STREAM_BUFFER_REQUEST = 2048;
constexpr int16_t MAX_PUSH_BACK = 1024;

// 0, 8 without memory even for the smallest buffers, 2 when the first read fails.
int16_t setup_stream_buffers(ConversionInstance& c, int16_t input_handle, int16_t output_handle,
                             int16_t requested_size);

void switch_output_buffer(ConversionInstance& c);

inline int16_t put_byte(ConversionInstance& c, int16_t byte) {
  OutputStream& out = c.output;
  *out.write_position++ = static_cast<uint8_t>(byte & 0xFF);
  if (out.write_position == out.end_position) switch_output_buffer(c);
  return 0;
}

// Writes what is still held and releases the buffer set.
int16_t flush_output_stream(ConversionInstance& c);
// Writes count bytes; a failed write ends the conversion.
int16_t write_output_block(ConversionInstance& c, int16_t handle, const uint8_t* buffer,
                           uint16_t count);

}  // namespace zrz
