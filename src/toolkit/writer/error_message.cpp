#include <array>
#include <cstring>

#include "include/zrz20t/common.h"

namespace {

// One text per code, in the order of the enum, and one more for anything
// outside it.
constexpr std::array<const char*, ZRZ_ERROR_COUNT + 1> MESSAGES{
    "no error",
    "not enough memory",
    "the worksheet file cannot be created",
    "writing the worksheet failed",
    "the disk is full",
    "a required argument is NULL",
    "the cell lies outside the worksheet",
    "the row lies above a row already written",
    "the column width is out of range",
    "column widths must be set before the first cell",
    "the label is too long",
    "unknown cell format, alignment or option",
    "the date is not valid or lies outside 1900 to 2099",
    "the number is not finite",
    "an option is out of range",
    "the file cannot be opened",
    "reading the file failed",
    "the input is no plain-text table",
    "the table's rows show another separator",
    "the table has more rows than a worksheet holds",
    "the table has more columns than a worksheet holds",
    "a text column names a header the table does not have",
    "the conversion was stopped",
    "the output is the input file itself",
    "a further worksheet's name is a file the conversion reads or writes",
    "the table's separator cannot be told from its content",
    "the file is no Lotus worksheet",
    "the worksheet is of a kind the reader does not read",
    "the worksheet is cut short or damaged",
    "the formula's syntax is wrong",
    "the formula names an unknown function",
    "a function of the formula has the wrong number of arguments",
    "the formula refers to a cell outside the worksheet",
    "the formula is too long for its record",
    "the options structure is not set up: call its _options_init() first",
    "the report structure is not set up: call zrz_table_report_init() first",
    "unknown",
};
static_assert(MESSAGES[ZRZ_ERROR_COUNT] != nullptr, "one message per code and one for unknown");

}  // namespace

extern "C" uint32_t zrz_version(const char** text) {
  if (text != nullptr) *text = ZRZ20T_VERSION_STRING;
  return ZRZ20T_VERSION_NUMBER;
}

extern "C" const char* zrz_error_message(zrz_error error) {
  // A C caller may pass any int, which C++ may not load as the enum: the
  // value is read as the int it is.
  static_assert(sizeof error == sizeof(int));
  int value;
  std::memcpy(&value, &error, sizeof value);
  constexpr int count = ZRZ_ERROR_COUNT;
  return MESSAGES[value >= 0 && value < count ? value : count];
}
