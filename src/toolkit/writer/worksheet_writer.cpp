#include "toolkit/writer/worksheet_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "toolkit/formulas/formula_compiler.h"
#include "toolkit/records/records.h"
#include "toolkit/records/sized_options.h"
#include "toolkit/writer/cell_address.h"
#include "toolkit/writer/cell_format.h"
#include "toolkit/writer/held_cells.h"
#include "toolkit/writer/lotus_date.h"
#include "toolkit/writer/output_sink.h"
#include "toolkit/writer/system_error.h"

// The state of one worksheet. Invariants:
// - buffer holds bytes not yet handed to the sink; written counts those
//   that were, so written + used is the offset of the next byte;
// - rows only grow: current_row is the last row a cell went to, and with
//   the largest column used it makes the extent of the RANGE record;
// - once error is set (a failed write), nothing more is written, and every
//   call returns it;
// - first_error is the first error of any public call (a failed write or a
//   refused one), which close returns unless zrz_worksheet_clear_error()
//   forgot a refused one; message says what the last failed call was about.
struct zrz_worksheet {
  zrz::writer::OutputSink sink;
  std::unique_ptr<uint8_t[]> buffer;
  std::size_t capacity = 0;
  std::size_t used = 0;
  uint64_t written = 0;
  uint16_t max_width = ZRZ_MAX_COLUMN_WIDTH;
  // RANGE stands after BOF and is filled in at the end; else it is written
  // just before EOF.
  bool range_after_bof = false;
  // Set by the first cell: the column widths have been written.
  bool cells_started = false;
  bool any_cell = false;
  uint16_t current_row = 0;
  uint16_t last_column = 0;
  zrz_error error = ZRZ_OK;
  zrz_error first_error = ZRZ_OK;
  // errno of the failed write (0: none, or a host's function failed).
  int system_error = 0;
  char message[zrz::writer::SYSTEM_MESSAGE_SIZE] = "";
  // 0 for a column whose width was not set.
  std::array<uint8_t, ZRZ_MAX_COLUMNS> widths{};
  // Widths set after the first cell, written at close after the cells.
  std::array<uint8_t, ZRZ_MAX_COLUMNS> late_widths{};
  bool any_late_width = false;
  // Of the last formula written: where its text went wrong (-1: it did not)
  // and why.
  int32_t formula_error_position = -1;
  std::string formula_error_message;
  // The code page of UTF-8 labels, and their characters written as '?'.
  int32_t charset = ZRZ_CHARSET_COMMON;
  uint64_t replaced = 0;
  // ZRZ_ORDER_ANY: the cells' records, held until close.
  std::unique_ptr<zrz::writer::HeldCells> held;
};

