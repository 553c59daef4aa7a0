// The writer's string formulas, blank formatted cells, date serials, cell
// names and late column widths, read back by Gnumeric and LibreOffice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/csv_text.h"
#include "tests/support/reader_tools.h"

namespace zrz::testing {
namespace {

// 2024-03-15 12:30 UTC, as Python's calendar.timegm gives it.
constexpr double UNIX_TIME = 1710505800.0;
// The Lotus serials, counted by hand: 15 March 2024 is day 45366 (as in
// every spreadsheet since 1 March 1900), noon half a day, 12:30 750 of its
// 1440 minutes.
constexpr double NOON = 45366.5;
// 750 / 1440 is 25 / 48, which has no exact binary form, so values measured against this one are
// compared with EXPECT_DOUBLE_EQ and its few units of rounding rather than for equality.
constexpr double HALF_PAST = 45366.0 + 750.0 / 1440.0;

// Both tests write the same small sheet and hand it to a different reader. GoogleTest builds a new
// fixture for each test, so each has its own dir_ and the fixed file names inside it cannot
// collide.
class WriterAdditionsReaders : public ::testing::Test {
 protected:
  // Returns the path of the closed file. Row 0 holds three texts, row 1 a formatted blank and a 7,
  // row 2 two serials. The checks are EXPECT_ because ASSERT_ returns without a value and so does
  // not compile in a function that returns a string.
  std::string write_sheet() {
    const std::string path = dir_.file("additions.wk1").string();
    const zrz_cell_format money{ZRZ_FORMAT_CURRENCY, 2};
    const zrz_datetime noon{2024, 3, 15, 12, 0, 0.0};
    zrz_worksheet* ws = nullptr;
    EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_label(ws, 0, 0, "sales"), ZRZ_OK);
    // The cached text equals what the formula gives, "net " joined to A1's "sales", so a reader
    // that shows the cache and one that recalculates must both arrive at "net sales".
    EXPECT_EQ(zrz_worksheet_write_string_formula(ws, 0, 1, "+\"net \"&A1", "net sales", nullptr),
              ZRZ_OK);
    uint32_t row = 0;
    uint16_t column = 0;
    // The lower-case name gives row 0, column 2, so the label lands right after B1 and the cells
    // still go out in row and column order.
    EXPECT_EQ(zrz_cell_from_name("c1", &row, &column), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_label(ws, row, column, "third"), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_blank(ws, 1, 0, &money), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_number(ws, 1, 1, 7.0, nullptr), ZRZ_OK);
    double serial = 0;
    EXPECT_EQ(zrz_lotus_date_serial(&noon, &serial), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_number(ws, 2, 0, serial, nullptr), ZRZ_OK);
    EXPECT_EQ(zrz_lotus_serial_from_unix(UNIX_TIME, &serial), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_number(ws, 2, 1, serial, nullptr), ZRZ_OK);
    // After the cells: written at close.
    EXPECT_EQ(zrz_worksheet_set_column_widths(ws, 0, 1, 20), ZRZ_OK);
    // 20 against 5 gives the ratio of 4 that the LibreOffice test looks for.
    EXPECT_EQ(zrz_worksheet_set_column_widths(ws, 2, 2, 5), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    return path;
  }
  TempDir dir_;
};

TEST_F(WriterAdditionsReaders, GnumericShowsTheCachedTextAndTheSerials) {
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  // Without --recalc: what the file holds.
  const std::vector<std::vector<std::string>> rows = parse_csv(gnumeric_csv(write_sheet()));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"sales", "net sales", "third"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"", "7", ""}));
  // The two fields are indexed below, so a shorter row has to end the test here; whether an empty
  // third field follows does not matter.
  ASSERT_GE(rows[2].size(), 2u);
  // Compared as numbers, since how many digits the CSV shows is up to the reader.
  EXPECT_DOUBLE_EQ(std::strtod(rows[2][0].c_str(), nullptr), NOON);
  EXPECT_DOUBLE_EQ(std::strtod(rows[2][1].c_str(), nullptr), HALF_PAST);
}

