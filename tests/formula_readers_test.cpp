// Formulas written with a cached value of 0 and recalculated by the readers
// that recalculate: LibreOffice on loading, Gnumeric with --recalc. Each row
// holds a formula in Lotus notation (column A), the same in common notation
// where it has one (B), over two numbers beside them (C, D); the expected
// values are computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/csv_text.h"
#include "tests/support/reader_tools.h"

namespace zrz::testing {
namespace {

struct Formula {
  std::string lotus;   // C and D stand for the row's cells
  std::string common;  // empty: Lotus only
  std::function<double(double, double)> value;
  // Whether the common text means another value (its operators bind
  // otherwise), then its own.
  std::function<double(double, double)> common_value = nullptr;
  // Whether each reader's Lotus function agrees.
  bool libreoffice = true;
  bool gnumeric = true;
};

// Lotus 1-2-3's serial of a date: days since 31 December 1899, with the 29
// February 1900 it counts.
double serial(int y, int m, int d) {
  y -= m <= 2;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int days = era * 146097 + doe - 719468;  // since 1970-01-01
  return days + 25569.0;
}

// The day of the month of a serial, from the days since 1 March 1900.
double day_of(double serial_number) {
  int days = static_cast<int>(serial_number) - 61;
  int y = 1900, m = 3;
  for (;;) {
    static const int LENGTHS[] = {31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 28};
    int length = LENGTHS[m - 3 >= 0 ? m - 3 : m + 9];
    if (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) length = 29;
    if (days < length) return days + 1;
    days -= length;
    if (++m == 13) {
      m = 1;
      ++y;
    }
  }
}

const std::vector<Formula>& formulas() {
  static const std::vector<Formula> all = {
      {"+C+D", "=C+D", [](double a, double b) { return a + b; }},
      {"+C-D*2", "=C-D*2", [](double a, double b) { return a - b * 2; }},
      {"(C-D)/2", "=(C-D)/2", [](double a, double b) { return (a - b) / 2; }},
      {"+C/D", "=C/D", [](double a, double b) { return a / b; }},
      {"+C^2", "=C^2", [](double a, double) { return a * a; }},
      {"-D^2", "=-D^2", [](double, double b) { return -(b * b); },
       [](double, double b) { return b * b; }},
      {"2^3^2", "=2^3^2", [](double, double) { return 64; }},
      {"@SUM(C..D)", "=SUM(C:D)", [](double a, double b) { return a + b; }},
      {"@AVG(C..D,3)", "=AVERAGE(C:D,3)", [](double a, double b) { return (a + b + 3) / 3; }},
      {"@MIN(C..D)", "=MIN(C:D)", [](double a, double b) { return std::min(a, b); }},
      {"@MAX(C..D)", "=MAX(C:D)", [](double a, double b) { return std::max(a, b); }},
      {"@COUNT(C..D)", "=COUNT(C:D)", [](double, double) { return 2; }},
      {"@ABS(D-C)", "=ABS(D-C)", [](double a, double b) { return std::fabs(b - a); }},
      {"@INT(C/D)", "=TRUNC(C/D)", [](double a, double b) { return std::trunc(a / b); }},
      {"@SQRT(C)", "=SQRT(C)", [](double a, double) { return std::sqrt(a); }},
      {"@ROUND(C/D,2)", "=ROUND(C/D,2)",
       [](double a, double b) { return std::round(a / b * 100) / 100; }},
      {"@MOD(C,D)", "=MOD(C,D)", [](double a, double b) { return std::fmod(a, b); }},
      {"@IF(C>D,C,D*10)", "=IF(C>D,C,D*10)", [](double a, double b) { return a > b ? a : b * 10; }},
      {"@IF(C=D#OR#C>D,1,0)", "=IF(OR(C=D,C>D),1,0)",
       [](double a, double b) { return a == b || a > b ? 1 : 0; }},
      {"@IF(#NOT#C<D#AND#D>1,1,0)", "=IF(AND(NOT(C<D),D>1),1,0)",
       [](double a, double b) { return !(a < b) && b > 1 ? 1 : 0; }},
      {"@LOG(C)+@LN(D)", "=LOG10(C)+LN(D)",
       [](double a, double b) { return std::log10(a) + std::log(b); }},
      {"@EXP(D/10)", "=EXP(D/10)", [](double, double b) { return std::exp(b / 10); }},
      {"@PI*C", "=PI()*C", [](double a, double) { return std::numbers::pi * a; }},
      {"@SIN(C)+@COS(D)", "=SIN(C)+COS(D)",
       [](double a, double b) { return std::sin(a) + std::cos(b); }},
      {"@ATAN2(C,D)", "=ATAN2(C,D)", [](double a, double b) { return std::atan2(b, a); }},
      // LibreOffice takes @STD and @VAR for the sample's, not the population's.
      {"@STD(C..D)", "=STDEVP(C:D)", [](double a, double b) { return std::fabs(a - b) / 2; },
       nullptr, false},
      {"@VAR(C..D)", "=VARP(C:D)", [](double a, double b) { return (a - b) * (a - b) / 4; },
       nullptr, false},
      {"@NPV(0.1,C..D)", "=NPV(0.1,C:D)", [](double a, double b) { return a / 1.1 + b / 1.21; }},
      {"@SLN(C*100,D,5)", "=SLN(C*100,D,5)", [](double a, double b) { return (a * 100 - b) / 5; }},
      {"@LENGTH(\"abcd\")+C", "=LEN(\"abcd\")+C", [](double a, double) { return 4 + a; }},
      // Lotus counts the years of @DATE from 1900 (LibreOffice refuses more
      // than 99 of them).
      {"@DATE(99,12,31)+@DAY(C*1000)", "",
       [](double a, double) { return serial(1999, 12, 31) + day_of(a * 1000); }},
      {"@DATE(124,3,15)", "", [](double, double) { return serial(2024, 3, 15); }, nullptr, false},
      {"@LENGTH(\"ab\"&\"c\"&\"d\")*C", "=LEN(\"ab\"&\"c\"&\"d\")*C",
       [](double a, double) { return 4 * a; }},
      {"$C$1*2", "=$C$1*2", [](double, double) { return 2 * 7.5; }},
      {"@ISNUMBER(C)+@ISSTRING(\"x\")", "=ISNUMBER(C)+ISTEXT(\"x\")",
       [](double, double) { return 2; }},
  };
  return all;
}

double first_number(double row) { return 7.5 + row * 1.25; }
double second_number(double row) { return 2 + row * 0.5; }

// The formula's text with C and D (not in a function's name) made the
// row's cells.
std::string for_row(const std::string& text, int row) {
  std::string out;
  bool in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') in_quotes = !in_quotes;
    const bool name_before = i > 0 && std::isalpha(static_cast<unsigned char>(text[i - 1]));
    const bool name_after =
        i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]));
    out += c;
    if (!in_quotes && (c == 'C' || c == 'D') && !name_before && !name_after &&
        !(i + 1 < text.size() && (text[i + 1] == '$' || std::isdigit(text[i + 1])))) {
      out += std::to_string(row + 1);
    }
  }
  return out;
}