namespace zrz::writer {
namespace {

constexpr uint64_t RANGE_OFFSET = wk1::BOF_SIZE;

// A write of the sink failed: the worksheet ends with the system's reason.
void write_failed(zrz_worksheet& ws, zrz_error e) {
  if (ws.error == ZRZ_OK) {
    ws.error = e;
    ws.system_error = last_system_error();
    std::snprintf(ws.message, sizeof ws.message, "%s", last_system_message());
  }
}

zrz_error flush(zrz_worksheet& ws) {
  if (ws.used == 0) return ZRZ_OK;
  const zrz_error e = ws.sink.write(ws.buffer.get(), ws.used);
  ws.written += ws.used;
  ws.used = 0;
  if (e != ZRZ_OK) write_failed(ws, e);
  return e;
}

// Room for size bytes (at most the capacity) at the end of the buffer.
inline uint8_t* reserve(zrz_worksheet& ws, std::size_t size) {
  if (ws.capacity - ws.used < size && flush(ws) != ZRZ_OK) return nullptr;
  return ws.buffer.get() + ws.used;
}

void put_bytes(zrz_worksheet& ws, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    if (ws.used == ws.capacity && flush(ws) != ZRZ_OK) return;
    const std::size_t n = std::min(size, ws.capacity - ws.used);
    std::memcpy(ws.buffer.get() + ws.used, bytes, n);
    ws.used += n;
    bytes += n;
    size -= n;
  }
}

// The column widths stand before the first cell, in ascending column order.
void start_cells(zrz_worksheet& ws) {
  ws.cells_started = true;
  for (std::size_t column = 0; column < ws.widths.size(); ++column) {
    if (ws.widths[column] == 0) continue;
    uint8_t* const at = reserve(ws, wk1::COLW1_SIZE);
    if (at == nullptr) return;
    ws.used += wk1::encode_column_width(at, static_cast<uint16_t>(column), ws.widths[column]);
  }
}

// What every cell write checks first; ZRZ_OK when the cell may be written.
inline zrz_error check_cell(const zrz_worksheet& ws, uint32_t row, uint16_t column) {
  if (ws.error != ZRZ_OK) return ws.error;
  if (row >= ZRZ_MAX_ROWS || column >= ZRZ_MAX_COLUMNS) return ZRZ_ERROR_CELL_OUT_OF_RANGE;
  if (ws.held == nullptr && ws.any_cell && row < ws.current_row) return ZRZ_ERROR_ROW_ORDER;
  return ZRZ_OK;
}

// Space for a cell record of size bytes (at most the minimum buffer size),
// the widths written before the first.
inline uint8_t* begin_cell(zrz_worksheet& ws, uint32_t row, uint16_t column, std::size_t size) {
  if (!ws.cells_started) {
    start_cells(ws);
    if (ws.error != ZRZ_OK) return nullptr;
  }
  uint8_t* const at = reserve(ws, size);
  if (at == nullptr) return nullptr;
  ws.current_row = static_cast<uint16_t>(row);
  ws.last_column = ws.any_cell ? std::max(ws.last_column, column) : column;
  ws.any_cell = true;
  return at;
}

// A cell's whole record, held (ZRZ_ORDER_ANY) until close.
zrz_error hold_record(zrz_worksheet& ws, uint32_t row, uint16_t column, const uint8_t* record,
                      std::size_t size) {
  zrz_error e;
  try {
    e = ws.held->hold(row, column, record, size);
  } catch (const std::bad_alloc&) {
    note_system_error(0, "%s", "not enough memory to hold the cells");
    e = ZRZ_ERROR_NO_MEMORY;
  }
  if (e != ZRZ_OK) write_failed(ws, e);
  return e;
}

// The used extent, always from A1, as Lotus 1-2-3 keeps it; A1 alone for
// a worksheet without cells.
std::size_t encode_extent(const zrz_worksheet& ws, uint8_t* out) {
  return wk1::encode_range(out, 0, 0, ws.any_cell ? ws.last_column : 0,
                           ws.any_cell ? ws.current_row : 0);
}

zrz_error write_number_checked(zrz_worksheet& ws, uint32_t row, uint16_t column, double value,
                               uint8_t format) {
  if (ws.held != nullptr) {
    uint8_t record[wk1::NUMBER_SIZE];
    wk1::encode_number(record, format, column, static_cast<uint16_t>(row), value);
    return hold_record(ws, row, column, record, sizeof record);
  }
  uint8_t* const at = begin_cell(ws, row, column, wk1::NUMBER_SIZE);
  if (at == nullptr) return ws.error;
  ws.used += wk1::encode_number(at, format, column, static_cast<uint16_t>(row), value);
  return ZRZ_OK;
}

zrz_error check_options(const zrz_worksheet_options* options, uint16_t& max_width,
                        std::size_t& capacity, int32_t& charset, std::size_t& sort_memory) {
  zrz_worksheet_options o;
  switch (zrz::check_sized_options(options,
                                   ZRZ_OPTIONS_FIRST_SIZE(zrz_worksheet_options, buffer_size), o)) {
    case zrz::SizedCheck::ok:
      break;
    case zrz::SizedCheck::not_set:
      return ZRZ_ERROR_OPTIONS_NOT_SET;
    case zrz::SizedCheck::unknown_members:
      return ZRZ_ERROR_BAD_OPTION;
  }
  if (o.target != ZRZ_TARGET_2X && o.target != ZRZ_TARGET_1A) return ZRZ_ERROR_BAD_FORMAT;
  if (o.charset < ZRZ_CHARSET_COMMON || o.charset > ZRZ_CHARSET_LATIN1) return ZRZ_ERROR_BAD_OPTION;
  charset = o.charset;
  if (o.cell_order != ZRZ_ORDER_ROWS && o.cell_order != ZRZ_ORDER_ANY) return ZRZ_ERROR_BAD_OPTION;
  sort_memory = 0;
  if (o.cell_order == ZRZ_ORDER_ANY) {
    sort_memory = o.sort_memory == 0 ? ZRZ_DEFAULT_SORT_MEMORY
                                     : std::max<std::size_t>(o.sort_memory, ZRZ_MIN_SORT_MEMORY);
  }
  max_width = o.target == ZRZ_TARGET_1A ? ZRZ_MAX_COLUMN_WIDTH_1A : ZRZ_MAX_COLUMN_WIDTH;
  capacity = o.buffer_size == 0 ? ZRZ_DEFAULT_BUFFER_SIZE
                                : std::max<std::size_t>(o.buffer_size, ZRZ_MIN_BUFFER_SIZE);
  return ZRZ_OK;
}

// A new worksheet with BOF (and the place of RANGE) in its buffer.
zrz_error make_worksheet(const zrz_worksheet_options* options, zrz_worksheet*& out) {
  uint16_t max_width = 0;
  std::size_t capacity = 0;
  int32_t charset = ZRZ_CHARSET_COMMON;
  std::size_t sort_memory = 0;
  const zrz_error e = check_options(options, max_width, capacity, charset, sort_memory);
  if (e != ZRZ_OK) return e;
  std::unique_ptr<zrz_worksheet> ws(new (std::nothrow) zrz_worksheet);
  if (ws == nullptr) return ZRZ_ERROR_NO_MEMORY;
  ws->buffer.reset(new (std::nothrow) uint8_t[capacity]);
  if (ws->buffer == nullptr) return ZRZ_ERROR_NO_MEMORY;
  ws->capacity = capacity;
  ws->max_width = max_width;
  ws->charset = charset;
  if (sort_memory != 0) {
    ws->held.reset(new (std::nothrow) HeldCells(sort_memory));
    if (ws->held == nullptr) return ZRZ_ERROR_NO_MEMORY;
  }
  ws->used = wk1::encode_bof(ws->buffer.get());
  out = ws.release();
  return ZRZ_OK;
}

void reserve_range_after_bof(zrz_worksheet& ws) {
  ws.range_after_bof = true;
  ws.used += encode_extent(ws, ws.buffer.get() + ws.used);
}

// Widths, RANGE (when it goes at the end), EOF, the last buffer, then the
// extent put in its place after BOF.
zrz_error finish_worksheet(zrz_worksheet& ws) {
  if (ws.held != nullptr) {
    // The held cells in row and column order, as if written so.
    zrz_error e = ZRZ_OK;
    try {
      e = ws.held->drain(
          [&ws](uint32_t row, uint16_t column, const uint8_t* record, std::size_t size) {
            if (begin_cell(ws, row, column, 0) == nullptr) return false;
            put_bytes(ws, record, size);
            return ws.error == ZRZ_OK;
          });
    } catch (const std::bad_alloc&) {
      note_system_error(0, "%s", "not enough memory to merge the held cells");
      e = ZRZ_ERROR_NO_MEMORY;
    }
    if (e != ZRZ_OK) write_failed(ws, e);
    ws.held.reset();
    if (ws.error != ZRZ_OK) return ws.error;
  }
  if (!ws.cells_started) start_cells(ws);
  for (std::size_t column = 0; ws.any_late_width && column < ws.late_widths.size(); ++column) {
    if (ws.late_widths[column] == 0) continue;
    uint8_t* const at = reserve(ws, wk1::COLW1_SIZE);
    if (at == nullptr) break;
    ws.used += wk1::encode_column_width(at, static_cast<uint16_t>(column), ws.late_widths[column]);
  }
  if (!ws.range_after_bof) {
    if (uint8_t* at = reserve(ws, wk1::RANGE_SIZE)) ws.used += encode_extent(ws, at);
  }
  if (uint8_t* at = reserve(ws, wk1::EOF_SIZE)) ws.used += wk1::encode_eof(at);
  if (ws.error != ZRZ_OK) return ws.error;
  if (ws.range_after_bof && ws.written == 0) {
    encode_extent(ws, ws.buffer.get() + RANGE_OFFSET);
    return flush(ws);
  }
  if (flush(ws) != ZRZ_OK || !ws.range_after_bof) return ws.error;
  uint8_t range[wk1::RANGE_SIZE];
  encode_extent(ws, range);
  const zrz_error e = ws.sink.patch(RANGE_OFFSET, range, sizeof range);
  if (e != ZRZ_OK) write_failed(ws, e);
  return e;
}

}  // namespace

