#include "toolkit/tables/field_type.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>

namespace {

using zrz::plaintext::DateOrder;
using zrz::plaintext::FieldKind;
using zrz::plaintext::FieldTyper;
using zrz::plaintext::TypeOptions;
namespace format = zrz::plaintext::cell_format;

struct FieldCase {
  const char* field;
  FieldKind kind;
  double value = 0;
  uint8_t format = 0;
};

constexpr auto L = FieldKind::label;
constexpr auto N = FieldKind::number;
constexpr auto D = FieldKind::date;

void expect_cells(const TypeOptions& options, std::initializer_list<FieldCase> cases) {
  FieldTyper typer(options);
  for (const FieldCase& c : cases) {
    const auto cell = typer.type(0, c.field);
    EXPECT_EQ(cell.kind, c.kind) << "'" << c.field << "'";
    if (cell.kind != c.kind || c.kind == L) continue;
    EXPECT_EQ(std::bit_cast<uint64_t>(cell.value), std::bit_cast<uint64_t>(c.value))
        << "'" << c.field << "' gives " << cell.value;
    EXPECT_EQ(cell.format, c.format) << "'" << c.field << "'";
  }
}

TEST(FieldType, FieldsThatOnlyLookLikeNumbersAreLabels) {
  expect_cells({}, {
                       {"(555) 123 4567", L},
                       {"+4230+00131", L},
                       {"15.03.2024", L},
                       {"192.168.1.1", L},
                       {"1.10.0", L},
                       {"+49 30 1234567", L},
                       {"02134", L},
                       {"007", L},
                       {"0,123", L},
                       {"4111111111111111", L},  // 16 significant digits
                       {"1,23,4", L},
                       {"1234,567", L},
                       {"1,2345", L},
                       {"1,5", L},
                       {".", L},
                       {"1 000", L},
                       {"--5", L},
                       {"(-5)", L},
                       {"5-", L},
                       {"$5$", L},
                       {"$5%", L},
                       {"1,000e3", L},
                       {"1e", L},
                       {"1e309", L},   // beyond the largest double
                       {"1e-400", L},  // below the smallest
                       {"12abc", L},
                       {"0x1F", L},
                       {"inf", L},
                       {"5 %", L},
                       {"  ", L},
                   });
}

TEST(FieldType, WholeNumbersKeepTheirValueAndNotation) {
  expect_cells({}, {
                       {"0.1", N, 0.1, format::FIXED | 1},
                       {" 42 ", N, 42, format::FIXED},
                       {"0", N, 0, format::FIXED},
                       // The sign of a zero kept, as Python's float('-0') keeps it.
                       {"-0", N, -0.0, format::FIXED},
                       {"-0.0", N, -0.0, format::FIXED | 1},
                       // A point with no decimals after it: a number in every spreadsheet.
                       {"5.", N, 5, format::FIXED},
                       {"-5.", N, -5, format::FIXED},
                       {"1,234.", N, 1234, format::COMMA},
                       {"0.5", N, 0.5, format::FIXED | 1},
                       {".25", N, 0.25, format::FIXED | 2},
                       {"+7", N, 7, format::FIXED},
                       {"-1.250", N, -1.25, format::FIXED | 3},
                       {"123456789012345", N, 123456789012345.0, format::FIXED},
                       {"0.000123456789012345", N, 0.000123456789012345, format::GENERAL},
                       {"1,234,567", N, 1234567, format::COMMA},
                       {"1,234.5", N, 1234.5, format::COMMA | 1},
                       {"-1,234", N, -1234, format::COMMA},
                       {"(1,234)", N, -1234, format::COMMA},
                       {"(5)", N, -5, format::COMMA},
                       {"($1,234.50)", N, -1234.5, format::CURRENCY | 2},
                       {"$1,234.50", N, 1234.5, format::CURRENCY | 2},
                       {"-$5", N, -5, format::CURRENCY},
                       {"$-5", N, -5, format::CURRENCY},
                       {"\u20AC 12.99", N, 12.99, format::CURRENCY | 2},
                       {"12.99 \u20AC", N, 12.99, format::CURRENCY | 2},
                       {"\u00A3100", N, 100, format::CURRENCY},
                       {"100\u00A5", N, 100, format::CURRENCY},
                       {"12.5%", N, 0.125, format::PERCENT | 1},
                       {"7%", N, 0.07, format::PERCENT},
                       {"1e308", N, 1e308, format::SCIENTIFIC},
                       {"1.5E+03", N, 1500, format::SCIENTIFIC | 1},
                       {"4.9e-324", N, std::bit_cast<double>(uint64_t{1}), format::SCIENTIFIC | 1},
                       {"1e-310", N, 1e-310, format::SCIENTIFIC},  // subnormal
                       // 17 significant digits, 16 decimals: more than a format shows.
                       {"2.2250738585072011e-308", N, std::bit_cast<double>(0x000FFFFFFFFFFFFFULL),
                        format::GENERAL},
                   });
  // The nearest double to the decimal, all eight bytes.
  FieldTyper typer({});
  EXPECT_EQ(std::bit_cast<uint64_t>(typer.type(0, "0.1").value), 0x3FB999999999999AULL);
}

// The fields of today's exports (doubles as Python and databases write
// them, zero-padded amounts, database date-times, scientific notation) and
// the codes that only look like them. Values by Python's float().
TEST(FieldType, FieldsOfTodaysExports) {
  const double march_15 = 45366, march_25_2015 = 42088;
  expect_cells(
      {},
      {
          // Decimals of 16 and 17 significant digits: the nearest double.
          {"3.2260000000000004", N, 3.2260000000000004, format::GENERAL},
          {"7.672999999999999", N, 7.672999999999999, format::FIXED | 15},
          {"-0.30000000000000004", N, -0.30000000000000004, format::GENERAL},
          {"1.2345678901234567", N, 1.2345678901234567, format::GENERAL},
          {"4111111111111111.0", N, 4111111111111111.0, format::FIXED | 1},
          {"-1,234,567,890,123.4567", N, -1234567890123.4568, format::COMMA | 4},
          {"12.345678901234567%", N, 0.12345678901234566, format::PERCENT | 15},
          {"$1234567890123.4567", N, 1234567890123.4568, format::CURRENCY | 4},
          // Past 17, or an integer past 15: digits a double would not keep.
          {"1.23456789012345678", L},
          {"0.30000000000000000444", L},
          {"1234567890123456", L},
          {"12345678901234567", L},
          {"1234567890123456e2", L},
          // Zero-padded decimals are amounts; padded integers stay codes.
          {"000879.17", N, 879.17, format::FIXED | 2},
          {"-000879.17", N, -879.17, format::FIXED | 2},
          {"00.5", N, 0.5, format::FIXED | 1},
          {"000879", L},
          {"0001234567890123.456", L},  // padded, 16 significant digits
          {"0,123.5", L},
          {"000879.17e2", L},
          // Date-times with a fractional second keep the fraction.
          {"2015-03-25 13:55:05.000", D, march_25_2015 + (50105 + 0.0) / 86400, format::DATE_DMY},
          {"2024-03-15T13:30:00.250", D, march_15 + (48600 + 0.25) / 86400, format::DATE_DMY},
          {"2024-03-15 13:30:00.123456789", D, march_15 + (48600 + 0.123456789) / 86400,
           format::DATE_DMY},
          {"2024-03-15T13:30:00.", L},
          {"2024-03-15T13:30.5", L},
          {"2024-03-15T13:30:00,250", L},
          {"2024-03-15T13:30:00.250Z", L},
          {"2024-03-15 13:30:60.5", L},
          // Scientific cells show the significant digits written.
          {"12345e2", N, 1234500, format::SCIENTIFIC | 4},
          {"5885E9", N, 5885e9, format::SCIENTIFIC | 3},
          {"1.50E+03", N, 1500, format::SCIENTIFIC | 2},
          {"1200e3", N, 1.2e6, format::SCIENTIFIC | 3},
          {"0.00123e5", N, 123, format::SCIENTIFIC | 2},
          {"-2.5E-3", N, -0.0025, format::SCIENTIFIC | 1},
          {"1.000000e-05", N, 1e-5, format::SCIENTIFIC | 6},
          {"1.2345678901234567e5", N, 123456.78901234567, format::GENERAL},
          {"1E0", N, 1, format::SCIENTIFIC},
          {"1E10", N, 1e10, format::SCIENTIFIC},
          // Codes: a zero before an exponent, an exponent padded with a
          // zero, unless a sign shows printf's way of writing numbers.
          {"0E01", L},
          {"0E00", L},
          {"0E7F", L},
          {"0e5", L},
          {"0.0E3", L},
          {"1E00", L},
          {"1E01", L},
          {"2e05", L},
          {"1E+00", N, 1, format::SCIENTIFIC},
          {"0.000000e+00", N, 0, format::SCIENTIFIC | 6},
          {"3.5e-07", N, 3.5e-7, format::SCIENTIFIC | 1},
      });
}

TEST(FieldType, DecimalCommaSwapsPointAndGroups) {
  TypeOptions options;
  options.decimal_comma = true;
  expect_cells(options, {
                            {"1,5", N, 1.5, format::FIXED | 1},
                            {"1.234,5", N, 1234.5, format::COMMA | 1},
                            {"(1.234)", N, -1234, format::COMMA},
                            {"1.234,50 \u20AC", N, 1234.5, format::CURRENCY | 2},
                            {"1.5", L},
                            {"1,234.5", L},
                        });
}

TEST(FieldType, GivenCurrencyIsTakenBesideTheCommonOnes) {
  TypeOptions options;
  options.currency = "CHF";
  expect_cells(options, {
                            {"CHF 1,200", N, 1200, format::CURRENCY},
                            {"1200CHF", N, 1200, format::CURRENCY},
                            {"$3", N, 3, format::CURRENCY},
                            {"kr 5", L},
                        });
}

TEST(FieldType, IsoDatesBecomeLotusSerials) {
  expect_cells({}, {
                       {"1900-01-01", D, 1, format::DATE_DMY},
                       {"1900-02-28", D, 59, format::DATE_DMY},
                       {"1900-02-29", D, 60, format::DATE_DMY},  // a day that 1-2-3 counts
                       {"1900-03-01", D, 61, format::DATE_DMY},
                       {"2024-03-15", D, 45366, format::DATE_DMY},
                       {"2024-02-29", D, 45351, format::DATE_DMY},
                       {"2099-12-31", D, 73050, format::DATE_DMY},
                       {"2024-03-15T12:00", D, 45366.5, format::DATE_DMY},
                       {"2024-03-15 06:00:00", D, 45366.25, format::DATE_DMY},
                       {"2024-02-30", L},
                       {"2023-02-29", L},
                       {"2100-02-29", L},
                       {"2024-13-01", L},
                       {"2024-00-10", L},
                       {"1899-12-31", L},
                       {"2100-01-01", L},
                       {"2024-3-15", L},
                       {"2024-03-15T24:00", L},
                       {"2024-03-15T10:30Z", L},
                       {"2024-03-15T10:60", L},
                       {"03/15/2024", L},
                   });
}

TEST(FieldType, OtherDateSpellingsNeedTheOrderNamed) {
  struct OrderCase {
    DateOrder order;
    FieldCase cell;
  };
  for (const auto& [order, c] : {
           OrderCase{DateOrder::dmy, {"15.03.2024", D, 45366, format::DATE_DMY}},
           OrderCase{DateOrder::dmy, {"1/3/2024", D, 45352, format::DATE_DMY}},
           OrderCase{DateOrder::dmy, {"31.02.2024", L}},
           OrderCase{DateOrder::dmy, {"15.03/2024", L}},
           OrderCase{DateOrder::dmy, {"15.03.24", L}},
           OrderCase{DateOrder::mdy, {"03/15/2024", D, 45366, format::DATE_DMY}},
           OrderCase{DateOrder::mdy, {"03/15/2024 12:00", D, 45366.5, format::DATE_DMY}},
           OrderCase{DateOrder::mdy, {"15/03/2024", L}},
           OrderCase{DateOrder::ymd, {"2024/03/15", D, 45366, format::DATE_DMY}},
           OrderCase{DateOrder::ymd, {"2024-03-15", D, 45366, format::DATE_DMY}},
       }) {
    TypeOptions options;
    options.dates = order;
    expect_cells(options, {c});
  }
}

TEST(FieldType, LabelsByChoiceAndEmptyFieldsNoCell) {
  TypeOptions options;
  options.text_columns = {false, true};
  FieldTyper typer(options);
  EXPECT_EQ(typer.type(0, "12").kind, FieldKind::number);
  EXPECT_EQ(typer.type(1, "12").kind, FieldKind::label);
  EXPECT_EQ(typer.type(1, "12").label, "12");
  EXPECT_EQ(typer.type(2, "2024-03-15").kind, FieldKind::date);
  EXPECT_EQ(typer.type(0, "").kind, FieldKind::empty);

  options.no_inference = true;
  FieldTyper labels(options);
  for (const char* field : {"12", "2024-03-15", "$5"}) {
    const auto cell = labels.type(0, field);
    EXPECT_EQ(cell.kind, FieldKind::label) << field;
    EXPECT_EQ(cell.label, field);
  }
  EXPECT_EQ(labels.type(0, " Caf\u00E9 ").label, " Caf\x82 ");
}

}  // namespace

namespace {

TEST(FieldType, EveryDecimalIsTheDoubleNearestToIt) {
  // Decimals of up to 18 digits with the point anywhere:
  // each must come out as the double the standard library reads, bit for bit.
  uint64_t seed = 1994;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 11;
  };
  const TypeOptions options;
  for (int k = 0; k < 200000; ++k) {
    const int digits = 1 + static_cast<int>(next() % 18);
    std::string text = std::to_string(1 + next() % 9);
    for (int d = 1; d < digits; ++d) text += static_cast<char>('0' + next() % 10);
    const std::size_t point = next() % (text.size() + 1);
    const bool decimal = point > 0 && point < text.size();
    if (decimal) text.insert(point, ".");
    if (next() % 4 == 0) text.insert(0, "-");
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto cell = zrz::plaintext::number_of(text, options);
    // Decimals of up to 17 significant digits, whole numbers of up to 15.
    if (digits > (decimal ? 17 : 15)) {
      EXPECT_FALSE(cell.has_value()) << text;
      continue;
    }
    ASSERT_TRUE(cell.has_value()) << text;
    EXPECT_EQ(std::bit_cast<uint64_t>(cell->value), std::bit_cast<uint64_t>(expected)) << text;
  }
}

}  // namespace
