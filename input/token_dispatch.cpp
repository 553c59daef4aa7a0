/*
 * Stores the bytes after a token mark as the sheet's token name, then hands the stream on to
 * skip_token.
 */
#include "input/token_dispatch.h"

#include "input/input_stream.h"
#include "input/token_syntax.h"

namespace zrz {

int16_t dispatch_token(ConversionInstance& c, uint8_t* /*line_start*/, uint8_t** /*write_position*/,
                       int16_t* row_flushed, int16_t /*line_was_empty*/) {
  if (get_byte(c) != TOKEN_MARK) {
    *row_flushed = 0;
    return 5;
  }
  *row_flushed = 0;
  // An END_OF_INPUT of -1 is stored as 255.
  for (uint8_t& ch : c.sheet.token_name) ch = static_cast<uint8_t>(get_byte(c));
  skip_token(c);
  return 0;
}

}  // namespace zrz
