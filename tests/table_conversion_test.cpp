// Plain-text tables through the table conversion's C interface: the cells
// of every kind of field in the worksheet's records, kinds guessed and
// refused, header and text columns, long fields, the split of tables past a
// worksheet's last row or column and the stop there, part names, and the
// streaming form against the file form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/worksheet_readback.h"

namespace zrz::testing {
namespace {

namespace fs = std::filesystem;

zrz_table_report fresh_report() {
  zrz_table_report r;
  zrz_table_report_init(&r);
  return r;
}

struct Converted {
  zrz_error error = ZRZ_OK;
  zrz_table_report report = fresh_report();
  std::vector<Cell> cells;  // of the first worksheet
};

class TableConversion : public ::testing::Test {
 protected:
  Converted convert_text(const std::string& text, const zrz_table_options* options = nullptr,
                         const char* name = "in.csv") {
    write_file(dir_.file(name), text);
    Converted c;
    const std::string out = dir_.file("out.wk1").string();
    c.error = zrz_table_convert_file(dir_.file(name).c_str(), out.c_str(), options, &c.report);
    if (fs::exists(out)) c.cells = cells_of(read_file(out));
    return c;
  }

  std::string part_path(uint32_t row_part, uint32_t column_part) {
    zrz_table_part part{};
    part.row_part = row_part;
    part.column_part = column_part;
    part.first_column = column_part * 256 + 1;
    char name[4096];
    zrz_table_part_name(dir_.file("out.wk1").c_str(), &part, name, sizeof name);
    return name;
  }

