// The worksheet writer after a failed write: every call, whatever its
// arguments, answers that same error, nothing more reaches the host, and
// closing reports it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "include/zrz20t.h"

namespace {

// A host whose every write fails after the first `good` ones.
struct FailingSink {
  int good = 0;
  int writes = 0;
  static int32_t write(void* user, const void*, size_t) {
    auto& s = *static_cast<FailingSink*>(user);
    return ++s.writes > s.good ? -1 : 0;
  }
};

TEST(WriterAfterFailure, EveryCallRepeatsTheError) {
  const zrz_worksheet_options small{sizeof(zrz_worksheet_options),
                                    ZRZ_TARGET_2X,
                                    ZRZ_MIN_BUFFER_SIZE,
                                    ZRZ_CHARSET_COMMON,
                                    ZRZ_ORDER_ROWS,
                                    0};
  FailingSink sink;
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open_writer(FailingSink::write, nullptr, &sink, &small, &ws), ZRZ_OK);
  ASSERT_EQ(zrz_worksheet_set_column_width(ws, 0, 10), ZRZ_OK);
  // Labels of 20 bytes: the 64-byte buffer fills within a few.
  zrz_error first = ZRZ_OK;
  uint32_t row = 0;
  for (; row < 10 && first == ZRZ_OK; ++row) {
    first = zrz_worksheet_write_label(ws, row, 0, "twenty bytes of text");
  }
  ASSERT_EQ(first, ZRZ_ERROR_WRITE_FAILED);
  const int writes = sink.writes;
  const zrz_datetime date{2024, 3, 15, 0, 0, 0.0};
  const zrz_datetime bad_date{1899, 12, 31, 0, 0, 0.0};
  const zrz_cell_format fixed{ZRZ_FORMAT_FIXED, 2};
  struct Call {
    const char* name;
    zrz_error got;
  };
  const Call calls[] = {
      {"label", zrz_worksheet_write_label(ws, row, 0, "x")},
      {"aligned label", zrz_worksheet_write_label_aligned(ws, row, 1, "x", ZRZ_ALIGN_RIGHT)},
      {"empty label", zrz_worksheet_write_label(ws, row, 0, "")},
      {"number", zrz_worksheet_write_number(ws, row, 0, 1.5, nullptr)},
      {"formatted number", zrz_worksheet_write_number(ws, row, 0, 1.5, &fixed)},
      {"date", zrz_worksheet_write_date(ws, row, 0, &date, nullptr)},
      {"column width", zrz_worksheet_set_column_width(ws, 1, 12)},
      // Calls that would be refused for their arguments: the failure comes first.
      {"width out of range", zrz_worksheet_set_column_width(ws, 1, 0)},
      {"cell out of range", zrz_worksheet_write_number(ws, ZRZ_MAX_ROWS, 0, 1, nullptr)},
      {"row above", zrz_worksheet_write_number(ws, 0, 0, 1, nullptr)},
      {"not finite", zrz_worksheet_write_number(ws, row, 0, std::nan(""), nullptr)},
      {"bad date", zrz_worksheet_write_date(ws, row, 0, &bad_date, nullptr)},
  };
  for (const Call& c : calls) EXPECT_EQ(c.got, ZRZ_ERROR_WRITE_FAILED) << c.name;
  EXPECT_EQ(sink.writes, writes) << "nothing is written after the failure";
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_EQ(sink.writes, writes);
}

TEST(WriterAfterFailure, AWidthSetBeforeTheFailureIsNoExcuse) {
  // The widths go out with the first cell: a failure there is the first
  // cell's error, and later widths repeat it instead of being taken.
  FailingSink sink;
  zrz_worksheet* ws = nullptr;
  const zrz_worksheet_options small{sizeof(zrz_worksheet_options),
                                    ZRZ_TARGET_2X,
                                    ZRZ_MIN_BUFFER_SIZE,
                                    ZRZ_CHARSET_COMMON,
                                    ZRZ_ORDER_ROWS,
                                    0};
  ASSERT_EQ(zrz_worksheet_open_writer(FailingSink::write, nullptr, &sink, &small, &ws), ZRZ_OK);
  for (uint16_t c = 0; c < 20; ++c) ASSERT_EQ(zrz_worksheet_set_column_width(ws, c, 9), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, 1, nullptr), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_EQ(zrz_worksheet_set_column_width(ws, 0, 9), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_WRITE_FAILED);
}

}  // namespace
