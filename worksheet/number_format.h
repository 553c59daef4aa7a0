// Numeric cells: deciding whether a cell text is a number, choosing its
// Lotus format byte and reading its value.
#pragma once

#include <cstdint>
#include <optional>

#include "core/number_state.h"

namespace zrz {

struct NumberFormat {
  uint8_t format_byte;  // 0x80 fixed, 0x90 scientific, 0xA0 currency, 0xB0 percent, 0xC0 comma,
                        // combined with the decimal count
  int16_t percent;      // 1: the value is to be scaled by 0.01
};

// text: NUL-terminated cell text whose first byte is the label prefix 0x27.
// Returns 1 when the text is to be written as a number, else 0; sets
// state.decimal_comma for the cell.
int16_t is_number_text(NumberState& state, const char* text);

// Expects the letters A to Z of text already turned into a to z. May replace
// the first '<' or '(' of text by '-'.
NumberFormat choose_number_format(const NumberState& state, char* text);

// Reduces text in place to a plain number and reads it; scales it by 0.01
// when percent is 1. Returns nullopt when the decimal value lies outside the
// range of a double (it overflows, or its nonzero digits round to 0), in
// which case the cell is kept as a label.
std::optional<double> number_value(const NumberState& state, char* text, int16_t percent);

}  // namespace zrz