TEST_F(WriterAdditionsReaders, LibreOfficeRecalculatesTheTextAndKeepsTheBlanksFormatAndTheWidths) {
  ZRZ_REQUIRE(missing_tools({"soffice"}));
  const std::string path = write_sheet();
  // The profile lies in the test's own directory, so the user's settings and an already running
  // LibreOffice stay out of the conversion. The output takes the input's base name, hence
  // additions.fods below.
  run_command("soffice -env:UserInstallation=file://" + dir_.path().string() +
              "/profile --headless --convert-to fods --outdir '" + dir_.path().string() +
              "/out' '" + path + "' >/dev/null 2>&1");
  const std::string fods = read_file(dir_.file("out/additions.fods"));
  ASSERT_FALSE(fods.empty());
  EXPECT_NE(fods.find("office:string-value=\"net sales\""), std::string::npos);
  // The blank cell A2 has a style whose number format is a currency.
  std::smatch m;
  // Matches the first row that opens with an empty cell carrying only a style. Row 0 opens with
  // "sales", so that is A2. The match points into fods, which must stay unchanged while m is in
  // use.
  ASSERT_TRUE(std::regex_search(
      fods, m,
      std::regex("<table:table-row[^>]*>\\s*<table:table-cell table:style-name=\"([^\"]+)\"/>")));
  std::smatch style;
  // The format is reached in two steps: the cell names its style, and that style names the data
  // style, which must be a currency-style element.
  ASSERT_TRUE(std::regex_search(
      fods, style,
      std::regex("style:name=\"" + m[1].str() + "\"[^>]*style:data-style-name=\"([^\"]+)\"")));
  EXPECT_NE(fods.find("<number:currency-style style:name=\"" + style[1].str() + "\""),
            std::string::npos);
  // Columns A and B are four times as wide as C.
  std::vector<double> widths;
  const std::regex width("style:column-width=\"([0-9.]+)in\"");
  // Widths are collected in document order, so the ratio relies on A and B sharing one style that
  // comes before C's. A document measured in another unit than inches yields none and stops at the
  // size check.
  for (auto it = std::sregex_iterator(fods.begin(), fods.end(), width);
       it != std::sregex_iterator(); ++it) {
    widths.push_back(std::stod((*it)[1].str()));
  }
  ASSERT_GE(widths.size(), 2u);
  EXPECT_NEAR(widths[0] / widths[1], 4.0, 0.04);
}

