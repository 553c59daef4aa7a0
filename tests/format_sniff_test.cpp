#include "toolkit/tables/format_sniff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/reference_format_sniff.h"

namespace {

using zrz::plaintext::BinaryKind;
using zrz::plaintext::detect_input;
using zrz::plaintext::Detection;
using zrz::plaintext::DetectionGiven;
using zrz::plaintext::TableKind;
using zrz::plaintext::TextEncoding;
using What = Detection::What;

std::string bytes(const char* data, std::size_t size) { return std::string(data, size); }

TEST(FormatSniff, ChoosesTheSeparatorTheLinesAgreeOn) {
  struct Case {
    const char* name;
    std::string block;
    bool whole;
    What what;
    TableKind kind;
    char delimiter;
    bool decimal_comma;
    std::string candidates;
  };
  const std::vector<Case> cases = {
      {"commas", "a,b,c\n1,2,3\n", true, What::table, TableKind::csv, ',', false, ""},
      {"tabs, commas inside", "name\tnote\nSmith, Jo\t1,250.50\nLee\tx\n", true, What::table,
       TableKind::tsv, '\t', false, ""},
      {"quoted fields hold the others", "a,b\n\"x;y\",\"p|q\"\n\"1\t2\",3\n", true, What::table,
       TableKind::csv, ',', false, ""},
      {"quoted tabs make TSV quoted", "a\tb\n\"x\ty\"\t2\n", true, What::table, TableKind::csv,
       '\t', false, ""},
      {"semicolons with decimal commas", "Artikel;Preis\nTee;3,50\nKaffee;1.234,56\n", true,
       What::table, TableKind::csv, ';', true, ""},
      {"decimal commas, no header", "Tee;3,50\nKaffee;4,20\n", true, What::table, TableKind::csv,
       ';', true, ""},
      {"semicolons with decimal points", "a;b\nx;3.50\ny;1,234.5\n", true, What::table,
       TableKind::csv, ';', false, ""},
      {"ragged rows", "a,b,c,d\n1,2\n3,4,5\n6,7,8,9\n", true, What::table, TableKind::csv, ',',
       false, ""},
      {"pipes", "id|name\n1|Ann\n", true, What::table, TableKind::csv, '|', false, ""},
      {"colons when nothing else", "root:x:0:0\nbin:x:1:1\n", true, What::table, TableKind::csv,
       ':', false, ""},
      {"times are no colon-separated table", "12:30:05 started\n12:31:10 stopped\n", true,
       What::table, TableKind::text, '\t', false, ""},
      {"times beside commas", "at,what\n12:30,lunch\n13:45,tea\n", true, What::table,
       TableKind::csv, ',', false, ""},
      {"one column", "Name\nAlice\nBob, Jr\nCarol\n", true, What::table, TableKind::text, '\t',
       false, ""},
      {"one column quoted", "Name\n\"Smith, Jo\"\nLee\n", true, What::table, TableKind::csv, ',',
       false, ""},
      {"one line", "a;b;c", true, What::table, TableKind::csv, ';', false, ""},
      {"one line cut short counts not", "a;b;c", false, What::table, TableKind::text, '\t', false,
       ""},
      {"the block's cut line is left out", "a,b\nc,d\nno comma here", false, What::table,
       TableKind::csv, ',', false, ""},
      {"undecided", "a;b,c\nd;e,f\n", true, What::undecided, TableKind::text, '\t', false, ",;"},
      // Free text holding commas and semicolons between tabs: the tab splits
      // every line into five fields; a comma or semicolon before a space is
      // the punctuation of the text.
      {"tabs around free text with commas and semicolons",
       "Smith, John\tLondon, UK\tEngineer; Manager\tSales, Europe\t2019\n"
       "Smith, John\tLondon, UK\tEngineer; Manager\tSales, Europe\t2019\n"
       "Smith, John\tLondon, UK\tEngineer; Manager\tSales, Europe\t2019\n"
       "Smith, John\tLondon, UK\tEngineer; Manager\tSales, Europe\t2019\n",
       true, What::table, TableKind::tsv, '\t', false, ""},
      {"tabs on every line beat commas on some",
       "id\tnote\tplace\n1\tred, blue, green\tOslo\n2\tnone\tRome\n3\ta,b\tBonn\n", true,
       What::table, TableKind::tsv, '\t', false, ""},
      {"R's write.table with tabs: quoted names", "\"x\"\t\"y\"\n\"1000_at\"\t1.5\t2\n", true,
       What::table, TableKind::csv, '\t', false, ""},
      {"empty", "", true, What::table, TableKind::text, '\t', false, ""},
      {"document", "text \x1b\x1dHNL\x1e", false, What::document, TableKind::text, '\t', false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Detection d = detect_input(c.block, c.whole, {});
    EXPECT_EQ(d.what, c.what);
    if (c.what == What::undecided) {
      EXPECT_EQ(d.candidates, c.candidates);
      continue;
    }
    if (c.what != What::table) continue;
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.delimiter, c.delimiter);
    EXPECT_EQ(d.decimal_comma, c.decimal_comma);
  }
}

// Whole numbers grouped by points under a semicolon are German counts
// (LibreOffice in a German locale reads 1.513 as 1513); a choice the
// first lines leave open is a doubt.
TEST(FormatSniff, TheDecimalMarkAndItsDoubts) {
  struct Case {
    const char* name;
    const char* block;
    bool decimal_comma;
    bool doubt;
  };
  const std::vector<Case> cases = {
      {"grouped integers under ';'", "Ort;Anzahl\nA;1.513\nB;53.940\nC;2.000.000\n", true, false},
      {"grouped integers beside decimal commas", "a;b\nx;1.513\ny;3,50\n", true, false},
      {"a decimal point against grouped integers", "a;b\nx;1.513\ny;2.5\nz;3.25\n", false, true},
      {"decimal commas against a decimal point", "a;b\nx;3,50\ny;4,25\nz;2.5\n", true, true},
      {"groups of two digits are decimals", "a;b\nx;1.51\ny;2.25\n", false, false},
      {"grouped integers under a tab, no evidence", "a\tb\nx\t1.513\n", false, true},
      {"plain numbers, nothing to doubt", "a;b\nx;12\ny;7\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Detection d = detect_input(c.block, true, {});
    ASSERT_EQ(d.what, What::table);
    EXPECT_EQ(d.decimal_comma, c.decimal_comma);
    EXPECT_EQ(d.decimal_doubt, c.doubt);
  }
}

// What a block read as one column shows of another shape: a quote the
// look never closes, and runs of spaces splitting every line alike.
TEST(FormatSniff, OneColumnSaysWhatItPassedOver) {
  struct Case {
    const char* name;
    std::string block;
    bool whole;
    uint64_t open_quote_line;
    uint32_t spaced_fields;
  };
  const std::vector<Case> cases = {
      {"a quote opened on line 2", "Title\n\"A,1\nB,2\nC,3\n", false, 2, 0},
      {"a quote on the first line", "\"Name,Wert\nA,1\n", false, 1, 0},
      {"aligned columns", "name  x   y\nab    1   2\ncde   3   4\n", true, 0, 3},
      {"single spaces alike", "a b\nc d\n", true, 0, 2},
      {"spaces that disagree", "one two\nthree\n", true, 0, 0},
      {"one line", "a b c\n", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Detection d = detect_input(c.block, c.whole, {});
    ASSERT_EQ(d.what, What::table);
    EXPECT_TRUE(d.one_column);
    EXPECT_EQ(d.open_quote_line, c.open_quote_line);
    EXPECT_EQ(d.spaced_fields, c.spaced_fields);
  }
}

TEST(FormatSniff, TheUsersWordAndTheNameDecide) {
  DetectionGiven named_csv;
  named_csv.kind_hint_given = true;
  named_csv.kind_hint = TableKind::csv;
  const Detection tie = detect_input("a;b,c\nd;e,f\n", true, named_csv);
  EXPECT_EQ(tie.what, What::table);
  EXPECT_EQ(tie.delimiter, ',');

  DetectionGiven semicolon;
  semicolon.delimiter = ';';
  semicolon.decimal_given = true;  // a decimal point, said
  const Detection d = detect_input("Tee;3,50\nKaffee;4,20\n", true, semicolon);
  EXPECT_EQ(d.delimiter, ';');
  EXPECT_FALSE(d.decimal_comma);
}

TEST(FormatSniff, TellsTheEncodingAndWhatBinaryDataSeemsToBe) {
  struct Case {
    const char* name;
    std::string block;
    What what;
    BinaryKind binary;
    TextEncoding encoding;
    bool guessed;
    bool whole = true;
  };
  // UTF-16 of "a;b\n" in both byte orders, with and without the mark.
  const std::string le = bytes(
      "\xFF\xFE"
      "a\0;\0b\0\n\0",
      10);
  const std::string be = bytes(
      "\xFE\xFF"
      "\0a\0;\0b\0\n",
      10);
  const std::vector<Case> cases = {
      {"UTF-8", "Caf\xC3\xA9;1\n", What::table, BinaryKind::none, TextEncoding::utf8, false},
      {"UTF-8 with BOM",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9;1\n",
       What::table, BinaryKind::none, TextEncoding::utf8, false},
      {"UTF-8 cut by the block", "ok;1\nCaf\xC3", What::table, BinaryKind::none, TextEncoding::utf8,
       false, false},
      {"cp1252",
       "Caf\xE9;\x80"
       "5\n",
       What::table, BinaryKind::none, TextEncoding::cp1252, true},
      // Python's UTF-8 decoder refuses both: U+0800 in four bytes, and the
      // surrogate U+D800.
      {"an overlong sequence", "Caf\xF0\x80\xA0\x80;1\n", What::table, BinaryKind::none,
       TextEncoding::cp1252, true},
      {"a surrogate", "Caf\xED\xA0\x80;1\n", What::table, BinaryKind::none, TextEncoding::cp1252,
       true},
      {"UTF-16 LE", le, What::table, BinaryKind::none, TextEncoding::utf16le, false},
      {"UTF-16 BE", be, What::table, BinaryKind::none, TextEncoding::utf16be, false},
      {"UTF-16 without its mark", le.substr(2), What::binary, BinaryKind::utf16, TextEncoding::utf8,
       false},
      {"xlsx", bytes("PK\x03\x04\x14\0\x06\0", 8), What::binary, BinaryKind::zip,
       TextEncoding::utf8, false},
      {"xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", What::binary, BinaryKind::ole, TextEncoding::utf8,
       false},
      {"worksheet", bytes("\0\0\2\0\6\4\6\0", 8), What::binary, BinaryKind::worksheet,
       TextEncoding::utf8, false},
      {"NUL in text", bytes("a,b\nc,\0\n", 8), What::binary, BinaryKind::nul, TextEncoding::utf8,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Detection d = detect_input(c.block, c.whole, {});
    EXPECT_EQ(d.what, c.what);
    EXPECT_EQ(d.binary, c.binary);
    if (c.what != What::table) continue;
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.encoding_guessed, c.guessed);
    EXPECT_EQ(d.delimiter, ';');
  }
  // UTF-16 named by the user: the byte order from the NUL bytes.
  DetectionGiven utf16;
  utf16.encoding_given = true;
  utf16.encoding = TextEncoding::utf16le;
  EXPECT_EQ(detect_input(be.substr(2), true, utf16).encoding, TextEncoding::utf16be);
  EXPECT_EQ(detect_input(be.substr(2), true, utf16).delimiter, ';');
}

}  // namespace

// The detection against the earlier one, kept verbatim as the reference:
// every decision the same, on the corpora's tables, real tables where they
// are installed and generated ones, cut at many places, under every kind
// of word the user can give.
namespace reference_comparison {

namespace fs = std::filesystem;
using zrz::testing::reference::detect_input;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<DetectionGiven> givens() {
  std::vector<DetectionGiven> all(1);
  auto with = [&](auto change) {
    DetectionGiven g;
    change(g);
    all.push_back(g);
  };
  with([](DetectionGiven& g) { g.kind_hint_given = true, g.kind_hint = TableKind::csv; });
  with([](DetectionGiven& g) { g.kind_hint_given = true, g.kind_hint = TableKind::tsv; });
  with([](DetectionGiven& g) { g.kind_hint_given = true, g.kind_hint = TableKind::text; });
  for (const char c : std::string_view(",;\t|:\"x"))
    with([&](DetectionGiven& g) { g.delimiter = c; });
  with([](DetectionGiven& g) { g.decimal_given = true, g.decimal_comma = true; });
  with([](DetectionGiven& g) { g.decimal_given = true, g.decimal_comma = false; });
  with([](DetectionGiven& g) { g.encoding_given = true, g.encoding = TextEncoding::cp1252; });
  with([](DetectionGiven& g) { g.encoding_given = true, g.encoding = TextEncoding::utf16le; });
  with([](DetectionGiven& g) { g.skip_lines = 1; });
  with([](DetectionGiven& g) { g.skip_lines = 3, g.comment = '#'; });
  with([](DetectionGiven& g) { g.comment = ';'; });
  return all;
}

// Compares the two detections of a block, whole and cut by the block's
// end, under every given word; false at the first difference.
bool same_detections(const std::string& name, std::string_view block, bool all_givens = true) {
  static const std::vector<DetectionGiven> every = givens();
  const std::size_t count = all_givens ? every.size() : 1;
  for (std::size_t k = 0; k < count; ++k) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(name + ", given " + std::to_string(k) + (whole ? ", whole" : ", cut"));
      const Detection want = reference_comparison::detect_input(block, whole, every[k]);
      const Detection got = zrz::plaintext::detect_input(block, whole, every[k]);
      EXPECT_EQ(got.what, want.what);
      EXPECT_EQ(got.binary, want.binary);
      EXPECT_EQ(got.encoding, want.encoding);
      EXPECT_EQ(got.encoding_guessed, want.encoding_guessed);
      EXPECT_EQ(got.kind, want.kind);
      EXPECT_EQ(got.delimiter, want.delimiter);
      EXPECT_EQ(got.decimal_comma, want.decimal_comma);
      EXPECT_EQ(got.one_column, want.one_column);
      EXPECT_EQ(got.candidates, want.candidates);
      if (::testing::Test::HasFailure()) return false;
    }
  }
  return true;
}

// A block's first 64 KiB, as a conversion looks at them, and shorter cuts.
void compare_cuts(const std::string& name, const std::string& text) {
  const std::string block = text.substr(0, 64 * 1024);
  if (!same_detections(name, block)) return;
  for (const std::size_t cut : {1, 2, 3, 7, 64, 200, 1000, 4096, 20000}) {
    if (cut >= block.size()) break;
    if (!same_detections(name + " cut at " + std::to_string(cut), block.substr(0, cut))) return;
  }
}

// Fields of every shape a number or near-number takes, labels, quotes,
// separators and line ends, bytes past ASCII valid and not.
class TableMaker {
 public:
  explicit TableMaker(uint32_t seed) : random_(seed) {}

