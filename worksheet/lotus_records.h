// The Lotus 1-2-3 worksheet records the filter writes (WKS/WK1 structure),
// each assembled in the record buffer and handed to put_byte in file order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/instance.h"

namespace zrz {

constexpr uint16_t RECORD_BOF = 0x0000;
constexpr uint16_t RECORD_EOF = 0x0001;
constexpr uint16_t RECORD_COLW1 = 0x0008;
constexpr uint16_t RECORD_NUMBER = 0x000E;
constexpr uint16_t RECORD_LABEL = 0x000F;
constexpr uint16_t RECORD_FOOTER = 0x0025;
constexpr uint16_t RECORD_HEADER = 0x0026;
constexpr uint16_t RECORD_MARGINS = 0x0028;
constexpr uint16_t WORKSHEET_VERSION = 0x0406;
constexpr uint8_t END_OF_FILE_MARK = 0x1A;
constexpr uint8_t LABEL_FORMAT = 0xFF;

void write_bof_record(ConversionInstance& c);
void write_eof_record(ConversionInstance& c);
void write_column_width_record(ConversionInstance& c, int16_t column, int16_t width);
void write_margins_record(ConversionInstance& c);
// Writes a NUMBER cell at the current column and row.
void write_number_record(ConversionInstance& c, uint8_t format_byte, double value);
// Writes a LABEL cell at the current column and row: cell_text is the label
// prefix and the text, length bytes in all, with a 0 byte after them. An
// empty one writes nothing.
void write_label_record(ConversionInstance& c, const char* cell_text, std::size_t length);

}  // namespace zrz
