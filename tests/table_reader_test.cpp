#include "toolkit/tables/table_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zrz::plaintext::TableKind;
using zrz::plaintext::TableOptions;
using zrz::plaintext::TableReader;
using zrz::plaintext::TableStats;
using zrz::plaintext::TextEncoding;

using Rows = std::vector<std::vector<std::string>>;

class CollectingSink : public zrz::plaintext::TableSink {
 public:
  void row_start(uint64_t row) override {
    EXPECT_EQ(row, rows.size());
    rows.emplace_back();
  }
  void field(uint32_t column, std::string_view text) override {
    EXPECT_EQ(column, rows.back().size());
    rows.back().emplace_back(text);
  }
  void row_end() override {}
  Rows rows;
};

struct Read {
  Rows rows;
  TableStats stats;
};

// Feeds the input in blocks of the given sizes (the rest at once after them).
Read read(std::string_view input, const TableOptions& options,
          std::vector<std::size_t> blocks = {}) {
  CollectingSink sink;
  TableReader reader(options, sink);
  const auto* data = reinterpret_cast<const uint8_t*>(input.data());
  std::size_t at = 0;
  for (const std::size_t b : blocks) {
    reader.feed(data + at, b);
    at += b;
  }
  reader.feed(data + at, input.size() - at);
  reader.finish();
  return {sink.rows, reader.stats()};
}

TableOptions csv() { return {}; }
TableOptions tsv() {
  TableOptions o;
  o.kind = TableKind::tsv;
  return o;
}

struct TableCase {
  const char* name;
  TableOptions options;
  std::string input;
  Rows rows;
};

TEST(TableReader, FieldsAndRowsOfEachKind) {
  TableOptions semicolon = csv();
  semicolon.delimiter = ';';
  TableOptions text = tsv();
  text.kind = TableKind::text;
  TableOptions skipping = csv();
  skipping.skip_lines = 2;
  skipping.comment = '#';
  const TableCase cases[] = {
      {"plain csv", csv(), "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"no last line end", csv(), "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"CRLF and CR", csv(), "a\r\nb\rc\r\n", {{"a"}, {"b"}, {"c"}}},
      {"empty fields", csv(), ",a,,\n,\n", {{"", "a", "", ""}, {"", ""}}},
      {"empty line is a row of no fields", csv(), "a\n\r\n\nb\n", {{"a"}, {}, {}, {"b"}}},
      {"quoted delimiter and quotes",
       csv(),
       "\"a,b\",\"say \"\"hi\"\"\"\n",
       {{"a,b", "say \"hi\""}}},
      {"line ends in quotes become one LF",
       csv(),
       "\"1\n2\r\n3\r4\",x\ny\n",
       {{"1\n2\n3\n4", "x"}, {"y"}}},
      {"tab in quotes", csv(), "\"a\tb\"\n", {{"a\tb"}}},
      {"empty quoted field", csv(), "\"\",a\n", {{"", "a"}}},
      {"stray quote is text", csv(), "ab\"c,5\" in\n", {{"ab\"c", "5\" in"}}},
      {"text after a closing quote", csv(), "\"ab\"c,d\n", {{"abc", "d"}}},
      {"quote closing at the end", csv(), "\"a\"", {{"a"}}},
      {"byte-order mark",
       csv(),
       "\xEF\xBB\xBF"
       "a,b\n",
       {{"a", "b"}}},
      {"semicolons", semicolon, "1,5;\"x;y\"\n", {{"1,5", "x;y"}}},
      // Expected rows as Python's csv reads them with delimiter='\t'.
      {"tsv takes quotes around whole fields, keeps commas",
       tsv(),
       "\"a\"\tb,c\n\td\n",
       {{"a", "b,c"}, {"", "d"}}},
      {"tsv keeps a quote further in a field",
       tsv(),
       "5\" disk\t\"p\tq\"\t\"1.5\"\n",
       {{"5\" disk", "p\tq", "1.5"}}},
      {"text is tab-separated, quotes kept", text, "a b\tc\r\n\"d\"\n", {{"a b", "c"}, {"\"d\""}}},
      {"skipped and comment lines", skipping, "title \"x\nmore\n#c\na\n#d,e\nb\n", {{"a"}, {"b"}}},
  };
  for (const TableCase& c : cases) {
    EXPECT_EQ(read(c.input, c.options).rows, c.rows) << c.name;
  }
}