  // Two or three short lines of near-numbers, where one field read
  // otherwise turns the separator or the decimal mark.
  std::string close_call() {
    static constexpr std::string_view SEPARATORS = ",\t;|";
    const char sep = SEPARATORS[pick(SEPARATORS.size())];
    std::string out;
    for (std::size_t r = 2 + pick(2); r > 0; --r) {
      for (std::size_t c = 1 + pick(3); c > 0; --c) {
        out += pick(4) == 0 ? field(sep) : near_number();
        if (c > 1) out += sep;
      }
      out += '\n';
    }
    return out;
  }

  std::string table() {
    static constexpr std::string_view SEPARATORS = ",\t;|: ";
    const char sep = SEPARATORS[pick(SEPARATORS.size())];
    const char other = SEPARATORS[pick(SEPARATORS.size())];
    const std::size_t rows = 1 + pick(40);
    const std::size_t columns = 1 + pick(8);
    const bool ragged = pick(4) == 0;
    const char* const line_end = pick(3) == 0 ? "\r\n" : pick(5) == 0 ? "\r" : "\n";
    std::string out;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t n = ragged ? 1 + pick(columns) : columns;
      for (std::size_t c = 0; c < n; ++c) {
        if (c > 0) out += pick(30) == 0 ? other : sep;
        out += field(sep);
      }
      if (pick(20) == 0) out += line_end;  // an empty line
      out += line_end;
    }
    if (pick(3) == 0) out.resize(pick(out.size() + 1));
    return out;
  }

