#include "frame/block_stream.h"

#include <cstring>

#include "frame/frame_link.h"

namespace zrz {

int16_t stream_read(ConversionInstance& c, uint8_t* buffer, uint16_t count) {
  StreamingState& s = c.streaming;
  if (s.pushed_position >= s.pushed_length) ask_host(c, REQUEST_BLOCK);
  uint16_t left = static_cast<uint16_t>(s.pushed_length - s.pushed_position);
  uint16_t n = left < count ? left : count;
  if (n > 0x7FFF) n = 0x7FFF;
  if (n != 0) std::memcpy(buffer, s.pushed_block + s.pushed_position, n);
  s.pushed_position = static_cast<uint16_t>(s.pushed_position + n);
  return static_cast<int16_t>(n);
}

int16_t stream_write(ConversionInstance& /*c*/, const uint8_t* /*buffer*/, uint16_t /*count*/) {
  return -1;
}

}  // namespace zrz
