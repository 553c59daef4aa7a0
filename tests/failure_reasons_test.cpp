// What a host learns of a failure: the system's reason for every file that
// cannot be opened, created or written (errno, and strerror's text in a
// sentence that names the file), the worksheet's own sentence for its last
// failed call, the refused calls kept for close, and the document
// converter's result codes in words.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"

namespace zrz::testing {
namespace {

namespace fs = std::filesystem;

// strerror's texts as glibc gives them.
constexpr const char* NO_ENTRY = "No such file or directory";
constexpr const char* NO_SPACE = "No space left on device";

TEST(FailureReasons, EveryFileThatCannotBeHadSaysWhy) {
  TempDir dir;
  const std::string missing = dir.file("no-folder/x.wk1").string();
  const std::string absent = dir.file("absent.csv").string();
  write_file(dir.file("in.csv"), "a,b\n");
  struct Case {
    const char* what;
    std::function<zrz_error()> call;
    zrz_error error;
    std::string message;
    int32_t system_error;
  };
  const Case cases[] = {
      {"a worksheet in a folder that is not there",
       [&] {
         zrz_worksheet* sheet = nullptr;
         return zrz_worksheet_open(missing.c_str(), nullptr, &sheet);
       },
       ZRZ_ERROR_CANNOT_CREATE, "the worksheet " + missing + " cannot be created: " + NO_ENTRY,
       ENOENT},
      {"a worksheet on a folder",
       [&] {
         zrz_worksheet* sheet = nullptr;
         return zrz_worksheet_open(dir.path().c_str(), nullptr, &sheet);
       },
       ZRZ_ERROR_CANNOT_CREATE,
       "the worksheet " + dir.path().string() + " cannot be created: Is a directory", EISDIR},
      {"a table that is not there",
       [&] {
         return zrz_table_convert_file(absent.c_str(), dir.file("o.wk1").c_str(), nullptr, nullptr);
       },
       ZRZ_ERROR_CANNOT_OPEN, "the table " + absent + " cannot be opened: " + NO_ENTRY, ENOENT},
      {"a table's worksheet in a folder that is not there",
       [&] {
         return zrz_table_convert_file(dir.file("in.csv").c_str(), missing.c_str(), nullptr,
                                       nullptr);
       },
       ZRZ_ERROR_CANNOT_CREATE, "the worksheet " + missing + " cannot be created: " + NO_ENTRY,
       ENOENT},
      {"a full disk, found at close",
       [&] {
         zrz_worksheet* sheet = nullptr;
         if (zrz_worksheet_open("/dev/full", nullptr, &sheet) != ZRZ_OK) return ZRZ_OK;
         zrz_worksheet_write_number(sheet, 0, 0, 1.0, nullptr);
         return zrz_worksheet_close(sheet);
       },
       ZRZ_ERROR_DISK_FULL, std::string("writing the worksheet /dev/full failed: ") + NO_SPACE,
       ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.error);
    EXPECT_EQ(zrz_system_message(), c.message);
    EXPECT_EQ(zrz_system_error(), c.system_error);
  }
}

// A host whose writes fail from the first on.
int32_t refuse(void*, const void*, size_t) { return -5; }

TEST(FailureReasons, AWorksheetSaysWhatItsLastFailedCallWasAbout) {
  const zrz_worksheet_options small{sizeof(zrz_worksheet_options),
                                    ZRZ_TARGET_2X,
                                    ZRZ_MIN_BUFFER_SIZE,
                                    ZRZ_CHARSET_COMMON,
                                    ZRZ_ORDER_ROWS,
                                    0};
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open("/dev/full", &small, &ws), ZRZ_OK);
  EXPECT_STREQ(zrz_worksheet_message(ws), "");
  EXPECT_EQ(zrz_worksheet_write_number(ws, 4, 1, 1.0, nullptr), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 2, 0, 1.0, nullptr), ZRZ_ERROR_ROW_ORDER);
  EXPECT_STREQ(zrz_worksheet_message(ws),
               "A3: the row lies above a row already written (row 5 was written already)");
  EXPECT_EQ(zrz_worksheet_write_formula(ws, 4, 2, "1+@FOO", 0.0, nullptr),
            ZRZ_ERROR_UNKNOWN_FUNCTION);
  EXPECT_STREQ(zrz_worksheet_message(ws),
               "C5: @FOO is no function of Lotus 1-2-3 release 2, at offset 2");
  EXPECT_EQ(zrz_worksheet_set_column_width(ws, 27, 0), ZRZ_ERROR_BAD_WIDTH);
  EXPECT_STREQ(zrz_worksheet_message(ws), "column AB: the column width is out of range");
  EXPECT_EQ(zrz_worksheet_write_number(ws, 70000, 3, 1.0, nullptr), ZRZ_ERROR_CELL_OUT_OF_RANGE);
  EXPECT_STREQ(zrz_worksheet_message(ws),
               "row 70001, column 4: the cell lies outside the worksheet");
  EXPECT_EQ(zrz_worksheet_system_error(ws), 0);
  // The 64-byte buffer fills: the write fails for the device's reason,
  // and that sentence stays.
  zrz_error e = ZRZ_OK;
  for (uint32_t row = 5; row < 20 && e == ZRZ_OK; ++row) {
    e = zrz_worksheet_write_label(ws, row, 0, "twenty bytes of text");
  }
  EXPECT_EQ(e, ZRZ_ERROR_DISK_FULL);
  const std::string full = std::string("writing the worksheet /dev/full failed: ") + NO_SPACE;
  EXPECT_EQ(zrz_worksheet_message(ws), full);
  EXPECT_EQ(zrz_worksheet_system_error(ws), ENOSPC);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, 1.0, nullptr), ZRZ_ERROR_DISK_FULL);
  EXPECT_EQ(zrz_worksheet_message(ws), full);
  // The first error, a refusal, is what close says.
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_ROW_ORDER);

  ASSERT_EQ(zrz_worksheet_open_writer(refuse, nullptr, nullptr, &small, &ws), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_STREQ(zrz_system_message(),
               "writing the worksheet failed: the host's write function returned -5");
  EXPECT_EQ(zrz_system_error(), 0);
}