zrz_error write_number_byte(zrz_worksheet* sheet, uint32_t row, uint16_t column, double value,
                            uint8_t format) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  const zrz_error e = check_cell(*sheet, row, column);
  if (e != ZRZ_OK) return e;
  if (!std::isfinite(value)) return ZRZ_ERROR_NOT_FINITE;
  return write_number_checked(*sheet, row, column, value, format);
}

zrz_error write_label_text(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                           std::string_view text, char prefix) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_worksheet& ws = *sheet;
  const zrz_error e = check_cell(ws, row, column);
  if (e != ZRZ_OK) return e;
  if (text.size() > ZRZ_MAX_LABEL_LENGTH) return ZRZ_ERROR_LABEL_TOO_LONG;
  if (text.empty()) return ZRZ_OK;
  const std::size_t length = text.size() + 1;  // with the prefix
  if (ws.held != nullptr) {
    try {
      std::vector<uint8_t> record(wk1::LABEL_HEAD_SIZE + length + 1);
      wk1::encode_label_head(record.data(), wk1::LABEL_FORMAT, column, static_cast<uint16_t>(row),
                             length);
      record[wk1::LABEL_HEAD_SIZE] = static_cast<uint8_t>(prefix);
      std::memcpy(record.data() + wk1::LABEL_HEAD_SIZE + 1, text.data(), text.size());
      return hold_record(ws, row, column, record.data(), record.size());
    } catch (const std::bad_alloc&) {
      return ZRZ_ERROR_NO_MEMORY;
    }
  }
  if (ws.capacity - ws.used >= length + wk1::LABEL_OVERHEAD && ws.cells_started) {
    // The whole record fits: the common case, built in place.
    uint8_t* at = begin_cell(ws, row, column, 0);
    at += wk1::encode_label_head(at, wk1::LABEL_FORMAT, column, static_cast<uint16_t>(row), length);
    *at++ = static_cast<uint8_t>(prefix);
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    ws.used += length + wk1::LABEL_OVERHEAD;
    return ZRZ_OK;
  }
  uint8_t* const at = begin_cell(ws, row, column, wk1::LABEL_HEAD_SIZE + 1);
  if (at == nullptr) return ws.error;
  ws.used +=
      wk1::encode_label_head(at, wk1::LABEL_FORMAT, column, static_cast<uint16_t>(row), length);
  ws.buffer[ws.used++] = static_cast<uint8_t>(prefix);
  put_bytes(ws, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const uint8_t end = 0;
  put_bytes(ws, &end, 1);
  return ws.error;
}