  TempDir dir_;
};

const Cell* cell_at(const std::vector<Cell>& cells, uint16_t row, uint16_t column) {
  for (const Cell& c : cells) {
    if (c.row == row && c.column == column) return &c;
  }
  return nullptr;
}

// What a field of the fixture becomes: a label (its bytes after the
// prefix), or a number or date with its format byte.
struct Expected {
  const char* label;
  double value;
  uint8_t format;
};

// Format bytes: 0x80 (unprotected), the kind in bits 4-6 (0 fixed, 2
// currency, 4 comma, 7 special), the decimals in bits 0-3; special 2 is
// the day-month-year date.
constexpr uint8_t COMMA0 = 0xC0, COMMA2 = 0xC2, CURRENCY2 = 0xA2, FIXED0 = 0x80, FIXED1 = 0x81,
                  DATE = 0xF2;

// tests/data/fields.csv, row by row after its header.
const std::vector<Expected> FIELDS{
    {"(555) 123 4567", 0, 0},
    {"+4230+00131", 0, 0},
    {"15.03.2024", 0, 0},
    {"192.168.1.1", 0, 0},
    {"1.10.0", 0, 0},
    {"+49 30 1234567", 0, 0},
    {"02134", 0, 0},
    {"007", 0, 0},
    {nullptr, -1234, COMMA0},
    {nullptr, -1234.5, CURRENCY2},
    {nullptr, 0.1, FIXED1},
    {"4111111111111111", 0, 0},
    {nullptr, 45366, DATE},
    {nullptr, 45366 + 13.5 / 24, DATE},
    {nullptr, 1234567.5, 0xC1},
    {nullptr, 0.125, 0xB1},
    {nullptr, -3e5, 0x90},
    {nullptr, 12, 0xA0},
    {"Caf\x82 cr\x8Ame", 0, 0},
    {"M\x81ller", 0, 0},
    {"S?ren", 0, 0},
};

// A host built with other headers than the library's: its report is filled
// as far as its size says, and one never initialised is refused before
// anything is written.
TEST_F(TableConversion, ReportsAreFilledAsFarAsTheirSize) {
  struct Larger {
    zrz_table_report known;
    uint64_t later_member;
  };
  write_file(dir_.file("in.csv"), "a,b\n1,2\n");
  const std::string out = dir_.file("out.wk1").string();
  struct Case {
    const char* name;
    uint32_t size;
    zrz_error error;
  };
  const Case cases[] = {
      {"never initialised", 0, ZRZ_ERROR_REPORT_NOT_SET},
      {"this version", sizeof(zrz_table_report), ZRZ_OK},
      {"a later version", sizeof(Larger), ZRZ_OK},
  };
  for (const Case& k : cases) {
    fs::remove(out);
    Larger given;
    std::memset(&given, 0xAB, sizeof given);
    given.known.size = k.size;
    EXPECT_EQ(
        zrz_table_convert_file(dir_.file("in.csv").c_str(), out.c_str(), nullptr, &given.known),
        k.error)
        << k.name;
    EXPECT_EQ(fs::exists(out), k.error == ZRZ_OK) << k.name;
    EXPECT_EQ(given.known.size, k.size) << k.name;
    if (k.error != ZRZ_OK) continue;
    EXPECT_EQ(given.known.rows, 2u) << k.name;
    EXPECT_EQ(given.known.cells, 4u) << k.name;
    // The library never writes past the structure it knows: a later
    // member keeps what the host's init gave it.
    EXPECT_EQ(given.later_member, 0xABABABABABABABABu) << k.name;
  }
}

TEST_F(TableConversion, EveryFieldOfTheFixtureBecomesItsCell) {
  const std::string fixture = read_file(fs::path(ZRZ_SOURCE_DIR) / "tests/data/fields.csv");
  const Converted c = convert_text(fixture);
  ASSERT_EQ(c.error, ZRZ_OK) << zrz_error_message(c.error);
  EXPECT_EQ(c.report.header, 1);
  EXPECT_EQ(c.report.kind, ZRZ_TABLE_CSV);
  EXPECT_EQ(c.report.rows, FIELDS.size() + 1);
  EXPECT_EQ(c.report.replaced, 2u);  // the ø of "Søren" and of its note
  EXPECT_EQ(c.report.first_replaced, 0xF8u);
  for (std::size_t k = 0; k < FIELDS.size(); ++k) {
    const Expected& e = FIELDS[k];
    const Cell* cell = cell_at(c.cells, static_cast<uint16_t>(k + 1), 0);
    ASSERT_NE(cell, nullptr) << "row " << k + 1;
    if (e.label != nullptr) {
      EXPECT_FALSE(cell->number) << e.label;
      EXPECT_EQ(cell->text, std::string("'") + e.label);
    } else {
      ASSERT_TRUE(cell->number) << "row " << k + 1 << ": " << cell->text;
      // All eight bytes: 0.1 is the double nearest to it.
      EXPECT_EQ(cell->value, e.value) << "row " << k + 1;
      EXPECT_EQ(cell->format, e.format) << "row " << k + 1;
    }
  }
}

// The fields of today's exports in the worksheet's bytes: a NUMBER record
// (0x000E, 13 bytes: format, column, row, the double's eight bytes) or a
// LABEL record (0x000F: format 0xFF, column, row, the text after its
// prefix, a zero). The doubles are Python's float() of the field.
TEST_F(TableConversion, FieldsOfTodaysExportsAreTheseRecords) {
  struct Case {
    const char* field;
    const char* record;  // with the row as "RR 00": rows count from 1 below the header
  };
  const std::vector<Case> cases{
      {"3.2260000000000004", "0E 00 0D 00 F1 00 00 RR 00 03 2B 87 16 D9 CE 09 40"},
      {"7.672999999999999", "0E 00 0D 00 8F 00 00 RR 00 FD D4 78 E9 26 B1 1E 40"},
      {"-0.30000000000000004", "0E 00 0D 00 F1 00 00 RR 00 34 33 33 33 33 33 D3 BF"},
      {"1.2345678901234567e5", "0E 00 0D 00 F1 00 00 RR 00 CD 68 CB 9F 0C 24 FE 40"},
      {"4111111111111111",
       "0F 00 17 00 FF 00 00 RR 00 27 34 31 31 31 31 31 31 31 31 31 31 31 31 "
       "31 31 31 00"},
      {"000879.17", "0E 00 0D 00 82 00 00 RR 00 8F C2 F5 28 5C 79 8B 40"},
      {"000879", "0F 00 0D 00 FF 00 00 RR 00 27 30 30 30 38 37 39 00"},
      // 42088 + 50105 / 86400 and 45366 + 48600.25 / 86400.
      {"2015-03-25 13:55:05.000", "0E 00 0D 00 F2 00 00 RR 00 79 40 B2 8E 12 8D E4 40"},
      {"2024-03-15T13:30:00.250", "0E 00 0D 00 F2 00 00 RR 00 72 11 06 00 D2 26 E6 40"},
      {"12345e2", "0E 00 0D 00 94 00 00 RR 00 00 00 00 00 44 D6 32 41"},
      {"5885E9", "0E 00 0D 00 93 00 00 RR 00 00 00 88 56 D5 68 95 42"},
      {"0E01", "0F 00 0B 00 FF 00 00 RR 00 27 30 45 30 31 00"},
      {"1E00", "0F 00 0B 00 FF 00 00 RR 00 27 31 45 30 30 00"},
      {"0E7F", "0F 00 0B 00 FF 00 00 RR 00 27 30 45 37 46 00"},
  };
  std::string text = "Field\n";
  for (const Case& k : cases) text += std::string(k.field) + "\n";
  const Converted c = convert_text(text);
  ASSERT_EQ(c.error, ZRZ_OK) << zrz_error_message(c.error);
  const std::string worksheet = read_file(dir_.file("out.wk1"));
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::string hex = cases[k].record;
    char row[3];
    std::snprintf(row, sizeof row, "%02zX", k + 1);
    hex.replace(hex.find("RR"), 2, row);
    EXPECT_NE(worksheet.find(bytes(hex)), std::string::npos) << cases[k].field << ": " << hex;
  }
}

TEST_F(TableConversion, OptionsChangeWhatFieldsBecome) {
  struct Case {
    const char* name;
    const char* text;
    zrz_table_options options;
    std::vector<Expected> row;  // of the last row
  };
  const char* zip[] = {"Zip"};
  const char* second[] = {"2"};
  std::vector<Case> cases{
      {"decimal comma",
       "1,5;2.345,67;1.5\n",
       {},
       {{nullptr, 1.5, FIXED1}, {nullptr, 2345.67, COMMA2}, {"1.5", 0, 0}}},
      {"no inference", "12,2024-03-15\n", {}, {{"12", 0, 0}, {"2024-03-15", 0, 0}}},
      {"text column by number", "12,34\n", {}, {{nullptr, 12, FIXED0}, {"34", 0, 0}}},
      {"text column by name",
       "Zip,Count\n02134,3\n12345,4\n",
       {},
       {{"12345", 0, 0}, {nullptr, 4, FIXED0}}},
      {"dates day first",
       "15.03.2024,03/15/2024\n",
       {},
       {{nullptr, 45366, DATE}, {"03/15/2024", 0, 0}}},
      {"currency named",
       "CHF 12.50,12.50 CHF\n",
       {},
       {{nullptr, 12.5, CURRENCY2}, {nullptr, 12.5, CURRENCY2}}},
      {"latin-1 input", "Caf\xE9\n", {}, {{"Caf\x82", 0, 0}}},
      {"charset latin1", "Caf\xC3\xA9 \xC3\xB8\n", {}, {{"Caf\xE9 \xF8", 0, 0}}},
      {"skip lines and comment", "title\n# note\n7\n", {}, {{nullptr, 7, FIXED0}}},
  };
  for (Case& k : cases) zrz_table_options_init(&k.options);
  cases[0].options.kind = ZRZ_TABLE_CSV;
  cases[0].options.delimiter = ';';
  cases[0].options.decimal_comma = 1;
  cases[1].options.no_inference = 1;
  cases[2].options.text_columns = second;
  cases[2].options.text_column_count = 1;
  cases[3].options.text_columns = zip;
  cases[3].options.text_column_count = 1;
  cases[4].options.dates = ZRZ_DATES_DMY;
  cases[5].options.currency = "CHF";
  cases[6].options.encoding = ZRZ_ENCODING_LATIN1;
  cases[7].options.charset = ZRZ_CHARSET_LATIN1;
  cases[8].options.skip_lines = 1;
  cases[8].options.comment = '#';
  for (const Case& k : cases) {
    const Converted c = convert_text(k.text, &k.options);
    ASSERT_EQ(c.error, ZRZ_OK) << k.name;
    // The last row holds the cells to see.
    const uint16_t row = c.cells.empty() ? 0 : c.cells.back().row;
    for (std::size_t col = 0; col < k.row.size(); ++col) {
      const Cell* cell = cell_at(c.cells, row, static_cast<uint16_t>(col));
      ASSERT_NE(cell, nullptr) << k.name << " column " << col;
      if (k.row[col].label != nullptr) {
        EXPECT_EQ(cell->text, std::string("'") + k.row[col].label) << k.name;
      } else {
        EXPECT_TRUE(cell->number) << k.name << ": " << cell->text;
        EXPECT_DOUBLE_EQ(cell->value, k.row[col].value) << k.name;
        EXPECT_EQ(cell->format, k.row[col].format) << k.name << " column " << col;
      }
    }
  }
}

TEST_F(TableConversion, FieldsStartingWithAnEqualsSignAreFormulasOnlyWhenAsked) {
  const std::string text = "1,2,=A1+B1*2,=FOO(A1),=SUM(A1:B1\n";
  // The third field as a label, or nothing when it is not one.
  auto third_label = [](const Converted& c) {
    const Cell* cell = cell_at(c.cells, 0, 2);
    return cell != nullptr ? cell->text : std::string();
  };
  zrz_table_options options;
  zrz_table_options_init(&options);
  const Converted plain = convert_text(text, &options);
  ASSERT_EQ(plain.error, ZRZ_OK);
  EXPECT_EQ(plain.report.formula_labels, 0u);
  EXPECT_EQ(third_label(plain), "'=A1+B1*2");

  options.formulas = 1;
  const Converted formulas = convert_text(text, &options);
  ASSERT_EQ(formulas.error, ZRZ_OK);
  EXPECT_EQ(formulas.report.formula_labels, 2u);
  EXPECT_EQ(formulas.report.cells, 5u);
  const ReadBack back = read_back(dir_.file("out.wk1").string());
  ASSERT_EQ(back.cells.size(), 5u);
  EXPECT_EQ(back.cells[2].type, ZRZ_CELL_FORMULA);
  EXPECT_EQ(back.cells[2].formula, "+A1+B1*2");
  EXPECT_EQ(back.cells[2].format, 0xF1);  // GENERAL, the cached value 0
  EXPECT_EQ(back.cells[2].number, 0);
  EXPECT_EQ(back.cells[3].type, ZRZ_CELL_LABEL);
  EXPECT_EQ(back.cells[3].text, "=FOO(A1)");
  EXPECT_EQ(back.cells[4].text, "=SUM(A1:B1");

  // Text columns and no inference keep every field a label.
  const char* third[] = {"3"};
  options.text_columns = third;
  options.text_column_count = 1;
  EXPECT_EQ(third_label(convert_text(text, &options)), "'=A1+B1*2");
  options.text_column_count = 0;
  options.no_inference = 1;
  EXPECT_EQ(third_label(convert_text(text, &options)), "'=A1+B1*2");
}

// A split table's formulas name cells of the whole table: in the second
// worksheet of rows, =A2 (the table's row 2, in the first worksheet) is
// refused, and a formula naming its own row is moved to that row there.
TEST_F(TableConversion, FormulasOfASplitTableKeepTheCellsTheyMean) {
  struct Case {
    const char* name;
    bool own_row;  // =A<own line>*1, else =A2*1 on every row
    uint64_t refused;
  };
  // 40,000 rows under the header: lines 32,769 to 40,001 (7,233 rows) go to
  // the second worksheet, under the header repeated in its row 1.
  for (const Case& t :
       std::vector<Case>{{"=A2 everywhere", false, 40000 - 32767}, {"each its own row", true, 0}}) {
    SCOPED_TRACE(t.name);
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
    std::string text = "n,f\n";
    for (uint32_t line = 2; line <= 40001; ++line) {
      text += std::to_string(line) + ",=A" + std::to_string(t.own_row ? line : 2) + "*1\n";
    }
    zrz_table_options options;
    zrz_table_options_init(&options);
    options.formulas = 1;
    const Converted c = convert_text(text, &options);
    ASSERT_EQ(c.error, ZRZ_OK) << zrz_error_message(c.error);
    EXPECT_EQ(c.report.worksheets, 2u);
    EXPECT_EQ(c.report.formula_part_labels, t.refused);
    // (=A2 from rows past 8,193 is past the reach of a relative reference
    // and does not compile: counted apart.)
    if (t.own_row) {
      EXPECT_EQ(c.report.formula_labels, 0u);
    }
    const ReadBack second = read_back(part_path(1, 0));
    // The second worksheet's first data row: the table's line 32,769.
    const auto formula =
        std::find_if(second.cells.begin(), second.cells.end(),
                     [](const auto& cell) { return cell.row == 1 && cell.column == 1; });
    ASSERT_NE(formula, second.cells.end());
    if (t.own_row) {
      EXPECT_EQ(formula->type, ZRZ_CELL_FORMULA);
      EXPECT_EQ(formula->formula, "+A2*1");
    } else {
      EXPECT_EQ(formula->type, ZRZ_CELL_LABEL);
      EXPECT_EQ(formula->text, "=A2*1");
    }
  }
}

TEST_F(TableConversion, TheContentDecidesWhatTheNameOnlyHints) {
  struct Case {
    const char* text;
    int32_t kind;
    uint32_t flags;
    zrz_error error;
    int32_t kind_read;
    int32_t delimiter;
    uint32_t guessed;
  };
  const std::vector<Case> cases{
      {"a\tb\n1\t2\n", ZRZ_TABLE_AUTO, 0, ZRZ_OK, ZRZ_TABLE_TSV, '\t', ZRZ_TABLE_GUESSED_DELIMITER},
      {"a,b\n1,2\n", ZRZ_TABLE_AUTO, 0, ZRZ_OK, ZRZ_TABLE_CSV, ',', ZRZ_TABLE_GUESSED_DELIMITER},
      {"one\ntwo\n", ZRZ_TABLE_AUTO, 0, ZRZ_OK, ZRZ_TABLE_TEXT, '\t', ZRZ_TABLE_GUESSED_ONE_COLUMN},
      {"a;b\n1;2,5\n", ZRZ_TABLE_AUTO, 0, ZRZ_OK, ZRZ_TABLE_CSV, ';',
       ZRZ_TABLE_GUESSED_DELIMITER | ZRZ_TABLE_GUESSED_DECIMAL},
      // A name's kind is a guess: the content overrides it, or breaks a tie.
      {"a;b\n1;2\n", ZRZ_TABLE_CSV, ZRZ_TABLE_KIND_GUESSED, ZRZ_OK, ZRZ_TABLE_CSV, ';',
       ZRZ_TABLE_GUESSED_DELIMITER},
      {"a;b,c\nd;e,f\n", ZRZ_TABLE_CSV, ZRZ_TABLE_KIND_GUESSED, ZRZ_OK, ZRZ_TABLE_CSV, ',',
       ZRZ_TABLE_GUESSED_DELIMITER},
      {"a;b,c\nd;e,f\n", ZRZ_TABLE_AUTO, 0, ZRZ_ERROR_UNDECIDED_DELIMITER, 0, 0, 0},
      // Named without the flag, the kind is the user's word: one column of texts.
      {"a;b\n1;2\n", ZRZ_TABLE_CSV, 0, ZRZ_OK, ZRZ_TABLE_CSV, ',', 0},
      {"\x1b\x1dTAB\x1e", ZRZ_TABLE_AUTO, 0, ZRZ_ERROR_NOT_A_TABLE, 0, 0, 0},
      {"\x1b\x1dTAB\x1e", ZRZ_TABLE_CSV, ZRZ_TABLE_KIND_GUESSED, ZRZ_ERROR_NOT_A_TABLE, 0, 0, 0},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& t = cases[k];
    zrz_table_options o{};
    zrz_table_options_init(&o);
    o.kind = t.kind;
    o.flags = t.flags;
    fs::remove(dir_.file("out.wk1"));
    const Converted c = convert_text(t.text, &o);
    EXPECT_EQ(c.error, t.error) << "case " << k << ": " << zrz_error_message(c.error);
    EXPECT_EQ(c.report.kind, t.kind_read) << "case " << k;
    EXPECT_EQ(c.report.delimiter, t.delimiter) << "case " << k;
    EXPECT_EQ(c.report.guessed, t.guessed) << "case " << k;
    if (t.error == ZRZ_ERROR_UNDECIDED_DELIMITER) {
      EXPECT_STREQ(c.report.delimiter_candidates, ",;") << "case " << k;
    }
    // A refused table leaves no worksheet behind.
    EXPECT_EQ(fs::exists(dir_.file("out.wk1")), t.error == ZRZ_OK) << "case " << k;
  }
}

TEST_F(TableConversion, BinaryDataIsNoTable) {
  const Converted c = convert_text(std::string("PK\x03\x04\0\0\0", 7));
  EXPECT_EQ(c.error, ZRZ_ERROR_NOT_A_TABLE);
  EXPECT_EQ(c.report.binary, ZRZ_TABLE_BINARY_ZIP);
}

TEST_F(TableConversion, TheHeaderIsTheFirstRowOfLabelsOverNumbers) {
  struct Case {
    const char* text;
    int32_t header;
    int32_t taken;
  };
  for (const Case& t : std::vector<Case>{{"Name,Price\nTea,3.5\n", ZRZ_HEADER_AUTO, 1},
                                         {"Name,City\nAnn,Oslo\n", ZRZ_HEADER_AUTO, 0},
                                         {"1,2\n3,4\n", ZRZ_HEADER_AUTO, 0},
                                         {"Name,2024\nTea,3.5\n", ZRZ_HEADER_AUTO, 0},
                                         {"Name,City\nAnn,Oslo\n", ZRZ_HEADER_YES, 1},
                                         {"Name,Price\nTea,3.5\n", ZRZ_HEADER_NO, 0},
                                         {"Name,Price\n", ZRZ_HEADER_AUTO, 0}}) {
    zrz_table_options o{};
    zrz_table_options_init(&o);
    o.header = t.header;
    const Converted c = convert_text(t.text, &o);
    ASSERT_EQ(c.error, ZRZ_OK) << t.text;
    EXPECT_EQ(c.report.header, t.taken) << t.text;
  }
}

TEST_F(TableConversion, OptionsOutOfRangeAreRefused) {
  const char* none[] = {"Zip"};
  const char* zero[] = {"0"};
  std::vector<zrz_table_options> bad(9);
  for (zrz_table_options& o : bad) zrz_table_options_init(&o);
  bad[0].kind = 4;
  bad[1].delimiter = '"';
  bad[2].delimiter = 0xE9;
  bad[3].max_rows = 1;
  bad[4].max_rows = ZRZ_MAX_ROWS + 1;
  bad[5].label_limit = ZRZ_MAX_LABEL_LENGTH + 1;
  bad[6].header = ZRZ_HEADER_NO;
  bad[6].text_columns = none;  // a name with no header to find it in
  bad[6].text_column_count = 1;
  bad[7].text_columns = zero;
  bad[7].text_column_count = 1;
  bad[8].flags = 4;  // no such flag
  for (std::size_t k = 0; k < bad.size(); ++k) {
    EXPECT_EQ(convert_text("a\n", &bad[k]).error, ZRZ_ERROR_BAD_OPTION) << "case " << k;
    EXPECT_FALSE(fs::exists(dir_.file("out.wk1"))) << "case " << k;
  }
  zrz_table_options missing{};
  zrz_table_options_init(&missing);
  missing.text_column_count = 1;
  EXPECT_EQ(convert_text("a\n", &missing).error, ZRZ_ERROR_NULL_ARGUMENT);
}

TEST_F(TableConversion, ATextColumnNamedByAMissingHeaderIsAnError) {
  const char* names[] = {"2", "Zip", "Postcode"};
  zrz_table_options o{};
  zrz_table_options_init(&o);
  o.text_columns = names;
  o.text_column_count = 3;
  const Converted c = convert_text("Zip,Count\n02134,3\n", &o);
  EXPECT_EQ(c.error, ZRZ_ERROR_UNKNOWN_COLUMN);
  EXPECT_EQ(c.report.unknown_column, 2u);
}

TEST_F(TableConversion, LongFieldsStayOneCellAndAreCutOnlyAtTheLimit) {
  // A quoted field of 3 KB with commas and a line break.
  std::string long_field(3000, 'x');
  long_field[100] = ',';
  long_field[200] = '\n';
  const std::string huge(ZRZ_TABLE_DEFAULT_LABEL_LIMIT + 10, 'y');
  const Converted c = convert_text("a,\"" + long_field + "\",b\n" + huge + ",c\n");
  ASSERT_EQ(c.error, ZRZ_OK);
  const Cell* cell = cell_at(c.cells, 0, 1);
  ASSERT_NE(cell, nullptr);
  std::string shown = long_field;
  shown[200] = ' ';
  EXPECT_EQ(cell->text, "'" + shown);
  ASSERT_NE(cell_at(c.cells, 0, 2), nullptr);
  EXPECT_EQ(cell_at(c.cells, 0, 2)->text, "'b");
  EXPECT_EQ(c.report.spaced, 1u);
  const Cell* cut = cell_at(c.cells, 1, 0);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->text.size(), 1 + ZRZ_TABLE_DEFAULT_LABEL_LIMIT);
  EXPECT_EQ(c.report.cut_labels, 1u);
  EXPECT_EQ(c.report.first_cut_row, 2u);
  EXPECT_EQ(c.report.first_cut_column, 1u);
  EXPECT_EQ(c.report.rows, 2u);
  EXPECT_EQ(c.report.cells, 5u);
}

