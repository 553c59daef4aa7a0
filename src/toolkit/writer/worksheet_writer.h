// The worksheet writer behind zrz20t/worksheet.h: records built in place in
// one output buffer, written out a full buffer at a time. Besides the
// public calls, the library's own callers (the plain-text conversion) use
// the entries below, which take what those callers already hold: a format
// byte as the number reading produces it, a label as bytes and a length.
#pragma once

#include <cstdint>
#include <string_view>

#include "include/zrz20t/worksheet.h"
#include "toolkit/writer/replacing_file.h"

namespace zrz::writer {

// zrz_worksheet_open(), the rename of a whole worksheet kept back in
// pending when it is not null (the parts of a split table take their names
// together).
zrz_error open_file(const char* path, const zrz_worksheet_options* options, PendingFiles* pending,
                    zrz_worksheet** sheet);

// Ends a worksheet that failed elsewhere (a table that stopped): nothing
// more is written, a file path is left as it was, and the worksheet freed.
void discard(zrz_worksheet* sheet);

// A number cell with a ready format byte (any byte is written as it is).
zrz_error write_number_byte(zrz_worksheet* sheet, uint32_t row, uint16_t column, double value,
                            uint8_t format);

// A label cell: prefix (', " or ^) and then the bytes of text, which must
// hold no 0 byte; an empty text writes nothing.
zrz_error write_label_text(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                           std::string_view text, char prefix);

// A formula cell from text that need not end in a 0 byte (see
// zrz_worksheet_write_formula()); format a ready format byte.
zrz_error write_formula_text(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                             std::string_view text, double value, uint8_t format);

// For the library's own public calls on a worksheet: keeps a failed call's
// error for close and its sentence, as the writer's calls do (e returned).
zrz_error keep_call_error(zrz_worksheet* sheet, zrz_error e, uint32_t row, uint16_t column);
// The options' code page of UTF-8 labels (a zrz_charset), and the count of
// their characters written as '?'.
int32_t label_charset(const zrz_worksheet* sheet);
void count_replaced(zrz_worksheet* sheet, uint64_t characters);
// The failed write that ended the worksheet, ZRZ_OK when none.
zrz_error sticky_error(const zrz_worksheet* sheet);

}  // namespace zrz::writer
