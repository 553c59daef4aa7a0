// Decimal text to doubles and back, one place for every reader and writer of
// numbers. Where the standard library has the floating-point forms of
// std::from_chars and std::to_chars they are used as they are; where it has
// not (the C++ library of the WebAssembly build), fast_float reads and fmt's
// Dragonbox writes, shaped here into exactly the standard's texts: the same
// nearest double, the same errors, the same shortest digits and the same
// choice between fixed and scientific notation.
#pragma once

#include <charconv>
#include <cmath>
#include <system_error>

#if defined(__cpp_lib_to_chars)
#define ZRZ_NUMBER_TEXT_STANDARD 1
#else
#define ZRZ_NUMBER_TEXT_STANDARD 0
#endif
// The portable forms, for a library without the standard's, and for the
// test that holds them to it.
#if !ZRZ_NUMBER_TEXT_STANDARD || defined(ZRZ_NUMBER_TEXT_PORTABLE)
#define ZRZ_NUMBER_TEXT_HAS_PORTABLE 1
#include <algorithm>
#include <cstdint>
#include <cstring>
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#include <fast_float/fast_float.h>
#include <fmt/format.h>
#endif

namespace zrz::number_text {

struct ReadResult {
  const char* ptr;
  std::errc ec;
};

#if ZRZ_NUMBER_TEXT_HAS_PORTABLE
namespace portable {

inline char* copy(char* out, char* last, const char* text, std::size_t size) {
  if (static_cast<std::size_t>(last - out) < size) return nullptr;
  std::memcpy(out, text, size);
  return out + size;
}

inline ReadResult read_double(const char* first, const char* last, double& value) {
  double v = 0;
  const auto r = fast_float::from_chars(first, last, v, fast_float::chars_format::general);
  if (r.ec != std::errc{}) return {r.ptr, r.ec};
  const char* p = first;
  if (p != r.ptr && *p == '-') ++p;
  const bool digits = p != r.ptr && (*p == '.' || (*p >= '0' && *p <= '9'));
  if (digits && std::isinf(v)) return {r.ptr, std::errc::result_out_of_range};
  if (digits && v == 0) {
    for (; p != r.ptr && *p != 'e' && *p != 'E'; ++p) {
      if (*p >= '1' && *p <= '9') return {r.ptr, std::errc::result_out_of_range};
    }
  }
  value = v;
  return {r.ptr, std::errc{}};
}

inline char* write_shortest(char* first, char* last, double value) {
  char* out = first;
  if (std::signbit(value)) {
    if (out == last) return nullptr;
    *out++ = '-';
    value = -value;
  }
  if (std::isnan(value)) return copy(out, last, "nan", 3);
  if (std::isinf(value)) return copy(out, last, "inf", 3);
  if (value == 0) return copy(out, last, "0", 1);
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  char digits[24];
  const auto d = fmt::format_to_n(digits, sizeof digits, "{}", decimal.significand);
  const int n = static_cast<int>(d.size);
  const int e = decimal.exponent;  // value = digits * 10^e
  const int x = e + n - 1;         // the scientific exponent
  const int ax = x < 0 ? -x : x;
  const int scientific = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
  const int fixed = e >= 0 ? n + e : (x >= 0 ? n + 1 : n + 1 - x);
  if (fixed <= scientific) {
    if (e >= 0) {
      // An integer: its exact digits, as %.0f gives them.
      const auto r = fmt::format_to_n(out, static_cast<std::size_t>(last - out), "{:.0f}", value);
      return r.size <= static_cast<std::size_t>(last - out) ? out + r.size : nullptr;
    }
    if (last - out < fixed) return nullptr;
    if (x >= 0) {
      std::memcpy(out, digits, static_cast<std::size_t>(x + 1));
      out += x + 1;
      *out++ = '.';
      std::memcpy(out, digits + x + 1, static_cast<std::size_t>(n - x - 1));
      return out + (n - x - 1);
    }
    *out++ = '0';
    *out++ = '.';
    std::fill(out, out + (-x - 1), '0');
    out += -x - 1;
    std::memcpy(out, digits, static_cast<std::size_t>(n));
    return out + n;
  }
  if (last - out < scientific) return nullptr;
  *out++ = digits[0];
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, digits + 1, static_cast<std::size_t>(n - 1));
    out += n - 1;
  }
  *out++ = 'e';
  *out++ = x < 0 ? '-' : '+';
  if (ax >= 100) *out++ = static_cast<char>('0' + ax / 100);
  *out++ = static_cast<char>('0' + ax / 10 % 10);
  *out++ = static_cast<char>('0' + ax % 10);
  return out;
}

inline char* write_fixed(char* first, char* last, double value, int places) {
  const auto room = static_cast<std::size_t>(last - first);
  const auto r = fmt::format_to_n(first, room, "{:.{}f}", value, places);
  return r.size <= room ? first + r.size : nullptr;
}

}  // namespace portable
#endif

// As std::from_chars(first, last, value) with chars_format::general: an
// optional '-', decimal digits with an optional point and exponent, or
// "inf", "infinity", "nan"; a value beyond the largest double, or nonzero
// digits that round to 0, are result_out_of_range and leave value as it was.
inline ReadResult read_double(const char* first, const char* last, double& value) {
#if ZRZ_NUMBER_TEXT_STANDARD
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  return {r.ptr, r.ec};
#else
  return portable::read_double(first, last, value);
#endif
}

// As std::to_chars(first, last, value): the shortest digits that read back
// as value, in fixed notation unless scientific is shorter. Returns the end
// of the text, or nullptr when it does not fit.
inline char* write_shortest(char* first, char* last, double value) {
#if ZRZ_NUMBER_TEXT_STANDARD
  const auto r = std::to_chars(first, last, value);
  return r.ec == std::errc{} ? r.ptr : nullptr;
#else
  return portable::write_shortest(first, last, value);
#endif
}

// As std::to_chars(first, last, value, chars_format::fixed, places): the
// value correctly rounded to places decimals, as printf's %.*f. Returns the
// end of the text, or nullptr when it does not fit.
inline char* write_fixed(char* first, char* last, double value, int places) {
#if ZRZ_NUMBER_TEXT_STANDARD
  const auto r = std::to_chars(first, last, value, std::chars_format::fixed, places);
  return r.ec == std::errc{} ? r.ptr : nullptr;
#else
  return portable::write_fixed(first, last, value, places);
#endif
}

}  // namespace zrz::number_text
