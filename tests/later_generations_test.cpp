// WK3, WK4 and .123 (1-2-3 release 3 and later) through the reader's C
// interface: the real files of the fixtures cell by cell as Gnumeric reads
// them, LMBCS text as ICU's uconv decodes it, and the numbers and formula
// code of these generations on hand-checked bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/csv_text.h"
#include "tests/support/reader_tools.h"
#include "tests/support/tool_process.h"
#include "tests/support/worksheet_readback.h"

namespace zrz::testing {
namespace {

const std::string FIXTURES = std::string(ZRZ_SOURCE_DIR) + "/tests/fixtures/real/";

std::string u16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string record(unsigned type, const std::string& body) {
  return u16(type) + u16(static_cast<unsigned>(body.size())) + body;
}

// A BOF of these generations: the version word, and the default LMBCS
// group (1) at offset 16.
std::string bof(unsigned version) {
  std::string body = u16(version) + std::string(24, '\0');
  body[16] = 1;
  return record(0x00, body);
}

std::string sheet_file(const std::string& records, unsigned version = 0x1002) {
  return bof(version) + records + record(0x01, "");
}

// Row, sheet and column as every cell record of these generations starts.
std::string where(unsigned row, unsigned sheet, unsigned column) {
  return u16(row) + static_cast<char>(sheet) + static_cast<char>(column);
}

std::string label(unsigned row, unsigned sheet, unsigned column, const std::string& text) {
  return record(0x16, where(row, sheet, column) + "'" + text + std::string(1, '\0'));
}

std::string sheet_name(unsigned sheet, const std::string& name) {
  return record(0x1B, u16(0x36B0) + u16(sheet) + name + std::string(1, '\0'));
}

// Gnumeric's raw values of every sheet, by (sheet, row, column), and the
// sheets' names. Its CSV of a sheet starts at the first row and column used,
// which its own file format gives.
struct GnumericBook {
  std::map<std::tuple<uint32_t, uint32_t, uint16_t>, std::string> cells;
  std::vector<std::string> names;
};

std::string xml_text(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const std::size_t end = s.find(';', i);
    const std::string entity = s.substr(i + 1, end - i - 1);
    if (entity == "amp") out += '&';
    if (entity == "lt") out += '<';
    if (entity == "gt") out += '>';
    if (entity == "quot") out += '"';
    if (entity == "apos") out += '\'';
    i = end;
  }
  return out;
}

GnumericBook gnumeric_book(const std::string& path, const std::string& dir) {
  const std::string import = "ssconvert -I Gnumeric_lotus:lotus ";
  run_command(import + "-S -O format=raw -T Gnumeric_stf:stf_assistant '" + path + "' '" + dir +
              "/sheet.%n.csv' >/dev/null 2>&1");
  const std::string xml =
      run_command(import + "'" + path + "' '" + dir + "/book.gnumeric' >/dev/null 2>&1 && zcat '" +
                  dir + "/book.gnumeric'");
  GnumericBook book;
  std::vector<std::pair<uint32_t, uint32_t>> origins;  // first row and column used
  std::istringstream lines(xml);
  std::string line;
  bool expect_name = false;
  const std::regex cell_re(R"re(<gnm:Cell Row="(\d+)" Col="(\d+)")re");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (line.find("<gnm:Sheet ") != std::string::npos) {
      expect_name = true;
      origins.emplace_back(UINT32_MAX, UINT32_MAX);
    } else if (expect_name && line.find("<gnm:Name>") != std::string::npos) {
      const std::size_t from = line.find("<gnm:Name>") + 10;
      book.names.push_back(xml_text(line.substr(from, line.find("</gnm:Name>") - from)));
      expect_name = false;
    } else if (!origins.empty() && std::regex_search(line, m, cell_re)) {
      origins.back().first = std::min<uint32_t>(origins.back().first, std::stoul(m[1]));
      origins.back().second = std::min<uint32_t>(origins.back().second, std::stoul(m[2]));
    }
  }
  for (uint32_t index = 0; index < origins.size(); ++index) {
    const std::filesystem::path file = dir + "/sheet." + std::to_string(index) + ".csv";
    if (!std::filesystem::exists(file)) continue;
    std::ifstream in(file, std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto rows = parse_csv(csv);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        if (rows[r][c].empty()) continue;
        book.cells[{index, static_cast<uint32_t>(r + origins[index].first),
                    static_cast<uint16_t>(c + origins[index].second)}] = rows[r][c];
      }
    }
    std::filesystem::remove(file);
  }
  return book;
}

