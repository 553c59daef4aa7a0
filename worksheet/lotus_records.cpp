#include "worksheet/lotus_records.h"

#include <bit>
#include <cstring>

#include "worksheet/number_format.h"
#include "worksheet/output_stream.h"

namespace zrz {
namespace {

class RecordWriter {
 public:
  explicit RecordWriter(ConversionInstance& c) : c_(c), p_(c.sheet.record_buffer) {}
  RecordWriter& byte(uint8_t b) {
    *p_++ = b;
    return *this;
  }
  RecordWriter& word(uint16_t w) {
    byte(static_cast<uint8_t>(w & 0xFF));
    return byte(static_cast<uint8_t>(w >> 8));
  }
  void put() {
    put_bytes(c_, c_.sheet.record_buffer, static_cast<std::size_t>(p_ - c_.sheet.record_buffer));
  }

 private:
  ConversionInstance& c_;
  uint8_t* p_;
};

}  // namespace

void write_bof_record(ConversionInstance& c) {
  RecordWriter(c).word(RECORD_BOF).word(2).word(WORKSHEET_VERSION).put();
}

void write_eof_record(ConversionInstance& c) {
  RecordWriter(c).word(RECORD_EOF).word(0).byte(END_OF_FILE_MARK).put();
}

void write_column_width_record(ConversionInstance& c, int16_t column, int16_t width) {
  auto w = static_cast<uint8_t>(width & 0xFF);
  if (w == 0) w = 1;
  if (c.setup.target_mode == TARGET_1A && w > 72) w = 72;
  if (c.setup.target_mode == TARGET_2X && w > 240) w = 240;
  RecordWriter(c).word(RECORD_COLW1).word(3).word(static_cast<uint16_t>(column)).byte(w).put();
}

void write_margins_record(ConversionInstance& c) {
  const WorksheetState& s = c.sheet;
  RecordWriter(c)
      .word(RECORD_MARGINS)
      .word(10)
      .word(static_cast<uint16_t>(s.left_margin))
      .word(static_cast<uint16_t>(s.right_margin))
      .word(static_cast<uint16_t>(s.page_length))
      .word(static_cast<uint16_t>(s.top_margin))
      .word(static_cast<uint16_t>(s.bottom_margin))
      .put();
}

bool write_number_record(ConversionInstance& c, char* cell_text) {
  for (char* p = cell_text; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  const NumberFormat format = choose_number_format(c.numbers, cell_text);
  const std::optional<double> value = number_value(c.numbers, cell_text, format.percent);
  if (!value) return false;
  const auto bits = std::bit_cast<uint64_t>(*value);
  RecordWriter w(c);
  w.word(RECORD_NUMBER).word(13).byte(format.format_byte);
  w.word(c.sheet.current_column).word(c.sheet.current_row);
  // The lowest eight bits of the mantissa are always written as 0.
  w.byte(0);
  w.byte(static_cast<uint8_t>(bits >> 8)).byte(static_cast<uint8_t>(bits >> 16));
  w.byte(static_cast<uint8_t>(bits >> 24)).byte(static_cast<uint8_t>(bits >> 32));
  w.byte(static_cast<uint8_t>(bits >> 40)).byte(static_cast<uint8_t>(bits >> 48));
  w.byte(static_cast<uint8_t>(bits >> 56));
  w.put();
  return true;
}

void write_label_record(ConversionInstance& c, const char* cell_text) {
  const std::size_t n = std::strlen(cell_text);
  if (n == 0) return;
  RecordWriter(c)
      .word(RECORD_LABEL)
      .word(static_cast<uint16_t>(n + 6))
      .byte(LABEL_FORMAT)
      .word(c.sheet.current_column)
      .word(c.sheet.current_row)
      .put();
  put_bytes(c, reinterpret_cast<const uint8_t*>(cell_text), n);
  put_byte(c, 0);
}

}  // namespace zrz
