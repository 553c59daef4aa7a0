// The worksheet reader (zrz20t/reader.h): each record kind from its bytes,
// the worksheet's facts, later generations refused by name, damaged and cut
// files, and worksheets nobody here wrote (as SheetJS, Lotus 1-2-3 and
// Quattro Pro write them) read as Gnumeric reads them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/csv_text.h"
#include "tests/support/reader_tools.h"
#include "tests/support/worksheet_readback.h"

namespace zrz::testing {
namespace {

// ---- record bytes, as the format's description lays them out ---------------

std::string le16(unsigned v) {
  // The low byte comes first: 0x0406 becomes 06 04. Both bytes are masked, so anything above 16
  // bits is dropped without notice.
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// Copies the double's bytes as the host holds them, with no swap, so they stand low byte first, as
// le16's do, only on a little-endian host.
std::string f64(double v) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);
  return bytes;
}
// The length is taken from the body, so a record built here is consistent with itself; an empty
// body gives four bytes, as eof() does with 01 00 00 00. Tests that need a false length write the
// header by hand from two le16 calls. A body over 65,535 bytes would wrap in the length word.
std::string record(unsigned type, const std::string& body) {
  return le16(type) + le16(static_cast<unsigned>(body.size())) + body;
}
// Five bytes that open a cell record: format, column, row, with the column before the row and both
// counted from 0. NUMBER adds eight bytes of value to them, which is where the 13 in the damage
// test comes from.
std::string head(unsigned format, unsigned column, unsigned row) {
  return std::string(1, static_cast<char>(format)) + le16(column) + le16(row);
}
std::string number(unsigned c, unsigned r, unsigned format, double v) {
  return record(0x0E, head(format, c, r) + f64(v));
}
// A negative value goes through unsigned and the mask to its two's complement word: -7 becomes
// 0xFFF9, stored as F9 FF.
std::string integer(unsigned c, unsigned r, unsigned format, int v) {
  return record(0x0D, head(format, c, r) + le16(static_cast<unsigned>(v) & 0xFFFF));
}
// The caller puts the alignment character in front of the text ('"Right' style, or none at all),
// and the closing 0 byte is added here. A test that wants a label without that byte must build the
// record itself.
std::string label(unsigned c, unsigned r, const std::string& prefixed) {
  return record(0x0F, head(0xFF, c, r) + prefixed + '\0');
}
std::string blank(unsigned c, unsigned r, unsigned format) {
  return record(0x0C, head(format, c, r));
}
// After the cell's head come the value last calculated, the length of the code, then the code. The
// value and the code are independent arguments, so a test can store a result that the code would
// not give and see which of the two the reader reports.
std::string formula(unsigned c, unsigned r, unsigned format, double cached,
                    const std::string& code) {
  return record(0x10,
                head(format, c, r) + f64(cached) + le16(static_cast<unsigned>(code.size())) + code);
}
// Has a label's layout but no alignment character. It belongs to the FORMULA directly before it
// and must name the same cell; the damage tests show that it is passed over otherwise.
std::string string_result(unsigned c, unsigned r, const std::string& text) {
  return record(0x33, head(0xFF, c, r) + text + '\0');
}
// Corners are given first cell, then last cell, column before row in both. range(0, 0, 3, 9)
// covers A1 to D10.
std::string range(unsigned c0, unsigned r0, unsigned c1, unsigned r1) {
  return record(0x06, le16(c0) + le16(r0) + le16(c1) + le16(r1));
}
std::string colw(unsigned c, unsigned w) {
  return record(0x08, le16(c) + std::string(1, static_cast<char>(w)));
}
std::string name_record(const std::string& name, unsigned c0, unsigned r0, unsigned c1,
                        unsigned r1) {
  std::string n = name;
  // The name field has a fixed width of 16 bytes: shorter names are filled with 0 bytes, longer
  // ones would be cut. The corner words after it depend on that width.
  n.resize(16, '\0');
  return record(0x0B, n + le16(c0) + le16(r0) + le16(c1) + le16(r1));
}
std::string page_text(unsigned type, const std::string& text) {
  std::string body = text;
  // Page texts also have a fixed field, 242 bytes filled up with 0 bytes, so the text ends at the
  // first of them and an empty text is a body of zeros.
  body.resize(242, '\0');
  return record(type, body);
}
// The order on disk is left, right, page length, top, bottom, which is not the order a reader
// might expect; the facts test gives five values, of which 4, 76, 66, 2 and 3 must each come back
// in their own field.
std::string margins(int l, int r, int length, int top, int bottom) {
  auto w = [](int v) { return le16(static_cast<unsigned>(v) & 0xFFFF); };
  return record(0x28, w(l) + w(r) + w(length) + w(top) + w(bottom));
}
std::string bof(unsigned version = 0x0406) { return record(0x00, le16(version)); }
std::string eof() { return record(0x01, ""); }
// Puts the records between BOF and EOF. Order inside them matters: what comes before the first
// cell, MARGINS above all, changes how the reader decodes texts and writes numbers.
std::string sheet(const std::string& records, unsigned version = 0x0406) {
  return bof(version) + records + eof();
}

// Formula code: compiled reverse Polish, ended by 0x03. A string formula's
// value is kept as minus infinity, its text in the STRING record after it.
std::string ref(unsigned c, unsigned r) { return '\x01' + le16(c) + le16(r); }
// Code 0x02 followed by the two corners as four words, nine bytes in all. Words without further
// marking come back as absolute references: ref_range(1, 1, 1, 3) reads as $B$2..$B$4.
std::string ref_range(unsigned c0, unsigned r0, unsigned c1, unsigned r1) {
  return '\x02' + le16(c0) + le16(r0) + le16(c1) + le16(r1);
}
std::string int_const(int v) { return '\x05' + le16(static_cast<unsigned>(v) & 0xFFFF); }
// The text runs to its 0 byte, with no length and no alignment character, so it cannot itself hold
// a 0 byte.
std::string str_const(const std::string& s) { return '\x06' + s + '\0'; }
const std::string END = "\x03";
// Operators follow their operands: ref(1, 1), int_const(2), MULTIPLY, END reads back as +$B$2*2.
const std::string MULTIPLY = "\x0B";
// The function code is followed by a byte counting its arguments. A range is one argument however
// many cells it spans, so the sums here pass 1.
std::string sum(unsigned arguments) {
  return "\x50" + std::string(1, static_cast<char>(arguments));
}

const std::string SOURCE = ZRZ_SOURCE_DIR;
// In a cell's value, plus infinity stands for ERR and NaN for NA; minus infinity in a formula
// announces a text result.
const double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// ---- one record, one cell -------------------------------------------------

TEST(ReaderRecords, EachCellRecordGivesItsCell) {
  const std::string BAR(240, '-');  // a bar stops at a column's widest
  // One record, or a FORMULA with its STRING, and the single cell it must give. The number is
  // checked for cells of number value only; date is the ISO 8601 text, empty where the cell's
  // format shows no date or time.
  struct Case {
    const char* what;
    std::string records;
    const char* name;
    int32_t type, value_type;
    double number;
    const char* text;
    char alignment;
    const char* display;
    const char* date;
  };
  // Names count from A1 while records count from 0: column 27, row 99 is AB100. Display and date
  // are separate answers: 36526.5 in format 0xF9 displays 01/01/00 without its time, while the ISO
  // text keeps it, half a day being T12:00:00. In the same way 0.75 of a day is 06:00:00 PM on
  // display and 18:00:00 in ISO form.
  const std::vector<Case> cases = {
      {"NUMBER in currency", number(1, 2, 0xA2, 1234.5), "B3", ZRZ_CELL_NUMBER, ZRZ_VALUE_NUMBER,
       1234.5, "", 0, "$1,234.50", ""},
      {"INTEGER, negative", integer(0, 0, 0x80, -7), "A1", ZRZ_CELL_NUMBER, ZRZ_VALUE_NUMBER, -7,
       "", 0, "-7", ""},
      {"NUMBER as a date", number(27, 99, 0xF2, 34700), "AB100", ZRZ_CELL_NUMBER, ZRZ_VALUE_NUMBER,
       34700, "", 0, "01-Jan-95", "1995-01-01"},
      {"NUMBER as a time", number(0, 0, 0xF7, 0.75), "A1", ZRZ_CELL_NUMBER, ZRZ_VALUE_NUMBER, 0.75,
       "", 0, "06:00:00 PM", "18:00:00"},
      {"NUMBER, a date with a time", number(0, 0, 0xF9, 36526.5), "A1", ZRZ_CELL_NUMBER,
       ZRZ_VALUE_NUMBER, 36526.5, "", 0, "01/01/00", "2000-01-01T12:00:00"},
      {"NUMBER as a bar past any width", number(0, 0, 0xF0, -1e300), "A1", ZRZ_CELL_NUMBER,
       ZRZ_VALUE_NUMBER, -1e300, "", 0, BAR.c_str(), ""},
      {"NUMBER holding ERR", number(0, 0, 0xFF, INF), "A1", ZRZ_CELL_NUMBER, ZRZ_VALUE_ERR, INF, "",
       0, "ERR", ""},
      {"NUMBER holding NA", number(0, 0, 0xFF, NaN), "A1", ZRZ_CELL_NUMBER, ZRZ_VALUE_NA, NaN, "",
       0, "NA", ""},
      {"LABEL, right", label(255, 65535, "\"Right"), "IV65536", ZRZ_CELL_LABEL, ZRZ_VALUE_TEXT, 0,
       "Right", '"', "Right", ""},
      {"LABEL, centred", label(2, 0, "^Mid"), "C1", ZRZ_CELL_LABEL, ZRZ_VALUE_TEXT, 0, "Mid", '^',
       "Mid", ""},
      {"LABEL, repeated", label(2, 0, "\\-"), "C1", ZRZ_CELL_LABEL, ZRZ_VALUE_TEXT, 0, "-", '\\',
       "-", ""},
      {"LABEL, not printed", label(0, 3, "|Note"), "A4", ZRZ_CELL_LABEL, ZRZ_VALUE_TEXT, 0, "Note",
       '|', "Note", ""},
      {"LABEL without a prefix", label(0, 0, "plain"), "A1", ZRZ_CELL_LABEL, ZRZ_VALUE_TEXT, 0,
       "plain", 0, "plain", ""},
      {"LABEL without its 0 byte", record(0x0F, head(0xFF, 0, 0) + "'cut"), "A1", ZRZ_CELL_LABEL,
       ZRZ_VALUE_TEXT, 0, "cut", '\'', "cut", ""},
      {"BLANK with a format", blank(3, 4, 0x82), "D5", ZRZ_CELL_BLANK, ZRZ_VALUE_NONE, 0, "", 0, "",
       ""},
      {"FORMULA and its value", formula(0, 1, 0x82, 6, ref(0, 0) + int_const(2) + MULTIPLY + END),
       "A2", ZRZ_CELL_FORMULA, ZRZ_VALUE_NUMBER, 6, "", 0, "6.00", ""},
      {"FORMULA and its STRING",
       formula(0, 0, 0xFF, -INF, str_const("abc") + END) + string_result(0, 0, "abc"), "A1",
       ZRZ_CELL_FORMULA, ZRZ_VALUE_TEXT, -INF, "abc", 0, "abc", ""},
      {"FORMULA giving ERR", formula(0, 0, 0xFF, INF, "\x20" + END), "A1", ZRZ_CELL_FORMULA,
       ZRZ_VALUE_ERR, INF, "", 0, "ERR", ""},
      {"FORMULA giving NA", formula(0, 0, 0xFF, NaN, "\x1F" + END), "A1", ZRZ_CELL_FORMULA,
       ZRZ_VALUE_NA, NaN, "", 0, "NA", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadBack back = read_back_bytes(sheet(c.records));
    ASSERT_EQ(back.error, ZRZ_OK) << back.message;
    // Must hold before cells[0] is taken. It also shows that a STRING record adds its text to the
    // formula's cell and makes no second cell.
    ASSERT_EQ(back.cells.size(), 1u);
    const ReadCell& got = back.cells[0];
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(got.value_type, c.value_type);
    // NaN is unequal to itself, so comparing the NA cells by number would fail even when they are
    // right. ERR, NA and texts are told apart by value_type instead.
    if (c.value_type == ZRZ_VALUE_NUMBER) {
      EXPECT_EQ(got.number, c.number);
    }
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.alignment, c.alignment);
    EXPECT_EQ(got.display, c.display);
    EXPECT_EQ(got.date, c.date);
  }
}

TEST(ReaderRecords, FormulaCellsCarryTheirCode) {
  // Twelve bytes: nine for the range, two for the sum with its argument count, one for the end.
  // formula_size must count the end byte too.
  const std::string code = ref_range(1, 1, 1, 3) + sum(1) + END;
  const ReadBack back =
      read_back_bytes(sheet(formula(3, 4, 0xFF, 9, code) + number(0, 5, 0xFF, 1)));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  ASSERT_EQ(back.cells.size(), 2u);
  EXPECT_EQ(back.cells[0].formula_size, code.size());
  EXPECT_EQ(back.cells[0].formula, "@SUM($B$2..$B$4)");
  EXPECT_TRUE(back.cells[0].formula_complete);
  EXPECT_EQ(back.cells[0].number, 9);
  // The record after a FORMULA that is not its STRING is read as usual.
  EXPECT_EQ(back.cells[1].name, "A6");
}

TEST(ReaderRecords, FactsComeFromTheirRecords) {
  // Fifteen records with BOF and EOF: one RANGE, two widths, two names, two page texts, one
  // MARGINS, four of settings and one label make the thirteen between them.
  const std::string records =
      range(0, 0, 3, 9) + colw(0, 14) + colw(3, 5) + name_record("PRICES", 1, 1, 1, 3) +
      name_record("TOTAL", 3, 4, 3, 4) + page_text(0x26, "Quarterly |report") +
      page_text(0x25, "Page #") + margins(4, 76, 66, 2, 3) + record(0x02, "\xFF") +
      record(0x07, std::string(31, '\0')) + record(0x07, std::string(31, '\0')) +
      record(0x2D, std::string(437, '\0')) + label(0, 0, "'a");
  const ReadBack back = read_back_bytes(sheet(records));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  EXPECT_EQ(back.format_name, "WK1 (Lotus 1-2-3 release 2)");
  EXPECT_EQ(back.facts.version, 0x0406);
  EXPECT_EQ(back.facts.has_extent, 1);
  EXPECT_EQ(back.facts.extent.last_column, 3);
  EXPECT_EQ(back.facts.extent.last_row, 9u);
  EXPECT_EQ(back.widths[0], 14);
  // Column B has no width record, and 0 says so; the reader does not put a default width in its
  // place.
  EXPECT_EQ(back.widths[1], 0);
  EXPECT_EQ(back.widths[3], 5);
  ASSERT_EQ(back.names.size(), 2u);
  EXPECT_EQ(back.names[0].first, "PRICES");
  EXPECT_EQ(back.names[0].second.first_row, 1u);
  EXPECT_EQ(back.names[0].second.last_row, 3u);
  EXPECT_EQ(back.names[1].first, "TOTAL");
  EXPECT_EQ(back.names[1].second.first_column, 3);
  EXPECT_EQ(back.names[1].second.first_row, 4u);
  EXPECT_EQ(back.header, "Quarterly |report");
  EXPECT_EQ(back.footer, "Page #");
  EXPECT_EQ(back.facts.has_margins, 1);
  EXPECT_EQ(back.facts.margin_left, 4);
  EXPECT_EQ(back.facts.margin_right, 76);
  EXPECT_EQ(back.facts.page_length, 66);
  EXPECT_EQ(back.facts.margin_top, 2);
  EXPECT_EQ(back.facts.margin_bottom, 3);
  // CALCMODE, two WINDOW1 and GRAPH: settings only.
  EXPECT_EQ(back.facts.skipped, 4u);
  EXPECT_EQ(back.facts.cells, 1u);
  EXPECT_EQ(back.facts.records, 15u);  // BOF to EOF
  // The column width makes the fitted text.
  const ReadBack narrow = read_back_bytes(sheet(colw(0, 4) + number(0, 0, 0x82, 1234.5)));
  ASSERT_EQ(narrow.cells.size(), 1u);
  // Display ignores the column width and fitted obeys it. The text 1234.50 has seven characters
  // and the column four, so fitted turns to asterisks, one fewer than the width.
  EXPECT_EQ(narrow.cells[0].display, "1234.50");
  EXPECT_EQ(narrow.cells[0].fitted, "***");
}

TEST(ReaderRecords, AnEmptySheetsRangeGivesNoExtent) {
  // An empty worksheet's RANGE starts at column 0xFFFF.
  struct Case {
    const char* what;
    // Inside the struct this member hides the function range; the initialisers below stand outside
    // the struct and still call the function.
    std::string range;
    int32_t has_extent;
  };
  for (const Case& c : std::vector<Case>{
           {"one cell", range(2, 1, 2, 1), 1},
           {"empty, the rest 0", range(0xFFFF, 0, 0, 0), 0},
           {"empty, all 0xFFFF", range(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), 0},
           {"last before first", range(3, 0, 2, 0), 0},
       }) {
    SCOPED_TRACE(c.what);
    // The same label follows the RANGE in all four cases, so the difference in has_extent comes
    // from the RANGE alone. It also shows that an unusable extent is no damage: the sheet still
    // reads without error.
    const ReadBack back = read_back_bytes(sheet(c.range + label(0, 0, "'a")));
    ASSERT_EQ(back.error, ZRZ_OK) << back.message;
    EXPECT_EQ(back.facts.has_extent, c.has_extent);
  }
}

TEST(ReaderRecords, DatesAndTimesAsIso8601) {
  // Day 1 is 1 January 1900; Lotus counts a 29 February 1900 (day 60).
  struct Case {
    unsigned format;
    double serial;
    const char* iso;
  };
  // Serials count days, the fraction is the time: 45366.5625 is 15 March 2024 and 0.5625 × 24 =
  // 13.5 hours, so 13:30. The extra day 60 puts 1 March 1900 at 61. The range ends at 73050; 0,
  // 73051 and negative values give no text. Times round to milliseconds: a ten-thousandth of a
  // second before midnight becomes 00:00:00, with no day added. A time format shows the date as
  // well once the serial has whole days, and format 0x82 gives none for any serial tried.
  const std::vector<Case> cases = {
      {0xF2, 1, "1900-01-01"},
      {0xF2, 59, "1900-02-28"},
      {0xF2, 60, "1900-02-29"},
      {0xF2, 61, "1900-03-01"},
      {0xF9, 36526, "2000-01-01"},
      {0xF4, 73050, "2099-12-31"},
      {0xF2, 73051, ""},
      {0xF2, 0, ""},
      {0xF2, 45366.5625, "2024-03-15T13:30:00"},
      {0xFB, 0.5, "12:00:00"},
      {0xFC, 0.25 + 0.25 / 86400, "06:00:00.250"},
      {0xFB, 1 - 0.0001 / 86400, "00:00:00"},
      {0xFB, 45366.75, "2024-03-15T18:00:00"},
      {0xFB, -0.5, ""},
      {0x82, 34700, ""},
  };
  for (const Case& c : cases) {
    const ReadBack back = read_back_bytes(sheet(number(0, 0, c.format, c.serial)));
    ASSERT_EQ(back.cells.size(), 1u);
    EXPECT_EQ(back.cells[0].date, c.iso) << c.serial;
  }
}

TEST(ReaderRecords, NumberTextsAreTheShortestThatMeanTheNumber) {
  // 0.99 with the lowest mantissa byte cleared, as the document converter
  // writes it: 0x3FEFAE147AE14700.
  double cleared;
  const uint64_t bits = 0x3FEFAE147AE14700ULL;
  // The bits are copied, not converted: assigning the integer would give a huge whole number
  // instead of the double with this pattern.
  std::memcpy(&cleared, &bits, 8);
  struct Case {
    std::string first;
    double value;
    const char* text;
  };
  // The first record decides how the cleared value reads: with MARGINS first the reader gives
  // 0.99, with RANGE first all the digits the double needs. In the other cases the shorter form
  // wins and a tie goes to plain digits: -12000000 has nine characters against eight for -1.2e+07,
  // while 1200000 and 1.2e+06 have seven each. Likewise 0.0005 loses to 5e-04, but 0.001 ties with
  // 1e-03 and stays.
  const std::vector<Case> cases = {
      {margins(1, 76, 66, 2, 2), cleared, "0.99"},
      {range(0, 0, 0, 0), cleared, "0.9899999999999807"},
      {range(0, 0, 0, 0), 0.1, "0.1"},
      {margins(1, 76, 66, 2, 2), 1e-5, "1e-05"},
      // Whole numbers: their digits, or the exponent form where it is
      // shorter (six digits against five characters).
      {range(0, 0, 0, 0), 120000, "120000"},
      {range(0, 0, 0, 0), 100000, "1e+05"},
      {range(0, 0, 0, 0), -12000000, "-1.2e+07"},
      {range(0, 0, 0, 0), 1200000, "1200000"},  // a tie: the digits
      {range(0, 0, 0, 0), 1234500, "1234500"},
      {range(0, 0, 0, 0), -0.0, "-0"},
      {range(0, 0, 0, 0), 123456789012345, "123456789012345"},
      {range(0, 0, 0, 0), 1e15, "1e+15"},
      // A few decimals: as written, or in the exponent form where shorter.
      {range(0, 0, 0, 0), 1234.56, "1234.56"},
      {range(0, 0, 0, 0), -0.05, "-0.05"},
      {range(0, 0, 0, 0), 0.001, "0.001"},
      {range(0, 0, 0, 0), 0.0005, "5e-04"},
      {range(0, 0, 0, 0), 0.0012, "0.0012"},
  };
  for (const Case& c : cases) {
    const ReadBack back = read_back_bytes(sheet(c.first + number(0, 0, 0xFF, c.value)));
    ASSERT_EQ(back.cells.size(), 1u);
    // Shortening concerns the text alone. Even where the text says 0.99, the number must remain
    // the exact double from the record, cleared byte included.
    EXPECT_EQ(back.cells[0].number, c.value);
    EXPECT_EQ(back.cells[0].number_text, c.text);
  }
}

TEST(ReaderRecords, LabelsDecodeInTheirWritersCodePage) {
  // Bytes: 0x82 (é in 437 and 850), 0xE1 (ß in 437, ß in 850, á in Latin-1),
  // 0x9B (¢ in 437, ø in 850, nothing in Latin-1). The text constants of
  // formulas decode as the labels do (B1: @LENGTH of the same bytes).
  const std::string bytes = "'\x82\xE1\x9B";
  struct Case {
    std::string first;  // the record after BOF
    int32_t charset;
    const char* text;
    int32_t used;
  };
  // used is the page the reader reports after decoding: AUTO is replaced by the page chosen, an
  // explicit request comes back unchanged. The second case has MARGINS first and still reads as
  // 437, whereas the Latin-1 sheet at the end of this test also has MARGINS first, so that record
  // alone does not settle the page. Bytes that a page has no character for become U+FFFD; RAW
  // passes bytes through undecoded.
  const std::vector<Case> cases = {
      {range(0, 0, 0, 0), ZRZ_READER_CHARSET_AUTO, "\u00E9\u00DF\u00A2", ZRZ_READER_CHARSET_CP437},
      {margins(1, 76, 66, 2, 2), ZRZ_READER_CHARSET_AUTO, "\u00E9\u00DF\u00A2",
       ZRZ_READER_CHARSET_CP437},
      {range(0, 0, 0, 0), ZRZ_READER_CHARSET_CP850, "\u00E9\u00DF\u00F8", ZRZ_READER_CHARSET_CP850},
      {range(0, 0, 0, 0), ZRZ_READER_CHARSET_LATIN1, "\uFFFD\u00E1\uFFFD",
       ZRZ_READER_CHARSET_LATIN1},
      {range(0, 0, 0, 0), ZRZ_READER_CHARSET_RAW, "\x82\xE1\x9B", ZRZ_READER_CHARSET_RAW},
  };
  // substr(1) drops the apostrophe, which is a label's alignment mark and has no place in a string
  // constant. 0x46 is the code that reads back as @LENGTH, and 3 is the stored result for the
  // three bytes.
  const std::string length = formula(1, 0, 0xFF, 3, str_const(bytes.substr(1)) + "\x46" + END);
  for (const Case& c : cases) {
    const ReadBack back = read_back_bytes(sheet(c.first + label(0, 0, bytes) + length), c.charset);
    ASSERT_EQ(back.cells.size(), 2u);
    EXPECT_EQ(back.cells[0].text, c.text) << c.charset;
    EXPECT_EQ(back.cells[1].formula, std::string("@LENGTH(\"") + c.text + "\")") << c.charset;
    EXPECT_EQ(back.facts.charset, c.used) << c.charset;
  }
  // A label of several lines holds CR LF; control bytes are controls in
  // every page (Gnumeric, LibreOffice and libwps show a line break), not
  // the glyphs code page 437 draws for them (U+266A U+25D9).
  for (const int32_t charset : {ZRZ_READER_CHARSET_AUTO, ZRZ_READER_CHARSET_CP437,
                                ZRZ_READER_CHARSET_CP850, ZRZ_READER_CHARSET_LATIN1}) {
    const ReadBack back =
        read_back_bytes(sheet(range(0, 0, 0, 0) + label(0, 0, "'one\r\ntwo\tthree\x01")), charset);
    ASSERT_EQ(back.cells.size(), 1u);
    EXPECT_EQ(back.cells[0].text, "one\r\ntwo\tthree\x01") << charset;
    EXPECT_EQ(back.cells[0].display, "one\r\ntwo\tthree\x01") << charset;
    // The single-byte lookup must agree with the decoding of whole labels, so a carriage return is
    // itself here too.
    EXPECT_EQ(zrz_reader_character(charset, 0x0D), 0x0Du) << charset;
  }
  // One byte at a time, as a host asks which page holds a character.
  EXPECT_EQ(zrz_reader_character(ZRZ_READER_CHARSET_CP437, 0x82), 0xE9u);
  EXPECT_EQ(zrz_reader_character(ZRZ_READER_CHARSET_AUTO, 0x9B), 0xA2u);
  EXPECT_EQ(zrz_reader_character(ZRZ_READER_CHARSET_CP850, 0x9B), 0xF8u);
  EXPECT_EQ(zrz_reader_character(ZRZ_READER_CHARSET_LATIN1, 0x9B), 0xFFFDu);
  EXPECT_EQ(zrz_reader_character(ZRZ_READER_CHARSET_RAW, 0x9B), 0x9Bu);
  // 7 is none of the charsets, and the answer is the replacement character even for 0x41, which is
  // a plain A in the pages above.
  EXPECT_EQ(zrz_reader_character(7, 0x41), 0xFFFDu);
  // A 2.x document conversion (MARGINS first) writes Latin-1.
  const ReadBack latin1 = read_back_bytes(sheet(margins(1, 76, 66, 2, 2) + label(0, 0,
                                                                                 "'Stra\xDF"
                                                                                 "e")));
  ASSERT_EQ(latin1.cells.size(), 1u);
  // The literals are split before the e because a \x escape takes in as many hex digits as follow
  // it, and e is one: \xDFe would be a single escape out of range.
  EXPECT_EQ(latin1.cells[0].text,
            "Stra\u00DF"
            "e");
  EXPECT_EQ(latin1.facts.charset, ZRZ_READER_CHARSET_LATIN1);
}

TEST(ReaderRecords, ADocumentConversionIsKnownByItsMarginsAfterPageTextsAndWidths) {
  // 0.99 with the lowest mantissa byte cleared: 0x3FEFAE147AE14700.
  double cleared;
  const uint64_t bits = 0x3FEFAE147AE14700ULL;
  std::memcpy(&cleared, &bits, 8);
  // A 2.x document conversion with page texts and column widths writes
  // them before its margins: FOOTER, HEADER, COLW1, MARGINS, then cells.
  const ReadBack converter =
      read_back_bytes(sheet(page_text(0x25, "Caf\xE9") + page_text(0x26, "Page #") + colw(0, 12) +
                            margins(1, 76, 66, 2, 2) +
                            label(0, 0,
                                  "'Stra\xDF"
                                  "e") +
                            number(1, 0, 0xFF, cleared)));
  ASSERT_EQ(converter.cells.size(), 2u);
  EXPECT_EQ(converter.cells[0].text,
            "Stra\u00DF"
            "e");
  EXPECT_EQ(converter.cells[1].number_text, "0.99");
  // The footer comes before the MARGINS record that marks the file as a document conversion, yet
  // must be decoded as Latin-1 like the labels after it. The choice of page therefore has to apply
  // to texts met earlier.
  EXPECT_EQ(converter.footer, "Caf\u00E9");
  EXPECT_EQ(converter.facts.charset, ZRZ_READER_CHARSET_LATIN1);
  // The writer on a stream: widths, then cells, its extent only at the end.
  const ReadBack streamed = read_back_bytes(
      sheet(colw(0, 12) + label(0, 0, "'\x82") + number(1, 0, 0xFF, cleared) + range(0, 0, 1, 0)));
  ASSERT_EQ(streamed.cells.size(), 2u);
  EXPECT_EQ(streamed.cells[0].text, "\u00E9");
  // The same double as in the sheet above, but no MARGINS record here: the number keeps its full
  // digits and 0x82 decodes by code page 437. The late RANGE must not change either outcome.
  EXPECT_EQ(streamed.cells[1].number_text, "0.9899999999999807");
  EXPECT_EQ(streamed.facts.charset, ZRZ_READER_CHARSET_CP437);
}

// ---- what is no worksheet, or one of a later generation -----------------------

TEST(ReaderRefusals, LaterGenerationsAreNamedAndOtherFilesAreNoWorksheet) {
  struct Case {
    std::string bytes;
    zrz_error error;
    const char* named;  // in the format name and the message; "" for none
  };
  // Two kinds of refusal: a file recognised as a later or related format is named, anything else
  // is simply no worksheet. A BOF whose body has one byte lacks half its version and counts as the
  // latter. The three-byte case passes its length to the constructor because a string literal
  // would otherwise end at its first 0 byte.
  const std::vector<Case> cases = {
      {record(0x00, le16(0x1006) + std::string(24, '\0')), ZRZ_ERROR_UNSUPPORTED_FORMAT,
       "BOF version 0x1006"},
      {record(0x00, le16(0x1009) + std::string(24, '\0')), ZRZ_ERROR_UNSUPPORTED_FORMAT,
       "later Lotus 1-2-3 generation"},
      // Microsoft Works for Windows of another version than 0x0404; a Works
      // database (first record 0x5420).
      {record(0xFF, le16(0x0405)), ZRZ_ERROR_UNSUPPORTED_FORMAT, "0x0405"},
      {record(0x5420, le16(0)), ZRZ_ERROR_UNSUPPORTED_FORMAT, "Microsoft Works database"},
      {"", ZRZ_ERROR_NOT_A_WORKSHEET, ""},
      {"PK\x03\x04 a zip container", ZRZ_ERROR_NOT_A_WORKSHEET, ""},
      {"Item,Price\nTea,3.50\n", ZRZ_ERROR_NOT_A_WORKSHEET, ""},
      {record(0x00, "\x06"), ZRZ_ERROR_NOT_A_WORKSHEET, ""},
      {std::string("\x00\x00\x02", 3), ZRZ_ERROR_NOT_A_WORKSHEET, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 8));
    const ReadBack back = read_back_bytes(c.bytes);
    // opened is what opening returned: these files are refused before a cell is asked for, which
    // is why the cell list must be empty.
    EXPECT_EQ(back.opened, c.error);
    EXPECT_TRUE(back.cells.empty());
    EXPECT_FALSE(back.message.empty());
    if (c.named[0] != '\0') {
      EXPECT_NE(back.format_name.find(c.named), std::string::npos) << back.format_name;
      EXPECT_NE(back.message.find(c.named), std::string::npos) << back.message;
    }
  }
  // A file that cannot be opened gives no reader.
  zrz_reader* reader = nullptr;
  // The file is never written, so opening it must fail with ENOENT. The temporary directory object
  // lives only to the end of this statement; the path is copied out of it as a string.
  const std::string path = TempDir().file("x.wk4").string();
  EXPECT_EQ(zrz_reader_open(path.c_str(), nullptr, &reader), ZRZ_ERROR_CANNOT_OPEN);
  // The reader says why, and gives no cell.
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(zrz_reader_message(reader),
            "the worksheet " + path + " cannot be opened: No such file or directory");
  EXPECT_EQ(zrz_reader_system_error(reader), ENOENT);
  const zrz_cell* cell = nullptr;
  // The failure sticks to the reader: asking for a cell repeats the opening error and leaves the
  // pointer null, and closing reports the same error once more. Such a reader still has to be
  // closed.
  EXPECT_EQ(zrz_reader_next(reader, &cell), ZRZ_ERROR_CANNOT_OPEN);
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(zrz_reader_close(reader), ZRZ_ERROR_CANNOT_OPEN);
}