class FormulaReaders : public ::testing::Test {
 protected:
  std::string write_sheet() {
    const std::string path = dir_.file("formulas.wk1").string();
    zrz_worksheet* ws = nullptr;
    EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
    const std::vector<Formula>& all = formulas();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto row = static_cast<uint32_t>(i);
      const std::string lotus = for_row(all[i].lotus, static_cast<int>(i));
      EXPECT_EQ(zrz_worksheet_write_formula(ws, row, 0, lotus.c_str(), 0.0, nullptr), ZRZ_OK)
          << lotus << ": " << zrz_worksheet_formula_error_message(ws);
      if (!all[i].common.empty()) {
        const std::string common = for_row(all[i].common, static_cast<int>(i));
        EXPECT_EQ(zrz_worksheet_write_formula(ws, row, 1, common.c_str(), 0.0, nullptr), ZRZ_OK)
            << common << ": " << zrz_worksheet_formula_error_message(ws);
      }
      EXPECT_EQ(zrz_worksheet_write_number(ws, row, 2, first_number(i), nullptr), ZRZ_OK);
      EXPECT_EQ(zrz_worksheet_write_number(ws, row, 3, second_number(i), nullptr), ZRZ_OK);
    }
    // Below the table, references up and to the left (negative offsets).
    const auto below = static_cast<uint32_t>(all.size() + 2);
    EXPECT_EQ(zrz_worksheet_write_formula(ws, below, 4, "@SUM(C1..D2)-D1", 0.0, nullptr), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    return path;
  }

