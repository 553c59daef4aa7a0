// xnv2wk1 run as a person runs it: conversions of files, pipes and plain
// text, batches, Ctrl-C, the progress bar on a terminal, the information
// queries, the help against the manual page, and `dump` against libwps and
// Gnumeric.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/csv_text.h"
#include "tests/support/reader_tools.h"
#include "tests/support/tool_process.h"

namespace zrz::testing {
namespace {

namespace fs = std::filesystem;

// ZRZ_CLI_PATH and ZRZ_SOURCE_DIR are macros that must be string constants when this is compiled.
// The first names the program the tests start; the example documents, the manual page and the CLI
// guide are read below the second.
const std::string CLI = ZRZ_CLI_PATH;
const std::string SOURCE = ZRZ_SOURCE_DIR;

// ---- Running programs ------------------------------------------------------

Finished cli(std::vector<std::string> args, const std::string& input = {}) {
  // args is a copy, so the caller's list stays as it was. The program's path goes in front because
  // Child takes the whole command line, the program itself as its first word.
  args.insert(args.begin(), CLI);
  return Child(args, input).finish();
}

// Waits (at most a minute) until path exists.
// Sends SIGINT once the program catches it, as Ctrl-C would reach it.
void interrupt(pid_t pid) {
  // Linux lists the signals a process catches in its /proc status file. Reading it tells when the
  // handler is in place; a SIGINT sent sooner would take the default action and end the process
  // without its message and its cleanup.
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  // 6000 rounds of 10 ms make one minute. The signal is sent even when they run out, so a tool
  // that installs no handler fails the checks of the calling test instead of hanging it.
  for (int i = 0; i < 6000; ++i) {
    const std::string text = read_file(status);
    const std::size_t at = text.find("SigCgt:");
    // The seven characters of "SigCgt:" are skipped and the rest of the line is read as a
    // hexadecimal mask in which signal n has bit n - 1. SIGINT is 2, so bit 1 is tested: a mask
    // ending in 2 has it, one ending in 4 has not.
    if (at != std::string::npos &&
        (std::stoull(text.substr(at + 7), nullptr, 16) & (1ULL << (SIGINT - 1))) != 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(::kill(pid, SIGINT), 0);
}

// Looks every 10 ms for at most 6000 rounds, one minute, then once more after the loop. The result
// therefore says whether the path exists at the end, not how the loop was left.
bool appears(const fs::path& path) {
  for (int i = 0; i < 6000 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(path);
}

// Documents separate fields and rows with these tokens, not with the bytes of a tab or a newline.
// The plain bytes are passed over with a warning, as the data.xnv case below shows.
std::string tab() { return token("TAB"); }
std::string line_end() { return token("HNL"); }

// A document of many rows, a few hundred kilobytes long.
std::string long_document(int rows) {
  std::string d = token("NTB", {"00", "80"});
  for (int i = 0; i < rows; ++i) {
    // Each field follows from the row number, so a test can work out the expected cell without
    // keeping the text. Row 1000 reads "Item 1000", 3000.25 and $23, because 1000 % 977 is 23.
    d += "Item " + std::to_string(i) + tab() + std::to_string(i * 3) + ".25" + tab() + "$" +
         std::to_string(i % 977) + line_end();
  }
  return d;
}

// GoogleTest makes a new fixture object for each test, and with it a new temporary folder, so file
// names may repeat from test to test. The aliases further down are this same class; they only give
// each group of tests a suite name to filter by.
class CliTest : public ::testing::Test {
 public:
  // Gives the full path of a name in the test's folder without creating anything, so it serves for
  // outputs and for files meant to be missing. It is public, like write(), because the free
  // function text_cells() calls both.
  std::string path(const std::string& name) const { return dir_.file(name).string(); }
  // Returns the full path so that a call can stand inside an argument list. A second write to the
  // same name replaces the content, which the loops over cases rely on.
  std::string write(const std::string& name, const std::string& bytes) const {
    write_file(path(name), bytes);
    return path(name);
  }

 protected:
  TempDir dir_;
};

// ---- Converting one file ---------------------------------------------------

using CliConvert = CliTest;

TEST_F(CliConvert, WritesTheLibrarysWorksheetAndKeepsTheInput) {
  // Two rows of a label and a number, without a line end after the last: the final row must be
  // written even though nothing closes it.
  const std::string doc = "Tea" + tab() + "$3.50" + line_end() + "Coffee" + tab() + "12";
  const std::string in = write("in.xnv", doc);
  struct Case {
    std::vector<std::string> format_args;
    const char* library_format;
  };
  // Its records by hand: BOF (version 0x0406), MARGINS (1, 76, 66, 2, 2),
  // the labels with prefix ' and format 0xFF, 3.5 as currency with two
  // decimals (0xA2), 12 fixed without decimals (0x80), EOF.
  auto le_double = [](double v) {
    // The double's bytes are copied as they lie in memory. The worksheet stores them low byte
    // first, so this matches on a little-endian machine only.
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
  };
  // Each record is a type and a body length, two bytes each with the low byte first, then the
  // body. For Tea the length is 0x0A: one byte of format, two of column, two of row, four for 'Tea
  // and a closing zero. Coffee has three letters more, hence 0x0D; a number is 5 + 8 bytes, also
  // 0x0D.
  const std::string by_hand =
      bytes("00 00 02 00 06 04  28 00 0A 00 01 00 4C 00 42 00 02 00 02 00") +
      bytes("0F 00 0A 00 FF 00 00 00 00") + "'Tea" + bytes("00") +
      bytes("0E 00 0D 00 A2 01 00 00 00") + le_double(3.5) + bytes("0F 00 0D 00 FF 00 00 01 00") +
      "'Coffee" + bytes("00") + bytes("0E 00 0D 00 80 01 00 01 00") + le_double(12) +
      bytes("01 00 00 00 1A");
  // The format is left out, given by number, by description, by description in lower case, and
  // joined to its option with an equals sign. All five runs must produce the same bytes;
  // library_format is the spelling handed to the library for the comparison.
  for (const Case& c :
       {Case{{}, "0"}, Case{{"--format", "1"}, "1"},
        Case{{"-f", "Lotus 123 1A, 2.0, 2.1, 3.0, 4.0"}, "1"},
        Case{{"-f", "lotus 123 1a, 2.0, 2.1, 3.0, 4.0"}, "1"}, Case{{"--format=2"}, "2"}}) {
    std::vector<std::string> args = c.format_args;
    args.push_back(in);
    args.push_back(path("out.wk1"));
    const Finished r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "nothing on standard error when it is no terminal";
    // The bytes built by hand come first because the tool and the library may share a mistake;
    // comparing only those two would not show it.
    EXPECT_EQ(read_file(path("out.wk1")), by_hand) << c.library_format;
    EXPECT_EQ(read_file(path("out.wk1")), convert(doc, c.library_format).worksheet)
        << c.library_format;
    EXPECT_TRUE(fs::exists(in));
  }
}

TEST_F(CliConvert, DeletesTheInputOnlyOnceTheWorksheetIsWritten) {
  const std::string in = write("in.xnv", "a" + tab() + "b");
  // The folder "missing" does not exist, so the worksheet cannot be created and the run ends with
  // 3. Only the second run, with an output that can be written, may remove the input.
  Finished r = cli({"--delete-input", in, path("missing/out.wk1")});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(fs::exists(in)) << "a failed conversion keeps its input";
  r = cli({"--delete-input", in, path("out.wk1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(in));
  EXPECT_EQ(cells_of(read_file(path("out.wk1"))).size(), 2u);
}

TEST_F(CliConvert, SaysWhatWentWrongAndExitsWithItsStatus) {
  const std::string good = write("good.xnv", "a");
  // The literal is in two pieces because a hexadecimal escape takes every hex digit that follows:
  // "\x01b" would be read as one escape instead of the byte 1 and the letter b.
  write("warn.xnv",
        "a\x01"
        "b");
  fs::create_directory(path("folder"));
  // A real worksheet serves as input here, so that the tool has to recognise it by its content and
  // refuse it with status 2.
  write("sheet.wk1", convert("a").worksheet);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The statuses fall into groups: 3 for a file or folder that cannot be used, 2 for content that
  // is not convertible, 64 for a wrong command line, 12 for a worksheet written with a warning. An
  // unknown format name is only remarked on and ends with 0. The second spelling of good.xnv goes
  // through "./", so comparing the two names as text would not find them equal.
  const std::vector<Case> cases = {
      {{path("nothing.xnv"), path("o.wk1")}, 3, "nothing.xnv: cannot open the document: No such"},
      {{good, path("no/such/dir/o.wk1")}, 3, "o.wk1: cannot create the worksheet: No such"},
      {{good, path("folder")}, 3, "cannot create the worksheet: it is a folder"},
      {{path("folder"), path("o.wk1")}, 3, "folder: is a folder, not a"},
      {{path("sheet.wk1"), path("o.wk1")}, 2, "sheet.wk1: is a Lotus worksheet already"},
      {{good, good}, 64, "input and output are the same file"},
      {{good, path("./good.xnv")}, 64, "input and output are the same file"},
      {{path("warn.xnv"), path("w.wk1")}, 12, "bytes or tokens that were passed over"},
      {{}, 64, "IN and OUT are both needed"},
      {{good}, 64, "IN and OUT are both needed"},
      {{good, path("a"), path("b")}, 64, "too many file names"},
      {{"--frobnicate", good, path("o.wk1")}, 64, "unknown option '--frobnicate'"},
      {{"-f", "Lotus 2", good, path("o.wk1")}, 0, "'Lotus 2' is neither a format description"},
      {{"--format"}, 64, "--format needs a value"},
      {{"--from", "xls", good, path("o.wk1")}, 64, "unknown input kind 'xls'"},
      {{"-j", "0", "-o", path("d"), good}, 64, "--jobs takes a number from 1 to 256"},
  };
  for (const Case& c : cases) {
    const Finished r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Two line ends are the most a case may print: its message and, for a wrong command line, the
    // usage. A message repeated on the way out would exceed that.
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "one line and the usage" << r.err;
  }
  EXPECT_TRUE(fs::exists(path("w.wk1"))) << "a worksheet with warnings is complete";
}

TEST_F(CliConvert, SaysHowManyRowsAWorksheetCouldNotHold) {
  // 70,000 rows of a document: the first 65,536 are written, and the
  // warning counts the rest and names what readers read.
  std::string doc;
  // Row numbers in a worksheet are 16 bits wide, so 65,536 rows can be told apart. Of these
  // 70,000, 70,000 - 65,536 = 4,464 are left over, the count the warning must give.
  for (int i = 0; i < 70000; ++i) doc += "r" + std::to_string(i) + line_end();
  for (const std::string& in : {write("tall.xnv", doc)}) {
    SCOPED_TRACE(in);
    const Finished r = cli({in, path("tall.wk1")});
    EXPECT_EQ(r.status, 12);
    EXPECT_NE(r.err.find("4,464 rows past row 65,536 were not written"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Lotus 1-2-3 2.x itself 8,192, libwps and LibreOffice 32,768, "
                         "Gnumeric 65,536"),
              std::string::npos)
        << r.err;
    // Bytes that were passed over also end with status 12, so the status alone cannot tell the two
    // warnings apart. Here only the one about rows may appear.
    EXPECT_EQ(r.err.find("passed over"), std::string::npos) << r.err;
    const std::vector<Cell> cells = cells_of(read_file(path("tall.wk1")));
    // Rows count from 0, so the last one written is 65535 and holds "r65535". A row number that
    // wrapped around would show as a wrong last cell or as extra cells.
    ASSERT_EQ(cells.size(), 65536u);
    EXPECT_EQ(cells.back().row, 65535);
    EXPECT_EQ(cells.back().text, "'r65535");
  }
}

// ---- Pipes ---------------------------------------------------------------------

using CliPipe = CliTest;

TEST_F(CliPipe, StandardInputAndOutputGiveTheFileConversionsWorksheet) {
  // More than one block of 65535 bytes.
  const std::string doc = long_document(8000);
  ASSERT_GT(doc.size(), 200000u);
  // The library's result is checked cell by cell first and only then serves as the reference for
  // the two piped runs, whose bytes must equal it.
  const std::string reference = convert(doc, "1").worksheet;
  // Row i of the document, in its row (the tab stops decide the columns):
  // "Item i", i * 3 + 0.25 (two decimals, 0x82), i % 977 as currency (0xA0).
  const std::vector<Cell> cells = cells_of(reference);
  ASSERT_EQ(cells.size(), 8000u * 3);
  // Cells come row by row, three to a row, so k / 3 is the row and k % 3 the field. Cell 7 is the
  // second field of row 2: 2 * 3 + 0.25 = 6.25 in format 0x82. ASSERT stops at the first
  // difference, where 24,000 cells could otherwise each report one.
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const Cell& c = cells[k];
    const uint32_t i = static_cast<uint32_t>(k / 3);
    ASSERT_EQ(c.row, i);
    if (k % 3 == 0) {
      ASSERT_EQ(c.text, "'Item " + std::to_string(i));
    } else {
      ASSERT_TRUE(c.number) << "row " << i;
      ASSERT_EQ(c.format, k % 3 == 1 ? 0x82 : 0xA0) << "row " << i;
      ASSERT_EQ(c.value, k % 3 == 1 ? i * 3 + 0.25 : i % 977) << "row " << i;
    }
  }
  Finished r = cli({"--format", "1", "-", path("out.wk1")}, doc);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path("out.wk1")), reference);
  // With "-" for both names the worksheet itself is the output. Comparing all of r.out also proves
  // that no message was mixed into it.
  r = cli({"-f", "1", "-", "-"}, doc);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, reference);
  // A failure on standard input says so and leaves no worksheet behind.
  r = cli({"-", path("no/dir/out.wk1")}, doc);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("cannot create the worksheet"), std::string::npos) << r.err;
  // Plain text named as a document: the converter passes its tabs and line
  // ends over, and the warning says how to read it.
  r = cli({write("data.xnv", "a\tb\n"), path("out.wk1")});
  // Status 12 rather than a refusal: the name ends in .xnv, so the text is taken as a document and
  // converted as far as it goes.
  EXPECT_EQ(r.status, 12) << r.err;
  EXPECT_NE(r.err.find("data.xnv: warning: the document holds bytes or tokens that were passed "
                       "over; " +
                       path("out.wk1") +
                       " is complete (if it is plain text, --from tsv, csv or "
                       "text reads it so)"),
            std::string::npos)
      << r.err;
}

TEST_F(CliPipe, StandardInputWithoutFromIsLookedAtAndTheGuessSaid) {
  struct Case {
    std::string text;
    const char* says;  // nullptr: a document, nothing said
    std::size_t cells;
  };
  // A document on standard input has to be recognised by its content too, and then nothing is
  // said, because nothing was guessed about a separator.
  const std::string doc = "n" + tab() + "1" + line_end();
  for (const Case& c : std::vector<Case>{{"a\tb\n1\t2\n", "note: read as TSV separated by tab", 4},
                                         {"a,b\n1,2\n", "note: read as CSV separated by ','", 4},
                                         {"a;b\n1;2\n", "note: read as CSV separated by ';'", 4},
                                         {"one\ntwo\n", "note: read as one column of text", 2},
                                         {doc, nullptr, 2}}) {
    // Standard input has no file name whose ending could help, so the reading rests on the text
    // alone. The note must name the separator found, and the number of cells shows that it was
    // really used: two lines of two fields give 4, two lines of plain text give 2.
    const Finished r = cli({"-", path("out.wk1")}, c.text);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.says != nullptr) {
      EXPECT_NE(r.err.find(std::string("standard input: ") + c.says), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(cells_of(read_file(path("out.wk1"))).size(), c.cells) << c.text;
  }
  // Separators the content cannot tell apart are refused with the options.
  const Finished r = cli({"-", path("semi.wk1")}, "a;b,c\nd;e,f\n");
  // Both lines hold one comma and one semicolon, so either character splits each into two fields.
  // The tool must stop with status 2 and write nothing rather than pick one.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("standard input: the first lines fit ',' and ';' equally well as the "
                       "separator; --delimiter , or --delimiter ';' reads it"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(path("semi.wk1")));
}

// ---- Plain text ----------------------------------------------------------------

using CliText = CliTest;

// Stores text under name, runs the tool with args placed before the two file names, and returns
// the cells of the worksheet. The name counts, since its ending takes part in deciding how the
// text is read. Each call writes the same out.wk1, so the returned cells mean something only if
// the status was the expected one.
std::vector<Cell> text_cells(CliTest& t, const std::string& name, const std::string& text,
                             std::vector<std::string> args = {}, int status = 0,
                             std::string* err = nullptr) {
  const std::string in = t.write(name, text);
  args.push_back(in);
  args.push_back(t.path("out.wk1"));
  const Finished r = cli(args);
  // EXPECT and not ASSERT, because a fatal assertion returns from its function without a value and
  // GoogleTest allows it only in functions that return void.
  EXPECT_EQ(r.status, status) << r.err;
  if (err != nullptr) *err = r.err;
  return cells_of(read_file(t.path("out.wk1")));
}

// The cell a label is expected to become: not a number, value 0, the label format 0xFF and the
// left-alignment prefix in front of the text. The column comes before the row, as in the
// worksheet's own records.
Cell label(uint16_t column, uint16_t row, const std::string& text) {
  return Cell{column, row, false, 0xFF, 0, "'" + text};
}

TEST_F(CliText, CsvFieldsWithQuotesAndLineEndsStayOneCell) {
  // One text holds the awkward cases together: a byte-order mark, both kinds of line end, a
  // separator, doubled quotes, a tab and a line end inside quotes, empty fields, text after a
  // closing quote, and a last line that nothing ends.
  const std::string csv =
      "\xEF\xBB\xBFName,Note,Amount\r\n"
      "\"Smith, Jo\",\"said \"\"hi\"\"\tthen\r\nleft\",\"1,250.50\"\r\n"
      "plain,,\n"
      "last,\"x\"y,7";
  const auto cells = text_cells(*this, "a.csv", csv);
  // Empty fields make no cell, so "plain,," adds one and the other three rows three each: 3 + 3 +
  // 1 + 3 = 10.
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[0], label(0, 0, "Name")) << "the byte-order mark is passed over";
  EXPECT_EQ(cells[3], label(0, 1, "Smith, Jo"));
  // Inside a quoted field the tab becomes one space, and so does the CR LF pair as a whole; the
  // doubled quotes become single ones. The field stays one cell in row 1.
  EXPECT_EQ(cells[4], label(1, 1, "said \"hi\" then left"));
  EXPECT_EQ(cells[5].number, true);
  EXPECT_EQ(cells[5].column, 2);
  // "1,250.50" is grouped and has two decimals: 0xC is the kind of format with thousands
  // separators and the 2 in the low half gives the decimals.
  EXPECT_EQ(cells[5].format, 0xC2);
  EXPECT_DOUBLE_EQ(cells[5].value, 1250.5);
  EXPECT_EQ(cells[6], label(0, 2, "plain"));
  EXPECT_EQ(cells[7], label(0, 3, "last"));
  EXPECT_EQ(cells[8], label(1, 3, "xy")) << "text after a closing quote joins the field";
  EXPECT_EQ(cells[9].row, 3);
  EXPECT_EQ(cells[9].value, 7);
  // Another delimiter.
  const auto semicolons = text_cells(*this, "b.csv", "a;\"b;c\"\n", {"--delimiter", ";"});
  EXPECT_EQ(semicolons, (std::vector<Cell>{label(0, 0, "a"), label(1, 0, "b;c")}));
}

TEST_F(CliText, TsvAndTextKeepEveryFieldInItsColumn) {
  // A long label would push the next cell right, and a field longer than
  // its column would be cut where a break character meets the boundary;
  // neither may happen to a table.
  const std::string long_field = "a label well beyond nine characters, with spaces";
  // The first line ends with a CR alone, the second with an LF, the last with nothing. The empty
  // fields between the two tabs and before z must still count as columns, or y and z would move
  // left.
  const std::string tsv = "x\t\ty\r" + long_field + "\t5\n\tz";
  // The same text is read as a table by its name, by its content, and by --from under names that
  // say nothing or something else. A file ending in .xnv would be taken as a document without the
  // option.
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"t.tsv", {}},
           {"t.txt", {}},
           {"t.dat", {"--from", "text"}},
           {"t.xnv", {"--from", "tsv"}}}) {
    SCOPED_TRACE(name);
    const auto cells = text_cells(*this, name, tsv, args);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0], label(0, 0, "x"));
    EXPECT_EQ(cells[1], label(2, 0, "y")) << "two tabs leave a column empty";
    EXPECT_EQ(cells[2], label(0, 1, long_field)) << "a CR alone ends a line";
    EXPECT_EQ(cells[3].column, 1);
    EXPECT_EQ(cells[3].row, 1);
    EXPECT_EQ(cells[4], label(1, 2, "z"));
  }
  // The columns are as wide as their fields (plus one).
  const auto records = records_of(read_file(path("out.wk1")));
  // The worksheet left over is that of the last case. Its third record, after the start and the
  // range, is the width of column A: the long label has 48 characters, so the width is 49. The
  // cast keeps a width above 127 from turning negative where char is signed.
  ASSERT_EQ(records[2].type, 0x08);
  EXPECT_EQ(records[2].body[0], 0) << "column A";
  EXPECT_EQ(static_cast<uint8_t>(records[2].body[2]), long_field.size() + 1);
}