TEST(ReaderRecords, MicrosoftWorksForWindowsCellsAreLaidOutOtherwise) {
  // Behind its first record 0x00FF (version 0x0404), as the real file
  // crlfw4_3.wks holds them: a cell's column byte, a sheet byte, its row, a
  // style number, then the value; a label without a prefix.
  const auto works = [](unsigned type, unsigned column, unsigned row, const std::string& value) {
    // Six bytes before the value, against five in a Lotus cell: the format byte is gone, the
    // column shrinks to one byte, and the sheet byte and style word are added. Read with the Lotus
    // layout, column and row would come out wrong.
    return record(type,
                  std::string(1, static_cast<char>(column)) + '\0' + le16(row) + le16(1) + value);
  };
  // The row and column are chosen to differ, so a swap would show in the names. 0xFFF6 is -10 as a
  // signed word, and C2 is written before B2 to have cells out of column order.
  const std::string bytes = record(0xFF, le16(0x0404)) + range(0, 0, 2, 1) +
                            works(0x0F, 0, 0, std::string("Tea") + '\0') +
                            works(0x0E, 1, 0, f64(3.5)) + works(0x0D, 2, 1, le16(0xFFF6)) +
                            works(0x0F, 1, 1, std::string("abc\r\ndef") + '\0') + eof();
  const ReadBack back = read_back_bytes(bytes);
  ASSERT_EQ(back.opened, ZRZ_OK) << back.message;
  EXPECT_EQ(back.error, ZRZ_OK) << back.message;
  EXPECT_NE(back.format_name.find("Microsoft Works for Windows"), std::string::npos);
  ASSERT_EQ(back.cells.size(), 4u);
  EXPECT_EQ(back.cells[0].name, "A1");
  EXPECT_EQ(back.cells[0].text, "Tea");
  EXPECT_EQ(back.cells[1].name, "B1");
  EXPECT_EQ(back.cells[1].number, 3.5);
  EXPECT_EQ(back.cells[2].name, "C2");
  EXPECT_EQ(back.cells[2].number, -10);
  EXPECT_EQ(back.cells[3].name, "B2");
  EXPECT_EQ(back.cells[3].text, "abc\r\ndef");
  // CSV's first pass reads the same layout.
  TempDir dir;
  write_file(dir.file("w.wks"), bytes);
  zrz_reader* reader = nullptr;
  ASSERT_EQ(zrz_reader_open(dir.file("w.wks").c_str(), nullptr, &reader), ZRZ_OK);
  std::string csv;
  // The host's write function: user is the string to fill, and returning 0 lets the export go on.
  // Without captures the lambda converts to the plain function pointer the export takes.
  auto append = [](void* user, const void* data, size_t size) -> int32_t {
    static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
    return 0;
  };
  EXPECT_EQ(zrz_reader_export(reader, nullptr, append, &csv), ZRZ_OK);
  zrz_reader_close(reader);
  // Row 1 ends in a comma since C1 has no cell but the table is three columns wide. In row 2 the
  // label holding a line break is quoted, and B2 stands before C2 although it was read after it.
  EXPECT_EQ(csv, "Tea,3.5,\n,\"abc\r\ndef\",-10\n");
}