  // Compares the readers' rows with the values computed here; a reader
  // that shows 8 digits is held to 7.
  void expect_values(const std::vector<std::vector<std::string>>& rows, const char* reader,
                     bool gnumeric) {
    const std::vector<Formula>& all = formulas();
    ASSERT_GE(rows.size(), all.size()) << reader;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Formula& f = all[i];
      if (gnumeric ? !f.gnumeric : !f.libreoffice) continue;
      const double a = first_number(i), b = second_number(i);
      const double lotus = f.value(a, b);
      const double common = f.common_value ? f.common_value(a, b) : lotus;
      expect_number(rows[i], 0, lotus, std::string(reader) + ": " + f.lotus);
      if (!f.common.empty())
        expect_number(rows[i], 1, common, std::string(reader) + ": " + f.common);
    }
  }

  static void expect_number(const std::vector<std::string>& row, std::size_t column,
                            double expected, const std::string& what) {
    ASSERT_GT(row.size(), column) << what;
    std::string cell = row[column];
    if (cell == "TRUE") cell = "1";
    if (cell == "FALSE") cell = "0";
    double got = 0;
    try {
      got = std::stod(cell);
    } catch (const std::exception&) {
      ADD_FAILURE() << what << ": '" << cell << "'";
      return;
    }
    EXPECT_NEAR(got, expected, 1e-7 * std::max(1.0, std::fabs(expected))) << what;
  }

  TempDir dir_;
};

TEST_F(FormulaReaders, LibreOfficeRecalculatesThemToWhatTheyMean) {
  ZRZ_REQUIRE(missing_tools({"soffice"}));
  const std::vector<std::vector<std::string>> rows =
      parse_csv(libreoffice_csv(write_sheet(), dir_.path().string()));
  expect_values(rows, "LibreOffice", false);
  const std::size_t below = formulas().size() + 2;
  ASSERT_GT(rows.size(), below);
  expect_number(rows[below], 4, first_number(0) + first_number(1) + second_number(1),
                "LibreOffice: @SUM(C1..D2)-D1");
}

TEST_F(FormulaReaders, GnumericRecalculatesThemToWhatTheyMean) {
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  const std::string path = write_sheet();
  const std::vector<std::vector<std::string>> rows = parse_csv(
      run_command("ssconvert --recalc -O format=raw --export-type=Gnumeric_stf:stf_assistant '" +
                  path + "' fd://1 2>/dev/null"));
  expect_values(rows, "Gnumeric", true);
}

// References left and right of their cell, near and as far as a relative
// column reaches, rows down as far as a relative row reaches, and formulas
// at the compiler's other limits: each recalculated by both readers to the
// value computed here. Row 3 holds the numbers 1 to 256, one a column.
// Gnumeric reads no relative row above its cell right (a sign and 12 bits
// of magnitude, where LibreOffice and real worksheets have a two's
// complement): references up are LibreOffice's only.
struct Reach {
  uint16_t column;  // of the formula, in row 2
  std::string text;
  double value;
  bool gnumeric = true;
};

