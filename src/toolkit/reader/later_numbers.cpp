#include "toolkit/reader/later_numbers.h"

#include <array>
#include <cmath>

#include "include/zrz20t/reader.h"

namespace zrz::reader {
namespace {

constexpr std::array<double, 16> POWERS_OF_TEN{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

LaterNumber ten_byte_number(const uint8_t* p) {
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | p[i];
  const auto sign_exponent = static_cast<uint16_t>(p[8] | (p[9] << 8));
  const int exponent = sign_exponent & 0x7FFF;
  if (exponent == 0x7FFF) {
    // An exponent of all ones is no number: the byte below it says what.
    switch (p[7]) {
      case 0x00:
        return {ZRZ_VALUE_NONE, 0.0};
      case 0xD0:
        return {ZRZ_VALUE_NA, std::nan("")};
      case 0xE0:
        return {ZRZ_VALUE_TEXT, 0.0};
      default:
        return {ZRZ_VALUE_ERR, INFINITY};
    }
  }
  // One rounding, in the conversion of the mantissa; ldexp is exact for
  // every result a double holds with all its bits.
  double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  if ((sign_exponent & 0x8000) != 0) value = -value;
  return {ZRZ_VALUE_NUMBER, value};
}

double small_number(uint16_t word) {
  const auto d = static_cast<int16_t>(word);
  // Arithmetic shifts of a negative value, made explicit by division that
  // rounds toward minus infinity.
  const auto shifted = [d](int bits) {
    const int divisor = 1 << bits;
    const int q = d / divisor;
    return (d % divisor != 0 && d < 0) ? q - 1 : q;
  };
  if ((d & 1) == 0) return shifted(1);
  static constexpr std::array<int, 8> FACTORS{5000, 500, -20, -200, -2000, -20000, -16, -64};
  const int factor = FACTORS[static_cast<std::size_t>((d >> 1) & 7)];
  const int mantissa = shifted(4);
  return factor > 0 ? static_cast<double>(mantissa) * factor
                    : static_cast<double>(mantissa) / static_cast<double>(-factor);
}

double packed_number(uint32_t word) {
  double value = static_cast<double>(word >> 6);
  if ((word & 0x20) != 0) value = -value;
  const double power = POWERS_OF_TEN[word & 15];
  return (word & 0x10) != 0 ? value / power : value * power;
}

}  // namespace zrz::reader