// A table of rows x columns whose cell (r, c) holds r * 1000 + c, under a
// header "c1,c2,...".
std::string numbered_table(uint32_t rows, uint32_t columns) {
  std::string text;
  for (uint32_t c = 0; c < columns; ++c) text += (c > 0 ? ",c" : "c") + std::to_string(c + 1);
  text += '\n';
  for (uint32_t r = 1; r <= rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      if (c > 0) text += ',';
      text += std::to_string(r * 1000 + c);
    }
    text += '\n';
  }
  return text;
}

TEST_F(TableConversion, TablesPastTheLimitsAreSplitWithoutLosingACell) {
  struct Case {
    uint32_t rows;
    uint32_t columns;
    std::vector<std::pair<uint32_t, uint32_t>> parts;  // row part, column part
  };
  for (const Case& t :
       std::vector<Case>{{70000, 1, {{0, 0}, {1, 0}, {2, 0}}}, {3, 300, {{0, 0}, {0, 1}}}}) {
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
    const Converted c = convert_text(numbered_table(t.rows, t.columns));
    ASSERT_EQ(c.error, ZRZ_OK) << zrz_error_message(c.error);
    EXPECT_EQ(c.report.header, 1);
    EXPECT_EQ(c.report.worksheets, t.parts.size());
    EXPECT_EQ(c.report.cells, uint64_t{t.rows + 1} * t.columns);
    uint64_t seen = 0;
    for (const auto& [row_part, column_part] : t.parts) {
      const std::string path = part_path(row_part, column_part);
      ASSERT_TRUE(fs::exists(path)) << path;
      const std::vector<Cell> cells = cells_of(read_file(path));
      // Every worksheet starts with the header of its columns.
      const uint32_t first_column = column_part * 256;
      ASSERT_FALSE(cells.empty()) << path;
      EXPECT_EQ(cells[0].text, "'c" + std::to_string(first_column + 1)) << path;
      const uint64_t first_row = uint64_t{row_part} * (ZRZ_TABLE_DEFAULT_ROWS - 1);
      for (const Cell& cell : cells) {
        if (cell.row == 0) continue;
        ASSERT_TRUE(cell.number) << path;
        EXPECT_EQ(cell.value, (first_row + cell.row) * 1000 + first_column + cell.column) << path;
        ++seen;
      }
      EXPECT_LE(cells.back().row, ZRZ_TABLE_DEFAULT_ROWS - 1) << path;
    }
    EXPECT_EQ(seen, uint64_t{t.rows} * t.columns);
    EXPECT_FALSE(fs::exists(part_path(t.parts.back().first + 1, 0)));
    EXPECT_FALSE(fs::exists(part_path(0, t.parts.back().second + 1)));
  }
}

