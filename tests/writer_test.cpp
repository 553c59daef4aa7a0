// The worksheet writer through its C interface: the bytes of every call,
// the limits and errors of every write, where the extent goes, dates as the
// dump reads them, and failing writes at every step.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "toolkit/reader/cell_text.h"
#include "toolkit/writer/worksheet_writer.h"

namespace zrz::testing {
namespace {

const std::string BOF = bytes("00 00 02 00 06 04");
const std::string END = bytes("01 00 00 00 1A");

// RANGE from A1 to (column, row).
std::string range(uint16_t column, uint16_t row) {
  std::string r = bytes("06 00 08 00 00 00 00 00");
  for (uint16_t w : {column, row}) {
    r += static_cast<char>(w & 0xFF);
    r += static_cast<char>(w >> 8);
  }
  return r;
}

// A host's sink in memory that can seek, fail at its fail_at-th write
// (1 = the first) and count its calls.
struct MemorySink {
  std::string bytes;
  uint64_t position = 0;
  int writes = 0;
  int seeks = 0;
  int fail_at = 0;
  bool fail_seek = false;

  static int32_t write(void* user_data, const void* data, size_t size) {
    auto& s = *static_cast<MemorySink*>(user_data);
    if (++s.writes == s.fail_at) return -1;
    if (s.bytes.size() < s.position + size) s.bytes.resize(s.position + size);
    std::memcpy(s.bytes.data() + s.position, data, size);
    s.position += size;
    return 0;
  }
  static int32_t seek(void* user_data, uint64_t offset) {
    auto& s = *static_cast<MemorySink*>(user_data);
    ++s.seeks;
    if (s.fail_seek) return -1;
    s.position = offset;
    return 0;
  }
};

using Body = std::function<void(zrz_worksheet*)>;

// The bytes body writes to a host that cannot seek; the refusals the body
// checks are dealt with, so that close succeeds unless a write failed.
std::string written(const Body& body, const zrz_worksheet_options* options = nullptr) {
  MemorySink sink;
  zrz_worksheet* ws = nullptr;
  EXPECT_EQ(zrz_worksheet_open_writer(MemorySink::write, nullptr, &sink, options, &ws), ZRZ_OK);
  body(ws);
  zrz_worksheet_clear_error(ws);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  return sink.bytes;
}

void ok(zrz_error e) { ASSERT_EQ(e, ZRZ_OK) << zrz_error_message(e); }

TEST(Writer, EachCallWritesItsRecord) {
  const zrz_cell_format fixed2{ZRZ_FORMAT_FIXED, 2};
  const zrz_cell_format general{ZRZ_FORMAT_SPECIAL, ZRZ_SPECIAL_GENERAL};
  struct Case {
    const char* what;
    Body body;
    std::string records;  // between BOF and RANGE
    std::string extent;
  };
  const std::vector<Case> cases = {
      {"nothing", [](zrz_worksheet*) {}, "", range(0, 0)},
      {"a number, default format",
       [](zrz_worksheet* ws) { ok(zrz_worksheet_write_number(ws, 5, 2, 1.0, nullptr)); },
       bytes("0E 00 0D 00 FF 02 00 05 00 00 00 00 00 00 00 F0 3F"), range(2, 5)},
      {"0.1 keeps all eight bytes",
       [&](zrz_worksheet* ws) { ok(zrz_worksheet_write_number(ws, 0, 0, 0.1, &fixed2)); },
       bytes("0E 00 0D 00 82 00 00 00 00 9A 99 99 99 99 99 B9 3F"), range(0, 0)},
      {"a general number",
       [&](zrz_worksheet* ws) { ok(zrz_worksheet_write_number(ws, 1, 0, -2.0, &general)); },
       bytes("0E 00 0D 00 F1 00 00 01 00 00 00 00 00 00 00 00 C0"), range(0, 1)},
      {"a label", [](zrz_worksheet* ws) { ok(zrz_worksheet_write_label(ws, 0, 0, "A")); },
       bytes("0F 00 08 00 FF 00 00 00 00 27 41 00"), range(0, 0)},
      {"labels right and centred",
       [](zrz_worksheet* ws) {
         ok(zrz_worksheet_write_label_aligned(ws, 0, 1, "r", ZRZ_ALIGN_RIGHT));
         ok(zrz_worksheet_write_label_aligned(ws, 0, 0, "c", ZRZ_ALIGN_CENTER));
       },
       bytes("0F 00 08 00 FF 01 00 00 00 22 72 00  0F 00 08 00 FF 00 00 00 00 5E 63 00"),
       range(1, 0)},
      {"bytes of a label as they are",
       [](zrz_worksheet* ws) { ok(zrz_worksheet_write_label(ws, 0, 0, "\x82\xFF")); },
       bytes("0F 00 09 00 FF 00 00 00 00 27 82 FF 00"), range(0, 0)},
      {"an empty label writes nothing",
       [](zrz_worksheet* ws) { ok(zrz_worksheet_write_label(ws, 3, 3, "")); }, "", range(0, 0)},
      {"a date, 1 March 1900 is day 61",
       [](zrz_worksheet* ws) {
         const zrz_datetime d{1900, 3, 1, 0, 0, 0.0};
         ok(zrz_worksheet_write_date(ws, 0, 0, &d, nullptr));
       },
       bytes("0E 00 0D 00 F2 00 00 00 00 00 00 00 00 00 80 4E 40"), range(0, 0)},
      {"widths before the first cell, in column order, the last setting counting",
       [](zrz_worksheet* ws) {
         ok(zrz_worksheet_set_column_width(ws, 3, 5));
         ok(zrz_worksheet_set_column_width(ws, 1, 9));
         ok(zrz_worksheet_set_column_width(ws, 1, 20));
         ok(zrz_worksheet_write_label(ws, 0, 0, "A"));
       },
       bytes("08 00 03 00 01 00 14  08 00 03 00 03 00 05  0F 00 08 00 FF 00 00 00 00 27 41 00"),
       range(0, 0)},
      {"widths without cells",
       [](zrz_worksheet* ws) { ok(zrz_worksheet_set_column_width(ws, 0, 240)); },
       bytes("08 00 03 00 00 00 F0"), range(0, 0)},
      {"the extent is the last row and the widest column",
       [](zrz_worksheet* ws) {
         ok(zrz_worksheet_write_label(ws, 2, 7, "A"));
         ok(zrz_worksheet_write_label(ws, 2, 1, "B"));
         ok(zrz_worksheet_write_label(ws, 300, 0, "C"));
       },
       bytes("0F 00 08 00 FF 07 00 02 00 27 41 00  0F 00 08 00 FF 01 00 02 00 27 42 00"
             "0F 00 08 00 FF 00 00 2C 01 27 43 00"),
       range(7, 300)},
  };
  for (const Case& c : cases) {
    // Without a seek, RANGE stands just before EOF.
    EXPECT_EQ(written(c.body), BOF + c.records + c.extent + END) << c.what;
    // On a path, and with a seek, it stands after BOF.
    TempDir dir;
    const std::string path = dir.file("sheet.wk1").string();
    zrz_worksheet* ws = nullptr;
    ASSERT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
    c.body(ws);
    ASSERT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    EXPECT_EQ(read_file(path), BOF + c.extent + c.records + END) << c.what;
  }
}

// Records of many cells through a small buffer, so that RANGE has left the
// buffer when the worksheet ends and must be written over in place.
void many_cells(zrz_worksheet* ws) {
  for (uint32_t row = 0; row < 40; ++row) {
    ok(zrz_worksheet_write_number(ws, row, static_cast<uint16_t>(row % 5), row, nullptr));
    ok(zrz_worksheet_write_label(ws, row, 5, "a label of some length"));
  }
}

TEST(Writer, TheExtentIsWrittenOverItsPlaceWhenTheBufferHasGone) {
  const zrz_worksheet_options small{sizeof(zrz_worksheet_options),
                                    ZRZ_TARGET_2X,
                                    ZRZ_MIN_BUFFER_SIZE,
                                    ZRZ_CHARSET_COMMON,
                                    ZRZ_ORDER_ROWS,
                                    0};
  const std::string streamed = written(many_cells, &small);
  const std::string cells =
      streamed.substr(BOF.size(), streamed.size() - BOF.size() - range(0, 0).size() - END.size());
  ASSERT_EQ(streamed, BOF + cells + range(5, 39) + END);
  const std::string expected = BOF + range(5, 39) + cells + END;

  MemorySink sink;
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open_writer(MemorySink::write, MemorySink::seek, &sink, &small, &ws),
            ZRZ_OK);
  many_cells(ws);
  ASSERT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_EQ(sink.seeks, 1);