 private:
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : random_() % n; }

  std::string digits(std::size_t n) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
    return d;
  }

  // The pieces of numbers in any order: signs, parentheses, currencies,
  // digits with and without groups, points, exponents, percent signs and
  // spaces, now and then another character.
  std::string near_number() {
    static const std::vector<std::string> PIECES = {"-",
                                                    "+",
                                                    "(",
                                                    ")",
                                                    "$",
                                                    "\xE2\x82\xAC",
                                                    "\xC2\xA3",
                                                    "\xC2\xA5",
                                                    "%",
                                                    " ",
                                                    "\t",
                                                    ".",
                                                    ",",
                                                    "e",
                                                    "E",
                                                    "e+",
                                                    "E-",
                                                    "e0",
                                                    "0",
                                                    "00",
                                                    "1",
                                                    "12",
                                                    "123",
                                                    "1234",
                                                    "1.234",
                                                    "1,234",
                                                    "0.5",
                                                    "3,50",
                                                    "1e400",
                                                    "1e-400",
                                                    "x",
                                                    "\xC3\xA9",
                                                    "/",
                                                    ":",
                                                    "12345678901234567"};
    std::string f;
    for (std::size_t k = 1 + pick(6); k > 0; --k) f += PIECES[pick(PIECES.size())];
    return f;
  }

  std::string field(char sep) {
    static const std::vector<std::string> PIECES = {"0",
                                                    "1",
                                                    "12",
                                                    "123",
                                                    "1234",
                                                    "00",
                                                    "007",
                                                    ".",
                                                    ",",
                                                    "-",
                                                    "+",
                                                    "(",
                                                    ")",
                                                    "$",
                                                    "%",
                                                    "e",
                                                    "E",
                                                    "e+",
                                                    "E-",
                                                    " ",
                                                    "\t",
                                                    "\"",
                                                    "\"\"",
                                                    "x",
                                                    "ab",
                                                    "\xC3\xA9",
                                                    "\xE2\x82\xAC",
                                                    "\xC2\xA3",
                                                    "\xE9",
                                                    "\x80",
                                                    "\xC3",
                                                    ":",
                                                    ";",
                                                    "|",
                                                    "/",
                                                    "12:30",
                                                    "2024-03-15",
                                                    "1999-02-29",
                                                    "T",
                                                    "1e400",
                                                    "1e-400",
                                                    "#",
                                                    "\x1b",
                                                    std::string(1, '\0')};
    std::string f;
    switch (pick(12)) {
      case 0:
        return "";
      case 1:  // a decimal, with point or comma
        return (pick(4) == 0 ? "-" : "") + digits(1 + pick(6)) + (pick(2) ? "." : ",") +
               digits(pick(4));
      case 2: {  // thousands groups
        f = digits(1 + pick(3));
        for (std::size_t g = pick(4); g > 0; --g) f += (pick(2) ? "," : ".") + digits(pick(5));
        if (pick(2)) f += (pick(2) ? "." : ",") + digits(1 + pick(3));
        return f;
      }
      case 3:  // money and percents
        return std::string(pick(2) ? "$" : "") + (pick(3) == 0 ? "(" : "") + digits(1 + pick(4)) +
               (pick(2) ? "." + digits(2) : "") + (pick(3) == 0 ? "%" : "") +
               (pick(3) == 0 ? ")" : "");
      case 4:  // a quoted field, maybe holding the separator
        return "\"" + field(sep) + std::string(pick(2) ? 1 : 0, sep) + field(sep) +
               (pick(8) ? "\"" : "");
      case 5:  // a label
        return pick(2) ? "Name" : "caf\xC3\xA9 au lait";
      case 6:
        return digits(4) + "-" + digits(2) + "-" + digits(2) + (pick(3) == 0 ? " 12:30:05" : "");
      default:
        for (std::size_t k = 1 + pick(5); k > 0; --k) f += PIECES[pick(PIECES.size())];
        return f;
    }
  }

  std::mt19937 random_;
};