TEST(ReaderRefusals, OptionsAndArgumentsAreChecked) {
  zrz_reader* reader = nullptr;
  zrz_reader_options o;
  zrz_reader_options_init(&o);
  o.charset = 9;
  // The name need not exist: a wrong option has to be reported before the file is opened, or this
  // would be ZRZ_ERROR_CANNOT_OPEN.
  EXPECT_EQ(zrz_reader_open("x.wk1", &o, &reader), ZRZ_ERROR_BAD_OPTION);
  o.charset = 0;
  // The charset is put back first, so that the size is the only thing wrong. The init call fills
  // in size, and 0 there marks options that were never initialised.
  o.size = 0;
  EXPECT_EQ(zrz_reader_open("x.wk1", &o, &reader), ZRZ_ERROR_OPTIONS_NOT_SET);
  EXPECT_EQ(zrz_reader_open(nullptr, nullptr, &reader), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_reader_open_function(nullptr, nullptr, nullptr, &reader), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_reader_next(nullptr, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
  // Closing null succeeds, so clean-up code may close a reader that was never made.
  EXPECT_EQ(zrz_reader_close(nullptr), ZRZ_OK);
  // A failing read function.
  auto failing = [](void*, void*, size_t) -> int64_t { return -1; };
  EXPECT_EQ(zrz_reader_open_function(failing, nullptr, nullptr, &reader), ZRZ_ERROR_READ_FAILED);
  ASSERT_NE(reader, nullptr);
  EXPECT_STREQ(zrz_reader_message(reader), "reading the worksheet failed");
  // The failure came from the host's function and not from a system call, so there is no errno to
  // pass on and the value is 0.
  EXPECT_EQ(zrz_reader_system_error(reader), 0);
  EXPECT_EQ(zrz_reader_close(reader), ZRZ_ERROR_READ_FAILED);
}

// ---- damaged files ------------------------------------------------------------

std::string small_sheet() {
  // Seven cells: four labels and numbers in the first rows give Item, Price, Tea and 3.5, then the
  // text formula in C2, the integer 12 and a blank. The WINDOW1 record between them checks that
  // settings may stand among cells. A byte 0x1A follows EOF, as the cutting test below relies on.
  return sheet(range(0, 0, 2, 2) + colw(0, 12) + label(0, 0, "'Item") + label(1, 0, "\"Price") +
               record(0x07, std::string(31, '\0')) + label(0, 1, "'Tea") + number(1, 1, 0xA2, 3.5) +
               formula(2, 1, 0xFF, -INF, str_const("x") + END) + string_result(2, 1, "x") +
               integer(1, 2, 0x80, 12) + blank(2, 2, 0x82)) +
         "\x1a";
}

TEST(ReaderDamage, CutAtEveryByteGivesTheCellsBeforeTheCut) {
  const std::string whole = small_sheet();
  const ReadBack all = read_back_bytes(whole);
  ASSERT_EQ(all.error, ZRZ_OK) << all.message;
  ASSERT_EQ(all.cells.size(), 7u);
  for (std::size_t cut = 0; cut < whole.size() - 1; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // Reading seven bytes at a time makes headers and values straddle two reads, so the cut is met
    // in the middle of a read as well as at its edge.
    const ReadBack back = read_back_bytes(whole.substr(0, cut), ZRZ_READER_CHARSET_AUTO, 7);
    // The BOF record takes six bytes, four of header and two of version. With fewer there is
    // nothing to recognise; from six on the file opens and the damage shows later, while cells are
    // read.
    if (cut < 6) {
      EXPECT_EQ(back.opened, ZRZ_ERROR_NOT_A_WORKSHEET);
      continue;
    }
    ASSERT_EQ(back.opened, ZRZ_OK);
    if (cut >= whole.size() - 5) {
      // The EOF record is the last; the closing 0x1A is not needed.
      EXPECT_EQ(back.error, cut == whole.size() - 1 ? ZRZ_OK : ZRZ_ERROR_DAMAGED);
    } else {
      EXPECT_EQ(back.error, ZRZ_ERROR_DAMAGED);
      EXPECT_NE(back.message.find("the file ends"), std::string::npos) << back.message;
    }
    ASSERT_LE(back.cells.size(), all.cells.size());
    // The cells given must be the first ones of the whole sheet, in order and unaltered. That
    // binds the text formula too: when its STRING is cut off, the cell may be missing, but if it
    // is given it must show x.
    for (std::size_t i = 0; i < back.cells.size(); ++i) {
      EXPECT_EQ(back.cells[i].name, all.cells[i].name);
      EXPECT_EQ(back.cells[i].display, all.cells[i].display);
    }
  }
}

TEST(ReaderDamage, LengthsThatLieAndRecordsPastTheEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    zrz_error error;
    std::size_t cells;
    const char* says;
  };
  const std::string a1 = label(0, 0, "'a");
  // The numbers in the messages follow from the bytes. A body declared as 500 bytes with the six
  // of 'short present lacks 494. A NUMBER needs 5 + 8 = 13 bytes. Column 256 is one past IV, which
  // is 255. The formula lengths 40 and 2 both face a single byte of code, so the second catches a
  // check that is off by one. Where damage is reported the count of 1 says the cell before it is
  // still delivered, even a FORMULA whose following record is cut in its header.
  const std::vector<Case> cases = {
      {"a body longer than the file", bof() + a1 + le16(0x0F) + le16(500) + "'short",
       ZRZ_ERROR_DAMAGED, 1, "should hold 494 more bytes"},
      {"a NUMBER too short for its fields", sheet(a1 + record(0x0E, head(0xFF, 1, 0) + "\x01")),
       ZRZ_ERROR_DAMAGED, 1, "fewer than 13"},
      {"a LABEL without room for its cell", sheet(a1 + record(0x0F, "\xFF\x00")), ZRZ_ERROR_DAMAGED,
       1, "LABEL"},
      {"a formula longer than its record",
       sheet(a1 + record(0x10, head(0xFF, 1, 0) + f64(1) + le16(40) + END)), ZRZ_ERROR_DAMAGED, 1,
       "formula bytes"},
      {"a formula one byte past its record",
       sheet(a1 + record(0x10, head(0xFF, 1, 0) + f64(1) + le16(2) + END)), ZRZ_ERROR_DAMAGED, 1,
       "formula bytes"},
      {"a cell past column IV", sheet(a1 + number(256, 0, 0xFF, 1)), ZRZ_ERROR_DAMAGED, 1,
       "past IV"},
      {"a second BOF", sheet(a1 + bof() + label(1, 0, "'b")), ZRZ_ERROR_DAMAGED, 1, "BOF"},
      {"no EOF record", bof() + a1, ZRZ_ERROR_DAMAGED, 1, "without an EOF record"},
      {"records past EOF", sheet(a1) + label(1, 0, "'after") + "\x1a", ZRZ_OK, 1, ""},
      {"a STRING without its formula", sheet(a1 + string_result(1, 0, "lost")), ZRZ_OK, 1, ""},
      {"a STRING of another cell",
       sheet(formula(0, 0, 0xFF, 2, int_const(2) + END) + string_result(1, 0, "other")), ZRZ_OK, 1,
       ""},
      {"a cut after a whole FORMULA",
       bof() + formula(0, 0, 0xFF, 2, int_const(2) + END) + le16(0x33), ZRZ_ERROR_DAMAGED, 1,
       "the file ends inside the record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadBack back = read_back_bytes(c.bytes);
    ASSERT_EQ(back.opened, ZRZ_OK);
    EXPECT_EQ(back.error, c.error) << back.message;
    EXPECT_EQ(back.cells.size(), c.cells);
    // For the cases without damage the expected text is empty, and an empty text is found in any
    // message, so the line then checks nothing.
    EXPECT_NE(back.message.find(c.says), std::string::npos) << back.message;
  }
}

// A host's read function may return fewer bytes than asked. One byte at a time splits every header
// and value, three splits them at shifting places, and 64 takes in several records at once; the
// cells must equal those of the default read.
TEST(ReaderDamage, EveryReadSizeGivesTheSameCells) {
  const std::string whole = small_sheet();
  const ReadBack at_once = read_back_bytes(whole);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    const ReadBack back = read_back_bytes(whole, ZRZ_READER_CHARSET_AUTO, chunk);
    ASSERT_EQ(back.cells.size(), at_once.cells.size()) << chunk;
    for (std::size_t i = 0; i < back.cells.size(); ++i) {
      EXPECT_EQ(back.cells[i].text, at_once.cells[i].text);
      EXPECT_EQ(back.cells[i].display, at_once.cells[i].display);
    }
  }
}

// ---- worksheets nobody here wrote ------------------------------------------

// A worksheet laid out as Lotus 1-2-3 release 2 saves one: its settings
// records first (calculation, windows, print and graph settings), the
// extent, column widths, named ranges, page texts, then the cells column by
// column, with formulas of several kinds and labels past ASCII.
std::string lotus_style() {
  // The extent A1 to D7 covers the cells appended below column by column. The settings records
  // carry filler of zeros, 0xFF or a byte or two, as the reader only has to step over them by
  // their lengths.
  std::string r = range(0, 0, 3, 6);
  r += record(0x2F, "\x01") + record(0x02, "\xFF") + record(0x03, "\x00") + record(0x04, "\x00") +
       record(0x05, "\x00") + record(0x07, std::string(31, '\0')) + colw(0, 14) + colw(3, 11) +
       record(0x64, std::string(32, '\0')) + record(0x31, "\x01") +
       record(0x18, std::string(25, '\xFF')) + record(0x19, std::string(25, '\xFF')) +
       record(0x1A, std::string(8, '\xFF')) + record(0x30, "\x00") +
       record(0x1B, std::string(8, '\xFF')) + record(0x1C, std::string(8, '\xFF')) +
       record(0x1D, std::string(9, '\xFF')) + record(0x23, std::string(9, '\xFF')) +
       record(0x24, "\x00") + page_text(0x25, "") + page_text(0x26, "") +
       record(0x27, std::string(40, '\0')) + margins(4, 76, 66, 2, 2) + record(0x29, "'") +
       record(0x2A, std::string(16, '\xFF')) + record(0x2D, std::string(437, '\0')) +
       name_record("PRICES", 1, 1, 1, 4) + name_record("TOTAL", 3, 1, 3, 1);
  // Column A: labels, one past ASCII in the bytes 437 and 850 share.
  r += label(0, 0, "'Item") + label(0, 1, "'Tea") + label(0, 2, "'Caf\x82") +
       label(0, 3, "'M\x81sli") +
       label(0, 4,
             "'Stra\xE1"
             "e") +
       label(0, 5, "^Total") + label(0, 6, "\\=");
  // Column B: numbers in several formats and an integer.
  r += label(1, 0, "\"Price") + number(1, 1, 0xA2, 3.5) + number(1, 2, 0x82, 2.25) +
       integer(1, 3, 0x80, 4) + number(1, 4, 0xFF, 0.1);
  // Column C: dates and a time.
  r += label(2, 0, "^Since") + number(2, 1, 0xF2, 34700) + number(2, 2, 0xF9, 36526) +
       number(2, 3, 0xFB, 0.25);
  // Column D: formulas with their values last calculated.
  r += label(3, 0, "\"Amount") + formula(3, 1, 0xA2, 10.25, ref_range(1, 1, 1, 4) + sum(1) + END) +
       formula(3, 2, 0x82, 7, ref(1, 1) + int_const(2) + MULTIPLY + END) +
       formula(3, 3, 0xFF, -INF, str_const("each") + END) + string_result(3, 3, "each") +
       formula(3, 4, 0xFF, 8, ref(1, 3) + int_const(2) + MULTIPLY + END);
  return sheet(r);
}

// As Quattro Pro saves a WK1: fewer settings, cells row by row, blanks
// that carry a format, and a version 1A file's BOF for the second sheet.
std::string quattro_style(unsigned version) {
  // The version goes into BOF alone, so both generations are tested with identical records. Cells
  // follow row by row, against column by column in lotus_style. The stored total fits its formula:
  // 1234567.5 - 250 = 1234317.5.
  std::string r = range(0, 0, 2, 3) + record(0x02, "\xFF") + record(0x07, std::string(32, '\0')) +
                  colw(1, 12) + record(0x24, "\x00") + margins(4, 76, 66, 2, 2);
  r += label(0, 0, "'Region") + label(1, 0, "\"Sales") + label(2, 0, "^Share");
  r += label(0, 1, "'North") + number(1, 1, 0xC2, 1234567.5) + number(2, 1, 0xB1, 0.125);
  r += label(0, 2, "'South") + number(1, 2, 0xC2, -250) + blank(2, 2, 0xB1);
  r += label(0, 3, "'All") + formula(1, 3, 0xC2, 1234317.5, ref_range(1, 1, 1, 2) + sum(1) + END) +
       number(2, 3, 0x91, 12345e2);
  return sheet(r, version);
}

// Gnumeric's raw values of the first sheet, by (row, column).
std::map<std::pair<uint32_t, uint16_t>, std::string> gnumeric_raw(const std::string& path) {
  const std::string csv = run_command("ssconvert -O format=raw -T Gnumeric_stf:stf_assistant '" +
                                      path + "' fd://1 2>/dev/null");
  std::map<std::pair<uint32_t, uint16_t>, std::string> cells;
  const auto rows = parse_csv(csv);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      // Empty fields are left out, so that blank cells and gaps do not count and the size of the
      // map can be compared with the number of cells that hold something.
      if (!rows[r][c].empty()) {
        cells[{static_cast<uint32_t>(r), static_cast<uint16_t>(c)}] = rows[r][c];
      }
    }
  }
  return cells;
}