namespace {

// A formula cell, its cached value a number or, with result, the text of
// a string formula in the STRING record after it.
zrz_error write_formula_record(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                               std::string_view text, double value, uint8_t format,
                               const std::string_view* result) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_worksheet& ws = *sheet;
  ws.formula_error_position = -1;
  ws.formula_error_message.clear();
  zrz_error e = check_cell(ws, row, column);
  if (e != ZRZ_OK) return e;
  if (result == nullptr && !std::isfinite(value)) return ZRZ_ERROR_NOT_FINITE;
  if (result != nullptr && result->size() > ZRZ_MAX_LABEL_LENGTH) return ZRZ_ERROR_LABEL_TOO_LONG;
  formulas::Compiled compiled;
  try {
    compiled = formulas::compile(text, static_cast<uint16_t>(row), column);
    if (compiled.error != ZRZ_OK) {
      ws.formula_error_message = std::move(compiled.message);
      ws.formula_error_position = static_cast<int32_t>(compiled.position);
      return compiled.error;
    }
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
  const std::vector<uint8_t>& code = compiled.code;
  if (ws.held != nullptr) {
    try {
      std::vector<uint8_t> record(wk1::FORMULA_HEAD_SIZE + code.size());
      wk1::encode_formula_head(record.data(), format, column, static_cast<uint16_t>(row), value,
                               code.size());
      std::memcpy(record.data() + wk1::FORMULA_HEAD_SIZE, code.data(), code.size());
      if (result != nullptr) {
        const std::size_t at = record.size();
        record.resize(at + wk1::STRING_HEAD_SIZE + result->size() + 1);
        wk1::encode_string_head(record.data() + at, format, column, static_cast<uint16_t>(row),
                                result->size());
        std::memcpy(record.data() + at + wk1::STRING_HEAD_SIZE, result->data(), result->size());
      }
      return hold_record(ws, row, column, record.data(), record.size());
    } catch (const std::bad_alloc&) {
      return ZRZ_ERROR_NO_MEMORY;
    }
  }
  uint8_t* const at = begin_cell(ws, row, column, wk1::FORMULA_HEAD_SIZE);
  if (at == nullptr) return ws.error;
  ws.used +=
      wk1::encode_formula_head(at, format, column, static_cast<uint16_t>(row), value, code.size());
  put_bytes(ws, code.data(), code.size());
  if (result == nullptr || ws.error != ZRZ_OK) return ws.error;
  uint8_t* const string_at = reserve(ws, wk1::STRING_HEAD_SIZE);
  if (string_at == nullptr) return ws.error;
  ws.used += wk1::encode_string_head(string_at, format, column, static_cast<uint16_t>(row),
                                     result->size());
  put_bytes(ws, reinterpret_cast<const uint8_t*>(result->data()), result->size());
  const uint8_t end = 0;
  put_bytes(ws, &end, 1);
  return ws.error;
}

}  // namespace