TEST(FormatSniff, DecidesAsTheEarlierDetectionOnTheCorpora) {
  const fs::path root = ZRZ_SOURCE_DIR;
  std::vector<fs::path> files;
  for (const char* folder : {"tests/data", "examples", "fuzz/corpus/table"}) {
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // The real tables of the corpus test, where their packages are installed.
  const std::string vega = "/usr/lib/python3/dist-packages/vega_datasets/_data/";
  for (const std::string& path :
       {std::string("/usr/share/zoneinfo/zone1970.tab"),
        std::string("/usr/share/zoneinfo/iso3166.tab"),
        std::string("/usr/share/distro-info/debian.csv"), vega + "airports.csv",
        vega + "us-employment.csv", vega + "stocks.csv", vega + "seattle-weather.csv",
        vega + "seattle-temps.csv", vega + "sf-temps.csv", vega + "iowa-electricity.csv"}) {
    if (fs::exists(path)) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 6U);
  for (const fs::path& path : files) {
    const std::string text = file_text(path);
    compare_cuts(path.filename().string(), text);
    // The same table as European spreadsheets write it: ';' between the
    // fields, decimal commas.
    std::string european = text;
    for (char& c : european) c = c == ',' ? ';' : c == '.' ? ',' : c;
    compare_cuts(path.filename().string() + " (;)", european);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(FormatSniff, DecidesAsTheEarlierDetectionOnGeneratedTables) {
  TableMaker maker(1994);
  for (int k = 0; k < 4000; ++k) {
    const std::string table = maker.table();
    if (!same_detections("table " + std::to_string(k), table, k % 8 == 0)) {
      ADD_FAILURE() << "the table: " << ::testing::PrintToString(table);
      return;
    }
  }
  for (int k = 0; k < 100000; ++k) {
    const std::string table = maker.close_call();
    if (!same_detections("close call " + std::to_string(k), table, k % 50 == 0)) {
      ADD_FAILURE() << "the table: " << ::testing::PrintToString(table);
      return;
    }
  }
}

}  // namespace reference_comparison
