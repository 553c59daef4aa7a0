// The numbers of 1-2-3 release 3 and later: the 10-byte numbers (the x87
// extended format: a 64-bit mantissa with its leading bit, a sign and a
// 15-bit exponent biased by 16383), and two compact forms of cells and
// formula constants, a 16-bit one (release 3 and 4) and a 32-bit one
// (1-2-3 97 and later).
#pragma once

#include <cstdint>

namespace zrz::reader {

struct LaterNumber {
  // ZRZ_VALUE_NUMBER, ZRZ_VALUE_ERR, ZRZ_VALUE_NA, ZRZ_VALUE_NONE (a blank
  // in a number's place) or ZRZ_VALUE_TEXT (a string formula's result,
  // whose text follows in its own record).
  int32_t value_type;
  double number;
};

// Ten bytes, little-endian. A number past a double's range becomes an
// infinity, one below it 0 (with its sign).
LaterNumber ten_byte_number(const uint8_t* p);

// The 16-bit form: bit 0 clear, the rest a signed integer; bit 0 set, a
// signed 12-bit mantissa (bits 4 to 15) times or divided by the factor
// bits 1 to 3 choose (5000, 500, 1/20, 1/200, 1/2000, 1/20000, 1/16,
// 1/64).
double small_number(uint16_t word);

// The 32-bit form: bits 6 to 31 a magnitude, bit 5 its sign, bit 4 whether
// the power of ten in bits 0 to 3 divides or multiplies.
double packed_number(uint32_t word);

}  // namespace zrz::reader