// What the calls give, against values worked out by hand.
TEST(WriterAdditions, NamesAndSerialsAreThoseOfTheSpreadsheets) {
  // Z1 and AA10 sit on either side of the step from one letter to two. IV is 9 * 26 + 22 = 256
  // counted from one, hence column 255, the last.
  const struct {
    uint32_t row;
    uint16_t column;
    const char* name;
  } names[] = {{0, 0, "A1"}, {2, 1, "B3"}, {0, 25, "Z1"}, {9, 26, "AA10"}, {65535, 255, "IV65536"}};
  for (const auto& n : names) {
    char text[16];
    EXPECT_EQ(zrz_cell_name(n.row, n.column, text, sizeof text), std::strlen(n.name));
    EXPECT_STREQ(text, n.name);
    // Starting at 1 makes A1 prove that its zeros are really stored.
    uint32_t row = 1;
    uint16_t column = 1;
    EXPECT_EQ(zrz_cell_from_name(n.name, &row, &column), ZRZ_OK) << n.name;
    EXPECT_EQ(row, n.row) << n.name;
    EXPECT_EQ(column, n.column) << n.name;
  }
  uint32_t row = 7;
  uint16_t column = 7;
  EXPECT_EQ(zrz_cell_from_name("$b$3", &row, &column), ZRZ_OK);
  EXPECT_EQ(row, 2u);
  EXPECT_EQ(column, 1u);
  // IW is 9 * 26 + 23 = 257, one column too many, and 65537 one row too many. A leading zero, a
  // trailing space and a missing part are refused too, and a refused name leaves row as it was.
  for (const char* wrong : {"", "A", "3", "A0", "A01", "IW1", "A65537", "B3 ", "B-3", "AAA1"}) {
    row = 7;
    EXPECT_EQ(zrz_cell_from_name(wrong, &row, &column), ZRZ_ERROR_CELL_OUT_OF_RANGE) << wrong;
    EXPECT_EQ(row, 7u) << wrong;
  }
  char small[3];
  // The result is the full length, seven for IV65536, even though only two characters and the
  // terminator fit.
  EXPECT_EQ(zrz_cell_name(65535, 255, small, sizeof small), 7u);
  EXPECT_STREQ(small, "IV");

  // From March 1900 on the serial is unix_time / 86400 + 25569: -2203891200 is day -25508, giving
  // 61. Earlier dates are one less: -2203977600 is day -25509, giving 59 and not 60.
  const struct {
    double unix_time;
    double serial;  // by hand: days since 1899-12-30 from March 1900 on
  } times[] = {
      {0.0, 25569.0},
      {UNIX_TIME, HALF_PAST},
      {-2203891200.0, 61.0},                        // 1900-03-01
      {-2203977600.0, 59.0},                        // 1900-02-28: no 29 February passed over
      {-2208988800.0, 1.0},                         // 1900-01-01
      {4102444799.0, 73050.0 + 86399.0 / 86400.0},  // 2099-12-31 23:59:59
  };
  for (const auto& t : times) {
    double serial = 0;
    EXPECT_EQ(zrz_lotus_serial_from_unix(t.unix_time, &serial), ZRZ_OK) << t.unix_time;
    EXPECT_DOUBLE_EQ(serial, t.serial) << t.unix_time;
  }
  double serial = -1;
  // One second before the first accepted moment and one after the last.
  for (const double outside : {-2208988801.0, 4102444800.0}) {
    EXPECT_EQ(zrz_lotus_serial_from_unix(outside, &serial), ZRZ_ERROR_BAD_DATE) << outside;
  }
  EXPECT_EQ(serial, -1.0);
  // The calendar call takes the 29 February 1900 that Lotus counts, as 60, the serial that the
  // Unix times step over. 2023 has no such exception.
  const zrz_datetime leap{1900, 2, 29, 0, 0, 0.0};
  EXPECT_EQ(zrz_lotus_date_serial(&leap, &serial), ZRZ_OK);
  EXPECT_EQ(serial, 60.0);
  const zrz_datetime none{2023, 2, 29, 0, 0, 0.0};
  EXPECT_EQ(zrz_lotus_date_serial(&none, &serial), ZRZ_ERROR_BAD_DATE);
}

}  // namespace
}  // namespace zrz::testing