// A header line of `bytes` bytes (its line end not counted) of fields
// `name` repeated with a number, each `name` and digits, then rows of
// short numbers: the fields of the header, counted as they are made.
struct WideTable {
  std::string text;
  uint32_t columns = 0;
};

WideTable wide_table(std::size_t bytes, const std::string& name, char separator, uint32_t rows,
                     bool short_rows = false) {
  WideTable t;
  while (t.text.size() < bytes) {
    if (t.columns > 0) t.text += separator;
    t.text += name + std::to_string(t.columns++);
  }
  // Cut or padded to the size: the last field takes what is left over.
  while (t.text.size() > bytes) t.text.pop_back();
  // A letter the cut splits gives way to ASCII.
  std::size_t lead = t.text.size() - 1;
  while ((static_cast<uint8_t>(t.text[lead]) & 0xC0) == 0x80) --lead;
  const auto b = static_cast<uint8_t>(t.text[lead]);
  const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
  if (lead + length > t.text.size())
    t.text.replace(lead, std::string::npos, t.text.size() - lead, 'x');
  t.text += '\n';
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t n = short_rows && r > 0 ? 3 : t.columns;
    for (uint32_t c = 0; c < n; ++c) t.text += (c > 0 ? std::string(1, separator) : "") + "7";
    t.text += '\n';
  }
  return t;
}

