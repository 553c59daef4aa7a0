// The reader's exports (zrz_reader_export): CSV and TSV from A1 whatever
// order the cells come in, from a file and from a read function alike;
// JSON Lines that stay UTF-8 whatever the label bytes; a failing host and
// wrong options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "toolkit/reader/row_spill.h"

namespace zrz::testing {
namespace {

std::string le16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string record(unsigned type, const std::string& body) {
  return le16(type) + le16(static_cast<unsigned>(body.size())) + body;
}
std::string head(unsigned format, unsigned column, unsigned row) {
  return std::string(1, static_cast<char>(format)) + le16(column) + le16(row);
}
std::string number(unsigned c, unsigned r, double v) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);
  return record(0x0E, head(0xFF, c, r) + bytes);
}
std::string label(unsigned c, unsigned r, const std::string& prefixed) {
  return record(0x0F, head(0xFF, c, r) + prefixed + '\0');
}
std::string blank(unsigned c, unsigned r) { return record(0x0C, head(0x82, c, r)); }
std::string range(unsigned c0, unsigned r0, unsigned c1, unsigned r1) {
  return record(0x06, le16(c0) + le16(r0) + le16(c1) + le16(r1));
}
std::string sheet(const std::string& records) {
  return record(0x00, le16(0x0406)) + records + record(0x01, "");
}

struct Bytes {
  const std::string* data;
  std::size_t at = 0;
};
int64_t read_bytes(void* user, void* buffer, std::size_t size) {
  auto* b = static_cast<Bytes*>(user);
  const std::size_t n = std::min(size, b->data->size() - b->at);
  std::memcpy(buffer, b->data->data() + b->at, n);
  b->at += n;
  return static_cast<int64_t>(n);
}
int32_t append(void* user, const void* bytes, std::size_t size) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(bytes), size);
  return 0;
}

struct Exported {
  zrz_error error;
  std::string out;
};

// The export of a worksheet's bytes, read from a file or from a function.
Exported exported(const std::string& bytes, bool from_file, int32_t view,
                  int32_t charset = ZRZ_READER_CHARSET_AUTO, const char* file = nullptr) {
  TempDir dir;
  write_file(dir.file("s.wk1"), bytes);
  zrz_reader_options ro;
  zrz_reader_options_init(&ro);
  ro.charset = charset;
  zrz_export_options o;
  zrz_export_options_init(&o);
  o.view = view;
  o.file = file;
  zrz_reader* reader = nullptr;
  Bytes source{&bytes};
  Exported r{};
  r.error = from_file ? zrz_reader_open(dir.file("s.wk1").c_str(), &ro, &reader)
                      : zrz_reader_open_function(read_bytes, &source, &ro, &reader);
  if (r.error == ZRZ_OK) r.error = zrz_reader_export(reader, &o, append, &r.out);
  zrz_reader_close(reader);
  return r;
}

TEST(ReaderExports, TablesRunFromA1WhateverOrderTheCellsComeIn) {
  // Lotus 1-2-3 saves its cells column by column; the writer row by row.
  // Blank cells hold no value: they widen no table.
  struct Case {
    const char* what;
    std::string records;
    const char* csv;
    const char* tsv;
  };
  const std::vector<Case> cases = {
      {"column by column",
       range(0, 0, 2, 2) + label(0, 0, "'x") + number(0, 1, 1) + number(1, 0, 2.5) +
           label(1, 1, "'a,b") + blank(2, 2),
       "x,2.5\n1,\"a,b\"\n", "x\t2.5\n1\ta,b\n"},
      {"row by row, a row left out, no extent",
       label(0, 0, "'say \"hi\"") + label(2, 0, "'tab\there") + number(1, 2, -0.125),
       "\"say \"\"hi\"\"\",,tab\there\n,,\n,-0.125,\n",
       "\"say \"\"hi\"\"\"\t\t\"tab\there\"\n\t\t\n\t-0.125\t\n"},
      {"only blanks", range(0, 0, 1, 1) + blank(1, 1), "", ""},
  };
  for (const Case& c : cases) {
    for (const bool from_file : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (from_file ? " (file)" : " (function)"));
      const Exported csv = exported(sheet(c.records), from_file, ZRZ_EXPORT_CSV);
      EXPECT_EQ(csv.error, ZRZ_OK);
      EXPECT_EQ(csv.out, c.csv);
      const Exported tsv = exported(sheet(c.records), from_file, ZRZ_EXPORT_TSV);
      EXPECT_EQ(tsv.error, ZRZ_OK);
      EXPECT_EQ(tsv.out, c.tsv);
    }
  }
  // Cut short: the cells before the cut, and the damage.
  const std::string whole = sheet(label(0, 0, "'a") + label(0, 1, "'b"));
  const Exported cut = exported(whole.substr(0, whole.size() - 8), false, ZRZ_EXPORT_CSV);
  EXPECT_EQ(cut.error, ZRZ_ERROR_DAMAGED);
  EXPECT_EQ(cut.out, "a\n");
}

