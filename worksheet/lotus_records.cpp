/*
 * Encodes worksheet records one at a time into the shared c.sheet.record_buffer and passes the
 * bytes straight to the output, so the order of calls is the order in the file. Number and label
 * cells take their position from c.sheet.current_column and current_row, which must be set before
 * the call.
 */
#include "worksheet/lotus_records.h"

#include <bit>
#include <cstring>

#include "wk1/records.h"
#include "worksheet/number_format.h"
#include "worksheet/output_stream.h"

namespace zrz {
namespace {

// Every record is encoded in the record buffer and handed on in file order.
void put_record(ConversionInstance& c, std::size_t size) {
  put_bytes(c, c.sheet.record_buffer, size);
}

}  // namespace

void write_bof_record(ConversionInstance& c) {
  put_record(c, wk1::encode_bof(c.sheet.record_buffer));
}

void write_eof_record(ConversionInstance& c) {
  put_record(c, wk1::encode_eof(c.sheet.record_buffer));
}

void write_column_width_record(ConversionInstance& c, int16_t column, int16_t width) {
  // Only the low byte counts: 300 becomes 44, and 256 becomes 0, which is then raised to 1.
  auto w = static_cast<uint8_t>(width & 0xFF);
  if (w == 0) w = 1;
  if (c.setup.target_mode == TARGET_1A && w > 72) w = 72;
  if (c.setup.target_mode == TARGET_2X && w > 240) w = 240;
  put_record(c, wk1::encode_column_width(c.sheet.record_buffer, static_cast<uint16_t>(column), w));
}

void write_margins_record(ConversionInstance& c) {
  const WorksheetState& s = c.sheet;
  put_record(c, wk1::encode_margins(
                    c.sheet.record_buffer, static_cast<uint16_t>(s.left_margin),
                    static_cast<uint16_t>(s.right_margin), static_cast<uint16_t>(s.page_length),
                    static_cast<uint16_t>(s.top_margin), static_cast<uint16_t>(s.bottom_margin)));
}

// Returns false before any byte goes out, so the cell can still be written as a label. cell_text
// is changed in place even then.
bool write_number_record(ConversionInstance& c, char* cell_text) {
  for (char* p = cell_text; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  // Must run before number_value, which needs the percent flag and strips the text down to a plain
  // number.
  const NumberFormat format = choose_number_format(c.numbers, cell_text);
  const std::optional<double> value = number_value(c.numbers, cell_text, format.percent);
  if (!value) return false;
  // The lowest eight bits of the mantissa are always written as 0.
  const double stored = std::bit_cast<double>(std::bit_cast<uint64_t>(*value) & ~uint64_t{0xFF});
  put_record(c, wk1::encode_number(c.sheet.record_buffer, format.format_byte,
                                   c.sheet.current_column, c.sheet.current_row, stored));
  return true;
}

void write_label_record(ConversionInstance& c, const char* cell_text) {
  const std::size_t n = std::strlen(cell_text);
  if (n == 0) return;
  // Only the head uses the record buffer; the text follows directly from cell_text.
  put_record(c, wk1::encode_label_head(c.sheet.record_buffer, wk1::LABEL_FORMAT,
                                       c.sheet.current_column, c.sheet.current_row, n));
  put_bytes(c, reinterpret_cast<const uint8_t*>(cell_text), n);
  put_byte(c, 0);
}

}  // namespace zrz