zrz_error write_formula_text(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                             std::string_view text, double value, uint8_t format) {
  return write_formula_record(sheet, row, column, text, value, format, nullptr);
}

void discard(zrz_worksheet* sheet) {
  if (sheet == nullptr) return;
  std::unique_ptr<zrz_worksheet> ws(sheet);
  ws->sink.finish(false);
}

zrz_error open_file(const char* path, const zrz_worksheet_options* options, PendingFiles* pending,
                    zrz_worksheet** sheet) {
  if (sheet != nullptr) *sheet = nullptr;
  if (path == nullptr || sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_worksheet* ws = nullptr;
  zrz_error e = make_worksheet(options, ws);
  if (e != ZRZ_OK) return e;
  try {
    e = ws->sink.create_file(path, pending);
  } catch (const std::bad_alloc&) {
    e = ZRZ_ERROR_NO_MEMORY;
  }
  if (e != ZRZ_OK) {
    delete ws;
    return e;
  }
  // A device or pipe cannot go back: the extent then stands at the end.
  if (ws->sink.can_patch()) reserve_range_after_bof(*ws);
  *sheet = ws;
  return ZRZ_OK;
}

}  // namespace zrz::writer

using namespace zrz::writer;

namespace {

// What a public call ended with, kept: the first error for close, and the
// sentence of a refused call (a failed write has its own from the sink).
zrz_error remember(zrz_worksheet* sheet, zrz_error e, uint32_t row, uint32_t column,
                   bool is_cell = true) {
  if (e == ZRZ_OK || sheet == nullptr) return e;
  zrz_worksheet& ws = *sheet;
  if (ws.first_error == ZRZ_OK) ws.first_error = e;
  if (ws.error != ZRZ_OK) return e;  // the write failure's sentence stays
  char name[CELL_NAME_SIZE];
  if (is_cell) {
    cell_name(row, column, name);
  } else {
    cell_name(0, column, name);
    name[std::strcspn(name, "0123456789")] = '\0';
  }
  const char* what = is_cell ? "" : "column ";
  const bool formula_fault = e >= ZRZ_ERROR_FORMULA_SYNTAX && e <= ZRZ_ERROR_FORMULA_TOO_LONG;
  if (formula_fault && !ws.formula_error_message.empty()) {
    std::snprintf(ws.message, sizeof ws.message, "%s%s: %s", what, name,
                  ws.formula_error_message.c_str());
  } else if (e == ZRZ_ERROR_ROW_ORDER) {
    std::snprintf(ws.message, sizeof ws.message, "%s: %s (row %u was written already)", name,
                  zrz_error_message(e), static_cast<unsigned>(ws.current_row) + 1);
  } else if (e == ZRZ_ERROR_CELL_OUT_OF_RANGE) {
    std::snprintf(ws.message, sizeof ws.message, "row %lu, column %lu: %s",
                  static_cast<unsigned long>(row) + 1, static_cast<unsigned long>(column) + 1,
                  zrz_error_message(e));
  } else {
    std::snprintf(ws.message, sizeof ws.message, "%s%s: %s", what, name, zrz_error_message(e));
  }
  return e;
}

}  // namespace