// Used to push the interesting bytes beyond the part of a file that is looked at first. Ten bytes
// 7000 times are 70,000, and four bytes 20,000 times are 80,000, both more than 65,536.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(CliText, LabelsTakeTheCodePageEveryReaderShowsAlike) {
  struct Case {
    std::string text;
    std::vector<std::string> args;
    std::string cell;
    int status;
    const char* says;  // nullptr: nothing on standard error
  };
  const std::string cafe = "Caf\xC3\xA9 M\xC3\xBCller";
  // --encoding says how the input's bytes are read, --charset which bytes the labels get. By
  // default é becomes 0x82 and ü 0x81, the same in code pages 437 and 850; ø is missing from 437
  // and becomes a question mark, while --charset cp850 writes 0x9B. The line number 7,003 counts
  // "ok", the 7000 filler lines and the café line before the bad one.
  for (const Case& c : std::vector<Case>{
           {cafe, {}, "'Caf\x82 M\x81ller", 0, nullptr},
           {cafe, {"--charset", "latin1"}, "'Caf\xE9 M\xFCller", 0, nullptr},
           {"Caf\xE9", {"--encoding", "latin1"}, "'Caf\x82", 0, nullptr},
           {"S\xC3\xB8ren \xE2\x82\xAC",
            {},
            "'S?ren ?",
            0,
            "2 characters the worksheet's code page cannot hold became '?', the first '\xC3\xB8' "
            "(U+00F8)"},
           {"S\xC3\xB8ren", {"--charset", "cp850"}, "'S\x9Bren", 0, nullptr},
           {"S\xC3\xB8ren", {"--strict"}, "'S?ren", 12, "1 character the"},
           {"bad \xE9t\xE9",
            {},
            "'bad \x82t\x82",
            0,
            "w.csv: note: read as one column of text, in "
            "Windows-1252 (a guess from its first lines; --delimiter and --encoding decide)"},
           // Past the first 64 KB looked at, ASCII alone: the first byte past
           // ASCII decides the encoding.
           {"ok\n" + repeated("xxxxxxxxx\n", 7000) + "bad \xE9t\xE9",
            {},
            "'ok",
            0,
            "w.csv: note: read as one column of text, in Windows-1252"},
           // UTF-8 there, bytes further on that are not: said once, with the line.
           {"ok\n" + repeated("xxxxxxxxx\n", 7000) + "caf\xC3\xA9\nbad \xE9t\xE9",
            {},
            "'ok",
            0,
            "w.csv: note: line 7,003: 2 sequences of bytes are not UTF-8 and became '?'; "
            "--encoding cp1252 "
            "reads "
            "Windows-1252 and Latin-1 text"},
           {"bad \xE9t\xE9",
            {"--encoding", "utf-8"},
            "'bad ?t?",
            0,
            "line 1: 2 sequences of bytes are not"},
           // A cut sequence is one '?', told once; a control character is
           // named by its code, never printed.
           {"x\xE2\x82 y\x01z",
            {"--encoding", "utf-8"},
            "'x? y?z",
            0,
            "1 character the worksheet's code page cannot hold became '?', the first U+0001;"},
           {"x\xE2\x82 y\x01z",
            {"--encoding", "utf-8"},
            "'x? y?z",
            0,
            "line 1: 1 sequence of bytes is not UTF-8"},
           {"\"open,\nnever closed",
            {},
            "'open, never closed",
            0,
            "line 1: a quoted field is never closed"},
           // The same past the first look: no separator splits the lines it
           // holds, which are read as lines of text, and said so.
           {"\"open,\n" + repeated("x,1\n", 20000),
            {},
            "'\"open,",
            0,
            "w.csv: note: line 1: a quote opens a field that its first lines never close"},
       }) {
    std::string err;
    const auto cells = text_cells(*this, "w.csv", c.text, c.args, c.status, &err);
    ASSERT_GE(cells.size(), 1u) << c.text;
    // Only the first cell is compared. In the long inputs it is "ok", written before the tool has
    // met the bytes that decide the encoding or that are reported.
    EXPECT_EQ(cells[0].text, c.cell);
    if (c.says == nullptr) {
      EXPECT_EQ(err, "") << c.text;
    } else {
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      // A second search starts one character after the first hit and must find nothing. A note
      // given again for a later line or block would fail here.
      EXPECT_EQ(err.find(c.says, err.find(c.says) + 1), std::string::npos) << "said once: " << err;
    }
  }
}