// The reader's cells equal Gnumeric's: numbers by value, texts exactly,
// ERR and NA as any of Gnumeric's errors; blank cells show nothing.
void expect_as_gnumeric_reads(const std::string& path, const std::string& what) {
  // Gnumeric reads label bytes as code page 850.
  const ReadBack back = read_back(path, ZRZ_READER_CHARSET_CP850);
  // In a helper this ends the helper alone; the calling test goes on with its next worksheet.
  ASSERT_EQ(back.error, ZRZ_OK) << what << ": " << back.message;
  const auto theirs = gnumeric_raw(path);
  std::size_t compared = 0;
  for (const ReadCell& c : back.cells) {
    if (c.type == ZRZ_CELL_BLANK) continue;
    // Counted before the lookup, so the cell counts even when Gnumeric lacks it; that case is
    // reported at once and the loop moves on to the next cell.
    ++compared;
    const auto it = theirs.find({c.row, c.column});
    if (it == theirs.end()) {
      ADD_FAILURE() << what << ": Gnumeric has no cell " << c.name;
      continue;
    }
    const std::string& t = it->second;
    switch (c.value_type) {
      case ZRZ_VALUE_NUMBER:
        // The tolerance is relative, about the last digit of a double, to allow for the trip
        // through decimal text. For 0 it is 0 and the values must be equal.
        EXPECT_NEAR(std::strtod(t.c_str(), nullptr), c.number, std::abs(c.number) * 1e-15)
            << what << " " << c.name << ": " << t;
        break;
      case ZRZ_VALUE_TEXT:
        EXPECT_EQ(t, c.text) << what << " " << c.name;
        break;
      default:
        // Gnumeric writes its errors with a leading #. Taking the first character is possible
        // because the map holds no empty text.
        EXPECT_EQ(t[0], '#') << what << " " << c.name << ": " << t;
        break;
    }
  }
  // The loop finds cells that Gnumeric lacks; this finds the opposite, a cell of Gnumeric's that
  // the reader passed over, which would leave the count below the size of the map.
  EXPECT_EQ(compared, theirs.size()) << what;
}

