// Turns each token of the document into its effect on the worksheet being
// built: tabs and column breaks between cells, row ends, characters put into
// the line, column layouts, tab stops, margins, and the page texts.
#pragma once

#include <cstdint>

#include "frame/conversion_instance.h"

namespace zrz {

// Called after the main loop met 0x1B. Returns 5 when the next byte is not
// the token mark (that byte is consumed), else 0. When row_flushed is set on
// return, the main loop moves the write position back to the line start.
int16_t dispatch_token(ConversionInstance& c, uint8_t* line_start, uint8_t** write_position,
                       int16_t* row_flushed, int16_t line_was_empty);

}  // namespace zrz