TEST_F(CliText, AnyNameIsLookedAtAndWhatIsNoTableNamed) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::vector<std::string> cells;  // the labels, or a number as its text
    const char* says;                // nullptr: nothing said
  };
  // Seventeen significant digits tell any two doubles apart, so a value is compared exactly
  // although it is text: 3.5 stays "3.5" and 1.513 shows as 1.5129999999999999. From a label only
  // the prefix character is removed.
  auto shown = [](const Cell& c) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", c.value);
    return c.number ? std::string(text) : c.text.substr(1);
  };
  const std::string prices = "Artikel;Preis\r\nTee;3,50\r\n";
  const std::string doc = "n" + tab() + "1" + line_end();
  // Texts with zero bytes are built with an explicit length, since a plain literal would end at
  // the first of them. In zones.tab the fields with two signs are no numbers and stay labels.
  // Under decimal commas 1.513 is grouped and becomes 1513; without evidence it stays 1.513, and
  // the warning says that the other reading would change it.
  for (const Case& c : std::vector<Case>{
           {"zones.tab",
            "AD\t+4230+00131\nAE\t+2518+05518\n",
            0,
            {"AD", "+4230+00131", "AE", "+2518+05518"},
            nullptr},
           {"prices.dat",
            prices,
            0,
            {"Artikel", "Preis", "Tee", "3.5"},
            "prices.dat: note: read as CSV separated by ';', with decimal commas (a guess from "
            "its first lines; --delimiter and --decimal-comma decide, --from csv --delimiter ';' "
            "keeps decimal points)\n"},
           {"prices", prices, 0, {"Artikel", "Preis", "Tee", "3.5"}, "separated by ';'"},
           // Rows of another number of fields, counted as csvclean finds them.
           {"ragged.csv",
            "a,b,c\n1,2,3\n4,5\n6,7,8,9\n",
            0,
            {"a", "b", "c", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
            "ragged.csv: note: 2 rows have another number of fields than the first row's 3, the "
            "first row 3 with 2 fields"},
           {"spaced.csv",
            "name  x   y\nab    1   2\n",
            0,
            {"name  x   y", "ab    1   2"},
            "spaced.csv: note: read as one column of text, though runs of spaces split each of "
            "its first lines into 3 fields alike"},
           // German counts grouped by points: evidence for the decimal comma.
           {"counts.csv",
            "Ort;Anzahl\nA;1.513\nB;53.940\n",
            0,
            {"Ort", "Anzahl", "A", "1513", "B", "53940"},
            "separated by ';', with decimal commas"},
           // No evidence either way: the reading chosen, and the other's option.
           {"counts.tsv",
            "Ort\tAnzahl\nA\t1.513\n",
            12,
            {"Ort", "Anzahl", "A", "1.5129999999999999"},  // the double nearest 1.513
            "counts.tsv: warning: read with decimal points, no decimal comma showing in its first "
            "lines: numbers grouped like 1.513 or 1,513 change value under --decimal-comma"},
           {"ids.psv", "id|name\n7|Ann\n", 0, {"id", "name", "7", "Ann"}, "separated by '|'"},
           {"names.csv", "Name\n\"Smith, Jo\"\n", 0, {"Name", "Smith, Jo"}, nullptr},
           {"doc.txt", doc, 0, {"n", "1"}, nullptr},
           {"book.xlsx",
            std::string("PK\x03\x04\x14\0\x06\0", 8),
            2,
            {},
            "book.xlsx: is a zip container (an .xlsx, .ods or .docx file?), not plain text"},
           {"data.bin", std::string("a,b\n\0\0\x01", 7), 2, {}, "data.bin: holds NUL bytes"},
           {"wide.txt",
            std::string("a\0,\0b\0\n\0", 8),
            2,
            {},
            "looks like UTF-16 without a byte-order mark; --encoding utf-16 reads it"},
       }) {
    SCOPED_TRACE(c.name);
    // The previous case's worksheet goes first. Otherwise a refused file would seem to have
    // written one, and a failed run could be judged by old cells.
    fs::remove(path("out.wk1"));
    const Finished r = cli({write(c.name, c.bytes), path("out.wk1")});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.says == nullptr) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A warning (12) writes the worksheet; a refusal none.
    if (c.status != 0 && c.status != 12) {
      EXPECT_FALSE(fs::exists(path("out.wk1")));
      continue;
    }
    std::vector<std::string> cells;
    for (const Cell& cell : cells_of(read_file(path("out.wk1")))) cells.push_back(shown(cell));
    EXPECT_EQ(cells, c.cells);
  }
  // The user's word: --encoding utf-16 reads UTF-16 without its mark.
  const Finished r = cli({"--encoding", "utf-16", path("wide.txt"), path("out.wk1")});
  EXPECT_EQ(r.status, 0) << r.err;
  // wide.txt is still there from the loop's last case. Its eight bytes are "a,b" and a newline in
  // two-byte characters, hence two cells.
  EXPECT_EQ(cells_of(read_file(path("out.wk1"))).size(), 2u);
}

TEST_F(CliText, FieldsBecomeWhatTheyWhollyAre) {
  // The options, each on the fields it changes.
  struct Case {
    std::string text;
    std::vector<std::string> args;
    std::vector<Cell> cells;
  };
  auto number = [](uint16_t column, uint16_t row, uint8_t format, double value) {
    return Cell{column, row, true, format, value, ""};
  };
  // A field becomes a number only if all of it reads as one: the leading zero keeps 02134 a label,
  // and 1.10.0 is no number. (1,234) is -1234 in the grouped format 0xC0, and both spellings of 15
  // March 2024 give day 45366 in the date format 0xF2. --text-columns takes a header name or a
  // position, and --no-inference leaves every field a label.
  for (const Case& c : std::vector<Case>{
           {"02134,1.10.0,\"(1,234)\",2024-03-15\n",
            {},
            {label(0, 0, "02134"), label(1, 0, "1.10.0"), number(2, 0, 0xC0, -1234),
             number(3, 0, 0xF2, 45366)}},
           {"1,5;15.03.2024;CHF 3\n",
            {"--delimiter", ";", "--decimal-comma", "--dates", "dmy", "--currency", "CHF"},
            {number(0, 0, 0x81, 1.5), number(1, 0, 0xF2, 45366), number(2, 0, 0xA0, 3)}},
           {"Zip,n\n02134,1\n12345,2\n",
            {"--text-columns", "Zip", "--no-inference"},
            {label(0, 0, "Zip"), label(1, 0, "n"), label(0, 1, "02134"), label(1, 1, "1"),
             label(0, 2, "12345"), label(1, 2, "2")}},
           {"title\n# note\nZip,n\n12345,2\n",
            {"--skip-lines", "1", "--comment", "#", "--text-columns", "1"},
            {label(0, 0, "Zip"), label(1, 0, "n"), label(0, 1, "12345"), number(1, 1, 0x80, 2)}},
       }) {
    EXPECT_EQ(text_cells(*this, "f.csv", c.text, c.args), c.cells) << c.text;
  }
}

