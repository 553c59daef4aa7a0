// The number settings of a conversion: the currency text, the decimal
// separator to assume, and the one decided for the cell being examined.
#pragma once

#include <cstdint>

namespace zrz {

// Per-conversion settings and the per-cell decimal separator decision.
struct NumberState {
  char currency_text[5];          // NUL-terminated, 0..4 chars, no spaces, letters lower case
  int16_t default_decimal_comma;  // 1: assume a decimal comma when the text does not decide
  int16_t decimal_comma;          // set by is_number_text for the cell it examines
};

}  // namespace zrz