  TempDir dir;
  const std::string path = dir.file("sheet.wk1").string();
  ASSERT_EQ(zrz_worksheet_open(path.c_str(), &small, &ws), ZRZ_OK);
  many_cells(ws);
  ASSERT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  EXPECT_EQ(read_file(path), expected);
}

TEST(Writer, EveryWriteJustPastTheLastRowOrColumnWritesNothing) {
  const zrz_datetime date{2024, 3, 15, 0, 0, 0.0};
  struct Write {
    const char* what;
    std::function<zrz_error(zrz_worksheet*, uint32_t, uint16_t)> call;
  };
  const std::vector<Write> writes = {
      {"number", [](zrz_worksheet* ws, uint32_t r,
                    uint16_t c) { return zrz_worksheet_write_number(ws, r, c, 1.0, nullptr); }},
      {"label", [](zrz_worksheet* ws, uint32_t r,
                   uint16_t c) { return zrz_worksheet_write_label(ws, r, c, "x"); }},
      {"aligned label",
       [](zrz_worksheet* ws, uint32_t r, uint16_t c) {
         return zrz_worksheet_write_label_aligned(ws, r, c, "x", ZRZ_ALIGN_RIGHT);
       }},
      {"date", [&](zrz_worksheet* ws, uint32_t r,
                   uint16_t c) { return zrz_worksheet_write_date(ws, r, c, &date, nullptr); }},
      {"number with a format byte",
       [](zrz_worksheet* ws, uint32_t r, uint16_t c) {
         return writer::write_number_byte(ws, r, c, 1.0, 0x80);
       }},
      {"label text", [](zrz_worksheet* ws, uint32_t r,
                        uint16_t c) { return writer::write_label_text(ws, r, c, "x", '\''); }},
  };
  for (const Write& w : writes) {
    const std::string nothing = BOF + range(0, 0) + END;
    EXPECT_EQ(written([&](zrz_worksheet* ws) {
                EXPECT_EQ(w.call(ws, ZRZ_MAX_ROWS, 0), ZRZ_ERROR_CELL_OUT_OF_RANGE) << w.what;
                EXPECT_EQ(w.call(ws, 0, ZRZ_MAX_COLUMNS), ZRZ_ERROR_CELL_OUT_OF_RANGE) << w.what;
                EXPECT_EQ(w.call(ws, UINT32_MAX, UINT16_MAX), ZRZ_ERROR_CELL_OUT_OF_RANGE);
              }),
              nothing)
        << w.what;
    const std::string corner = written([&](zrz_worksheet* ws) {
      EXPECT_EQ(w.call(ws, ZRZ_MAX_ROWS - 1, ZRZ_MAX_COLUMNS - 1), ZRZ_OK) << w.what;
    });
    EXPECT_EQ(corner.substr(corner.size() - 17, 12), range(255, 65535)) << w.what;
  }
  EXPECT_EQ(written([](zrz_worksheet* ws) {
              EXPECT_EQ(zrz_worksheet_set_column_width(ws, ZRZ_MAX_COLUMNS, 10),
                        ZRZ_ERROR_CELL_OUT_OF_RANGE);
            }),
            BOF + range(0, 0) + END);
}

TEST(Writer, RowsMayRepeatButNeverGoBack) {
  EXPECT_EQ(written([](zrz_worksheet* ws) {
              ok(zrz_worksheet_write_label(ws, 5, 1, "A"));
              EXPECT_EQ(zrz_worksheet_write_number(ws, 4, 0, 1.0, nullptr), ZRZ_ERROR_ROW_ORDER);
              EXPECT_EQ(zrz_worksheet_write_label(ws, 0, 0, "B"), ZRZ_ERROR_ROW_ORDER);
              ok(zrz_worksheet_write_label(ws, 5, 0, "C"));
            }),
            BOF +
                bytes("0F 00 08 00 FF 01 00 05 00 27 41 00  0F 00 08 00 FF 00 00 05 00 27 43 00") +
                range(1, 5) + END);
}

TEST(Writer, AFormulaIsItsRecordWithTheCachedValue) {
  const zrz_cell_format currency{ZRZ_FORMAT_CURRENCY, 2};
  // FORMULA: type 10 00, body length 15 + code; format, column, row, the
  // cached double, the code's length, the code. In C4 (column 2, row 3),
  // A1..B3 is -2 columns, -3 rows to -1 column, -1 row: a column's offset
  // in the low byte, a row's in 14 bits.
  const std::string sum = bytes(
      "10 00 1b 00 a2 02 00 03 00 00 00 00 00 00 00 29 40 0c 00"
      "02 fe 80 fd bf ff 80 ff bf 50 01 03");
  const std::string absolute = bytes(
      "10 00 15 00 ff 00 00 04 00 00 00 00 00 00 00 00 00 06 00"
      "01 00 00 00 00 03");
  EXPECT_EQ(written([&](zrz_worksheet* ws) {
              ok(zrz_worksheet_write_formula(ws, 3, 2, "@SUM(A1..B3)", 12.5, &currency));
              ok(zrz_worksheet_write_formula(ws, 4, 0, "=$A$1", 0.0, nullptr));
            }),
            BOF + sum + absolute + range(2, 4) + END);
}

TEST(Writer, AFormulaThatDoesNotCompileWritesNothingAndSaysWhere) {
  const std::string expected = written(
      [](zrz_worksheet* ws) { ok(zrz_worksheet_write_formula(ws, 0, 0, "+B1*2", 0.0, nullptr)); });
  EXPECT_EQ(written([](zrz_worksheet* ws) {
              EXPECT_EQ(zrz_worksheet_formula_error_position(ws), -1);
              EXPECT_STREQ(zrz_worksheet_formula_error_message(ws), "");
              EXPECT_EQ(zrz_worksheet_write_formula(ws, 0, 0, "+B1*@FOO(2)", 0.0, nullptr),
                        ZRZ_ERROR_UNKNOWN_FUNCTION);
              EXPECT_EQ(zrz_worksheet_formula_error_position(ws), 4);
              EXPECT_STREQ(zrz_worksheet_formula_error_message(ws),
                           "@FOO is no function of Lotus 1-2-3 release 2, at offset 4");
              EXPECT_EQ(zrz_worksheet_write_formula(ws, 0, 0, "=SUM(A1:A2", 0.0, nullptr),
                        ZRZ_ERROR_FORMULA_SYNTAX);
              EXPECT_EQ(zrz_worksheet_formula_error_position(ws), 10);
              // The worksheet goes on; a good formula clears the fault.
              ok(zrz_worksheet_write_formula(ws, 0, 0, "+B1*2", 0.0, nullptr));
              EXPECT_EQ(zrz_worksheet_formula_error_position(ws), -1);
              EXPECT_STREQ(zrz_worksheet_formula_error_message(ws), "");
            }),
            expected);
  EXPECT_EQ(zrz_worksheet_formula_error_position(nullptr), -1);
  EXPECT_STREQ(zrz_worksheet_formula_error_message(nullptr), "");
}

TEST(Writer, AFormulasOtherArgumentsAreCheckedAsANumbersAre) {
  const zrz_cell_format bad{6, 0};
  EXPECT_EQ(zrz_worksheet_write_formula(nullptr, 0, 0, "1", 0.0, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(
      written([&](zrz_worksheet* ws) {
        ok(zrz_worksheet_write_number(ws, 2, 0, 1.0, nullptr));
        EXPECT_EQ(zrz_worksheet_write_formula(ws, 2, 1, nullptr, 0.0, nullptr),
                  ZRZ_ERROR_NULL_ARGUMENT);
        EXPECT_EQ(zrz_worksheet_write_formula(ws, 1, 1, "1", 0.0, nullptr), ZRZ_ERROR_ROW_ORDER);
        EXPECT_EQ(zrz_worksheet_write_formula(ws, ZRZ_MAX_ROWS, 1, "1", 0.0, nullptr),
                  ZRZ_ERROR_CELL_OUT_OF_RANGE);
        EXPECT_EQ(zrz_worksheet_write_formula(ws, 2, ZRZ_MAX_COLUMNS, "1", 0.0, nullptr),
                  ZRZ_ERROR_CELL_OUT_OF_RANGE);
        EXPECT_EQ(zrz_worksheet_write_formula(ws, 2, 1, "1", NAN, nullptr), ZRZ_ERROR_NOT_FINITE);
        EXPECT_EQ(zrz_worksheet_write_formula(ws, 2, 1, "1", 0.0, &bad), ZRZ_ERROR_BAD_FORMAT);
        // None of these is the formula's fault.
        EXPECT_EQ(zrz_worksheet_formula_error_position(ws), -1);
      }),
      BOF + bytes("0e 00 0d 00 ff 00 00 02 00 00 00 00 00 00 00 f0 3f") + range(0, 2) + END);
}

TEST(Writer, AFormulaLongerThanTheBufferIsWrittenWhole) {
  // A text of 65517 bytes: 65520 bytes of code (06, the text, 00, END), the
  // most a record holds; one byte more does not fit.
  const std::string text = "\"" + std::string(65517, 'a') + "\"";
  zrz_worksheet_options small;
  zrz_worksheet_options_init(&small);
  small.buffer_size = ZRZ_MIN_BUFFER_SIZE;
  const Body body = [&](zrz_worksheet* ws) {
    ok(zrz_worksheet_write_label(ws, 0, 0, "x"));
    ok(zrz_worksheet_write_formula(ws, 0, 1, text.c_str(), 0.0, nullptr));
    EXPECT_EQ(zrz_worksheet_write_formula(ws, 0, 2, ("\"a" + text.substr(1)).c_str(), 0.0, nullptr),
              ZRZ_ERROR_FORMULA_TOO_LONG);
  };
  const std::string whole = written(body);
  EXPECT_EQ(written(body, &small), whole);
  // BOF, LABEL 'x (12 bytes), then the record: 4 + 15 + 65520 bytes.
  ASSERT_GE(whole.size(), 6u + 12u + 19u);
  EXPECT_EQ(whole.substr(18, 4), bytes("10 00 ff ff"));
  EXPECT_EQ(whole.size(), 6u + 12u + 4u + 0xFFFFu + 12u + 5u);
}

TEST(Writer, BadArgumentsWriteNothing) {
  const std::string long_label(ZRZ_MAX_LABEL_LENGTH + 1, 'x');
  const zrz_cell_format formats[] = {{5, 0},
                                     {6, 0},
                                     {8, 0},
                                     {-1, 0},
                                     {ZRZ_FORMAT_FIXED, 16},
                                     {ZRZ_FORMAT_COMMA, -1},
                                     {ZRZ_FORMAT_SPECIAL, 13},
                                     {ZRZ_FORMAT_SPECIAL, 14}};
  const zrz_datetime dates[] = {
      {1899, 12, 31, 0, 0, 0.0}, {2100, 1, 1, 0, 0, 0.0},  {1901, 2, 29, 0, 0, 0.0},
      {2000, 2, 30, 0, 0, 0.0},  {2024, 4, 31, 0, 0, 0.0}, {2024, 13, 1, 0, 0, 0.0},
      {2024, 0, 1, 0, 0, 0.0},   {2024, 1, 0, 0, 0, 0.0},  {2024, 1, 1, 24, 0, 0.0},
      {2024, 1, 1, 0, 60, 0.0},  {2024, 1, 1, 0, 0, 60.0}, {2024, 1, 1, 0, 0, -0.5},
      {2024, 1, 1, 0, 0, NAN}};
  const std::string nothing = BOF + range(0, 0) + END;
  EXPECT_EQ(
      written([&](zrz_worksheet* ws) {
        for (double v : {NAN, INFINITY, -INFINITY}) {
          EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, v, nullptr), ZRZ_ERROR_NOT_FINITE);
          EXPECT_EQ(writer::write_number_byte(ws, 0, 0, v, 0x80), ZRZ_ERROR_NOT_FINITE);
        }
        for (const zrz_cell_format& f : formats) {
          EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, 1.0, &f), ZRZ_ERROR_BAD_FORMAT)
              << f.type << " " << f.decimals;
        }
        for (const zrz_datetime& d : dates) {
          EXPECT_EQ(zrz_worksheet_write_date(ws, 0, 0, &d, nullptr), ZRZ_ERROR_BAD_DATE)
              << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute << ":"
              << d.second;
        }
        EXPECT_EQ(zrz_worksheet_write_date(ws, 0, 0, &dates[0], &formats[0]), ZRZ_ERROR_BAD_FORMAT);
        EXPECT_EQ(zrz_worksheet_write_label(ws, 0, 0, long_label.c_str()),
                  ZRZ_ERROR_LABEL_TOO_LONG);
        for (int32_t align : {-1, 3}) {
          EXPECT_EQ(zrz_worksheet_write_label_aligned(ws, 0, 0, "x", align), ZRZ_ERROR_BAD_FORMAT);
        }
        for (uint16_t width : {0, 241, 255, 256}) {
          EXPECT_EQ(zrz_worksheet_set_column_width(ws, 0, width), ZRZ_ERROR_BAD_WIDTH);
        }
        EXPECT_EQ(zrz_worksheet_write_label(ws, 0, 0, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
        EXPECT_EQ(zrz_worksheet_write_date(ws, 0, 0, nullptr, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
      }),
      nothing);

  // The longest label is written whole.
  const std::string longest(ZRZ_MAX_LABEL_LENGTH, 'y');
  const std::string sheet =
      written([&](zrz_worksheet* ws) { ok(zrz_worksheet_write_label(ws, 0, 0, longest.c_str())); });
  EXPECT_EQ(sheet.substr(BOF.size(), 10), bytes("0F 00 FF FF FF 00 00 00 00 27"));
  EXPECT_EQ(sheet.size(), nothing.size() + ZRZ_MAX_LABEL_LENGTH + 11);

  // Version 1A takes columns up to 72 characters wide.
  const zrz_worksheet_options v1a{
      sizeof(zrz_worksheet_options), ZRZ_TARGET_1A, 0, ZRZ_CHARSET_COMMON, ZRZ_ORDER_ROWS, 0};
  EXPECT_EQ(written(
                [](zrz_worksheet* ws) {
                  EXPECT_EQ(zrz_worksheet_set_column_width(ws, 0, 73), ZRZ_ERROR_BAD_WIDTH);
                  ok(zrz_worksheet_set_column_width(ws, 0, 72));
                },
                &v1a),
            BOF + bytes("08 00 03 00 00 00 48") + range(0, 0) + END);

  // Widths stand before the cells: one set after a cell is refused.
  EXPECT_EQ(written([](zrz_worksheet* ws) {
              ok(zrz_worksheet_write_label(ws, 0, 0, "A"));
              EXPECT_EQ(zrz_worksheet_set_column_width(ws, 0, 10), ZRZ_ERROR_WIDTH_AFTER_CELLS);
            }),
            BOF + bytes("0F 00 08 00 FF 00 00 00 00 27 41 00") + range(0, 0) + END);
}

TEST(Writer, OpeningFailsWithACode) {
  zrz_worksheet* ws = reinterpret_cast<zrz_worksheet*>(1);
  TempDir dir;
  const std::string missing_dir = (dir.path() / "no" / "sheet.wk1").string();
  EXPECT_EQ(zrz_worksheet_open(missing_dir.c_str(), nullptr, &ws), ZRZ_ERROR_CANNOT_CREATE);
  EXPECT_EQ(ws, nullptr);
  EXPECT_EQ(zrz_worksheet_open(nullptr, nullptr, &ws), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_worksheet_open(missing_dir.c_str(), nullptr, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_worksheet_open_writer(nullptr, nullptr, nullptr, nullptr, &ws),
            ZRZ_ERROR_NULL_ARGUMENT);
  const zrz_worksheet_options bad_target{
      sizeof(zrz_worksheet_options), 2, 0, ZRZ_CHARSET_COMMON, ZRZ_ORDER_ROWS, 0};
  const std::string path = dir.file("sheet.wk1").string();
  EXPECT_EQ(zrz_worksheet_open(path.c_str(), &bad_target, &ws), ZRZ_ERROR_BAD_FORMAT);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(zrz_worksheet_close(nullptr), ZRZ_ERROR_NULL_ARGUMENT);
}

// A host built with other headers than the library's: its options structure
// is read as far as its size says, and one never initialised is refused.
TEST(Writer, OptionsAreReadAsFarAsTheirSize) {
  struct Larger {
    zrz_worksheet_options known;
    uint32_t later_member;
  };
  struct Case {
    const char* name;
    uint32_t size;
    uint32_t later_member;
    zrz_error error;
  };
  const Case cases[] = {
      {"never initialised", 0, 0, ZRZ_ERROR_OPTIONS_NOT_SET},
      {"smaller than the first version", 4, 0, ZRZ_ERROR_OPTIONS_NOT_SET},
      {"this version", sizeof(zrz_worksheet_options), 0, ZRZ_OK},
      {"a later version, its new member at the default", sizeof(Larger), 0, ZRZ_OK},
      {"a later version asking for more", sizeof(Larger), 1, ZRZ_ERROR_BAD_OPTION},
  };
  for (const Case& k : cases) {
    Larger given{};
    given.known.size = k.size;
    given.known.target = ZRZ_TARGET_1A;
    given.later_member = k.later_member;
    MemorySink sink;
    zrz_worksheet* ws = nullptr;
    EXPECT_EQ(zrz_worksheet_open_writer(MemorySink::write, nullptr, &sink, &given.known, &ws),
              k.error)
        << k.name;
    if (ws != nullptr) {
      // The target was read: version 1A takes widths up to 72 only.
      EXPECT_EQ(zrz_worksheet_set_column_width(ws, 0, 73), ZRZ_ERROR_BAD_WIDTH) << k.name;
      EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_BAD_WIDTH) << k.name;
    }
  }
  zrz_worksheet_options initialised;
  std::memset(&initialised, 0xAB, sizeof initialised);
  zrz_worksheet_options_init(&initialised);
  EXPECT_EQ(initialised.size, sizeof(zrz_worksheet_options));
  EXPECT_EQ(initialised.target, 0);
  EXPECT_EQ(initialised.buffer_size, 0u);
}

TEST(Writer, TheLibrarySaysItsVersion) {
  const char* text = nullptr;
  EXPECT_EQ(zrz_version(&text), 300u);  // 0.3.0
  EXPECT_STREQ(text, "0.3.0");
  EXPECT_EQ(zrz_version(nullptr), static_cast<uint32_t>(ZRZ20T_VERSION_NUMBER));
}

TEST(Writer, EveryCodeHasAMessageAndAnythingElseIsUnknown) {
  EXPECT_STREQ(zrz_error_message(ZRZ_OK), "no error");
  EXPECT_STREQ(zrz_error_message(ZRZ_ERROR_CELL_OUT_OF_RANGE),
               "the cell lies outside the worksheet");
  EXPECT_STREQ(zrz_error_message(ZRZ_ERROR_NOT_FINITE), "the number is not finite");
  // Each code's message names what went wrong, so that two messages
  // swapped in the table are seen; and no two codes share a message.
  const std::pair<zrz_error, const char*> words[] = {
      {ZRZ_OK, "no error"},
      {ZRZ_ERROR_NO_MEMORY, "memory"},
      {ZRZ_ERROR_CANNOT_CREATE, "created"},
      {ZRZ_ERROR_WRITE_FAILED, "writing"},
      {ZRZ_ERROR_DISK_FULL, "disk"},
      {ZRZ_ERROR_NULL_ARGUMENT, "NULL"},
      {ZRZ_ERROR_CELL_OUT_OF_RANGE, "outside the worksheet"},
      {ZRZ_ERROR_ROW_ORDER, "above"},
      {ZRZ_ERROR_BAD_WIDTH, "width is out of range"},
      {ZRZ_ERROR_WIDTH_AFTER_CELLS, "before the first cell"},
      {ZRZ_ERROR_LABEL_TOO_LONG, "label"},
      {ZRZ_ERROR_BAD_FORMAT, "format"},
      {ZRZ_ERROR_BAD_DATE, "date"},
      {ZRZ_ERROR_NOT_FINITE, "finite"},
      {ZRZ_ERROR_BAD_OPTION, "option is out of range"},
      {ZRZ_ERROR_CANNOT_OPEN, "opened"},
      {ZRZ_ERROR_READ_FAILED, "reading"},
      {ZRZ_ERROR_NOT_A_TABLE, "no plain-text table"},
      {ZRZ_ERROR_WRONG_DELIMITER, "another separator"},
      {ZRZ_ERROR_TOO_MANY_ROWS, "rows"},
      {ZRZ_ERROR_TOO_MANY_COLUMNS, "columns"},
      {ZRZ_ERROR_UNKNOWN_COLUMN, "header"},
      {ZRZ_ERROR_STOPPED, "stopped"},
      {ZRZ_ERROR_SAME_FILE, "input file itself"},
      {ZRZ_ERROR_PART_NAME_TAKEN, "further worksheet"},
      {ZRZ_ERROR_UNDECIDED_DELIMITER, "cannot be told"},
      {ZRZ_ERROR_NOT_A_WORKSHEET, "no Lotus worksheet"},
      {ZRZ_ERROR_UNSUPPORTED_FORMAT, "kind"},
      {ZRZ_ERROR_DAMAGED, "damaged"},
      {ZRZ_ERROR_FORMULA_SYNTAX, "syntax"},
      {ZRZ_ERROR_UNKNOWN_FUNCTION, "unknown function"},
      {ZRZ_ERROR_ARGUMENT_COUNT, "arguments"},
      {ZRZ_ERROR_BAD_REFERENCE, "refers"},
      {ZRZ_ERROR_FORMULA_TOO_LONG, "too long for its record"},
      {ZRZ_ERROR_OPTIONS_NOT_SET, "options structure"},
      {ZRZ_ERROR_REPORT_NOT_SET, "report structure"},
  };
  ASSERT_EQ(std::size(words), static_cast<std::size_t>(ZRZ_ERROR_COUNT)) << "one line a code";
  std::set<std::string> seen;
  for (const auto& [code, word] : words) {
    const std::string text = zrz_error_message(code);
    EXPECT_NE(text.find(word), std::string::npos) << code << ": " << text;
    EXPECT_NE(text, "unknown") << code;
    EXPECT_TRUE(seen.insert(text).second) << code << " shares its message: " << text;
  }
  EXPECT_STREQ(zrz_error_message(ZRZ_ERROR_COUNT), "unknown");
  EXPECT_STREQ(zrz_error_message(static_cast<zrz_error>(ZRZ_ERROR_COUNT + 1)), "unknown");
}

// The value of the one NUMBER record of a worksheet written without a seek.
double number_of(const std::string& sheet) {
  double v;
  std::memcpy(&v, sheet.data() + BOF.size() + 9, sizeof v);
  return v;
}

TEST(Writer, DatesReadBackAsTheDumpShowsThem) {
  struct Case {
    zrz_datetime date;
    const char* mdy;
    const char* dmy;
    const char* hms;
  };
  const Case cases[] = {
      {{1900, 1, 1, 0, 0, 0.0}, "01/01/00", "01-Jan-00", "00:00:00"},
      {{1900, 2, 28, 6, 0, 0.0}, "02/28/00", "28-Feb-00", "06:00:00"},
      {{1900, 2, 29, 12, 0, 0.0}, "02/29/00", "29-Feb-00", "12:00:00"},
      {{1900, 3, 1, 0, 0, 1.0}, "03/01/00", "01-Mar-00", "00:00:01"},
      {{1999, 12, 31, 23, 59, 59.0}, "12/31/99", "31-Dec-99", "23:59:59"},
      {{2000, 2, 29, 0, 0, 0.0}, "02/29/00", "29-Feb-00", "00:00:00"},
      {{2024, 3, 15, 13, 30, 15.0}, "03/15/24", "15-Mar-24", "13:30:15"},
      {{2099, 12, 31, 23, 59, 59.0}, "12/31/99", "31-Dec-99", "23:59:59"},
  };
  constexpr uint8_t MDY = 0xF9, DMY = 0xF2, HMS = 0xFB;
  for (const Case& c : cases) {
    const std::string sheet = written(
        [&](zrz_worksheet* ws) { ok(zrz_worksheet_write_date(ws, 0, 0, &c.date, nullptr)); });
    const double v = number_of(sheet);
    EXPECT_EQ(zrz::reader::format_number(v, MDY, ""), c.mdy) << c.mdy;
    EXPECT_EQ(zrz::reader::format_number(v, DMY, ""), c.dmy) << c.mdy;
    EXPECT_EQ(zrz::reader::format_number(v, HMS, ""), c.hms) << c.mdy;
  }
  // The formats the caller gives are kept.
  const zrz_cell_format time{ZRZ_FORMAT_SPECIAL, ZRZ_SPECIAL_TIME_HM};
  const std::string sheet = written(
      [&](zrz_worksheet* ws) { ok(zrz_worksheet_write_date(ws, 0, 0, &cases[6].date, &time)); });
  EXPECT_EQ(static_cast<uint8_t>(sheet[BOF.size() + 4]), 0xFC);
}

// The reference worksheet of the fault sweeps: several buffers, widths,
// labels and numbers.
void reference(zrz_worksheet* ws, std::vector<zrz_error>& codes) {
  codes.push_back(zrz_worksheet_set_column_width(ws, 0, 12));
  for (uint32_t row = 0; row < 30; ++row) {
    codes.push_back(zrz_worksheet_write_label(ws, row, 0, "part"));
    codes.push_back(zrz_worksheet_write_number(ws, row, 1, row * 1.5, nullptr));
  }
}

TEST(Writer, AHostWriteFailingAtAnyStepGivesThatOneError) {
  const zrz_worksheet_options small{sizeof(zrz_worksheet_options),
                                    ZRZ_TARGET_2X,
                                    ZRZ_MIN_BUFFER_SIZE,
                                    ZRZ_CHARSET_COMMON,
                                    ZRZ_ORDER_ROWS,
                                    0};
  for (bool seekable : {false, true}) {
    MemorySink clean;
    zrz_worksheet* ws = nullptr;
    ASSERT_EQ(zrz_worksheet_open_writer(MemorySink::write, seekable ? MemorySink::seek : nullptr,
                                        &clean, &small, &ws),
              ZRZ_OK);
    std::vector<zrz_error> codes;
    reference(ws, codes);
    ASSERT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    ASSERT_GT(clean.writes, 10);
    for (int k = 1; k <= clean.writes + 1; ++k) {
      const std::string where = (seekable ? "seekable, write " : "write ") + std::to_string(k);
      MemorySink sink;
      sink.fail_at = k;
      ASSERT_EQ(zrz_worksheet_open_writer(MemorySink::write, seekable ? MemorySink::seek : nullptr,
                                          &sink, &small, &ws),
                ZRZ_OK);
      codes.clear();
      reference(ws, codes);
      const zrz_error closed = zrz_worksheet_close(ws);
      if (k > clean.writes) {
        EXPECT_EQ(closed, ZRZ_OK) << where;
        EXPECT_EQ(sink.bytes, clean.bytes) << where;
        continue;
      }
      EXPECT_EQ(closed, ZRZ_ERROR_WRITE_FAILED) << where;
      EXPECT_EQ(sink.writes, k) << where << ": nothing is written after the failure";
      // Every call up to the failing one succeeds, every later one repeats it.
      bool failed = false;
      for (zrz_error e : codes) {
        if (e != ZRZ_OK) {
          failed = true;
          EXPECT_EQ(e, ZRZ_ERROR_WRITE_FAILED) << where;
        } else {
          EXPECT_FALSE(failed) << where;
        }
      }
    }
  }
  // A failing seek is a failing write too.
  MemorySink sink;
  sink.fail_seek = true;
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open_writer(MemorySink::write, MemorySink::seek, &sink, &small, &ws),
            ZRZ_OK);
  std::vector<zrz_error> codes;
  reference(ws, codes);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_WRITE_FAILED);
}

// The system's files: a worksheet that meets the file-size limit of the
// process fails at every buffer in turn, and the worksheet written before
// under its name stays as it was, with nothing beside it.
TEST(Writer, AFileMeetingTheSizeLimitFailsAndLeavesTheEarlierFile) {
  const zrz_worksheet_options small{sizeof(zrz_worksheet_options),
                                    ZRZ_TARGET_2X,
                                    ZRZ_MIN_BUFFER_SIZE,
                                    ZRZ_CHARSET_COMMON,
                                    ZRZ_ORDER_ROWS,
                                    0};
  TempDir dir;
  const std::string path = dir.file("sheet.wk1").string();
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open(path.c_str(), &small, &ws), ZRZ_OK);
  std::vector<zrz_error> codes;
  reference(ws, codes);
  ASSERT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  const auto size = std::filesystem::file_size(path);
  const std::string earlier = read_file(path);
  auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (rlim_t limit = 0; limit < size; limit += 50) {
    ASSERT_EQ(zrz_worksheet_open(path.c_str(), &small, &ws), ZRZ_OK);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    codes.clear();
    reference(ws, codes);
    const zrz_error closed = zrz_worksheet_close(ws);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(closed, ZRZ_ERROR_WRITE_FAILED) << "limit " << limit;
    EXPECT_EQ(read_file(path), earlier) << "limit " << limit;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "limit " << limit;
  }
  std::signal(SIGXFSZ, previous);
}

}  // namespace
}  // namespace zrz::testing