namespace zrz::writer {

zrz_error keep_call_error(zrz_worksheet* sheet, zrz_error e, uint32_t row, uint16_t column) {
  return remember(sheet, e, row, column);
}

int32_t label_charset(const zrz_worksheet* sheet) { return sheet->charset; }

void count_replaced(zrz_worksheet* sheet, uint64_t characters) { sheet->replaced += characters; }

zrz_error sticky_error(const zrz_worksheet* sheet) { return sheet->error; }

}  // namespace zrz::writer

extern "C" {

uint64_t zrz_worksheet_replaced(const zrz_worksheet* sheet) {
  return sheet == nullptr ? 0 : sheet->replaced;
}

zrz_error zrz_worksheet_open(const char* path, const zrz_worksheet_options* options,
                             zrz_worksheet** sheet) {
  return open_file(path, options, nullptr, sheet);
}

zrz_error zrz_worksheet_open_writer(zrz_write_function write, zrz_seek_function seek,
                                    void* user_data, const zrz_worksheet_options* options,
                                    zrz_worksheet** sheet) {
  if (sheet != nullptr) *sheet = nullptr;
  if (write == nullptr || sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_worksheet* ws = nullptr;
  const zrz_error e = make_worksheet(options, ws);
  if (e != ZRZ_OK) return e;
  ws->sink.use_host(write, seek, user_data);
  if (seek != nullptr) reserve_range_after_bof(*ws);
  *sheet = ws;
  return ZRZ_OK;
}

zrz_error zrz_worksheet_write_number(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                     double value, const zrz_cell_format* format) {
  if (format == nullptr) {
    return remember(sheet, write_number_byte(sheet, row, column, value, DEFAULT_FORMAT), row,
                    column);
  }
  const std::optional<uint8_t> byte = format_byte(*format);
  if (!byte) {
    if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
    return remember(sheet, sheet->error != ZRZ_OK ? sheet->error : ZRZ_ERROR_BAD_FORMAT, row,
                    column);
  }
  return remember(sheet, write_number_byte(sheet, row, column, value, *byte), row, column);
}

zrz_error zrz_worksheet_write_label(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                    const char* text) {
  return zrz_worksheet_write_label_aligned(sheet, row, column, text, ZRZ_ALIGN_LEFT);
}

zrz_error zrz_worksheet_write_label_aligned(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                            const char* text, int32_t align) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  if (text == nullptr) return remember(sheet, ZRZ_ERROR_NULL_ARGUMENT, row, column);
  static constexpr char PREFIXES[] = {'\'', '"', '^'};
  if (sheet->error != ZRZ_OK) return remember(sheet, sheet->error, row, column);
  if (align < ZRZ_ALIGN_LEFT || align > ZRZ_ALIGN_CENTER) {
    return remember(sheet, ZRZ_ERROR_BAD_FORMAT, row, column);
  }
  // No need to measure past what a label may hold.
  const std::size_t length = ::strnlen(text, ZRZ_MAX_LABEL_LENGTH + 1);
  return remember(
      sheet, write_label_text(sheet, row, column, std::string_view(text, length), PREFIXES[align]),
      row, column);
}

zrz_error zrz_worksheet_write_date(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                   const zrz_datetime* date, const zrz_cell_format* format) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  if (date == nullptr) return remember(sheet, ZRZ_ERROR_NULL_ARGUMENT, row, column);
  const zrz_error e = check_cell(*sheet, row, column);
  if (e != ZRZ_OK) return remember(sheet, e, row, column);
  const std::optional<uint8_t> byte =
      format == nullptr ? std::optional<uint8_t>(DEFAULT_DATE_FORMAT) : format_byte(*format);
  if (!byte) return remember(sheet, ZRZ_ERROR_BAD_FORMAT, row, column);
  const std::optional<double> serial = lotus_serial(*date);
  if (!serial) return remember(sheet, ZRZ_ERROR_BAD_DATE, row, column);
  return remember(sheet, write_number_checked(*sheet, row, column, *serial, *byte), row, column);
}