TEST(ReaderExports, RowsOutOfOrderComeBackInOrderPastTheMemoryBound) {
  // Column by column, a cell given twice (the later field wins), a row
  // without cells; bounds from all in memory to a band of one row at a
  // time read back from the temporary file.
  const std::vector<std::tuple<uint32_t, uint16_t, std::string>> cells = {
      {0, 0, "a1"}, {3, 0, "a4"}, {1, 0, "a2"}, {0, 1, "b1"}, {3, 1, "b4"}, {1, 0, "A2"},
  };
  for (const std::size_t bound : {std::size_t{1} << 20, std::size_t{200}, std::size_t{1}}) {
    reader::RowSpill spill(bound);
    for (const auto& [row, column, text] : cells) ASSERT_TRUE(spill.add(row, column, text));
    std::string shown;
    ASSERT_TRUE(spill.give_rows([&](uint32_t row, const std::vector<reader::RowSpill::Field>& f) {
      shown += std::to_string(row) + ":";
      for (const auto& field : f)
        shown += " " + std::to_string(field.column) + "=" + std::string(field.text);
      shown += "\n";
      return true;
    }));
    EXPECT_EQ(shown, "0: 0=a1 1=b1\n1: 0=A2\n2:\n3: 0=a4 1=b4\n") << bound;
  }
}

TEST(ReaderExports, JsonLinesStayUtf8WithBytesOfNoCharacterEscaped) {
  // Raw label bytes: 0x82 (no UTF-8 character by itself), C3 A9 (é in
  // UTF-8, kept), ED A0 80 (the UTF-8 form of a surrogate, no character),
  // a backslash, a quote, the control byte 0x01, a line break.
  const std::string records = label(0, 0, "'caf\x82 \xC3\xA9 \xED\xA0\x80 \\\"\x01\r\n");
  const Exported raw = exported(sheet(records), false, ZRZ_EXPORT_JSON_LINES,
                                ZRZ_READER_CHARSET_RAW, "d\xE9j\xE0.wk1");
  EXPECT_EQ(raw.error, ZRZ_OK);
  const std::string text = "\"caf\\udc82 \xC3\xA9 \\udced\\udca0\\udc80 \\\\\\\"\\u0001\\r\\n\"";
  EXPECT_EQ(raw.out,
            "{\"file\":\"d\\udce9j\\udce0.wk1\",\"row\":0,\"col\":0,\"cell\":\"A1\","
            "\"type\":\"label\",\"value\":" +
                text + ",\"text\":" + text + ",\"format\":\"label\",\"align\":\"left\"}\n");
}

TEST(ReaderExports, AFailingHostAndWrongOptionsAreReported) {
  TempDir dir;
  const std::string path = dir.file("s.wk1").string();
  std::string rows;
  for (unsigned r = 0; r < 20000; ++r) rows += number(0, r, r);
  write_file(path, sheet(rows));
  zrz_reader* reader = nullptr;
  ASSERT_EQ(zrz_reader_open(path.c_str(), nullptr, &reader), ZRZ_OK);
  int calls = 0;
  auto failing = [](void* user, const void*, std::size_t) -> int32_t {
    ++*static_cast<int*>(user);
    return 1;
  };
  EXPECT_EQ(zrz_reader_export(reader, nullptr, failing, &calls), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_EQ(calls, 1) << "nothing is written after a failure";
  zrz_reader_close(reader);

  ASSERT_EQ(zrz_reader_open(path.c_str(), nullptr, &reader), ZRZ_OK);
  std::string out;
  zrz_export_options o;
  zrz_export_options_init(&o);
  EXPECT_EQ(zrz_reader_export(nullptr, &o, append, &out), ZRZ_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zrz_reader_export(reader, &o, nullptr, &out), ZRZ_ERROR_NULL_ARGUMENT);
  o.view = 3;
  EXPECT_EQ(zrz_reader_export(reader, &o, append, &out), ZRZ_ERROR_BAD_OPTION);
  o.view = ZRZ_EXPORT_CSV;
  o.size = 0;
  EXPECT_EQ(zrz_reader_export(reader, &o, append, &out), ZRZ_ERROR_OPTIONS_NOT_SET);
  const zrz_cell* cell = nullptr;
  ASSERT_EQ(zrz_reader_next(reader, &cell), ZRZ_OK);
  EXPECT_EQ(zrz_reader_export(reader, nullptr, append, &out), ZRZ_ERROR_BAD_OPTION)
      << "a reader already read from";
  EXPECT_EQ(out, "");
  zrz_reader_close(reader);
}

}  // namespace
}  // namespace zrz::testing