namespace zrz::testing {
namespace {

// The bytes as Python's codecs give them (str.encode(page, errors="replace")).
TEST(WriterAdditions, Utf8LabelsBecomeTheBytesOfTheirCodePage) {
  // The count is of characters, not bytes: the euro sign is three bytes of UTF-8 but one '?' and
  // one replacement.
  const struct {
    const char* text;
    int32_t charset;
    std::string bytes;
    uint64_t replaced;
  } cases[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC", ZRZ_CHARSET_CP437, "Caf\x82 ?", 1},
      {"Caf\xC3\xA9 \xE2\x82\xAC", ZRZ_CHARSET_CP850, "Caf\x82 ?", 1},
      {"Caf\xC3\xA9 \xE2\x82\xAC", ZRZ_CHARSET_LATIN1, "Caf\xE9 ?", 1},
      {"\xC3\x9F\xC2\xBD", ZRZ_CHARSET_CP437, "\xE1\xAB", 0},
      {"\xC3\x9F\xC2\xBD", ZRZ_CHARSET_LATIN1, "\xDF\xBD", 0},
      {"\xC3\x98", ZRZ_CHARSET_CP437, "?", 1},
      {"\xC3\x98", ZRZ_CHARSET_CP850, "\x9D", 0},
      // Code page 850's Ø is no letter code page 437 shows alike.
      {"\xC3\x98", ZRZ_CHARSET_COMMON, "?", 1},
      {"\xE2\x80\x94", ZRZ_CHARSET_LATIN1, "?", 1},
      // A byte that is no UTF-8 is one '?' as well.
      {"a\xFF"
       "b",
       ZRZ_CHARSET_COMMON, "a?b", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[32];
    size_t written = 0;
    // Starts at 9, so a count of 0 has to be stored to pass.
    uint64_t replaced = 9;
    ASSERT_EQ(zrz_label_from_utf8(c.text, std::strlen(c.text), c.charset, out, sizeof out, &written,
                                  &replaced),
              ZRZ_OK);
    EXPECT_EQ(std::string(out, written), c.bytes);
    EXPECT_EQ(replaced, c.replaced);
    // The worksheet writes the same bytes, counted.
    zrz_worksheet_options o;
    zrz_worksheet_options_init(&o);
    o.charset = c.charset;
    std::string sheet;
    zrz_worksheet* ws = nullptr;
    // The lambda captures nothing, so it converts to a plain function pointer; the string reaches
    // it through the user pointer and must outlive the close.
    ASSERT_EQ(zrz_worksheet_open_writer(
                  [](void* s, const void* b, size_t n) -> int32_t {
                    static_cast<std::string*>(s)->append(static_cast<const char*>(b), n);
                    return 0;
                  },
                  nullptr, &sheet, &o, &ws),
              ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_utf8_label(ws, 0, 0, c.text, ZRZ_ALIGN_LEFT), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_replaced(ws), c.replaced);
    EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    // A left-aligned label is stored with a leading apostrophe and a closing zero byte. The zero
    // is built by count because a "\0" literal would add nothing.
    EXPECT_NE(sheet.find("'" + c.bytes + std::string(1, '\0')), std::string::npos);
  }
  char out[4];
  EXPECT_EQ(zrz_label_from_utf8("a", 1, 4, out, sizeof out, nullptr, nullptr),
            ZRZ_ERROR_BAD_OPTION);
  zrz_worksheet_options o;
  zrz_worksheet_options_init(&o);
  o.charset = 4;
  zrz_worksheet* ws = nullptr;
  EXPECT_EQ(zrz_worksheet_open("x.wk1", &o, &ws), ZRZ_ERROR_BAD_OPTION);
}

// Gnumeric decodes label bytes as code page 850: the letters of the common
// page read back as the UTF-8 written, a character no page holds as '?'.
TEST(WriterAdditions, GnumericReadsUtf8LabelsBack) {
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  TempDir dir;
  const std::string path = dir.file("labels.wk1").string();
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
  ASSERT_EQ(zrz_worksheet_write_utf8_label(ws, 0, 0, "Caf\xC3\xA9 \xE2\x82\xAC", ZRZ_ALIGN_LEFT),
            ZRZ_OK);
  // The literal is split because 'e' is a hex digit and would otherwise be read as part of the
  // \x9F escape.
  ASSERT_EQ(zrz_worksheet_write_utf8_label(ws, 0, 1,
                                           "Stra\xC3\x9F"
                                           "e",
                                           ZRZ_ALIGN_RIGHT),
            ZRZ_OK);
  // The count runs over the whole worksheet: one for the euro sign, none for the second label.
  EXPECT_EQ(zrz_worksheet_replaced(ws), 1u);
  ASSERT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  const auto rows = parse_csv(gnumeric_csv(path));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Caf\xC3\xA9 ?",
                                               "Stra\xC3\x9F"
                                               "e"}));
}

}  // namespace
}  // namespace zrz::testing
