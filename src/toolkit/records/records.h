// Encoders of the Lotus 1-2-3 worksheet records (WKS/WK1 structure). Each
// writes one whole record, type, body length and body, little-endian, into
// the caller's buffer and returns the number of bytes written; the caller
// makes sure that the buffer has room for them (the *_SIZE constants).
// Nothing here knows about files, conversions or cell positions in use.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zrz::wk1 {

constexpr uint16_t BOF = 0x0000;
constexpr uint16_t END_OF_FILE = 0x0001;
constexpr uint16_t RANGE = 0x0006;
constexpr uint16_t COLW1 = 0x0008;
constexpr uint16_t NUMBER = 0x000E;
constexpr uint16_t LABEL = 0x000F;
constexpr uint16_t FORMULA = 0x0010;
constexpr uint16_t MARGINS = 0x0028;
constexpr uint16_t BLANK = 0x000C;
// The text result of the string formula just before it.
constexpr uint16_t STRING = 0x0033;

// The version word of BOF, the same for every target version.
constexpr uint16_t VERSION = 0x0406;
// Follows the EOF record as the last byte of the file; counted in no length.
constexpr uint8_t END_OF_FILE_MARK = 0x1A;
// The format byte of a label cell: protected, special, default.
constexpr uint8_t LABEL_FORMAT = 0xFF;

constexpr std::size_t HEADER_SIZE = 4;  // type and body length
constexpr std::size_t BOF_SIZE = 6;
constexpr std::size_t EOF_SIZE = 5;  // with the end-of-file mark
constexpr std::size_t RANGE_SIZE = 12;
constexpr std::size_t COLW1_SIZE = 7;
constexpr std::size_t NUMBER_SIZE = 17;
constexpr std::size_t MARGINS_SIZE = 14;
constexpr std::size_t BLANK_SIZE = 9;
// A STRING record: the header up to its text (format, column, row), then
// the text, then a 0 byte.
constexpr std::size_t STRING_HEAD_SIZE = 9;
// A label cell: the header up to its text, then the text, then a 0 byte.
constexpr std::size_t LABEL_HEAD_SIZE = 9;
constexpr std::size_t LABEL_OVERHEAD = LABEL_HEAD_SIZE + 1;
// The body length is 16 bits: format, column, row, text, 0 byte.
constexpr std::size_t MAX_LABEL_TEXT = 0xFFFF - 6;
// A formula cell: the header, format, column, row, the cached value and
// the code's length, then the code. The body length is 16 bits.
constexpr std::size_t FORMULA_HEAD_SIZE = 19;
constexpr std::size_t MAX_FORMULA_CODE = 0xFFFF - 15;

inline uint8_t* put_word(uint8_t* out, uint16_t w) {
  out[0] = static_cast<uint8_t>(w & 0xFF);
  out[1] = static_cast<uint8_t>(w >> 8);
  return out + 2;
}

inline uint8_t* put_header(uint8_t* out, uint16_t type, uint16_t length) {
  return put_word(put_word(out, type), length);
}

std::size_t encode_bof(uint8_t* out);
// EOF and the end-of-file mark after it.
std::size_t encode_eof(uint8_t* out);
// The active area from (first_column, first_row) to (last_column, last_row).
std::size_t encode_range(uint8_t* out, uint16_t first_column, uint16_t first_row,
                         uint16_t last_column, uint16_t last_row);
std::size_t encode_column_width(uint8_t* out, uint16_t column, uint8_t width);
std::size_t encode_margins(uint8_t* out, uint16_t left, uint16_t right, uint16_t page_length,
                           uint16_t top, uint16_t bottom);

inline uint8_t* put_double(uint8_t* out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bits, 8);  // already least significant first
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  return out + 8;
}

// A NUMBER cell; the eight bytes of the double are kept as they are, least
// significant first.
inline std::size_t encode_number(uint8_t* out, uint8_t format, uint16_t column, uint16_t row,
                                 double value) {
  uint8_t* p = put_header(out, NUMBER, 13);
  *p++ = format;
  p = put_word(p, column);
  put_double(put_word(p, row), value);
  return NUMBER_SIZE;
}

// The part of a LABEL record before its text, for a text of text_length
// bytes (label prefix included; at most MAX_LABEL_TEXT). The text and a 0
// byte follow.
inline std::size_t encode_label_head(uint8_t* out, uint8_t format, uint16_t column, uint16_t row,
                                     std::size_t text_length) {
  uint8_t* p = put_header(out, LABEL, static_cast<uint16_t>(text_length + 6));
  *p++ = format;
  p = put_word(p, column);
  put_word(p, row);
  return LABEL_HEAD_SIZE;
}

// The part of a FORMULA record before its code, for code_length bytes of
// code (END included; at most MAX_FORMULA_CODE). value is the result
// readers show until they recalculate. The code follows.
inline std::size_t encode_formula_head(uint8_t* out, uint8_t format, uint16_t column, uint16_t row,
                                       double value, std::size_t code_length) {
  uint8_t* p = put_header(out, FORMULA, static_cast<uint16_t>(code_length + 15));
  *p++ = format;
  p = put_word(p, column);
  p = put_word(p, row);
  p = put_double(p, value);
  put_word(p, static_cast<uint16_t>(code_length));
  return FORMULA_HEAD_SIZE;
}

// A BLANK record: a formatted cell without a value.
inline std::size_t encode_blank(uint8_t* out, uint8_t format, uint16_t column, uint16_t row) {
  uint8_t* p = put_header(out, BLANK, 5);
  *p++ = format;
  put_word(put_word(p, column), row);
  return BLANK_SIZE;
}

// The part of a STRING record before its text, for text_length bytes of text
// (at most MAX_LABEL_TEXT); the text and a 0 byte follow.
inline std::size_t encode_string_head(uint8_t* out, uint8_t format, uint16_t column, uint16_t row,
                                      std::size_t text_length) {
  uint8_t* p = put_header(out, STRING, static_cast<uint16_t>(text_length + 6));
  *p++ = format;
  put_word(put_word(p, column), row);
  return STRING_HEAD_SIZE;
}

}  // namespace zrz::wk1
