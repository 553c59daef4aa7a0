// Worksheets read back through the library's own reader (zrz20t/reader.h),
// the project's oracle beside libwps, Gnumeric, LibreOffice and SheetJS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "include/zrz20t.h"

namespace zrz::testing {

// A cell as the reader gave it, copied out of the reader's buffers.
struct ReadCell {
  uint32_t row = 0;
  uint16_t column = 0;
  std::string name;
  int32_t type = 0;
  int32_t value_type = 0;
  double number = 0;
  std::string number_text;
  std::string text;
  char alignment = 0;
  uint8_t format = 0;
  std::string display, fitted, date, formula;
  std::size_t formula_size = 0;
  bool formula_complete = false;
  uint32_t sheet = 0;
  std::string sheet_name;
};

struct ReadBack {
  zrz_error opened = ZRZ_OK;  // what opening gave
  zrz_error error = ZRZ_OK;   // what reading the cells ended with
  std::string message;
  std::string format_name;
  std::vector<ReadCell> cells;
  zrz_sheet_facts facts{};  // its texts copied below; its pointers not to be used
  std::string header, footer;
  std::vector<std::pair<std::string, zrz_range>> names;
  std::vector<uint8_t> widths;           // of columns A..IV, 0 where none is given
  std::vector<std::string> sheet_names;  // one per sheet
};

// Reads a worksheet file, or bytes handed over `chunk` bytes per read call.
ReadBack read_back(const std::string& path, int32_t charset = ZRZ_READER_CHARSET_AUTO);
ReadBack read_back_bytes(const std::string& bytes, int32_t charset = ZRZ_READER_CHARSET_AUTO,
                         std::size_t chunk = 1 << 20);

// The cells as CSV from A1 to the last row and column used, as the other
// readers' CSV gives them: labels as text, numbers as their shortest exact
// text, dates as ISO 8601, ERR and NA as words.
std::string reader_csv(const std::string& path);

}  // namespace zrz::testing