TEST(TableReader, EverySplitOfTheInputGivesTheSameFields) {
  const std::string input =
      "\xEF\xBB\xBF"
      "caf\xC3\xA9,\"a \"\"b\"\"\r\nc\",\xE2\x82\xAC 5\r\n"
      "x,,\"\"\r\n\r\n\"q\"z,\xF0\x9F\x98\x80\r";
  const Read whole = read(input, csv());
  ASSERT_EQ(whole.rows, (Rows{{"caf\xC3\xA9", "a \"b\"\nc", "\xE2\x82\xAC 5"},
                              {"x", "", ""},
                              {},
                              {"qz", "\xF0\x9F\x98\x80"}}));
  for (std::size_t at = 0; at <= input.size(); ++at) {
    const Read split = read(input, csv(), {at});
    EXPECT_EQ(split.rows, whole.rows) << "split at " << at;
    EXPECT_EQ(split.stats.lines, whole.stats.lines) << "split at " << at;
  }
  EXPECT_EQ(read(input, csv(), std::vector<std::size_t>(input.size(), 1)).rows, whole.rows);
}

TEST(TableReader, LongFieldIsCutAtTheCapAndCounted) {
  TableOptions options = csv();
  options.field_cap = 4;
  const Read r =
      read("ab,\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"\n1234,12345\nx\n", options, {5});
  EXPECT_EQ(r.rows, (Rows{{"ab", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}, {"1234", "1234"}, {"x"}}));
  EXPECT_EQ(r.stats.cut_fields, 2U);
  EXPECT_EQ(r.stats.first_cut_row, 0U);
  EXPECT_EQ(r.stats.first_cut_column, 1U);
}

TEST(TableReader, EncodingsReachTheSinkAsUtf8) {
  TableOptions latin1 = tsv();
  latin1.encoding = TextEncoding::latin1;
  EXPECT_EQ(read("Caf\xE9\t\xF8\n", latin1).rows, (Rows{{"Caf\xC3\xA9", "\xC3\xB8"}}));

  // Windows-1252: the euro sign, curly quotes and the dash of 0x80-0x9F.
  TableOptions cp1252 = tsv();
  cp1252.encoding = TextEncoding::cp1252;
  EXPECT_EQ(read("\x80"
                 "5\t\x93x\x94\x96\xE9\n",
                 cp1252)
                .rows,
            (Rows{{"\xE2\x82\xAC"
                   "5",
                   "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x93\xC3\xA9"}}));

  // UTF-16 in both byte orders, a unit and a surrogate pair split over the
  // blocks, the byte-order mark left out: "\u00E9\tU+1F600\n".
  const std::string le("\xFF\xFE\xE9\x00\t\x00\x3D\xD8\x00\xDE\n\x00", 12);
  const std::string be("\xFE\xFF\x00\xE9\x00\t\xD8\x3D\xDE\x00\x00\n", 12);
  for (const auto& [text, encoding] :
       {std::pair{le, TextEncoding::utf16le}, std::pair{be, TextEncoding::utf16be}}) {
    TableOptions o = tsv();
    o.encoding = encoding;
    EXPECT_EQ(read(text, o, {3, 4}).rows, (Rows{{"\xC3\xA9", "\xF0\x9F\x98\x80"}}));
  }

  // Bytes that are not UTF-8 become '?' each, counted with the first line.
  const Read r = read("ok\nx\xFFy\t\xC3\n\xE2\x82\t\xC0\xAF\n", tsv());
  EXPECT_EQ(r.rows, (Rows{{"ok"}, {"x?y", "?"}, {"?", "?"}}));
  EXPECT_EQ(r.stats.invalid, 4U);
  EXPECT_EQ(r.stats.first_invalid_line, 2U);
  EXPECT_EQ(r.stats.first_invalid_byte, 0xFF);
}

TEST(TableReader, UnclosedQuoteRunsToTheEndAndIsReported) {
  const Read r = read("a\nb,\"c\nd,e\n", csv());
  EXPECT_EQ(r.rows, (Rows{{"a"}, {"b", "c\nd,e\n"}}));
  EXPECT_EQ(r.stats.unclosed_quote_line, 2U);
  EXPECT_EQ(r.stats.lines, 3U);
}

}  // namespace