// LMBCS bytes as ICU decodes them.
std::string uconv_lmbcs(const std::string& bytes, const std::string& dir) {
  const std::string path = dir + "/lmbcs.bin";
  std::ofstream(path, std::ios::binary) << bytes;
  return run_command("uconv -f LMBCS-1 -t UTF-8 '" + path + "'");
}

// The reader's cells equal Gnumeric's in every sheet: numbers by value,
// labels exactly, a string formula's result as its bytes decode (Gnumeric
// hands those out undecoded), ERR and NA as Gnumeric's errors; Gnumeric's
// names where the file names its sheets (it calls the others SheetN, the
// reader by their letters as 1-2-3 does).
void expect_as_gnumeric_reads(const std::string& path, const std::string& what,
                              const std::string& dir) {
  const ReadBack back = read_back(path);
  ASSERT_EQ(back.error, ZRZ_OK) << what << ": " << back.message;
  const ReadBack raw = read_back(path, ZRZ_READER_CHARSET_RAW);
  ASSERT_EQ(raw.cells.size(), back.cells.size());
  const GnumericBook theirs = gnumeric_book(path, dir);
  ASSERT_FALSE(theirs.names.empty()) << what;
  ASSERT_EQ(back.sheet_names.size(), theirs.names.size()) << what;
  for (std::size_t s = 0; s < theirs.names.size(); ++s) {
    if (theirs.names[s] != "Sheet" + std::to_string(s + 1)) {
      EXPECT_EQ(back.sheet_names[s], theirs.names[s]) << what;
    }
  }
  std::size_t compared = 0;
  for (std::size_t i = 0; i < back.cells.size(); ++i) {
    const ReadCell& c = back.cells[i];
    if (c.type == ZRZ_CELL_BLANK) continue;
    ++compared;
    EXPECT_EQ(c.sheet_name, back.sheet_names[c.sheet]) << what << " " << c.name;
    const auto it = theirs.cells.find({c.sheet, c.row, c.column});
    if (it == theirs.cells.end()) {
      ADD_FAILURE() << what << ": Gnumeric has no cell " << c.sheet_name << ":" << c.name;
      continue;
    }
    const std::string& t = it->second;
    switch (c.value_type) {
      case ZRZ_VALUE_NUMBER:
        EXPECT_NEAR(std::strtod(t.c_str(), nullptr), c.number, std::abs(c.number) * 1e-15)
            << what << " " << c.name << ": " << t;
        break;
      case ZRZ_VALUE_TEXT:
        if (c.type == ZRZ_CELL_FORMULA) {
          EXPECT_EQ(raw.cells[i].text, t) << what << " " << c.name;
          EXPECT_EQ(uconv_lmbcs(t, dir), c.text) << what << " " << c.name;
        } else {
          EXPECT_EQ(t, c.text) << what << " " << c.name;
        }
        break;
      default:
        EXPECT_EQ(t[0], '#') << what << " " << c.name << ": " << t;
        break;
    }
  }
  EXPECT_EQ(compared, theirs.cells.size()) << what;
}