zrz_error zrz_worksheet_write_formula(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                      const char* formula, double value,
                                      const zrz_cell_format* format) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  sheet->formula_error_position = -1;
  sheet->formula_error_message.clear();
  if (formula == nullptr) return remember(sheet, ZRZ_ERROR_NULL_ARGUMENT, row, column);
  const std::optional<uint8_t> byte =
      format == nullptr ? std::optional<uint8_t>(DEFAULT_FORMAT) : format_byte(*format);
  if (!byte) {
    return remember(sheet, sheet->error != ZRZ_OK ? sheet->error : ZRZ_ERROR_BAD_FORMAT, row,
                    column);
  }
  return remember(sheet, write_formula_text(sheet, row, column, formula, value, *byte), row,
                  column);
}

zrz_error zrz_worksheet_write_string_formula(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                             const char* formula, const char* text,
                                             const zrz_cell_format* format) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  sheet->formula_error_position = -1;
  sheet->formula_error_message.clear();
  if (formula == nullptr || text == nullptr) {
    return remember(sheet, ZRZ_ERROR_NULL_ARGUMENT, row, column);
  }
  const std::optional<uint8_t> byte =
      format == nullptr ? std::optional<uint8_t>(DEFAULT_FORMAT) : format_byte(*format);
  if (!byte) {
    return remember(sheet, sheet->error != ZRZ_OK ? sheet->error : ZRZ_ERROR_BAD_FORMAT, row,
                    column);
  }
  const std::string_view result(text, ::strnlen(text, ZRZ_MAX_LABEL_LENGTH + 1));
  // Lotus keeps minus infinity in a string formula's number.
  return remember(sheet,
                  write_formula_record(sheet, row, column, formula,
                                       -std::numeric_limits<double>::infinity(), *byte, &result),
                  row, column);
}

zrz_error zrz_worksheet_write_blank(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                    const zrz_cell_format* format) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_error e = check_cell(*sheet, row, column);
  if (e != ZRZ_OK) return remember(sheet, e, row, column);
  const std::optional<uint8_t> byte =
      format == nullptr ? std::optional<uint8_t>(DEFAULT_FORMAT) : format_byte(*format);
  if (!byte) return remember(sheet, ZRZ_ERROR_BAD_FORMAT, row, column);
  if (sheet->held != nullptr) {
    uint8_t record[zrz::wk1::BLANK_SIZE];
    zrz::wk1::encode_blank(record, *byte, column, static_cast<uint16_t>(row));
    return remember(sheet, hold_record(*sheet, row, column, record, sizeof record), row, column);
  }
  uint8_t* const at = begin_cell(*sheet, row, column, zrz::wk1::BLANK_SIZE);
  if (at == nullptr) return remember(sheet, sheet->error, row, column);
  sheet->used += zrz::wk1::encode_blank(at, *byte, column, static_cast<uint16_t>(row));
  return ZRZ_OK;
}

