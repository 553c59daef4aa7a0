// A worksheet's cells written out as CSV, TSV or JSON Lines, to a host's
// write function: the reader's exports, which the tool's dump and the Python
// package show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "include/zrz20t/reader.h"
#include "toolkit/reader/record_source.h"
#include "toolkit/reader/sheet_reader.h"

namespace zrz::reader {

using WriteFunction = int32_t (*)(void* user_data, const void* bytes, std::size_t size);

struct ExportSettings {
  int32_t view = ZRZ_EXPORT_CSV;  // a zrz_export_view
  bool date_serials = false;      // CSV and TSV: a date's serial, not its ISO text
  bool formula_text = false;      // CSV and TSV: a formula's text, not its value
  std::string file;               // JSON Lines: a "file" key first when not empty
};

// Writes the cells of reader, from its first cell on. For CSV and TSV,
// rescan (when given) holds the same bytes from their start: a first pass
// over its record heads finds the last column and whether the rows come in
// order before reader writes a row; without it the rows are gathered and
// written at the end. Returns the error the reading ended with (what was
// read is written), or ZRZ_ERROR_WRITE_FAILED.
zrz_error export_cells(SheetReader& reader, RecordSource* rescan, const ExportSettings& settings,
                       WriteFunction write, void* user_data);

// Appends text as a JSON string. A byte that is not part of a UTF-8
// character is written as the escape of a lone low surrogate, \udc80 to
// \udcff for the bytes 0x80 to 0xFF, which no character has: the line stays
// UTF-8, and a reader tells the byte apart (Python's "surrogateescape"
// gives it back).
void append_json_string(std::string& out, std::string_view text);

}  // namespace zrz::reader