TEST(LaterGenerations, RealFilesReadAsGnumericReadsThem) {
  ZRZ_REQUIRE(missing_tools({"ssconvert", "uconv"}));
  struct Case {
    const char* file;
    const char* format;
    std::size_t cells;
    const char* formula_cell;  // a formula's cell, "" for none
    const char* formula;       // its text, hand-checked against the cached value
    const char* date_cell;     // a cell in a date format (Gnumeric's m/d/yy), "" for none
    const char* date;          // its date, hand-checked from the serial number
  };
  const Case cases[] = {
      {"PEYTREND.WK3", "WK3 (Lotus 1-2-3 release 3)", 1034, "", "", "", ""},
      {"write_L3.wk3", "WK3 (Lotus 1-2-3 release 3)", 12, "A2", "@TRUE", "C3", "2014-02-19"},
      {"crlfq9.wk3", "WK3 (Lotus 1-2-3 release 3)", 5, "B2", "+\"abc\"&@CHAR(13)&@CHAR(10)&\"def\"",
       "", ""},
      {"CRLFR9.WK3", "WK3 (Lotus 1-2-3 release 3)", 4, "B2", "+\"abc\"&@CHAR(13)&@CHAR(10)&\"def\"",
       "", ""},
      {"write_L45.wk4", "WK4 (Lotus 1-2-3 release 4 or 5)", 12, "B2", "@FALSE", "C3", "2014-02-19"},
      {"crlfq9.wk4", "WK4 (Lotus 1-2-3 release 4 or 5)", 5, "B2",
       "+\"abc\"&@CHAR(13)&@CHAR(10)&\"def\"", "", ""},
      {"CRLFR9.WK4", "WK4 (Lotus 1-2-3 release 4 or 5)", 4, "B2",
       "+\"abc\"&@CHAR(13)&@CHAR(10)&\"def\"", "", ""},
      // The formats of 1-2-3 97 and later are not read: C3 shows its serial.
      {"write_L97.123", ".123 (Lotus 1-2-3 97 or later)", 12, "A2", "@TRUE", "", ""},
      {"write_L9.123", ".123 (Lotus 1-2-3 97 or later)", 12, "B2", "@FALSE", "", ""},
      {"CRLFR9.123", ".123 (Lotus 1-2-3 97 or later)", 4, "B2",
       "+\"abc\"&@CHAR(13)&@CHAR(10)&\"def\"", "", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = FIXTURES + c.file;
    expect_as_gnumeric_reads(path, c.file, dir.path().string());
    const ReadBack back = read_back(path);
    EXPECT_EQ(back.format_name, c.format) << c.file;
    EXPECT_EQ(back.cells.size(), c.cells) << c.file;
    EXPECT_EQ(back.facts.charset, ZRZ_READER_CHARSET_LMBCS) << c.file;
    std::size_t found = 0;
    for (const ReadCell& cell : back.cells) {
      if (cell.name == c.formula_cell) {
        ++found;
        EXPECT_EQ(cell.type, ZRZ_CELL_FORMULA) << c.file;
        EXPECT_EQ(cell.formula, c.formula) << c.file;
        EXPECT_TRUE(cell.formula_complete) << c.file;
      }
      if (cell.name == c.date_cell) {
        ++found;
        EXPECT_EQ(cell.date, c.date) << c.file;
      }
    }
    EXPECT_EQ(found, (*c.formula_cell != '\0') + (*c.date_cell != '\0')) << c.file;
  }
}

TEST(LaterGenerations, SheetsKeepTheirNamesAndCellsAsGnumericReadsThem) {
  ZRZ_REQUIRE(missing_tools({"ssconvert", "uconv"}));
  TempDir dir;
  const std::string path = dir.file("two.wk4").string();
  std::ofstream(path, std::ios::binary)
      << sheet_file(sheet_name(0, "Data") + sheet_name(1, "Notes") + label(0, 0, 0, "Name") +
                    record(0x18, where(1, 0, 0) + u16(84)) + label(0, 1, 0, "r\x82sum\x82") +
                    record(0x25, where(1, 1, 1) + u16((15 << 6) | 0x10 | 1) + u16(0)) +
                    record(0x07, std::string(1, '\x01') + std::string(3, '\0') + "\x01\x0C"));
  expect_as_gnumeric_reads(path, "two sheets", dir.path().string());
  // 1-2-3 97 and later name their sheets in order, each in a record of its own.
  const std::string named = dir.file("two.123").string();
  const auto named_sheet = [](const std::string& name) {
    return record(0x204, std::string(8, '\0') + u16(static_cast<unsigned>(name.size() + 1)) + name +
                             std::string(1, '\0'));
  };
  std::ofstream(named, std::ios::binary) << sheet_file(
      named_sheet("Prices") + named_sheet("Notes") + label(0, 0, 0, "Tea") + label(0, 1, 0, "Milk"),
      0x1005);
  expect_as_gnumeric_reads(named, "two named sheets", dir.path().string());
  EXPECT_EQ(read_back(named).sheet_names, (std::vector<std::string>{"Prices", "Notes"}));
  const ReadBack back = read_back(path);
  ASSERT_EQ(back.cells.size(), 4u);
  EXPECT_EQ(back.facts.sheets, 2u);
  EXPECT_EQ(back.cells[1].number, 42);
  EXPECT_EQ(back.cells[2].sheet, 1u);
  EXPECT_EQ(back.cells[2].sheet_name, "Notes");
  EXPECT_EQ(back.cells[2].text, "r\u00E9sum\u00E9");
  EXPECT_EQ(back.cells[3].name, "B2");
  EXPECT_EQ(back.cells[3].number, 1.5);
  zrz_reader* reader = nullptr;
  ASSERT_EQ(zrz_reader_open(path.c_str(), nullptr, &reader), ZRZ_OK);
  const zrz_cell* cell = nullptr;
  while (zrz_reader_next(reader, &cell) == ZRZ_OK && cell != nullptr) {
  }
  EXPECT_EQ(zrz_reader_sheet_column_width(reader, 1, 1), 12);
  EXPECT_EQ(zrz_reader_sheet_column_width(reader, 0, 1), 0);
  EXPECT_STREQ(zrz_reader_sheet_name(reader, 0), "Data");
  EXPECT_EQ(zrz_reader_sheet_name(reader, 2), nullptr);
  zrz_reader_close(reader);
}

TEST(LaterGenerations, LmbcsLabelsReadAsUconvDecodesThem) {
  ZRZ_REQUIRE(missing_tools({"uconv"}));
  const std::string cases[] = {
      "caf\x82",            // a byte of the default group, code page 850
      "\x01\x82t\x01\xE1",  // group 1 named
      "a\x0F\x2D\x0F\x2A"
      "b",                         // carriage return and line feed as controls
      "\x01\x0D\x01\x0A",          // group 1 below 0x80: the PC glyphs
      "\x01\x20\x01\x27",          // group 1's accents and quotes
      "\x14\x20\xAC\x14\x03\xA9",  // Unicode, big-endian
      "\x06\xA5\x06\xE6",          // group 6: code page 852
      "\x05\xE0\x05\xC0",          // group 5: Windows-1251
      "\x02\x80",                  // group 2: code page 851
      "tab\tline\ncr\r",           // the controls LMBCS keeps as they are
  };
  TempDir dir;
  std::string records;
  for (unsigned i = 0; i < std::size(cases); ++i) records += label(i, 0, 0, cases[i]);
  const ReadBack back = read_back_bytes(sheet_file(records));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  ASSERT_EQ(back.cells.size(), std::size(cases));
  for (unsigned i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(back.cells[i].text, uconv_lmbcs(cases[i], dir.path().string())) << i;
  }
  // What ICU decodes and this reader does not: a double-byte group's
  // character, and a group byte with nothing after it.
  const ReadBack other = read_back_bytes(sheet_file(label(0, 0, 0,
                                                          "a\x10\x82\xA0"
                                                          "b") +
                                                    label(1, 0, 0, "c\x01")));
  ASSERT_EQ(other.cells.size(), 2u);
  EXPECT_EQ(other.cells[0].text, "a\uFFFDb");
  EXPECT_EQ(other.cells[1].text, "c\uFFFD");
}

TEST(LaterGenerations, NumbersOfEveryRecordReadAsWritten) {
  struct Case {
    unsigned type;
    std::string value;  // the bytes after row, sheet and column
    int32_t value_type;
    double number;
  };
  const std::string one{"\0\0\0\0\0\0\0\x80\xFF\x3F", 10};
  const std::string minus_two_and_a_half{"\0\0\0\0\0\0\0\xA0\x00\xC0", 10};
  const std::string tenth{"\xCD\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F", 10};
  const std::string err{"\0\0\0\0\0\0\0\xC0\xFF\xFF", 10};
  const std::string na{"\0\0\0\0\0\0\0\xD0\xFF\xFF", 10};
  const std::string double_tenth{"\x9A\x99\x99\x99\x99\x99\xB9\x3F", 8};
  const Case cases[] = {
      {0x17, one, ZRZ_VALUE_NUMBER, 1.0},
      {0x17, minus_two_and_a_half, ZRZ_VALUE_NUMBER, -2.5},
      {0x17, tenth, ZRZ_VALUE_NUMBER, 0.1},  // 64 bits of 0.1, rounded to 53
      {0x17, err, ZRZ_VALUE_ERR, 0},
      {0x17, na, ZRZ_VALUE_NA, 0},
      {0x18, u16(0x001A), ZRZ_VALUE_NUMBER, 13},  // an integer, doubled
      {0x18, u16(0xFFFE), ZRZ_VALUE_NUMBER, -1},
      {0x18, u16((7 << 4) | (2 << 1) | 1), ZRZ_VALUE_NUMBER, 0.35},     // 7 / 20
      {0x18, u16((3 << 4) | (0 << 1) | 1), ZRZ_VALUE_NUMBER, 15000},    // 3 * 5000
      {0x18, u16(0xFFF0 | (6 << 1) | 1), ZRZ_VALUE_NUMBER, -1.0 / 16},  // -1 / 16
      {0x25, u16(12345u << 6 & 0xFFFF) + u16(12345u >> 10), ZRZ_VALUE_NUMBER, 12345},
      {0x25, u16((15 << 6) | 0x10 | 1) + u16(0), ZRZ_VALUE_NUMBER, 1.5},   // 15 / 10
      {0x25, u16((25 << 6) | 0x20 | 1) + u16(0), ZRZ_VALUE_NUMBER, -250},  // -(25 * 10)
      {0x27, double_tenth, ZRZ_VALUE_NUMBER, 0.1},
      {0x14, "", ZRZ_VALUE_ERR, 0},
      {0x15, "", ZRZ_VALUE_NA, 0},
  };
  std::string records;
  for (unsigned i = 0; i < std::size(cases); ++i) {
    records += record(cases[i].type, where(i, 0, 2) + cases[i].value);
  }
  const ReadBack back = read_back_bytes(sheet_file(records));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  ASSERT_EQ(back.cells.size(), std::size(cases));
  for (unsigned i = 0; i < std::size(cases); ++i) {
    const ReadCell& c = back.cells[i];
    EXPECT_EQ(c.name, "C" + std::to_string(i + 1));
    EXPECT_EQ(c.value_type, cases[i].value_type) << i;
    if (cases[i].value_type == ZRZ_VALUE_NUMBER) {
      EXPECT_EQ(c.number, cases[i].number) << i;
    } else {
      EXPECT_EQ(c.display, cases[i].value_type == ZRZ_VALUE_ERR ? "ERR" : "NA") << i;
    }
  }
}

TEST(LaterGenerations, FormulaCodeReadAsLotusWritesIt) {
  struct Case {
    std::string code;
    const char* text;
    bool complete;
  };
  const std::string a1 = std::string("\x01\x03", 2) + where(0, 0, 0);
  const std::string small2 = "\x05" + u16(4), small3 = "\x05" + u16(6), small4 = "\x05" + u16(8);
  const Case cases[] = {
      {a1 + "\x03", "+A1", true},
      {std::string("\x01\x00", 2) + where(2, 0, 1) + "\x03", "+$B$3", true},
      {std::string("\x01\x01", 2) + where(2, 0, 1) + "\x03", "+$B3", true},  // row relative
      {std::string("\x01\x02", 2) + where(2, 0, 1) + "\x03", "+B$3", true},  // column relative
      {std::string("\x01\x07", 2) + where(0, 1, 2) + "\x03", "+B:C1", true},
      {std::string("\x01\x03", 2) + where(0, 3, 2) + "\x03", "+$D:C1", true},
      {std::string("\x02\x1B", 2) + where(0, 0, 0) + where(1, 0, 1) + "\x50\x01\x03",
       "@SUM(A1..B2)", true},
      {small2 + small3 + "\x0F\x04" + small4 + "\x11\x03", "(2+3)*4", true},
      {a1 + small2 + "\x14" + a1 + small3 + "\x18\x1A\x03", "+A1=2#AND#A1<3", true},
      {a1 + "\x0E\x03", "-A1", true},
      {std::string("\x06", 1) + "caf\x82" + std::string(1, '\0') + "\x03", "+\"caf\u00E9\"", true},
      {small2 + small3 + small4 + "\x3B\x03", "@IF(2,3,4)", true},
      {small2 + "\x7B\x03", "@SHEETS(2)", true},
      {small2 + small3 + "\x7D\x02\x03", "@SUMPRODUCT(2,3)", true},
      {std::string("\x00", 1) + std::string("\0\0\0\0\0\0\0\xA0\x00\xC0", 10) + "\x03", "-2.5",
       true},
      {small2 + "\x0C\x03", "2 @?0x0C", false},
      {small2 + small3, "2 3", false},  // cut short: no end
  };
  std::string records;
  for (unsigned i = 0; i < std::size(cases); ++i) {
    records += record(0x19, where(i, 0, 3) + std::string(10, '\0') + cases[i].code);
  }
  const ReadBack back = read_back_bytes(sheet_file(records));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  ASSERT_EQ(back.cells.size(), std::size(cases));
  for (unsigned i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(back.cells[i].formula, cases[i].text) << i;
    EXPECT_EQ(back.cells[i].formula_complete, cases[i].complete) << i;
  }
  // From 1-2-3 97 on, a compact constant is 32 bits and a formula's value
  // may be 8 bytes.
  const ReadBack packed = read_back_bytes(
      sheet_file(record(0x28, where(0, 0, 0) + std::string("\0\0\0\0\0\0\xF8\x3F", 8) + "\x05" +
                                  u16((15 << 6) | 0x10 | 1) + u16(0) + "\x03"),
                 0x1005));
  ASSERT_EQ(packed.cells.size(), 1u);
  EXPECT_EQ(packed.cells[0].formula, "1.5");
  EXPECT_EQ(packed.cells[0].number, 1.5);
}

// Releases 3 to 5 give each row's formats in runs of columns, or as
// another row's; the format byte is release 2's.
TEST(LaterGenerations, FormatsApplyByRowAndColumn) {
  const std::string runs{
      "\xF9\x00\x00\x80\x01"  // A and B: a date (D4, MM/DD/YY)
      "\x22\x00\x00\x00"      // C: currency, 2 decimals
      "\x71\x00\x00\x00",     // D: general
      13};
  const std::string records =
      record(0x13, std::string("\x00\x00", 2) + u16(1) + runs) +
      record(0x13, std::string("\x00\x02", 2) + u16(2) + u16(0) + u16(1)) +  // row 3 as row 2
      record(0x17, where(1, 0, 1) + std::string("\0\0\0\0\0\0\xE0\xFC\x0D\x40", 10)) +
      record(0x18, where(1, 0, 2) + u16(2 * 1234)) + record(0x18, where(2, 0, 3) + u16(2 * 7)) +
      record(0x18, where(2, 0, 4) + u16(2 * 8)) + record(0x18, where(3, 0, 0) + u16(2 * 9));
  const ReadBack back = read_back_bytes(sheet_file(records));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  ASSERT_EQ(back.cells.size(), 5u);
  struct Expected {
    const char* name;
    uint8_t format;
    const char* display;
    const char* date;
  };
  const Expected expected[] = {
      {"B2", 0xF9, "08/13/88", "1988-08-13"},  // 32368
      {"C2", 0x22, "$1,234.00", ""},
      {"D3", 0x71, "7", ""},
      {"E3", 0x7F, "8", ""},  // past the runs: the default
      {"A4", 0x7F, "9", ""},  // a row without formats
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(back.cells[i].name, expected[i].name);
    EXPECT_EQ(back.cells[i].format, expected[i].format) << expected[i].name;
    EXPECT_EQ(back.cells[i].display, expected[i].display) << expected[i].name;
    EXPECT_EQ(back.cells[i].date, expected[i].date) << expected[i].name;
  }
}

TEST(LaterGenerations, NamedRangesNameTheirSheets) {
  const std::string name = std::string("SALES") + std::string(11, '\0');
  const ReadBack back = read_back_bytes(sheet_file(
      record(0x09, u16(0) + name + where(1, 0, 2) + where(9, 2, 3)) + label(0, 0, 0, "x")));
  ASSERT_EQ(back.error, ZRZ_OK) << back.message;
  ASSERT_EQ(back.names.size(), 1u);
  EXPECT_EQ(back.names[0].first, "SALES");
  EXPECT_EQ(back.names[0].second.first_column, 2);
  EXPECT_EQ(back.names[0].second.first_row, 1u);
  EXPECT_EQ(back.names[0].second.last_column, 3);
  EXPECT_EQ(back.names[0].second.last_row, 9u);
}

TEST(LaterGenerations, CutRecordsAreDamage) {
  const ReadBack back =
      read_back_bytes(sheet_file(label(0, 0, 0, "x") + record(0x17, where(1, 0, 0) + "\x01")));
  EXPECT_EQ(back.error, ZRZ_ERROR_DAMAGED);
  EXPECT_EQ(back.cells.size(), 1u);
}

// dump on a file of two sheets: JSON Lines name each cell's sheet, --sheet
// picks one by number or name, CSV without it shows the first with a note,
// the grid heads each sheet with its name; a sheet the file does not hold
// is status 2 with the sheets it has.
TEST(LaterGenerations, DumpShowsTheSheetsAskedFor) {
  TempDir dir;
  const std::string path = dir.file("two.wk4").string();
  std::ofstream(path, std::ios::binary)
      << sheet_file(sheet_name(0, "Data") + sheet_name(1, "Notes") + label(0, 0, 0, "Name") +
                    record(0x18, where(1, 0, 0) + u16(84)) + label(0, 1, 1, "r\x82sum\x82"));
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string out;
    std::string err;  // a part of standard error; "" for none
  };
  const Case cases[] = {
      {{"--json"},
       0,
       "{\"sheet\":\"Data\",\"row\":0,\"col\":0,\"cell\":\"A1\",\"type\":\"label\",\"value\":"
       "\"Name\",\"text\":\"Name\",\"format\":\"label\",\"align\":\"left\"}\n"
       "{\"sheet\":\"Data\",\"row\":1,\"col\":0,\"cell\":\"A2\",\"type\":\"number\",\"value\":42,"
       "\"text\":\"42\",\"format\":\"default\"}\n"
       "{\"sheet\":\"Notes\",\"row\":0,\"col\":1,\"cell\":\"B1\",\"type\":\"label\",\"value\":"
       "\"r\u00E9sum\u00E9\",\"text\":\"r\u00E9sum\u00E9\",\"format\":\"label\",\"align\":\"left\"}"
       "\n",
       ""},
      {{"--csv"}, 0, "Name\n42\n", "it holds 2 sheets; this is the first, Data"},
      {{"--csv", "--sheet", "2"}, 0, ",r\u00E9sum\u00E9\n", ""},
      {{"--csv", "--sheet", "Notes"}, 0, ",r\u00E9sum\u00E9\n", ""},
      {{"--sheet", "Notes"}, 0, "Sheet Notes\n      A        B\n1          r\u00E9sum\u00E9\n", ""},
      {{"--csv", "--sheet", "Sums"}, 2, "", "no sheet Sums (its sheets: 1 Data, 2 Notes)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dump"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path);
    const Finished r = run_tool(args);
    EXPECT_EQ(r.status, c.status) << c.options.back() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.options.back();
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zrz::testing