TEST_F(CliText, FormulasOnlyWithTheOptionAndWhatDoesNotCompileStaysALabel) {
  const std::string in = write("f.csv", "a,b,c\n1,2,=SUM(A2:B2)\n3,4,=FOO(1)\n");
  // FORMULA in C2, format GENERAL, cached 0: A2..B2 is -2 and -1 columns away
  // (fe 80, ff 80: the offset in the low byte).
  const std::string formula = bytes(
      "10 00 1b 00 f1 02 00 01 00 00 00 00 00 00 00 00 00 0c 00"
      "02 fe 80 00 80 ff 80 00 80 50 01 03");
  const std::string kept = "'=SUM(A2:B2)";
  // Without the option both fields that start with = must be labels, and nothing may be said about
  // them, since no formula was asked for.
  const Finished plain = cli({in, path("plain.wk1")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string labels = read_file(path("plain.wk1"));
  EXPECT_NE(labels.find(kept), std::string::npos);
  EXPECT_EQ(labels.find(formula), std::string::npos);
  EXPECT_EQ(plain.err.find("formula"), std::string::npos) << plain.err;

  const Finished with = cli({"--formulas", in, path("formulas.wk1")});
  ASSERT_EQ(with.status, 0) << with.err;
  const std::string formulas = read_file(path("formulas.wk1"));
  // The record searched for is 0x1B = 27 bytes long: 5 of format and position, 8 of cached value,
  // 2 for the size of the code and 12 of code. Searching for the whole of it checks position,
  // value and code in one step.
  EXPECT_NE(formulas.find(formula), std::string::npos);
  EXPECT_EQ(formulas.find(kept), std::string::npos);
  EXPECT_NE(formulas.find("'=FOO(1)"), std::string::npos);
  // FOO is no known function. The field is kept as text and counted in a note, so the run still
  // ends with 0 and the user learns of the one field that was left.
  EXPECT_NE(with.err.find("1 field starting with = did not compile as a formula and stayed a "
                          "label"),
            std::string::npos)
      << with.err;
  // The note counts among those --strict turns into status 12.
  EXPECT_EQ(cli({"--formulas", "--strict", in, path("strict.wk1")}).status, 12);
}

TEST_F(CliText, TablesPastTheLimitsAreSplitOrStopped) {
  // The tall table has a header and 70,000 rows. A worksheet takes 32,768 rows and repeats the
  // header, which leaves 32,767 for data: two full ones hold 65,534 and the third the remaining
  // 4,466.
  std::string tall = "n\n", wide;
  for (int i = 1; i <= 70000; ++i) tall += std::to_string(i) + "\n";
  for (int c = 1; c <= 300; ++c) wide += (c > 1 ? "," : "") + std::to_string(c);
  wide += "\n";
  write("tall.csv", tall);
  write("wide.csv", wide);
  Finished r = cli({path("tall.csv"), path("tall.wk1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find("tall.csv: note: 70,001 rows of 1 column do not fit one worksheet that "
                 "every reader shows in full; written as 3 worksheets, " +
                 path("tall.wk1") + " to " + path("tall-3.wk1") + ", each with the header row\n"),
      std::string::npos)
      << r.err;
  std::size_t cells = 0;
  for (const char* name : {"tall.wk1", "tall-2.wk1", "tall-3.wk1"}) {
    // Each part starts with the header again, so one cell is taken off per file. The sum then
    // equals the 70,000 data rows only if none was lost or written twice at a cut.
    cells += cells_of(read_file(path(name))).size() - 1;  // the header each time
  }
  EXPECT_EQ(cells, 70000u);
  r = cli({path("wide.csv"), path("wide.wk1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cells_of(read_file(path("wide.wk1"))).size(), 256u);
  // The 300 columns split into 256 and 44. The second file's name gives the range of columns it
  // could hold, 257 to 512, not the last one in use.
  EXPECT_EQ(cells_of(read_file(path("wide-cols257-512.wk1"))).size(), 44u);
  // Stopped: a clear error, no worksheet.
  for (const auto& [name, says] :
       {std::pair{"tall",
                  "row 32,769 lies past the 32,768 rows of a worksheet (libwps reads 32,768, "
                  "Gnumeric and LibreOffice 65,536)"},
        {"wide", "column 257 (row 1) lies past column IV"}}) {
    // The same two tables with --on-limit error: the first row or column too many ends the run
    // with 13, named by its position, and the part that would have fitted is not left behind.
    r = cli({"--on-limit", "error", path(std::string(name) + ".csv"), path("stop.wk1")});
    EXPECT_EQ(r.status, 13);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("stop.wk1")));
  }
  // Standard output takes one worksheet only.
  r = cli({path("tall.csv"), "-"});
  EXPECT_EQ(r.status, 13);
  EXPECT_NE(r.err.find("a table for standard output cannot be split"), std::string::npos) << r.err;
}

TEST_F(CliText, LongTextStreamsThroughInBlocks) {
  std::string csv;
  // The rows grow with their number, so the two-byte é falls at ever new offsets and a block
  // boundary may come between its bytes. A decoder that forgot the first byte at the end of a
  // block would damage such a label.
  for (int i = 0; i < 40000; ++i)
    csv += "row " + std::to_string(i) + ",\"caf\xC3\xA9\"," + std::to_string(i) + "\n";
  ASSERT_GT(csv.size(), 600000u);
  // The 40,000 rows are more than the 32,768 a worksheet takes by default. The option raises the
  // limit to 65,536 so that they stay in one file, without a split to account for.
  Finished r = cli({"--from", "csv", "--sheet-rows", "65536", "-", path("out.wk1")}, csv);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto cells = cells_of(read_file(path("out.wk1")));
  ASSERT_EQ(cells.size(), 120000u);
  // Row numbers are 16 bits wide; the last row is 39999.
  EXPECT_EQ(cells.back().row, 39999);
  EXPECT_EQ(cells.back().value, 39999);
  EXPECT_EQ(cells[cells.size() - 2].text, "'caf\x82");
}

// ---- Plain text: names and endings ----------------------------------------------

// A split table is one unit: its worksheets take their names together once
// the whole table is written; a part never takes the name of the input or
// of another file of the run; the input goes with --delete-input only once
// the worksheets are in place.
using CliTableFiles = CliTest;

// A header and `rows` rows of a label and a number.
std::string rows_of(int rows) {
  // The header counts as a row, so rows_of(n) is n + 1 rows of two cells: rows_of(3) converts to 8
  // cells.
  std::string t = "name,amount\n";
  for (int i = 0; i < rows; ++i) t += "item " + std::to_string(i) + "," + std::to_string(i) + "\n";
  return t;
}

TEST_F(CliTableFiles, APartNeverTakesTheNameOfTheInputOrOfAnotherFileOfTheBatch) {
  // With ten rows to a worksheet, header included, 25 rows need three parts of 9, 9 and 7. The
  // names follow from the output: t.csv, t-2.csv, t-3.csv, and the second is the input.
  const std::string table = rows_of(25);
  write("t-2.csv", table);
  Finished r = cli({"--sheet-rows", "10", path("t-2.csv"), path("t.csv")});
  EXPECT_EQ(r.status, 64) << r.err;
  EXPECT_NE(r.err.find("a further worksheet of the split table would be named " + path("t-2.csv") +
                       ", the input itself"),
            std::string::npos)
      << r.err;
  // The input must be unchanged byte for byte. The clash only appears when a second part is
  // needed, and by then the first part must not have been put in place either.
  EXPECT_EQ(read_file(path("t-2.csv")), table);
  EXPECT_FALSE(fs::exists(path("t.csv")));
  EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{});

  write("a.csv", table);
  write("a-2.csv", "q,r\n1,2\n");
  // One job runs the files in order, two let them overlap. The name has to be recognised as taken
  // in both cases, whether a-2.csv's worksheet exists yet or not.
  for (const char* jobs : {"1", "2"}) {
    fs::remove_all(path("out"));
    r = cli({"--sheet-rows", "10", "-j", jobs, "-o", path("out"), path("a.csv"), path("a-2.csv")});
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_NE(r.err.find("would be named " + path("out") + "/a-2.wk1, a name this run also writes"),
              std::string::npos)
        << r.err;
    // a-2.csv's own worksheet, whichever ran first.
    const auto cells = cells_of(read_file(path("out/a-2.wk1")));
    ASSERT_EQ(cells.size(), 4u) << jobs;
    EXPECT_EQ(cells[0].text, "'q");
    EXPECT_FALSE(fs::exists(path("out/a.wk1"))) << jobs;
    EXPECT_EQ(temporaries_in(path("out")), std::vector<std::string>{}) << jobs;
  }
}

TEST_F(CliTableFiles, ASplitThatFailsOrIsInterruptedLeavesEveryEarlierFile) {
  // Fills all three names a split into three parts would use, each with a text of its own, so that
  // replacing even one of them is noticed.
  auto earlier = [&] {
    for (const char* name : {"out.wk1", "out-2.wk1", "out-3.wk1"}) {
      write(name, std::string("earlier ") + name);
    }
  };
  auto earlier_kept = [&](const std::string& why) {
    for (const char* name : {"out.wk1", "out-2.wk1", "out-3.wk1"}) {
      EXPECT_EQ(read_file(path(name)), std::string("earlier ") + name) << why;
    }
    EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{}) << why;
  };
  // Its last row wider than any table: nothing of it is put in place.
  earlier();
  // As many commas as a table may have columns put the x one column further, in 16,385. The row is
  // number 27: the header, 25 rows and this one. The fault comes last on purpose, when earlier
  // parts have already been written to temporary files.
  write("wide.csv", rows_of(25) + std::string(ZRZ_TABLE_MAX_COLUMNS, ',') + "x\n");
  Finished r = cli({"--sheet-rows", "10", path("wide.csv"), path("out.wk1")});
  EXPECT_EQ(r.status, 13) << r.err;
  EXPECT_NE(r.err.find("column 16,385 (row 27) lies past column 16,384, the widest table"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("--on-limit"), std::string::npos) << "split is the default: " << r.err;
  EXPECT_NE(
      r.err.find("no worksheet was written; the earlier " + path("out.wk1") + " is kept as it was"),
      std::string::npos)
      << r.err;
  earlier_kept("failed");

  // Interrupted once the first parts are whole and the input still open.
  earlier();
  // With false as the last argument the test feeds the child's standard input itself through
  // stdin_fd(). It stays open after the write, so the tool keeps waiting for more and cannot
  // finish the table.
  Child child({CLI, "--from", "csv", "--sheet-rows", "1000", "-", path("out.wk1")}, "", false);
  const std::string rows = rows_of(5000);  // past the 64 KB looked at first
  ASSERT_EQ(::write(child.stdin_fd(), rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
  bool begun = false;
  for (int i = 0; i < 6000 && !begun; ++i) {
    // A third temporary file means that the first two parts are complete. Only then does the
    // interruption test the case that matters: finished parts which must not take their names.
    begun = temporaries_in(dir_.path()).size() >= 3;
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(begun) << "three worksheets begun";
  interrupt(child.pid());
  // The child is waited for before its input is closed. Closing first would look like the end of
  // the table, and the tool might complete it instead of being interrupted.
  r = child.finish();
  ::close(child.stdin_fd());
  // The process must die by SIGINT itself, not exit with a number, so that a shell or script that
  // started it sees the interruption.
  EXPECT_EQ(r.signal, SIGINT) << r.err;
  EXPECT_NE(r.err.find("standard input: interrupted; no worksheet was written"), std::string::npos)
      << r.err;
  earlier_kept("interrupted");
}

TEST_F(CliTableFiles, DeleteInputRemovesPlainTextOnceItsWorksheetIsWritten) {
  write("t.csv", rows_of(3));
  Finished r = cli({"--delete-input", path("t.csv"), path("t.wk1")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(path("t.csv")));
  EXPECT_EQ(cells_of(read_file(path("t.wk1"))).size(), 8u);
  // A table that fails keeps its input.
  write("tall.csv", rows_of(25));
  // Header and rows make 26 where 10 are allowed, and the limit is an error here. The run fails
  // after it has begun to read, which is when an input deleted too early would be lost.
  r = cli({"--delete-input", "--on-limit", "error", "--sheet-rows", "10", path("tall.csv"),
           path("tall.wk1")});
  EXPECT_EQ(r.status, 13) << r.err;
  EXPECT_TRUE(fs::exists(path("tall.csv")));
  // A batch of tables.
  write("x.csv", "a,1\n");
  write("y.tsv", "b\t2\n");
  r = cli({"--delete-input", "-o", path("out"), path("x.csv"), path("y.tsv")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(path("x.csv")));
  EXPECT_FALSE(fs::exists(path("y.tsv")));
  EXPECT_EQ(cells_of(read_file(path("out/x.wk1"))).size(), 2u);
  EXPECT_EQ(cells_of(read_file(path("out/y.wk1"))).size(), 2u);
}

TEST_F(CliTableFiles, AFullDeviceIsAFullDisk) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  write("t.csv", rows_of(3));
  const Finished r = cli({path("t.csv"), "/dev/full"});
  // Writing to /dev/full fails with the error of a full disk. That has a status of its own, 10,
  // apart from other failures to write.
  EXPECT_EQ(r.status, 10) << r.err;
  EXPECT_NE(r.err.find("/dev/full: the disk is full"), std::string::npos) << r.err;
  // The output was a device, not a regular file. It must still be one: neither removed as a
  // partial worksheet nor replaced by a temporary file taking its name.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Memory running out at any point, by the address space the tool may have:
// it ends with status 8 (or cannot start at all), never with an uncaught
// exception, and leaves no file behind; with enough it writes the table.
TEST_F(CliTableFiles, AnyAddressSpaceLimitEndsWithStatus8OrTheWorksheet) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // GCC announces a sanitizer by a macro, Clang through __has_feature. The test of the feature
  // stands in an #if of its own because a preprocessor without __has_feature could not parse the
  // call in the same condition.
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit";
#endif
#endif
  std::string table = "a\tb\n";
  for (int i = 0; i < 3000; ++i) table += std::to_string(i) + "\tx" + std::to_string(i) + "\n";
  write("f.tsv", table);
  bool written = false;
  // The limit grows by 24 kB a round, small enough for memory to run out at many different points
  // of the run. The loop ends at the first limit that is enough, since larger ones would only
  // repeat the success.
  for (int kb = 4000; kb <= 40000 && !written; kb += 24) {
    fs::remove(path("o.wk1"));
    // ulimit -v counts in kB and binds the shell and what it becomes. exec puts the tool in the
    // shell's place, so the status and signal seen are the tool's own.
    const std::string command = "ulimit -v " + std::to_string(kb) + " && exec " + CLI +
                                " -q --sheet-rows 1000 " + path("f.tsv") + " " + path("o.wk1");
    const Finished r = Child({"/bin/sh", "-c", command}, "").finish();
    if (r.signal != 0) {
      // Under so small a limit the dynamic loader itself may fall over
      // while it sets up the process, before any of the tool's code runs
      // (a hardened, immediately bound build does so near 6 MB): the same
      // limit then kills --version too, which does nothing else. Any
      // other crash is the tool's.
      const std::string bare = "ulimit -v " + std::to_string(kb) + " && exec " + CLI + " --version";
      ASSERT_NE(Child({"/bin/sh", "-c", bare}, "").finish().signal, 0) << kb << " kB: " << r.err;
      continue;
    }
    if (r.status == 0) {
      written = true;
      // The table is split, and this is its first part: the header and 999 rows, 1,000 rows of two
      // cells.
      EXPECT_EQ(cells_of(read_file(path("o.wk1"))).size(), 2000u);  // 1,000 rows of 2
    } else {
      // 127 is what the dynamic loader ends with when it cannot load a library within the limit;
      // the tool's own answer to missing memory is 8. Any other status is a failure.
      ASSERT_TRUE(r.status == 8 || r.status == 127) << kb << " kB: " << r.status << ": " << r.err;
      EXPECT_FALSE(fs::exists(path("o.wk1"))) << kb << " kB";
    }
    ASSERT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{}) << kb << " kB";
  }
  EXPECT_TRUE(written) << "no limit up to 40 MB was enough";
}

// ---- Batches -------------------------------------------------------------------

using CliBatch = CliTest;

TEST_F(CliBatch, ConvertsEveryFileAndAFailureTouchesNoOther) {
  std::vector<std::string> args = {"-o", path("out"), "-j", "3"};
  // Each document holds its own number in the second cell. If jobs running side by side mixed up
  // their inputs or outputs, the value would not match the file name.
  for (int i = 0; i < 6; ++i) {
    args.push_back(write("doc" + std::to_string(i) + ".xnv", "n" + tab() + std::to_string(i)));
  }
  args.push_back(path("missing.xnv"));
  args.push_back(write("warn.xnv", "a\x01"));
  args.push_back(write("table.csv", "x,1\n"));
  args.push_back(path("missing2.xnv"));
  // The batch holds two missing files and one with a warning. A failure outranks a warning, so the
  // status is 3 and not 12.
  const Finished r = cli(args);
  EXPECT_EQ(r.status, 3) << "the status of the first failed file";
  for (int i = 0; i < 6; ++i) {
    const auto cells = cells_of(read_file(path("out/doc" + std::to_string(i) + ".wk1")));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].value, i);
  }
  EXPECT_EQ(cells_of(read_file(path("out/table.wk1"))).size(), 2u);
  EXPECT_TRUE(fs::exists(path("out/warn.wk1")));
  EXPECT_FALSE(fs::exists(path("out/missing.wk1")));
  EXPECT_NE(r.err.find("missing.xnv: cannot open the document"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warn.xnv: warning: the document holds bytes"), std::string::npos) << r.err;
  // Six documents, two missing files, one with a warning and one table are ten; the worksheet with
  // the warning counts among the eight written. The $ makes the summary the last thing printed.
  const std::regex summary(
      R"(xnv2wk1: 10 files \([0-9.]+ (B|kB)\) in [0-9.]+ s: 8 written \(1 with warnings\), 2 failed\n$)");
  EXPECT_TRUE(std::regex_search(r.err, summary)) << r.err;
}

TEST_F(CliBatch, RefusesFilesThatWouldShareAWorksheetAndStatusFollowsWarnings) {
  const std::string a = write("a.xnv", "1");
  fs::create_directory(path("other"));
  write_file(path("other/a.txt"), "2");
  // Output names are made from the input's name without its folder and ending, so a.xnv and
  // other/a.txt both lead to a.wk1. This is found before anything is converted, and not even the
  // first file is written.
  Finished r = cli({"-o", path("out"), a, path("other/a.txt")});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("would both be written to"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path("out/a.wk1")));
  // The same file given twice would also meet itself in one worksheet, but it gets a message that
  // names the real mistake.
  r = cli({"-o", path("out"), a, a});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("a.xnv is named twice"), std::string::npos) << r.err;
  // Here -o names an existing file. The command line is well formed and the place is not usable,
  // so the status is 3 instead of 64.
  r = cli({"-o", a, path("other/a.txt")});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("a.xnv: is a file, not a folder for the worksheets"), std::string::npos)
      << r.err;
  r = cli({"-q", "-o", path("out"), a, write("w.xnv", "\x02")});
  EXPECT_EQ(r.status, 12) << r.err;
  EXPECT_EQ(r.err.find("files ("), std::string::npos) << "--quiet leaves the summary out";
}

// The lines of --report json, each read by Python's json module and written
// back as "input|outputs|status|cells|warnings|error-or-none", sorted.
std::vector<std::string> json_reports(const std::string& out, const std::string& scratch) {
  // scratch is put into the shell command as it is, so it must be a path without spaces or
  // characters special to the shell. The reduced lines go into a second file next to it, ending in
  // ".lines".
  write_file(scratch, out);
  // Each line must be a complete JSON object by itself, or json.loads fails and with it the
  // command. Python prints a JSON null as None, which is why a document, whose cells are not
  // counted, shows None in that field.
  const std::string command =
      "/usr/bin/python3 -c 'import json, sys\n"
      "for line in open(sys.argv[1]):\n"
      "  r = json.loads(line)\n"
      "  assert isinstance(r[\"seconds\"], float) and r[\"seconds\"] >= 0\n"
      "  print(r[\"input\"].split(\"/\")[-1], \";\".join(o.split(\"/\")[-1] for o in "
      "r[\"outputs\"]), r[\"status\"], r[\"cells\"], len(r[\"warnings\"]), "
      "\"none\" if r[\"error\"] is None else \"error\", sep=\"|\")' " +
      scratch + " > " + scratch + ".lines";
  EXPECT_EQ(std::system(command.c_str()), 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(read_file(scratch + ".lines"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Reports need not come in the order of the inputs when several jobs run. Sorting lets the tests
  // compare against a fixed list.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A name's bytes that are not UTF-8 stay apart from the characters they
// would be in Latin-1: Python reads each input back to its own bytes.
TEST_F(CliBatch, JsonReportsGiveEveryNameItsOwnBytes) {
  // The two names differ only in how é is stored: one byte here, two in the next. A report that
  // turned the single byte into the character é would make them equal, and a user could no longer
  // tell which file is meant.
  const std::string latin1 = write("caf\xE9.csv", "x,1\n");
  const std::string utf8 = write("caf\xC3\xA9.csv", "x,1\n");
  const Finished r = cli({"-q", "--report", "json", "-o", path("out"), latin1, utf8});
  EXPECT_EQ(r.status, 0) << r.err;
  write_file(path("report.jsonl"), r.out);
  const std::string command =
      "/usr/bin/python3 -c 'import json, os, sys\n"
      "names = [os.fsencode(json.loads(l)[\"input\"]) for l in open(sys.argv[1])]\n"
      "assert sorted(n.split(b\"/\")[-1] for n in names) == [b\"caf\\xc3\\xa9.csv\", "
      "b\"caf\\xe9.csv\"], names' " +
      path("report.jsonl");
  EXPECT_EQ(std::system(command.c_str()), 0) << r.out;
}

TEST_F(CliBatch, TakesItsFilesFromAListAndReportsEachAsJson) {
  write("a b.csv", "x,1\ny,2\n");
  write("t.tsv", "p\tq\n");
  write("d.xnv", "n" + tab() + "7");
  write("\xC3\xA9\"\\.csv", "e,3\n");  // é, a quote and a backslash in the name
  struct Case {
    std::string list;
    std::vector<std::string> options;
    bool from_stdin;
  };
  // The names hold a space, a quote, a backslash and a letter beyond ASCII, and the last file does
  // not exist. Each has to come through the list and through the JSON unchanged.
  const std::string names[] = {path("a b.csv"), path("t.tsv"), path("d.xnv"),
                               path("\xC3\xA9\"\\.csv"), path("missing.csv")};
  // Three spellings of one list: lines with an empty line after each, which must be passed over,
  // lines ending in CR LF, whose CR must not become part of the name, and names ended by a zero
  // byte.
  std::string lines, crlf, nul;
  for (const std::string& n : names) {
    lines += n + "\n\n";
    crlf += n + "\r\n";
    nul += n + '\0';
  }
  const Case cases[] = {
      {lines, {}, false},
      {crlf, {}, true},
      {nul, {"-0"}, false},
      {nul, {"--null"}, true},
  };
  int k = 0;
  for (const Case& c : cases) {
    // Every list gets a folder of its own, so a worksheet written for an earlier one cannot make a
    // later one pass.
    const std::string out = path("out" + std::to_string(k++));
    std::vector<std::string> args = {"-q", "--report", "json", "-o", out, "--files-from"};
    args.push_back(c.from_stdin ? "-" : write("list", c.list));
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Finished r = cli(args, c.from_stdin ? c.list : std::string());
    EXPECT_EQ(r.status, 3) << "the status of the missing file; " << r.err;
    // The order is that of the bytes, which puts the name starting with é last. The missing file
    // has no output and its status 3 becomes that of the run, while the others still report 0.
    const std::vector<std::string> expected = {
        "a b.csv|a b.wk1|0|4|0|none",
        "d.xnv|d.wk1|0|None|0|none",
        "missing.csv||3|None|0|error",
        "t.tsv|t.wk1|0|2|0|none",
        "\xC3\xA9\"\\.csv|\xC3\xA9\"\\.wk1|0|2|0|none",
    };
    EXPECT_EQ(json_reports(r.out, path("report.jsonl")), expected) << r.out;
    EXPECT_EQ(cells_of(read_file(out + "/a b.wk1")).size(), 4u);
  }
  // The names on the command line come first; a list may be all there is.
  Finished r = cli({"-q", "--report", "json", "-o", path("both"), path("t.tsv"), "--files-from",
                    write("one", path("a b.csv") + "\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json_reports(r.out, path("report.jsonl")),
            (std::vector<std::string>{"a b.csv|a b.wk1|0|4|0|none", "t.tsv|t.wk1|0|2|0|none"}));
  // One file, without -o, gets its line too.
  r = cli({"--report", "json", path("t.tsv"), path("single.wk1")});
  // A single conversion goes through another form of the command line, with IN and OUT instead of
  // a folder. It has to report in the same shape.
  EXPECT_EQ(json_reports(r.out, path("report.jsonl")),
            (std::vector<std::string>{"t.tsv|single.wk1|0|2|0|none"}));
}

TEST_F(CliBatch, RefusesListsWithoutAFolderAndReportsOtherThanJson) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--files-from", "list"}, 64, "--files-from needs -o DIR"},
      {{"-0", "-o", "out", "x.csv"}, 64, "LIST is missing"},
      {{"--report", "csv", "-o", "out", "x.csv"}, 64, "--report takes json"},
      {{"--report", "json", "x.csv", "-"}, 64, "cannot go there too"},
      {{"-o", "out", "--files-from", "no-such-list"}, 3, "no-such-list: cannot open the list"},
      {{"-o", "out", "--files-from", "-"}, 64, "standard input: the list names no file"},
  };
  for (const auto& c : cases) {
    // The tool gets an empty standard input here. The last case relies on that: a list that is
    // read but names nothing is a mistake in the command, status 64, unlike a list that cannot be
    // opened, status 3.
    const Finished r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(CliBatch, ExitsByTheRuleOfOneFile) {
  // A note (a replaced character) gives 0 and a warning 12, alone and in a
  // batch alike; --strict makes the note a warning.
  const std::string noted = write("noted.csv", "S\xC3\xB8ren,1\n");
  const std::string warned = write("warned.xnv", "a\x01");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Each file is run alone and with -o. If the two forms followed different rules, a script would
  // have to know which of them it used. The last case puts the warning before the note, and the
  // warning decides.
  for (const Case& c : std::vector<Case>{
           {{noted, path("one.wk1")}, 0, "noted.csv: note: 1 character"},
           {{"-o", path("out"), noted}, 0, "noted.csv: note: 1 character"},
           {{"--strict", noted, path("one.wk1")}, 12, "noted.csv: warning: 1 character"},
           {{"--strict", "-o", path("out"), noted}, 12, "noted.csv: warning: 1 character"},
           {{warned, path("one.wk1")}, 12, "warned.xnv: warning: the document holds"},
           {{"-o", path("out"), warned, noted}, 12, "(1 with warnings)"},
       }) {
    const Finished r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// ---- Ctrl-C --------------------------------------------------------------------

using CliInterrupt = CliTest;

TEST_F(CliInterrupt, StopsAFileConversionThroughTheProgressCallback) {
  // The document comes through a named pipe, so the conversion waits for
  // bytes while SIGINT arrives. Its size of 0 makes every byte a progress
  // step: after 100 bytes the converter reports nothing until its end.
  // A worksheet that is a named pipe as well is no file to remove.
  for (const auto& [before, out_is_pipe] :
       {std::pair{std::size_t{6}, false}, {std::size_t{300000}, false}, {std::size_t{6}, true}}) {
    const std::string fifo = path("doc.xnv");
    // Both names are used again in each round, and mkfifo fails if its name already exists.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = path("out.wk1");
    fs::remove(out);
    if (out_is_pipe) {
      ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    }
    Child child({CLI, "--format", "1", fifo, out}, "");
    // Opening a named pipe for writing waits until the other side opens it for reading. When this
    // returns, the tool has therefore got as far as its input.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // Once the write is done, all but a pipe's worth has been read.
    const std::string first(before, 'a');
    // Six bytes fit into the pipe at once. 300,000 do not, so that write returns only after the
    // tool has taken most of them, which puts the conversion well past its first block.
    ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    ASSERT_TRUE(out_is_pipe ? appears(out) : conversion_begun(dir_.path()))
        << "the conversion has begun the worksheet";
    interrupt(child.pid());
    // It stops reading at once, not at the end of the input.
    const std::string more(65536, 'x');
    // Offers up to 64 blocks of 65,536 bytes, 4 MiB. Once the tool has gone, no reader is left and
    // write returns -1. A tool that took the signal only at the end of its input would swallow all
    // of it, and the check after the loop would fail.
    std::size_t taken = 0;
    while (taken < 64 * more.size()) {
      const ssize_t n = ::write(writer, more.data(), more.size());
      if (n < 0) break;
      taken += static_cast<std::size_t>(n);
    }
    ::close(writer);
    EXPECT_LT(taken, 64 * more.size()) << before;
    const Finished r = child.finish();
    EXPECT_EQ(r.signal, SIGINT) << before << ": ends as interrupted; status " << r.status << ": "
                                << r.err;
    EXPECT_NE(r.err.find(out_is_pipe ? "interrupted; " + out + " is a device or pipe and was kept"
                                     : "interrupted; the partial worksheet was removed"),
              std::string::npos)
        << before << ": " << r.err;
    // A named pipe the user gave as output must survive as a pipe; a regular output name must not
    // exist. The two checks together also rule out a pipe replaced by a file.
    EXPECT_EQ(fs::is_fifo(out), out_is_pipe) << before;
    EXPECT_EQ(fs::exists(out), out_is_pipe) << before;
    EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{}) << before;
  }
}

TEST_F(CliInterrupt, StopsAStreamingConversionAndRemovesItsWorksheet) {
  const std::string out = path("out.wk1");
  Child child({CLI, "-", out}, "", false);
  const std::string rows = "a" + tab() + "b" + line_end() + "1" + tab() + "2" + line_end();
  // Two short rows, and the input stays open. The tool holds a block it can convert and then waits
  // in read(), and there the signal has to wake it.
  ASSERT_EQ(::write(child.stdin_fd(), rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
  ASSERT_TRUE(conversion_begun(dir_.path())) << "the converter has the first block";
  interrupt(child.pid());
  // The input is closed only after the child has ended. An earlier close would end the document,
  // and the conversion could finish normally.
  const Finished r = child.finish();
  ::close(child.stdin_fd());
  EXPECT_EQ(r.signal, SIGINT) << r.err;
  EXPECT_NE(r.err.find("standard input: interrupted"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{});
}

// ---- Every other ending -------------------------------------------------------

// Whatever ends the tool, the name the user gave holds either the complete
// worksheet or what it held before; the tool's temporary files are gone
// unless it had no chance to remove them (SIGKILL), and then they say whose
// they are.
using CliEnding = CliTest;

TEST_F(CliEnding, SignalsLeaveNoPartialWorksheetUnderItsName) {
  // The document comes through a named pipe that stays open: the signal
  // lands while the tool waits in read() (or, with nothing written, in the
  // open() of the pipe), in the middle of the conversion.
  struct Ending {
    const char* name;
    std::vector<int> signals;
    bool to_stdout;
    bool feeds;  // the document is under way; else the tool waits to open it
    bool batch = false;
  };
  // A valid worksheet under the output's name before the run starts. Comparing it afterwards shows
  // whether the tool wrote into that name or only into a file beside it.
  const std::string earlier = convert("earlier").worksheet;
  const std::string doc = long_document(40000);
  int n = 0;
  for (const Ending& e : std::vector<Ending>{
           {"SIGTERM", {SIGTERM}, false, true},
           {"SIGHUP", {SIGHUP}, false, true},
           {"two SIGINTs", {SIGINT, SIGINT}, false, true},
           {"SIGKILL", {SIGKILL}, false, true},
           {"SIGINT in open()", {SIGINT}, false, false},
           {"SIGTERM in a batch job's open()", {SIGTERM}, false, false, true},
           {"SIGTERM, standard output", {SIGTERM}, true, true},
           {"SIGKILL, standard output", {SIGKILL}, true, true},
       }) {
    SCOPED_TRACE(e.name);
    const fs::path dir = path("case" + std::to_string(n++));
    // TMPDIR points into the case's folder, because a worksheet for standard output has no folder
    // of its own to be prepared in. The leftovers can then be looked for without meeting files of
    // other programs.
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    const std::string fifo = (dir / "out.xnv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path out = dir / "out.wk1";
    write_file(out, earlier);
    // env sets TMPDIR and then becomes the tool, keeping the process number, so the signals reach
    // the tool itself. --delete-input is given to show that an interrupted run keeps its input
    // even so.
    std::vector<std::string> command = {
        "env", "TMPDIR=" + tmp.string(), CLI, "--quiet", "--delete-input", "--format", "1"};
    if (e.batch) command.insert(command.end(), {"-o", dir.string()});
    command.push_back(fifo);
    if (!e.batch) command.push_back(e.to_stdout ? "-" : out.string());
    Child child(command, "");
    // The temporary file lies beside the worksheet it will become, or in TMPDIR if the worksheet
    // goes to standard output.
    const fs::path where = e.to_stdout ? tmp : dir;
    int writer = -1;
    if (e.feeds) {
      writer = ::open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      // Once the write returns, all but a pipe's worth has been read.
      ASSERT_EQ(::write(writer, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
      ASSERT_TRUE(conversion_begun(where, 1000)) << "rows are written";
    } else {
      ASSERT_TRUE(conversion_begun(where)) << "the temporary file is made before the input opens";
    }
    // SIGKILL cannot be caught, so no handler for it will ever show. Waiting for the one for
    // SIGINT tells just as well that the tool has finished setting up.
    wait_for_handler(child.pid(), e.signals[0] == SIGKILL ? SIGINT : e.signals[0]);
    for (const int sig : e.signals) ASSERT_EQ(::kill(child.pid(), sig), 0);
    const Finished r = child.finish();
    if (writer >= 0) ::close(writer);
    // With two signals the first decides. The second must not disturb the cleanup that the first
    // began.
    EXPECT_EQ(r.signal, e.signals[0]) << r.status << ": " << r.err;
    EXPECT_EQ(read_file(out), earlier) << "the earlier worksheet is kept";
    // Holds for the runs to standard output as well: the worksheet is collected in a temporary
    // file first, so an interrupted run passes on no incomplete beginning.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the input is kept";
    const std::vector<std::string> left = temporaries_in(where);
    // After SIGKILL exactly one temporary file is left, and its name must begin with the expected
    // text; rfind from position 0 gives 0 only then. For standard output the name carries the
    // process number, for a file the name of the worksheet behind a dot.
    if (e.signals[0] == SIGKILL) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(
          left[0].rfind(e.to_stdout ? "xnv2wk1-" + std::to_string(child.pid()) + "-standard-output-"
                                    : ".out.wk1.xnv2wk1-",
                        0),
          0u)
          << left[0];
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
      EXPECT_NE(r.err.find("interrupted; the partial worksheet was removed"), std::string::npos)
          << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message" << r.err;
    }
  }
}

TEST_F(CliEnding, FullDisksAndFileSizeLimitsFailTheWriteAndKeepWhatWasThere) {
  const std::string earlier = convert("earlier").worksheet;
  const std::string doc = long_document(8000);
  const std::string in = write("in.xnv", doc);
  const fs::path tmp = path("tmp");
  fs::create_directory(tmp);
  const std::string out = path("out.wk1");
  struct Fault {
    const char* name;
    // The word after the script becomes "$0", and what follows is "$@": the tool with its
    // arguments. Each script sets up one fault and then turns into the tool, so the status is the
    // tool's.
    std::string shell;  // runs the tool as "$@"
    std::string output;
    int status;
    std::string says;
  };
  for (const Fault& f : std::vector<Fault>{
           // SIGXFSZ would end the tool; ignored, the write fails.
           {"ulimit -f", "ulimit -f 16 && exec \"$@\"", out, 4,
            "out.wk1: writing the worksheet failed (File too large); the partial worksheet was "
            "removed; the earlier " +
                out + " is kept as it was"},
           {"/dev/full", "exec \"$@\" > /dev/full", "-", 10,
            "standard output: the disk is full; no worksheet was written"},
       }) {
    SCOPED_TRACE(f.name);
    // Restored for each fault, also for the run to standard output: there the file has nothing to
    // do with the run and must not be touched.
    write_file(out, earlier);
    const Finished r = Child({"sh", "-c", f.shell, "sh", "env", "TMPDIR=" + tmp.string(), CLI,
                              "--delete-input", in, f.output},
                             "")
                           .finish();
    // A full disk has its own status, 10; a write that fails for another reason, here the size
    // limit, gives 4. The text in brackets is the system's message for that error.
    EXPECT_EQ(r.status, f.status) << r.err;
    EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    EXPECT_EQ(read_file(in), doc) << "the input is kept";
    EXPECT_EQ(read_file(out), earlier);
    EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(tmp), std::vector<std::string>{});
  }
}

TEST_F(CliEnding, AFullFileSystemReportsTheFullDisk) {
  // A file system of 64 KiB that a worksheet of some 400 kB fills.
  const fs::path mount = path("small");
  // Needs the right to mount a file system. The mount point lies inside the test's folder, while
  // the document stays outside it, so only the worksheet runs out of space.
  ZRZ_REQUIRE(small_file_system(mount));
  const std::string earlier = convert("earlier").worksheet;
  const std::string doc = long_document(8000);
  const std::string in = write("in.xnv", doc);
  const std::string out = (mount / "out.wk1").string();
  // The same document is read once as a file and once from standard input. It is passed to the
  // child both times; with a file name given, the tool has no use for it.
  for (const std::string& input : {in, std::string("-")}) {
    SCOPED_TRACE(input);
    write_file(out, earlier);
    const Finished r = cli({"--format", "1", input, out}, doc);
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(r.err.find(out + ": the disk is full; the partial worksheet was removed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(out), earlier);
    EXPECT_EQ(temporaries_in(mount), std::vector<std::string>{});
  }
  EXPECT_EQ(read_file(in), doc);
  // The mount has to be undone before the fixture removes the folder it lies in.
  EXPECT_TRUE(unmount(mount));
}

TEST_F(CliEnding, ADocumentEndsBeforeItsInputAndMayYieldNoCell) {
  // A document ends at its first byte 0, however much input follows: the
  // tool stops reading there. A document without a cell is written all the
  // same, and the tool says so.
  const std::string unknown = write("unknown.xnv", [] {
    std::string d;
    for (int i = 0; i < 20000; ++i) d += token("QQQ");
    return d;
  }());
  // The zero byte is built from a count and a character, since in a literal it would end the text.
  // It is the end of the document; the two fields before it are its cells.
  const std::string head = write("head.xnv", "a" + tab() + "b" + std::string(1, '\0'));
  struct Case {
    std::vector<std::string> command;
    int status;
    std::size_t cells;
    std::string says;
  };
  const std::string out = path("out.wk1");
  // The first two inputs never end: a tool that did not stop at the first zero byte would keep the
  // test from finishing. In the second, "$0" is the document and cat puts it before the zeros; the
  // status is that of the last command in the pipe, the tool. The third holds tokens only and
  // yields nothing either.
  for (const Case& c : std::vector<Case>{
           {{"sh", "-c", "exec \"$@\" < /dev/zero", "sh", CLI, "--quiet", "-", out},
            12,
            0,
            "standard input: warning: the document yields no cell; " + out +
                " is an empty worksheet"},
           {{"sh", "-c", "cat \"$0\" /dev/zero | exec \"$@\"", head, CLI, "-", out}, 0, 2, ""},
           {{CLI, unknown, out}, 12, 0, "unknown.xnv: warning: the document yields no cell"},
       }) {
    SCOPED_TRACE(c.command.back());
    fs::remove(out);
    const Finished r = Child(c.command, "").finish();
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(cells_of(read_file(out)).size(), c.cells);
  }
  EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{});
}

// ---- The progress bar ------------------------------------------------------------

using CliProgress = CliTest;

TEST_F(CliProgress, RunsOnATerminalOnly) {
  ZRZ_REQUIRE(missing_tools({"script"}));
  const std::string in = write("in.xnv", long_document(3000));
  // script runs the command on a terminal of its own, and -e passes on the command's status. Both
  // output streams reach that terminal, so the progress bar arrives in r.out. The transcript file
  // is not needed and goes to /dev/null.
  auto on_terminal = [&](const std::string& command) {
    return Child({"script", "-q", "-e", "-c",
                  "cd '" + dir_.path().string() + "' && '" + CLI + "' " + command, "/dev/null"},
                 "")
        .finish();
  };
  Finished r = on_terminal("--format 1 in.xnv out.wk1");
  ASSERT_EQ(r.status, 0) << r.out;
  // Redrawn in place, it ends at 100% with the bytes, and is erased.
  const std::string size = std::to_string(fs::file_size(in) / 1000) + ".";
  EXPECT_NE(r.out.find("\rin.xnv  ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("] 100%  " + size), std::string::npos) << r.out;
  // The last four characters are a carriage return and the three of the sequence that erases to
  // the end of the line. The bar is gone when the prompt comes back.
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\x1b[K") << r.out;
  EXPECT_EQ(on_terminal("--quiet --format 1 in.xnv out.wk1").out, "");
  // Standard input: the bytes and the rate, without a percentage.
  r = on_terminal("- out.wk1 < in.xnv");
  // Standard input is a regular file here, so its size is known and the percentage can be shown
  // although no name was given.
  EXPECT_NE(r.out.find("] 100%"), std::string::npos) << "a redirected file has a size";
  // Two runs in one command: an empty input, then a pipe. on_terminal() names the tool only at the
  // start, so the second has to name it again. Neither size is known beforehand, and the whole
  // output may hold no percent sign.
  r = on_terminal("- out.wk1 < /dev/null; cat in.xnv | '" + CLI + "' - out.wk1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\rstandard input  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" kB"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('%'), std::string::npos) << r.out;
  // No terminal: nothing.
  EXPECT_EQ(cli({"--format", "1", in, path("out.wk1")}).err, "");
}

// ---- Information and help ------------------------------------------------------

using CliInfo = CliTest;

TEST_F(CliInfo, PrintsWhatTheInformationQueriesAnswer) {
  Finished r = cli({"--list-formats"});
  EXPECT_EQ(r.status, 0);
  // Number and description are separated by a tab, one format to a line, so a script can split it.
  // The text is the one that -f accepts in the first conversion test.
  EXPECT_EQ(r.out, "1\tLotus 123 1A, 2.0, 2.1, 3.0, 4.0\n");
  r = cli({"--info"});
  EXPECT_EQ(r.status, 0);
  for (const char* line :
       {"formats: 1\n", "format 0: Lotus 123 1A, 2.0, 2.1, 3.0, 4.0 (version code 1)\n",
        "name: (none)\n", "version: 1\n", "file-name extension: WK1\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  }
  r = cli({"--version"});
  EXPECT_NE(r.out.find("converter version 1"), std::string::npos) << r.out;
}

// Every long option and exit status in a text.
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> found;
  // Two hyphens, a small letter, more letters or hyphens, and a letter at the end. From
  // "--format=2" this takes "--format", and a hyphen after the word is left out. The set drops
  // repetitions and order, so two texts can be compared whatever their layout.
  const std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    found.insert(it->str());
  }
  return found;
}

TEST_F(CliInfo, HelpManualPageAndReadmeAgree) {
  const Finished help = cli({"--help"});
  ASSERT_EQ(help.status, 0);
  std::string manual = read_file(SOURCE + "/docs/xnv2wk1.1");
  ASSERT_FALSE(manual.empty());
  // The manual page writes a hyphen as a backslash and a hyphen. Each round replaces one such pair
  // by a plain hyphen, so their number falls and the loop ends.
  for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.replace(at, 2, "-");
  // Equality works both ways: an option missing from the manual page fails, and so does one the
  // page still describes after it has gone from the help.
  EXPECT_EQ(options_in(help.out), options_in(manual));

  std::set<std::string> help_statuses, manual_statuses;
  // Cutting off what comes before the heading keeps other indented numbers out of the set. Without
  // the heading, substr throws and the test fails instead of comparing the wrong part.
  const std::string help_exit = help.out.substr(help.out.find("Exit status:"));
  const std::regex help_status(R"(\n  (\d+) )");
  for (std::sregex_iterator it(help_exit.begin(), help_exit.end(), help_status), end; it != end;
       ++it) {
    help_statuses.insert((*it)[1]);
  }
  const std::string manual_exit = manual.substr(manual.find(".SH EXIT STATUS"));
  const std::regex manual_status(R"(\n\.B (\d+)\n)");
  for (std::sregex_iterator it(manual_exit.begin(), manual_exit.end(), manual_status), end;
       it != end; ++it) {
    manual_statuses.insert((*it)[1]);
  }
  EXPECT_EQ(help_statuses, manual_statuses);
  // Two empty sets would be equal too. The fixed number shows that the patterns still find the
  // statuses, and it has to be changed when a status is added or removed.
  EXPECT_EQ(help_statuses.size(), 11u);

  // The options the CLI guide names, as `--option ...`.
  const std::string section = read_file(SOURCE + "/docs/cli.md");
  const std::regex named(R"(`(--[a-z-]+))");
  std::string names;
  for (std::sregex_iterator it(section.begin(), section.end(), named), end; it != end; ++it) {
    // The names are joined with a space so that options_in() can take them apart again; without it
    // two neighbours would run into one.
    names += (*it)[1].str() + " ";
  }
  // If the guide named no option, the loop after this would check nothing and pass. About a
  // hundred characters of names prove that there was something to compare.
  EXPECT_GT(names.size(), 100u);
  // Checked in one direction only: the guide may leave options out, but it may not name one that
  // the help does not know.
  for (const std::string& o : options_in(names)) {
    EXPECT_TRUE(options_in(help.out).count(o) == 1) << o << " is in the README, not in --help";
  }
}

// ---- dump ------------------------------------------------------------------------

std::string le16(unsigned v) {
  // Low byte first: 0x0406 becomes 06 04. Bits above the sixteenth are dropped, so a column, row
  // or length must be below 65,536.
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string record(unsigned type, const std::string& body) {
  // The length is taken from the body, so the helpers built on this cannot disagree with what they
  // write. A body must be shorter than 65,536 bytes.
  return le16(type) + le16(static_cast<unsigned>(body.size())) + body;
}
std::string cell_head(unsigned format, unsigned column, unsigned row) {
  // The five bytes at the front of each cell record built here. The parameters follow the order in
  // the file, format, column, row, while number() takes the format third.
  return std::string(1, static_cast<char>(format)) + le16(column) + le16(row);
}
std::string number(unsigned column, unsigned row, unsigned format, double value) {
  std::string bytes(8, '\0');
  // Copies the double in the machine's own byte order, which is the file's on a little-endian
  // machine.
  std::memcpy(bytes.data(), &value, 8);
  return record(0x0E, cell_head(format, column, row) + bytes);
}
std::string text(unsigned column, unsigned row, const std::string& prefixed) {
  // The alignment prefix belongs to prefixed and must be given by the caller; the zero that ends
  // the label is added here. 0xFF is the format of the labels.
  return record(0x0F, cell_head(0xFF, column, row) + prefixed + '\0');
}
std::string width(unsigned column, unsigned w) {
  // The width is a single byte, so it can be at most 255.
  return record(0x08, le16(column) + std::string(1, static_cast<char>(w)));
}
std::string worksheet(const std::string& records) {
  // Wraps the records in a start with version 0x0406 and an end without a body. The byte 0x1A
  // after it is outside any record, as in the files the tool writes.
  return record(0x00, le16(0x0406)) + records + record(0x01, "") + "\x1a";
}

using CliDump = CliTest;

TEST_F(CliDump, DrawsTheGridAtTheColumnWidthsWithNumbersInTheirFormats) {
  // Column A is 12 wide, C is 5, and B keeps the default of 9. The long label may use A and the
  // empty B, 21 positions, and is cut at C, which holds a number. Numbers leave the last position
  // of their column free, so C has room for four characters and 123456 becomes four asterisks. The
  // label "\-" repeats its hyphen over the full 9 of B. Row 4 is empty but still has its line.
  const std::string sheet = write(
      "s.wk1", worksheet(width(0, 12) + width(2, 5) +
                         record(0x26, std::string("Top") + std::string(239, '\0')) +
                         text(0, 0, "'Left") + text(1, 0, "\"Right") + text(2, 0, "^Mid") +
                         text(0, 1, "'A label that runs on over B") + number(2, 1, 0x80, 123456) +
                         number(0, 2, 0xA2, -1234.5) + number(1, 2, 0xB1, 0.125) +
                         record(0x0D, cell_head(0xC0, 2, 2) + le16(42)) + text(1, 4, "\\-") +
                         text(0, 4, "'caf\x82")));
  const Finished r = cli({"dump", sheet});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Header: Top\n"
            "       A          B      C\n"
            "1 Left            Right Mid\n"
            "2 A label that runs on ****\n"
            "3 ($1,234.50)    12.5%   42\n"
            "4\n"
            "5 caf\u00E9        ---------\n");
  // A label runs on over empty cells; a number wider than its column shows
  // asterisks, unless --fit widens the column.
  write("n.wk1",
        worksheet(width(2, 5) + text(0, 1, "'a label runs on") + number(2, 1, 0x80, 123456)));
  EXPECT_EQ(cli({"dump", path("n.wk1")}).out,
            "      A        B      C\n1\n2 a label runs on   ****\n");
  // --fit gives A 16 positions, one more than its label needs, and C seven: six digits and the one
  // that stays free. B holds nothing and keeps its width.
  EXPECT_EQ(cli({"dump", "--fit", path("n.wk1")}).out,
            "         A            B       C\n1\n2 a label runs on          123456\n");
}

TEST_F(CliDump, ReadsLabelsInTheCharacterSetTheirBytesShow) {
  // A 2.x document conversion writes Latin-1 (its MARGINS record comes
  // right after BOF), a 1A one code page 437, whose accented letters lie
  // where Latin-1 has no characters; the plain-text conversion (RANGE
  // first) and Lotus 1-2-3 write code page 437.
  const std::string margins = record(0x28, le16(1) + le16(76) + le16(66) + le16(2) + le16(2));
  const std::string range = record(0x06, le16(0) + le16(0) + le16(0) + le16(0));
  struct Case {
    const std::string* first;
    const char* label;
    std::vector<std::string> options;
    const char* shown;
    const char* noted;  // the code page the note names; "" for no note
  };
  // 0xE9 and 0xDF after margins are read as Latin-1. 0x82 is no printable character there, so the
  // same start with that byte means code page 437, where 0xE1 is ß. Plain ASCII reads alike in
  // either, and nothing is noted. A given --charset is followed without a note, even if a byte
  // then has no character and shows as U+FFFD.
  const std::vector<Case> cases = {
      {&margins, "'caf\xE9 \xDF", {}, "caf\u00E9 \u00DF", "Latin-1"},
      {&margins, "'caf\x82 \xE1", {}, "caf\u00E9 \u00DF", "code page 437"},
      {&range,
       "'Stra\xE1"
       "e",
       {},
       "Stra\u00DF"
       "e",
       "code page 437"},
      {&range, "'plain", {}, "plain", ""},
      {&margins, "'caf\x82 \xE1", {"--charset", "latin1"}, "caf\uFFFD \u00E1", ""},
      {&range, "'caf\xE9 \xDF", {"--charset", "cp850"}, "caf\u00DA \u2580", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dump", "--csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(write("c.wk1", worksheet(*c.first + text(0, 0, c.label))));
    const Finished r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.shown) + "\n") << c.label;
    if (c.noted[0] == '\0') {
      EXPECT_EQ(r.err.find("read as"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(std::string("read as ") + c.noted), std::string::npos) << r.err;
    }
  }
}

TEST_F(CliDump, KnowsADocumentConversionWithPageTextsAndWidths) {
  // The price list holds page texts and tab stops, written before its
  // margins; its Latin-1 labels and its numbers as the document spells
  // them (examples/expected/price-list.cells: 'Caf\xE9 cr\xE8me', 0.99).
  const std::string out = path("prices.wk1");
  ASSERT_EQ(cli({"--format", "1", SOURCE + "/examples/price-list.xnv", out}).status, 0);
  const Finished r = cli({"dump", "--csv", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Caf\u00E9 cr\u00E8me,4.25,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nSugar,0.99,"), std::string::npos) << r.out;
  // The margins are not the second record of this file. The recognition has to look past the page
  // texts and tab stops, or é, stored as 0xE9, would be shown as another letter.
  EXPECT_NE(r.err.find("read as Latin-1"), std::string::npos) << r.err;
}

TEST_F(CliDump, ShowsEveryNumberFormatAsLotusDoes) {
  struct Case {
    unsigned format;
    double value;
    const char* shown;
  };
  // In 0x80 to 0xCF the high half is the kind of format and the low half the decimals, so 0xA2 is
  // currency with two. Day 60 shows as 29-Feb because the calendar counts that day in 1900, and 61
  // is in March. 0.999 of a day is 23:58:33.6, shown without rounding up. Minus three in 0xF0 is
  // three hyphens, and 0xF6 shows nothing.
  const std::vector<Case> cases = {
      {0x82, 1234.5, "1234.50"},    {0x80, -7, "-7"},           {0x91, 250, "2.5E+02"},
      {0xA2, 1234.5, "$1,234.50"},  {0xA0, -42, "($42)"},       {0xB1, 0.125, "12.5%"},
      {0xC0, 1234567, "1,234,567"}, {0xC2, -0.5, "(0.50)"},     {0xFF, 0.1, "0.1"},
      {0xF1, 1e-5, "1E-05"},        {0xF2, 34700, "01-Jan-95"}, {0xF3, 60, "29-Feb"},
      {0xF4, 61, "Mar-00"},         {0xF9, 36526, "01/01/00"},  {0xFA, 35000, "10/28"},
      {0xF7, 0.75, "06:00:00 PM"},  {0xF8, 0.5, "12:00 PM"},    {0xFB, 0.25, "06:00:00"},
      {0xFC, 0.999, "23:58"},       {0xF0, -3, "---"},          {0xF6, 5, ""},
  };
  std::string records;
  // Case i is put into row i, so the listing has the cases in order after its heading and the
  // start record, which are read away before the comparison.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    records += number(0, static_cast<unsigned>(i), cases[i].format, cases[i].value);
  }
  const Finished r = cli({"dump", "--records", write("f.wk1", worksheet(records))});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // the heading
  std::getline(lines, line);  // BOF
  for (const Case& c : cases) {
    std::getline(lines, line);
    // Only the end of a line is compared: a colon, a space and the shown text. A hidden number
    // leaves the bare colon. The min() keeps substr within bounds if a line is shorter than the
    // text expected.
    const std::string end = c.shown[0] != '\0' ? std::string(": ") + c.shown : ":";
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
  }
  // The currency text is used as given, including its space. The comma for decimals also turns the
  // grouping into points, so 1234.5 becomes 1.234,50.
  const Finished euro = cli({"dump", "--decimal-comma", "--currency", "DM ",
                             write("e.wk1", worksheet(width(0, 14) + number(0, 0, 0xA2, 1234.5)))});
  EXPECT_EQ(euro.out, "        A\n1   DM 1.234,50\n");
}

TEST_F(CliDump, ListsRecordsAndSaysWhatItSkipsOrWhereTheFileEnds) {
  // A range name takes 16 bytes, filled up with zeros: five letters and eleven zeros. The four
  // numbers after it make the 24 bytes of the listing: first column and row, then last column and
  // row, B1 to C2.
  const std::string total = std::string("TOTAL") + std::string(11, '\0');
  const std::string known = width(1, 15) +
                            record(0x28, le16(1) + le16(76) + le16(66) + le16(2) + le16(2)) +
                            text(0, 0, "'a") + number(1, 0, 0x80, 2);
  // Records the grid has no use for stand after the cells. One type appears twice, so the note has
  // to count it in brackets instead of naming it again.
  const std::string unknown = record(0x07, std::string(31, '\0')) + record(0x02, "\xff") +
                              record(0x07, std::string(31, '\0')) +
                              record(0x0B, total + le16(1) + le16(0) + le16(2) + le16(1));
  const std::string full = worksheet(known + unknown);
  write("u.wk1", full);
  Finished r = cli({"dump", "--records", path("u.wk1")});
  EXPECT_EQ(r.status, 0);
  // The offsets follow from the lengths, each with four bytes of header: the start takes 6, so the
  // width is at 0x06, and its 7 bytes put the margins at 0x0D. Ten records are the four known
  // ones, the four others, the start and the end.
  for (const char* part :
       {"0x000000  0x0000  BOF              2  version 0x0406: WK1 (1-2-3 release 2)\n",
        "0x000006  0x0008  COLW1            3  column B width 15\n",
        "0x00000d  0x0028  MARGINS         10  left 1, right 76, page length 66, top 2, bottom 2\n",
        "0x000b  NAME            24  name \"TOTAL\", range B1..C2\n", "A1  left label \"a\"\n",
        "B1  number 2, format 0x80 fixed, 0 decimals: 2\n",
        "0x0007  WINDOW1         31  skipped: not read by this tool\n", "10 records\n"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  r = cli({"dump", path("u.wk1")});
  EXPECT_EQ(r.status, 0);
  const std::string grid = "      A           B\n1 a                     2\n";
  EXPECT_EQ(r.out, grid);
  // Three records are skipped, not four: the range name is read, although the grid shows nothing
  // of it.
  EXPECT_NE(r.err.find("u.wk1: note: skipped 3 records it does not read: CALCMODE, WINDOW1 (2)"),
            std::string::npos)
      << r.err;

  // The start, width, margins and label take 6 + 7 + 14 + 12 = 39 bytes. Cutting at 45 therefore
  // leaves the number's header and two bytes of its body, and the label before it is still
  // complete.
  write("cut.wk1", full.substr(0, 45));
  r = cli({"dump", "--csv", path("cut.wk1")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "a\n") << "what could be read is shown";
  EXPECT_NE(r.err.find("the file ends inside the record at offset 39"), std::string::npos) << r.err;
  write("not.wk1", "PK\x03\x04 not a worksheet");
  r = cli({"dump", path("not.wk1")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a Lotus 1-2-3 worksheet"), std::string::npos) << r.err;
  EXPECT_EQ(cli({"dump", path("none.wk1")}).status, 3);
  // The whole file goes in through standard input and must give the same grid, so the reader may
  // not depend on seeking or on a file size.
  EXPECT_EQ(cli({"dump", "-"}, full).out, grid);
  // A file that cannot hold one says what it is.
  write("empty.wk1", "");
  fs::create_directory(path("folder.wk1"));
  for (const auto& [name, status, says] :
       {std::tuple{"empty.wk1", 2, "empty.wk1: the file is empty: no worksheet"},
        {"folder.wk1", 3, "folder.wk1: is a folder, not a worksheet"}}) {
    r = cli({"dump", path(name)});
    EXPECT_EQ(r.status, status) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
}

TEST_F(CliDump, WritesJsonLinesAndTablesWithIsoDatesAndFormulas) {
  // +$B$2+3500 in formula code: the cell, an integer, addition, the end.
  const std::string code = "\x01" + le16(1) + le16(1) + "\x05" + le16(3500) + "\x09\x03";
  // 38200 is 34700, the value of B2, plus 3500. The result is stored with the formula, and dump
  // shows it without calculating.
  std::string value(8, '\0');
  const double cached = 38200;
  std::memcpy(value.data(), &cached, 8);
  const std::string formula =
      record(0x10, cell_head(0xF2, 1, 2) + value + le16(static_cast<unsigned>(code.size())) + code);
  std::string err(8, '\0');
  // An infinite value in a number record is shown as the error value ERR. The JSON gives it as a
  // string with an error flag, since JSON has no number for it.
  const double inf = std::numeric_limits<double>::infinity();
  std::memcpy(err.data(), &inf, 8);
  const std::string sheet =
      write("p.wk1", worksheet(record(0x06, le16(0) + le16(0) + le16(1) + le16(3)) +
                               text(0, 0, "'Tea, \"hot\"") + number(1, 0, 0xA2, 3.5) +
                               number(1, 1, 0xF2, 34700) + formula +
                               record(0x0E, cell_head(0xFF, 0, 3) + err)));
  Finished r = cli({"dump", "--json", sheet});
  EXPECT_EQ(r.status, 0) << r.err;
  // Rows and columns count from 0, with the usual cell name beside them. "value" is what is stored
  // and "text" what the format shows; a date keeps its day number as value and gets the ISO date
  // in addition.
  EXPECT_EQ(
      r.out,
      "{\"row\":0,\"col\":0,\"cell\":\"A1\",\"type\":\"label\",\"value\":\"Tea, "
      "\\\"hot\\\"\",\"text\":\"Tea, \\\"hot\\\"\",\"format\":\"label\",\"align\":\"left\"}\n"
      "{\"row\":0,\"col\":1,\"cell\":\"B1\",\"type\":\"number\",\"value\":3.5,\"text\":\"$3.50\","
      "\"format\":\"currency, 2 decimals\"}\n"
      "{\"row\":1,\"col\":1,\"cell\":\"B2\",\"type\":\"number\",\"value\":34700,\"text\":\"01-"
      "Jan-95\",\"format\":\"date DD-MMM-YY\",\"date\":\"1995-01-01\"}\n"
      "{\"row\":2,\"col\":1,\"cell\":\"B3\",\"type\":\"formula\",\"value\":38200,\"text\":\"01-"
      "Aug-04\",\"format\":\"date DD-MMM-YY\",\"formula\":\"+$B$2+3500\",\"date\":\"2004-08-"
      "01\"}\n"
      "{\"row\":3,\"col\":0,\"cell\":\"A4\",\"type\":\"number\",\"value\":\"ERR\",\"error\":"
      "true,\"text\":\"ERR\",\"format\":\"default\"}\n");
  struct Case {
    std::vector<std::string> options;
    const char* out;
  };
  // Empty cells keep their place, so each line has the table's two fields: the last is ERR and an
  // empty one. Dates are ISO unless the day number is asked for. With --formulas the formula
  // stands in place of its result, and the plain date above it is unaffected.
  const std::vector<Case> cases = {
      {{"--csv"}, "\"Tea, \"\"hot\"\"\",3.5\n,1995-01-01\n,2004-08-01\nERR,\n"},
      {{"--csv", "--dates", "serial"}, "\"Tea, \"\"hot\"\"\",3.5\n,34700\n,38200\nERR,\n"},
      {{"--csv", "--formulas"}, "\"Tea, \"\"hot\"\"\",3.5\n,1995-01-01\n,+$B$2+3500\nERR,\n"},
      {{"--tsv"}, "\"Tea, \"\"hot\"\"\"\t3.5\n\t1995-01-01\n\t2004-08-01\nERR\t\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dump"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(sheet);
    r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.options.back();
  }
  // Several files, one of a later generation: each shown or refused by
  // name, the status that of the failure.
  const std::string wk3 = write("q.wk3", record(0x00, le16(0x1000) + std::string(24, '\0')));
  const std::string small = write("s.wk1", worksheet(text(0, 0, "'x")));
  r = cli({"dump", "--csv", small, wk3, small});
  // The file that cannot be read lies between two good ones. Both are shown, so the run goes on
  // after the failure, and the status is still that of the failure. The heading lines appear
  // because there are several files.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "==> " + small + " <==\nx\n==> " + small + " <==\nx\n");
  EXPECT_NE(r.err.find("q.wk3: the file is WK3 (Lotus 1-2-3 release 3), which this reader does "
                       "not read"),
            std::string::npos)
      << r.err;
  r = cli({"dump", "--json", small, small});
  // With more than one file each JSON line has to say where it comes from. Position 0 means that
  // the output starts with exactly this.
  EXPECT_EQ(r.out.find("{\"file\":\"" + small + "\",\"row\":0"), 0u) << r.out;
}

TEST_F(CliDump, JsonLinesReadBackByPythonAsTheLabelsBytes) {
  // Each line read by Python's json module, its file name and label text
  // turned back into bytes ("surrogateescape" restores a byte that is no
  // UTF-8) and printed in hex: the bytes the worksheet and the name hold.
  struct Case {
    const char* what;
    std::string label;  // after the prefix
    const char* charset;
  };
  // The first label tests the characters that JSON must escape, with a backslash at the very end,
  // where it could swallow the closing quote. The second mixes valid UTF-8, a lone byte, an
  // encoded surrogate and 0xFF; the raw character set passes its bytes on unchanged.
  const std::vector<Case> cases = {
      {"backslash, quote, controls", "a\\b\"c\x01\x1f\td\r\ne\\", "cp437"},
      {"bytes of no UTF-8 character", "caf\x82 \xC3\xA9 \xED\xA0\x80 \xFF\\", "raw"},
  };
  const auto hex = [](const std::string& bytes) {
    std::string out;
    char two[3];
    for (const char c : bytes) {
      // The cast is needed where char is signed: a byte such as 0x82 would otherwise be widened to
      // a negative int and print as more than two digits.
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
      out += two;
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = path("d\xE9j\xE0.wk1");
    write("d\xE9j\xE0.wk1", worksheet(text(0, 0, "'" + c.label)));
    // The file is named twice because the lines carry the file name only when there are several.
    // This name is no valid UTF-8 and has to survive as the label does.
    const Finished r = cli({"dump", "--json", "--charset", c.charset, name, name});
    ASSERT_EQ(r.status, 0) << r.err;
    write("lines.jsonl", r.out);
    const std::string command =
        "/usr/bin/python3 -c 'import json, sys\n"
        "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
        "  o = json.loads(line)\n"
        "  print(o[\"file\"].encode(\"utf-8\", \"surrogateescape\").hex(), "
        "o[\"value\"].encode(\"utf-8\", \"surrogateescape\").hex())' " +
        path("lines.jsonl") + " > " + path("lines.hex");
    ASSERT_EQ(std::system(command.c_str()), 0) << r.out;
    const std::string line = hex(name) + " " + hex(c.label) + "\n";
    EXPECT_EQ(read_file(path("lines.hex")), line + line) << r.out;
  }
}

// ---- dump against libwps and Gnumeric ------------------------------------------

// The non-empty cells of a CSV text by row and column.
std::map<std::pair<std::size_t, std::size_t>, std::string> csv_cells(const std::string& text,
                                                                     std::size_t skip_rows) {
  std::map<std::pair<std::size_t, std::size_t>, std::string> cells;
  const auto rows = parse_csv(text);
  for (std::size_t r = skip_rows; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      // Empty fields are left out, since readers differ in how many they write at the end of a
      // row. Rows are counted from the first one kept, so a reader's heading line does not shift
      // its cells against ours. No value in the map is empty.
      if (!rows[r][c].empty()) cells[{r - skip_rows, c}] = rows[r][c];
    }
  }
  return cells;
}

// Two readings of the same cells agree: numbers by value (to the precision
// the reader prints; libwps writes percentages as percent), labels exactly.
void expect_agreement(const std::map<std::pair<std::size_t, std::size_t>, std::string>& ours,
                      const std::map<std::pair<std::size_t, std::size_t>, std::string>& theirs,
                      double precision, const std::string& reader) {
  // The loop looks only at our cells, so cells that only the other reader has show up through this
  // count.
  EXPECT_EQ(ours.size(), theirs.size()) << reader;
  for (const auto& [at, mine] : ours) {
    const auto other = theirs.find(at);
    if (other == theirs.end()) {
      ADD_FAILURE() << reader << " has no cell at row " << at.first << " column " << at.second;
      continue;
    }
    // A field is a number if strtod reads it to its end. An empty field would pass that test too,
    // but csv_cells() leaves those out.
    char* end = nullptr;
    const double value = std::strtod(mine.c_str(), &end);
    if (*end == '\0') {
      std::string t = other->second;
      const bool percent = !t.empty() && t.back() == '%';
      // 12.5% is read as 12.5 and divided by 100, to be compared with our 0.125. The allowed
      // difference is relative to the value, with 1e-12 added so that a zero or a tiny number is
      // not held to an exact match.
      const double read = std::strtod(t.c_str(), nullptr) / (percent ? 100.0 : 1.0);
      EXPECT_NEAR(value, read, std::abs(value) * precision + 1e-12)
          << reader << " row " << at.first << " column " << at.second << ": " << t;
    } else {
      EXPECT_EQ(mine, other->second) << reader << " row " << at.first << " column " << at.second;
    }
  }
}

TEST_F(CliDump, ALabelsLineBreakIsALineBreakInEveryCodePageAsGnumericReadsIt) {
  ZRZ_REQUIRE(missing_tools({"ssconvert"}));
  // Lotus stores a label of several lines with CR LF between them.
  const std::string sheet =
      write("lines.wk1", worksheet(record(0x06, le16(0) + le16(0) + le16(1) + le16(0)) +
                                   text(0, 0, "'one\r\ntwo") + text(1, 0, "'tab\there")));
  // Gnumeric's reading is the reference for all three character sets. The labels are plain ASCII,
  // so the results must be equal, and CR LF may not turn into the symbols code page 437 has for
  // these bytes.
  const auto gnumeric = parse_csv(gnumeric_csv(sheet));
  ASSERT_EQ(gnumeric.size(), 1u);
  ASSERT_EQ(gnumeric[0].size(), 2u);
  EXPECT_EQ(gnumeric[0][0], "one\r\ntwo");
  for (const char* charset : {"cp437", "cp850", "latin1"}) {
    const Finished r = cli({"dump", "--csv", "--charset", charset, sheet});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parse_csv(r.out), gnumeric) << charset;
  }
  // The grid keeps its lines: a control character takes its column as a space.
  EXPECT_EQ(cli({"dump", sheet}).out, "      A        B\n1 one  two tab here\n");
}

TEST_F(CliDump, ReadsEveryWorksheetTheSuiteWritesAsLibwpsAndGnumericDo) {
  ZRZ_REQUIRE(missing_tools({"wks2csv", "ssconvert"}));
  struct Sheet {
    std::string name;
    std::vector<std::string> args;  // how xnv2wk1 writes it
  };
  // Collects names and command lines first, so that one loop can convert and compare them all. The
  // output's name is not part of args; the loop appends it.
  std::vector<Sheet> sheets;
  const std::string examples = SOURCE + "/examples/";
  for (const char* e :
       {"price-list.xnv", "invoice.xnv", "quarterly-report.xnv", "column-layout.xnv"}) {
    sheets.push_back({e, {"--format", "1", examples + e}});
  }
  sheets.push_back(
      {"european-prices.xnv", {"--format", "1012DM", examples + "european-prices.xnv"}});
  sheets.push_back({"contacts.csv", {examples + "contacts.csv"}});
  // The documents of the real-reader tests: every number format, tab stops
  // and page texts, a cut field and a pushed label, in each target mode.
  const std::string formats =
      "Item" + tab() + "Price" + tab() + "Change" + line_end() + "Tea" + tab() + "$3.50" + tab() +
      "2.5%" + tab() + "2.5E2" + line_end() + "Coffee" + tab() + "(1.25)" + tab() + "<5>" + tab() +
      "1e-5" + line_end() + "Caf" + token("HEX", {"82"}) + tab() + "12-31-94" + tab() + "1,234.5" +
      line_end() + "abcdefgh yz" + tab() + "abcdefghijkl" + tab() + "5";
  const std::string layout = token("NTB", {"00", "00", "80", "20"}) + token("HF1") + "Page " +
                             token("PPN") + token("HFX") + "a" + tab() + "b" + tab() + "c" +
                             line_end() + "1" + tab() + "2";
  // The same document in three target formats, each under a file name of its own. It has currency,
  // percent, exponents, negative numbers in brackets, a date, and labels longer than their column.
  for (const char* format : {"0", "1", "2"}) {
    sheets.push_back(
        {std::string("formats-") + format,
         {"--format", format, write(std::string("formats-") + format + ".xnv", formats)}});
  }
  sheets.push_back({"layout", {"--format", "1", write("layout.xnv", layout)}});
  sheets.push_back({"stdin.tsv", {"--from", "tsv", write("t.dat", "x\ty\r\n\xC3\xA9\t3\n")}});

  for (const Sheet& s : sheets) {
    SCOPED_TRACE(s.name);
    const std::string out = path("sheet.wk1");
    std::vector<std::string> args = s.args;
    args.push_back(out);
    const Finished converted = cli(args);
    // A warning is accepted, since the worksheet is complete then and the readers should agree on
    // it. Any other status ends the test here, because out could still be the worksheet of the
    // previous round.
    ASSERT_TRUE(converted.status == 0 || converted.status == 12) << converted.err;

    // The sheet is dumped twice because the two readers take labels to be in different code pages.
    // Given the page the other reader assumes, our labels can be compared with its letter for
    // letter.
    const Finished cp437 = cli({"dump", "--csv", "--charset", "cp437", out});
    ASSERT_EQ(cp437.status, 0) << cp437.err;
    const Finished cp850 = cli({"dump", "--csv", "--charset", "cp850", out});
    // libwps reads labels as code page 437 and prints numbers to 6 digits,
    // with a heading line; Gnumeric reads code page 850, in full precision.
    expect_agreement(csv_cells(cp437.out, 0), csv_cells(libwps_csv(out), 1), 1e-5, "libwps");
    // The tolerance follows the other program's output: 1e-5 suits the six digits of libwps, while
    // Gnumeric prints in full and is held to 1e-12.
    expect_agreement(csv_cells(cp850.out, 0), csv_cells(gnumeric_csv(out), 0), 1e-12, "Gnumeric");
  }
}

}  // namespace
}  // namespace zrz::testing