class ReaderAgainstOthers : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name).string();
    // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
    // before another program opens the path. Binary mode keeps bytes such as 0x0A as they are.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  TempDir dir_;
};

TEST_F(ReaderAgainstOthers, LotusAndQuattroWorksheetsReadAsGnumericReadsThem) {
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  expect_as_gnumeric_reads(write("lotus.wk1", lotus_style()), "Lotus 1-2-3");
  expect_as_gnumeric_reads(write("quattro.wk1", quattro_style(0x0406)), "Quattro Pro");
  expect_as_gnumeric_reads(write("release1a.wks", quattro_style(0x0404)), "1-2-3 release 1A");

  // What Gnumeric does not say: formulas, names, alignment, formats.
  const ReadBack lotus = read_back(write("l.wk1", lotus_style()));
  ASSERT_EQ(lotus.error, ZRZ_OK) << lotus.message;
  EXPECT_EQ(lotus.names.size(), 2u);
  // lotus_style holds 21 records besides its extent, widths, names, page texts, margins and cells.
  EXPECT_GT(lotus.facts.skipped, 20u);
  // Indexed by name because the cells come column by column. A name that was not read yields an
  // empty ReadCell, so the checks below fail on it without breaking off the test.
  std::map<std::string, ReadCell> by_name;
  for (const ReadCell& c : lotus.cells) by_name[c.name] = c;
  EXPECT_EQ(by_name["A3"].text, "Caf\u00E9");
  EXPECT_EQ(by_name["A5"].text,
            "Stra\u00DF"
            "e");
  EXPECT_EQ(by_name["A6"].alignment, '^');
  EXPECT_EQ(by_name["B2"].display, "$3.50");
  EXPECT_EQ(by_name["C2"].date, "1995-01-01");
  EXPECT_EQ(by_name["C4"].date, "06:00:00");
  EXPECT_EQ(by_name["D2"].type, ZRZ_CELL_FORMULA);
  // B2 to B5 add up to 9.85, so $10.25 is the value stored in the record: the reader shows the
  // last calculated result and does not calculate the formula.
  EXPECT_EQ(by_name["D2"].display, "$10.25");
  EXPECT_EQ(by_name["D4"].text, "each");
  EXPECT_EQ(by_name["D2"].formula, "@SUM($B$2..$B$5)");
  EXPECT_EQ(by_name["D3"].formula, "+$B$2*2");
  EXPECT_EQ(by_name["D4"].formula, "+\"each\"");
  for (const ReadCell& c : lotus.cells) {
    if (c.type == ZRZ_CELL_FORMULA) {
      EXPECT_TRUE(c.formula_complete) << c.name << " " << c.formula;
    }
  }
  const ReadBack quattro = read_back(write("q.wk1", quattro_style(0x0406)));
  // Both sheets use names such as B2 and C3; a cell left from the Lotus sheet would hide one
  // missing here.
  by_name.clear();
  for (const ReadCell& c : quattro.cells) by_name[c.name] = c;
  EXPECT_EQ(by_name["B2"].display, "1,234,567.50");
  EXPECT_EQ(by_name["C2"].display, "12.5%");
  EXPECT_EQ(by_name["C3"].type, ZRZ_CELL_BLANK);
  // 12345e2 is 1234500, and format 0x91 is scientific with one decimal, so 1.2E+06.
  EXPECT_EQ(by_name["C4"].display, "1.2E+06");
  EXPECT_EQ(read_back(write("w.wks", quattro_style(0x0404))).format_name,
            "WKS (Lotus 1-2-3 release 1A)");
}