// Each kind of refused call, after a good cell: close fails with it and
// leaves the earlier file; forgotten by zrz_worksheet_clear_error(), the
// worksheet takes the path.
TEST(FailureReasons, NoRefusedCallPassesSilently) {
  const zrz_datetime no_day{2024, 2, 30, 0, 0, 0.0};
  const zrz_cell_format bad{ZRZ_FORMAT_FIXED, 16};
  struct Case {
    const char* what;
    std::function<zrz_error(zrz_worksheet*)> call;
    zrz_error error;
  };
  const Case cases[] = {
      {"a row above", [](zrz_worksheet* ws) { return zrz_worksheet_write_label(ws, 0, 0, "x"); },
       ZRZ_ERROR_ROW_ORDER},
      {"a column past IV",
       [](zrz_worksheet* ws) { return zrz_worksheet_write_number(ws, 3, 256, 1.0, nullptr); },
       ZRZ_ERROR_CELL_OUT_OF_RANGE},
      {"NaN",
       [](zrz_worksheet* ws) {
         return zrz_worksheet_write_number(ws, 3, 1, std::nan(""), nullptr);
       },
       ZRZ_ERROR_NOT_FINITE},
      {"a bad format",
       [&](zrz_worksheet* ws) { return zrz_worksheet_write_number(ws, 3, 1, 1.0, &bad); },
       ZRZ_ERROR_BAD_FORMAT},
      {"a bad date",
       [&](zrz_worksheet* ws) { return zrz_worksheet_write_date(ws, 3, 1, &no_day, nullptr); },
       ZRZ_ERROR_BAD_DATE},
      {"a formula that does not compile",
       [](zrz_worksheet* ws) { return zrz_worksheet_write_formula(ws, 3, 1, "1+", 0.0, nullptr); },
       ZRZ_ERROR_FORMULA_SYNTAX},
      {"a width after the cells",
       [](zrz_worksheet* ws) { return zrz_worksheet_set_column_width(ws, 0, 10); },
       ZRZ_ERROR_WIDTH_AFTER_CELLS},
      {"a NULL label",
       [](zrz_worksheet* ws) { return zrz_worksheet_write_label(ws, 3, 1, nullptr); },
       ZRZ_ERROR_NULL_ARGUMENT},
  };
  TempDir dir;
  const fs::path path = dir.file("out.wk1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool cleared : {false, true}) {
      write_file(path, "earlier");
      zrz_worksheet* ws = nullptr;
      ASSERT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
      ASSERT_EQ(zrz_worksheet_write_label(ws, 3, 0, "kept"), ZRZ_OK);
      EXPECT_EQ(c.call(ws), c.error);
      EXPECT_EQ(zrz_worksheet_error(ws), c.error);
      EXPECT_EQ(zrz_worksheet_write_label(ws, 3, 2, "after"), ZRZ_OK);
      EXPECT_EQ(zrz_worksheet_error(ws), c.error) << "the first error stays";
      if (cleared) {
        EXPECT_EQ(zrz_worksheet_clear_error(ws), c.error);
      }
      EXPECT_EQ(zrz_worksheet_close(ws), cleared ? ZRZ_OK : c.error);
      EXPECT_EQ(read_file(path) == "earlier", !cleared);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
          << "no temporary file left";
    }
  }
}

TEST(FailureReasons, TheConvertersResultCodesHaveTheirWords) {
  const std::pair<int32_t, const char*> words[] = {
      {0, "the conversion succeeded"},
      {2, "reading the intermediate document failed"},
      {3, "a file cannot be opened"},
      {4, "writing the worksheet failed"},
      {8, "not enough memory"},
      {10, "the disk is full"},
      {12, "the conversion succeeded with warnings"},
      {13, "the conversion was stopped"},
      {-1, "the library's shared data is in use by another conversion"},
      {1, "unknown"},
      {99, "unknown"},
      {-32768, "unknown"},
  };
  for (const auto& [code, text] : words) EXPECT_STREQ(zrz_result_message(code), text) << code;
}

}  // namespace
}  // namespace zrz::testing