// UTF-16 little-endian with its byte-order mark, of UTF-8 text holding
// characters of one, two and three bytes.
std::string utf16le_of(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xE0) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<uint8_t>(utf8[i + 2]) & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu);
      n = 2;
    }
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    i += n;
  }
  return out;
}

TEST_F(TableConversion, AFirstLinePastTheFirstLookIsReadWhole) {
  constexpr std::size_t LOOK = 64 * 1024;
  struct Case {
    const char* name;
    WideTable table;
    bool utf16 = false;
    uint32_t skip_lines = 0;
    zrz_error error = ZRZ_OK;
    int32_t delimiter = ',';
  };
  const std::string wide = "\xE5\x88\x97";  // U+5217, three bytes in UTF-8
  WideTable skipped = wide_table(LOOK + 10, "s", ',', 0);
  const WideTable after = wide_table(200, "c", ';', 4);
  skipped.text += after.text;
  skipped.columns = after.columns;
  const std::vector<Case> cases = {
      {"64 KB less a byte", wide_table(LOOK - 1, "c", ',', 3)},
      {"64 KB", wide_table(LOOK, "c", ',', 3)},
      {"64 KB and a byte", wide_table(LOOK + 1, "c", ',', 3)},
      {"three-byte letters, 64 KB less a byte", wide_table(LOOK - 1, wide, ',', 3)},
      {"three-byte letters, 64 KB and a byte", wide_table(LOOK + 1, wide, ',', 3)},
      {"semicolons", wide_table(LOOK * 3 / 2, "semi", ';', 3), false, 0, ZRZ_OK, ';'},
      {"short rows after the long one", wide_table(LOOK + 2000, "c", ',', 5, true)},
      {"UTF-16 past 32,767 characters", wide_table(LOOK / 2 + 100, wide, ',', 3), true},
      {"UTF-16 of 64 KB and a byte", wide_table(LOOK + 1, "c", ',', 3), true},
      {"the long line left out", skipped, false, 1, ZRZ_OK, ';'},
      {"12,000 columns", wide_table(12000 * 7 - 1, "GSM", ',', 4)},
      // Wider than 64 worksheets of 256 columns: refused, as with --delimiter.
      {"22,000 columns", wide_table(22000 * 8 - 1, "GSM", ',', 2), false, 0,
       ZRZ_ERROR_TOO_MANY_COLUMNS},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
    zrz_table_options o{};
    zrz_table_options_init(&o);
    o.skip_lines = t.skip_lines;
    const Converted c = convert_text(t.utf16 ? utf16le_of(t.table.text) : t.table.text, &o);
    EXPECT_EQ(c.error, t.error) << zrz_error_message(c.error);
    EXPECT_EQ(c.report.delimiter, t.delimiter);
    EXPECT_EQ(c.report.cut_labels, 0u);
    if (t.error != ZRZ_OK) continue;
    EXPECT_EQ(c.report.columns, t.table.columns);
    EXPECT_EQ(c.report.header, 1);
    const Cell* last =
        cell_at(c.cells, 1, static_cast<uint16_t>(std::min(t.table.columns, 256u) - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->number);
  }
}

// What the first look cannot see, the rest of the table decides where
// nothing written before changes: the encoding at the first byte past
// ASCII, quoting in tab-separated text wherever a quote opens a field.
TEST_F(TableConversion, WhatTheFirstLookMissesTheRestDecides) {
  // ASCII rows up to the byte at 164,968, as in a real Windows-1252 export.
  std::string ascii = "id,name\n";
  for (int i = 0; ascii.size() < 164968 - 11; ++i) ascii += std::to_string(i) + ",plain\n";
  ascii.resize(164968 - 11, 'x');
  ascii += "\n";
  const std::string tabs = [] {
    std::string t = "id\tnote\n";
    for (int i = 0; t.size() < 100000; ++i) t += std::to_string(i) + "\tplain\n";
    return t;
  }();
  struct Case {
    const char* name;
    std::string text;
    int32_t encoding;
    std::string
        last_label;  // the last label's bytes, prefix and code page 437 ('o' circumflex 0x93)
    uint64_t rows;
    uint64_t decimal_comma_labels = 0;  // said, as a decimal comma reads them otherwise
  };
  const std::string semicolons = [] {
    std::string t = "id;price\n";
    for (int i = 0; t.size() < 100000; ++i) t += std::to_string(i) + ";1.5\n";
    return t;
  }();
  const uint64_t semicolon_rows =
      static_cast<uint64_t>(std::count(semicolons.begin(), semicolons.end(), '\n'));
  const uint64_t ascii_rows = static_cast<uint64_t>(std::count(ascii.begin(), ascii.end(), '\n'));
  const uint64_t tab_rows = static_cast<uint64_t>(std::count(tabs.begin(), tabs.end(), '\n'));
  const std::vector<Case> cases = {
      {"Windows-1252 first at byte 164,968", ascii + "1,C\xF4te\n", ZRZ_ENCODING_CP1252, "'C\x93te",
       ascii_rows + 1},
      {"UTF-8 first at byte 164,968", ascii + "1,C\xC3\xB4te\n", ZRZ_ENCODING_UTF8, "'C\x93te",
       ascii_rows + 1},
      // Python's csv with delimiter='\t' reads one record of two lines.
      {"a quoted line break in TSV past 64 KB", tabs + "7\t\"two\nlines\"\n", ZRZ_ENCODING_UTF8,
       "'two lines", tab_rows + 1},
      // Decimal points guessed: a decimal comma past the look stays a label, counted.
      {"a decimal comma past 64 KB", semicolons + "x;3,50\ny;1.234,5\n", ZRZ_ENCODING_UTF8,
       "'1.234,5", semicolon_rows + 2, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
    zrz_table_options o{};
    zrz_table_options_init(&o);
    o.encoding = ZRZ_ENCODING_AUTO;
    const Converted c = convert_text(t.text, &o);
    ASSERT_EQ(c.error, ZRZ_OK) << zrz_error_message(c.error);
    EXPECT_EQ(c.report.encoding, t.encoding);
    EXPECT_EQ(c.report.invalid_bytes, 0u);
    EXPECT_EQ(c.report.rows, t.rows);
    EXPECT_EQ(c.report.decimal_comma_labels, t.decimal_comma_labels);
    EXPECT_EQ(c.report.first_decimal_comma_row, t.decimal_comma_labels > 0 ? t.rows - 1 : 0);
    ASSERT_FALSE(c.cells.empty());
    EXPECT_EQ(c.cells.back().text, t.last_label);
  }
}

TEST_F(TableConversion, TablesPastTheLimitsStopWhenAsked) {
  struct Case {
    uint32_t rows;
    uint32_t columns;
    zrz_error error;
    uint64_t row;
    uint32_t column;
  };
  for (const Case& t : std::vector<Case>{{70000, 1, ZRZ_ERROR_TOO_MANY_ROWS, 32769, 1},
                                         {3, 300, ZRZ_ERROR_TOO_MANY_COLUMNS, 1, 257}}) {
    zrz_table_options o{};
    zrz_table_options_init(&o);
    o.on_limit = ZRZ_ON_LIMIT_ERROR;
    const Converted c = convert_text(numbered_table(t.rows, t.columns), &o);
    EXPECT_EQ(c.error, t.error);
    EXPECT_EQ(c.report.limit_row, t.row);
    EXPECT_EQ(c.report.limit_column, t.column);
    EXPECT_FALSE(fs::exists(dir_.file("out.wk1")));
  }
}

TEST_F(TableConversion, RowsPerWorksheetMayBeRaisedToWhatGnumericReads) {
  zrz_table_options o{};
  zrz_table_options_init(&o);
  o.max_rows = ZRZ_MAX_ROWS;
  const Converted c = convert_text(numbered_table(70000, 1), &o);
  ASSERT_EQ(c.error, ZRZ_OK);
  EXPECT_EQ(c.report.worksheets, 2u);
  EXPECT_EQ(c.cells.back().row, ZRZ_MAX_ROWS - 1);
}

TEST_F(TableConversion, PartsAreNamedAfterTheFirstWorksheet) {
  struct Case {
    const char* path;
    uint32_t row_part;
    uint32_t column_part;
    const char* name;
  };
  for (const Case& t : std::vector<Case>{{"out.wk1", 0, 0, "out.wk1"},
                                         {"out.wk1", 1, 0, "out-2.wk1"},
                                         {"d.x/out.wk1", 0, 1, "d.x/out-cols257-512.wk1"},
                                         {"out", 2, 2, "out-3-cols513-768"},
                                         {"d.x/.out", 1, 0, "d.x/.out-2"}}) {
    zrz_table_part part{};
    part.row_part = t.row_part;
    part.column_part = t.column_part;
    part.first_column = t.column_part * 256 + 1;
    char name[64];
    EXPECT_EQ(zrz_table_part_name(t.path, &part, name, sizeof name), std::strlen(t.name));
    EXPECT_STREQ(name, t.name);
    char small[4];
    EXPECT_EQ(zrz_table_part_name(t.path, &part, small, sizeof small), std::strlen(t.name));
    EXPECT_EQ(std::string(small), std::string(t.name).substr(0, 3));
  }
}

// The host's side of the streaming form: every further part a worksheet in
// memory-backed files, closes seen.
struct Host {
  std::string dir;
  std::vector<std::pair<uint32_t, zrz_error>> closed;
  static zrz_error open(void* user, const zrz_table_part* part, zrz_worksheet** sheet) {
    auto* h = static_cast<Host*>(user);
    const std::string path = h->dir + "/part" + std::to_string(part->index) + ".wk1";
    return zrz_worksheet_open(path.c_str(), nullptr, sheet);
  }
  static void on_closed(void* user, const zrz_table_part* part, zrz_error status) {
    static_cast<Host*>(user)->closed.emplace_back(part->index, status);
  }
};

TEST_F(TableConversion, TheStreamingFormWritesWhatTheFileFormWrites) {
  const std::string text = numbered_table(40000, 2);
  ASSERT_EQ(convert_text(text).error, ZRZ_OK);
  Host host{dir_.path().string(), {}};
  const zrz_table_parts parts{Host::open, Host::on_closed, &host};
  zrz_worksheet* first = nullptr;
  ASSERT_EQ(zrz_worksheet_open(dir_.file("part0.wk1").c_str(), nullptr, &first), ZRZ_OK);
  zrz_table* table = nullptr;
  ASSERT_EQ(zrz_table_open(first, nullptr, &parts, &table), ZRZ_OK);
  // Blocks of odd sizes, cutting fields and line ends.
  for (std::size_t at = 0, n = 1; at < text.size(); at += n, n = n * 3 % 8191 + 1) {
    ASSERT_EQ(zrz_table_feed(table, text.data() + at, std::min(n, text.size() - at)), ZRZ_OK);
  }
  zrz_table_report report{};
  zrz_table_report_init(&report);
  ASSERT_EQ(zrz_table_finish(table, &report), ZRZ_OK);
  EXPECT_EQ(report.worksheets, 2u);
  EXPECT_EQ(host.closed, (std::vector<std::pair<uint32_t, zrz_error>>{{0, ZRZ_OK}, {1, ZRZ_OK}}));
  EXPECT_EQ(read_file(dir_.file("part0.wk1")), read_file(part_path(0, 0)));
  EXPECT_EQ(read_file(dir_.file("part1.wk1")), read_file(part_path(1, 0)));
}

TEST_F(TableConversion, WithoutAWayToOpenPartsALongTableIsAnError) {
  zrz_worksheet* first = nullptr;
  ASSERT_EQ(zrz_worksheet_open(dir_.file("one.wk1").c_str(), nullptr, &first), ZRZ_OK);
  Host host{dir_.path().string(), {}};
  const zrz_table_parts parts{nullptr, Host::on_closed, &host};
  zrz_table* table = nullptr;
  ASSERT_EQ(zrz_table_open(first, nullptr, &parts, &table), ZRZ_OK);
  const std::string text = numbered_table(33000, 1);
  EXPECT_EQ(zrz_table_feed(table, text.data(), text.size()), ZRZ_ERROR_TOO_MANY_ROWS);
  zrz_table_report report{};
  zrz_table_report_init(&report);
  EXPECT_EQ(zrz_table_finish(table, &report), ZRZ_ERROR_TOO_MANY_ROWS);
  EXPECT_EQ(report.limit_row, 32769u);
  EXPECT_EQ(host.closed,
            (std::vector<std::pair<uint32_t, zrz_error>>{{0, ZRZ_ERROR_TOO_MANY_ROWS}}));
}

TEST_F(TableConversion, AnAbandonedTableTellsItsPartsTheyFailed) {
  zrz_worksheet* first = nullptr;
  ASSERT_EQ(zrz_worksheet_open(dir_.file("one.wk1").c_str(), nullptr, &first), ZRZ_OK);
  Host host{dir_.path().string(), {}};
  const zrz_table_parts parts{Host::open, Host::on_closed, &host};
  zrz_table* table = nullptr;
  ASSERT_EQ(zrz_table_open(first, nullptr, &parts, &table), ZRZ_OK);
  ASSERT_EQ(zrz_table_feed(table, "a,b\n", 4), ZRZ_OK);
  zrz_table_abandon(table);
  EXPECT_EQ(host.closed, (std::vector<std::pair<uint32_t, zrz_error>>{{0, ZRZ_ERROR_STOPPED}}));
}

TEST_F(TableConversion, NullArgumentsAreRefused) {
  zrz_table* table = nullptr;
  EXPECT_EQ(zrz_table_open(nullptr, nullptr, nullptr, &table), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(zrz_table_feed(nullptr, "a", 1), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_table_finish(nullptr, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
  zrz_table_abandon(nullptr);
  EXPECT_EQ(zrz_table_convert_file(nullptr, "x.wk1", nullptr, nullptr), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_table_convert_file(dir_.file("none.csv").c_str(), dir_.file("x.wk1").c_str(),
                                   nullptr, nullptr),
            ZRZ_ERROR_CANNOT_OPEN);
  EXPECT_FALSE(fs::exists(dir_.file("x.wk1")));
  EXPECT_EQ(zrz_table_part_name(nullptr, nullptr, nullptr, 0), 0u);
}

}  // namespace
}  // namespace zrz::testing