TEST_F(ReaderAgainstOthers, SheetJSWorksheetsReadAsGnumericReadsThem) {
  ZRZ_REQUIRE(sheetjs_missing());
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  const std::string path = dir_.file("sheetjs.wk1").string();
  // The script is passed to the shell in double quotes, so it uses single quotes throughout and
  // must stay free of dollar signs, backquotes and double quotes. With node -e the first argument
  // after the script is process.argv[1], here the output path.
  const std::string script =
      "const X=require('xlsx');"
      "const ws=X.utils.aoa_to_sheet([['Name','Qty','When'],['Tea',3.5,new "
      "Date(Date.UTC(1995,0,1))],['Coffee',-2,true],['Milk',12345678.25,'x']]);"
      "const wb=X.utils.book_new();X.utils.book_append_sheet(wb,ws,'S');"
      "require('fs').writeFileSync(process.argv[1],X.write(wb,{type:'buffer',bookType:'wk1'}));";
  // The change of directory lets require find xlsx from tests/sheetjs. The command's result is not
  // looked at: if the script fails there is no file, and the check after read_back reports it.
  run_command("cd '" + SOURCE + "/tests/sheetjs' && node -e \"" + script + "\" '" + path + "'");
  const ReadBack back = read_back(path);
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  // Four rows of three values, the heading row included; the date and the boolean each have to
  // arrive as a cell.
  EXPECT_EQ(back.cells.size(), 12u);
  expect_as_gnumeric_reads(path, "SheetJS");
}

}  // namespace
}  // namespace zrz::testing