int32_t zrz_worksheet_formula_error_position(const zrz_worksheet* sheet) {
  return sheet == nullptr ? -1 : sheet->formula_error_position;
}

const char* zrz_worksheet_formula_error_message(const zrz_worksheet* sheet) {
  return sheet == nullptr ? "" : sheet->formula_error_message.c_str();
}

zrz_error zrz_worksheet_set_column_width(zrz_worksheet* sheet, uint16_t column, uint16_t width) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_error e = ZRZ_OK;
  if (sheet->error != ZRZ_OK) {
    e = sheet->error;
  } else if (column >= ZRZ_MAX_COLUMNS) {
    e = ZRZ_ERROR_CELL_OUT_OF_RANGE;
  } else if (width < 1 || width > sheet->max_width) {
    e = ZRZ_ERROR_BAD_WIDTH;
  } else if (sheet->cells_started) {
    e = ZRZ_ERROR_WIDTH_AFTER_CELLS;
  } else {
    sheet->widths[column] = static_cast<uint8_t>(width);
    return ZRZ_OK;
  }
  return remember(sheet, e, 0, column, false);
}

zrz_error zrz_worksheet_set_column_widths(zrz_worksheet* sheet, uint16_t first, uint16_t last,
                                          uint16_t width) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_error e = ZRZ_OK;
  if (sheet->error != ZRZ_OK) {
    e = sheet->error;
  } else if (first > last || last >= ZRZ_MAX_COLUMNS) {
    e = ZRZ_ERROR_CELL_OUT_OF_RANGE;
  } else if (width < 1 || width > sheet->max_width) {
    e = ZRZ_ERROR_BAD_WIDTH;
  }
  if (e != ZRZ_OK) return remember(sheet, e, 0, first < ZRZ_MAX_COLUMNS ? first : last, false);
  auto& widths = sheet->cells_started ? sheet->late_widths : sheet->widths;
  for (uint32_t column = first; column <= last; ++column) {
    widths[column] = static_cast<uint8_t>(width);
  }
  if (sheet->cells_started) sheet->any_late_width = true;
  return ZRZ_OK;
}

const char* zrz_worksheet_message(const zrz_worksheet* sheet) {
  return sheet == nullptr ? "" : sheet->message;
}

int32_t zrz_worksheet_system_error(const zrz_worksheet* sheet) {
  return sheet == nullptr ? 0 : sheet->system_error;
}

zrz_error zrz_worksheet_error(const zrz_worksheet* sheet) {
  return sheet == nullptr ? ZRZ_ERROR_NULL_ARGUMENT : sheet->first_error;
}

zrz_error zrz_worksheet_clear_error(zrz_worksheet* sheet) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  const zrz_error forgotten = sheet->first_error;
  // A failed write cannot be forgotten: the worksheet lacks its bytes.
  sheet->first_error = sheet->error;
  if (sheet->error == ZRZ_OK) sheet->message[0] = '\0';
  return forgotten;
}

zrz_error zrz_worksheet_close(zrz_worksheet* sheet) {
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  std::unique_ptr<zrz_worksheet> ws(sheet);
  zrz_error e = ws->error != ZRZ_OK ? ws->error : finish_worksheet(*ws);
  // A worksheet that lacks a cell asked for is no whole worksheet: it does
  // not take the path. The first error of all is the one said.
  if (ws->first_error != ZRZ_OK) e = ws->first_error;
  const zrz_error closed = ws->sink.finish(e == ZRZ_OK);
  return e != ZRZ_OK ? e : closed;
}

}  // extern "C"