std::string column_name(int column) {
  std::string name;
  if (column >= 26) name += static_cast<char>('A' + column / 26 - 1);
  return name + static_cast<char>('A' + column % 26);
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::vector<Reach>& reaches() {
  static const std::vector<Reach> all = [] {
    std::vector<Reach> r;
    // Own column, offsets to the row below.
    const struct {
      int own;
      int offset;
    } references[] = {{2, -2},    {3, 1},      {30, -8},  {32, 8},     {128, -128},
                      {127, 127}, {199, -128}, {200, -8}, {198, 56},   {255, -128},
                      {254, -1},  {0, 127},    {1, 1},    {100, -100}, {60, 100}};
    for (const auto& k : references) {
      const int target = k.own + k.offset;
      r.push_back({static_cast<uint16_t>(k.own), "+" + column_name(target) + "3", target + 1.0});
    }
    // References left and right in one formula, and one up (A1 holds 42).
    r.push_back({31, "+W3-AA3*2+AF3", 23 - 27 * 2 + 32});
    r.push_back({19, "+A1*2+T3", 84 + 20, false});
    // A row 4095 below: DZ4097 holds 4097 (written below).
    r.push_back({129, "+DZ4097", 4097});
    // The other limits: 98 deep, 7999 parts, 127 arguments.
    r.push_back({11, std::string(98, '(') + "1" + std::string(98, ')'), 1});
    r.push_back({12, std::string(98, '-') + "1", 1});
    r.push_back({13, repeated("@ABS(", 97) + "-1" + std::string(97, ')'), 1});
    r.push_back({14, "1" + repeated("+1", 3999), 4000});
    r.push_back({15, "(1)" + repeated("+(1)", 1999), 2000});
    r.push_back({16, "@SUM(1" + repeated(",1", 126) + ")", 127});
    r.push_back({17, "=SUM(1" + repeated(",1", 126) + ")", 127});
    r.push_back({18, "2^-1" + repeated("^-1", 48), 0.5});
    return r;
  }();
  return all;
}

class FormulaReach : public ::testing::Test {
 protected:
  std::string write_sheet() {
    const std::string path = dir_.file("reach.wk1").string();
    zrz_worksheet* ws = nullptr;
    EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, 42, nullptr), ZRZ_OK);
    std::vector<Reach> row = reaches();
    std::sort(row.begin(), row.end(),
              [](const Reach& a, const Reach& b) { return a.column < b.column; });
    for (const Reach& k : row) {
      EXPECT_EQ(zrz_worksheet_write_formula(ws, 1, k.column, k.text.c_str(), 0.0, nullptr), ZRZ_OK)
          << k.text.substr(0, 40) << ": " << zrz_worksheet_formula_error_message(ws);
    }
    for (uint16_t c = 0; c < 256; ++c) {
      EXPECT_EQ(zrz_worksheet_write_number(ws, 2, c, c + 1.0, nullptr), ZRZ_OK);
    }
    EXPECT_EQ(zrz_worksheet_write_number(ws, 4096, 129, 4097, nullptr), ZRZ_OK);
    EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    return path;
  }

  static void expect_values(const std::vector<std::vector<std::string>>& rows, const char* reader,
                            bool gnumeric) {
    ASSERT_GE(rows.size(), 2u) << reader;
    for (const Reach& k : reaches()) {
      if (gnumeric && !k.gnumeric) continue;
      ASSERT_GT(rows[1].size(), k.column) << reader;
      EXPECT_EQ(rows[1][k.column], number_text(k.value))
          << reader << ": " << column_name(k.column) << "2 " << k.text.substr(0, 40);
    }
  }

  static std::string number_text(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }

  TempDir dir_;
};

TEST_F(FormulaReach, TheCompilerRefusesWhatLibreOfficeReadsAsAnotherCell) {
  // GR2 naming A1 is 199 columns left; DY1 from A2 128 right; a row 4096
  // down; 99 deep; 8001
  // parts; 128 arguments.
  const struct {
    uint32_t row;
    uint16_t column;
    std::string text;
    zrz_error error;
  } refused[] = {
      {1, 199, "+A1", ZRZ_ERROR_BAD_REFERENCE},
      {1, 0, "+DY1", ZRZ_ERROR_BAD_REFERENCE},
      {1, 0, "+A4098", ZRZ_ERROR_BAD_REFERENCE},
      {1, 0, std::string(99, '(') + "1" + std::string(99, ')'), ZRZ_ERROR_FORMULA_TOO_LONG},
      {1, 0, "1" + repeated("+1", 4000), ZRZ_ERROR_FORMULA_TOO_LONG},
      {1, 0, "@SUM(1" + repeated(",1", 127) + ")", ZRZ_ERROR_ARGUMENT_COUNT},
  };
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open(dir_.file("refused.wk1").string().c_str(), nullptr, &ws), ZRZ_OK);
  for (const auto& k : refused) {
    EXPECT_EQ(zrz_worksheet_write_formula(ws, k.row, k.column, k.text.c_str(), 0.0, nullptr),
              k.error)
        << k.text.substr(0, 40);
    EXPECT_NE(std::string(zrz_worksheet_formula_error_message(ws)).find("LibreOffice"),
              std::string::npos)
        << zrz_worksheet_formula_error_message(ws);
  }
  // Written absolute, the column reaches.
  EXPECT_EQ(zrz_worksheet_write_formula(ws, 1, 199, "+$A1", 0.0, nullptr), ZRZ_OK);
  // Close says the first refusal.
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_BAD_REFERENCE);
}

TEST_F(FormulaReach, LibreOfficeRecalculatesThemToWhatTheyMean) {
  ZRZ_REQUIRE(missing_tools({"soffice"}));
  expect_values(parse_csv(libreoffice_csv(write_sheet(), dir_.path().string())), "LibreOffice",
                false);
}

TEST_F(FormulaReach, GnumericRecalculatesThemToWhatTheyMean) {
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  const std::string path = write_sheet();
  expect_values(parse_csv(run_command(
                    "ssconvert --recalc -O format=raw --export-type=Gnumeric_stf:stf_assistant '" +
                    path + "' fd://1 2>/dev/null")),
                "Gnumeric", true);
}
}  // namespace
}  // namespace zrz::testing
