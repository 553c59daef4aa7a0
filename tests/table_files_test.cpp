// What a table conversion leaves under the names it writes: its own input
// is refused, a failed or split conversion keeps every earlier file, a part
// never takes the input's name, a row wider than any table stops at the
// limit in bounded memory, and every allocation that fails ends the
// conversion as out of memory with nothing left, through the library's
// calls and the tool's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/conversion.h"
#include "cli/output_file.h"
#include "cli/progress_bar.h"
#include "include/zrz20t.h"
#include "tests/support/allocation_faults.h"
#include "tests/support/conversion_harness.h"

namespace zrz::testing {
namespace {

namespace fs = std::filesystem;

const zrz_worksheet_options SMALL{sizeof(zrz_worksheet_options),
                                  ZRZ_TARGET_2X,
                                  ZRZ_MIN_BUFFER_SIZE,
                                  ZRZ_CHARSET_COMMON,
                                  ZRZ_ORDER_ROWS,
                                  0};

// Every file in dir, by name, with its bytes.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// A header and `rows` rows of a label and a number.
std::string table_of(int rows) {
  std::string t = "name,amount\n";
  for (int i = 0; i < rows; ++i) t += "item " + std::to_string(i) + "," + std::to_string(i) + "\n";
  return t;
}

zrz_table_options rows_per_sheet(uint32_t rows) {
  zrz_table_options o;
  zrz_table_options_init(&o);
  o.max_rows = rows;
  return o;
}

int32_t discard_bytes(void*, const void*, size_t) { return 0; }

// ---- The file form -----------------------------------------------------------

// The output that names the input, however it is spelled, is refused and
// nothing is written: the input keeps its bytes.
TEST(TableFiles, TheInputItselfIsRefusedAsTheOutput) {
  TempDir dir;
  const fs::path in = dir.file("in.csv");
  write_file(in, "a,1\n");
  fs::create_symlink(in, dir.file("link.wk1"));
  fs::create_hard_link(in, dir.file("hard.wk1"));
  const auto before = files_in(dir.path());
  for (const fs::path& out :
       {in, dir.path() / "." / "in.csv", dir.path() / ".." / dir.path().filename() / "in.csv",
        dir.file("link.wk1"), dir.file("hard.wk1")}) {
    EXPECT_EQ(zrz_table_convert_file(in.c_str(), out.c_str(), nullptr, nullptr),
              ZRZ_ERROR_SAME_FILE)
        << out;
    EXPECT_EQ(files_in(dir.path()), before) << out;
  }
}

// A conversion that fails keeps the worksheet that was at OUT, and leaves
// nothing beside it.
TEST(TableFiles, AFailedConversionKeepsTheEarlierWorksheet) {
  TempDir dir;
  const fs::path out = dir.file("out.wk1");
  write_file(out, "the earlier worksheet");
  fs::create_directory(dir.file("folder.csv"));
  write_file(dir.file("undecided.csv"), "a;b,c\nd;e,f\n");
  write_file(dir.file("tall.csv"), table_of(40));
  write_file(dir.file("document.csv"), "\x1b\x1dTAB\x1e");
  zrz_table_options guessed;
  zrz_table_options_init(&guessed);
  zrz_table_options stop = rows_per_sheet(10);
  stop.on_limit = ZRZ_ON_LIMIT_ERROR;
  const struct {
    const char* in;
    const zrz_table_options* options;
    zrz_error expected;
  } cases[] = {
      {"folder.csv", nullptr, ZRZ_ERROR_CANNOT_OPEN},
      {"missing.csv", nullptr, ZRZ_ERROR_CANNOT_OPEN},
      {"undecided.csv", &guessed, ZRZ_ERROR_UNDECIDED_DELIMITER},
      {"document.csv", &guessed, ZRZ_ERROR_NOT_A_TABLE},
      {"tall.csv", &stop, ZRZ_ERROR_TOO_MANY_ROWS},
  };
  const auto before = files_in(dir.path());
  for (const auto& c : cases) {
    EXPECT_EQ(zrz_table_convert_file(dir.file(c.in).c_str(), out.c_str(), c.options, nullptr),
              c.expected)
        << c.in;
    EXPECT_EQ(files_in(dir.path()), before) << c.in;
  }
}

// A split table is one unit: its parts replace the earlier files together
// once the whole table is written; when its last row fails (a field past
// the widest table), every earlier file stays and no part is left.
// A worksheet whose folder is moved before it is put in place leaves no
// temporary file in the moved folder, whether it is put in place (which
// fails: its name is gone) or thrown away.
TEST(TableFiles, AMovedFolderKeepsNoTemporaryFile) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "discard");
    TempDir dir;
    fs::create_directory(dir.file("out"));
    {
      xnv2wk1::OutputFile file(dir.file("out/t.wk1").string());
      ASSERT_TRUE(file.ok());
      const int fd = ::open(file.path().c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, "x", 1), 1);
      ::close(fd);
      fs::rename(dir.file("out"), dir.file("moved"));
      if (commit) {
        EXPECT_NE(file.commit(), 0);
      } else {
        file.discard();
      }
    }
    EXPECT_TRUE(fs::is_empty(dir.file("moved")));
  }
}

TEST(TableFiles, ASplitTableReplacesItsPartsTogetherOrNotAtAll) {
  TempDir dir;
  const fs::path in = dir.file("in.csv");
  const fs::path out = dir.file("out.wk1");
  for (const char* name : {"out.wk1", "out-2.wk1", "out-3.wk1"}) {
    write_file(dir.file(name), std::string("earlier ") + name);
  }
  std::string failing = table_of(25);
  failing += std::string(ZRZ_TABLE_MAX_COLUMNS, ',') + "x\n";
  write_file(in, failing);
  const zrz_table_options o = rows_per_sheet(10);
  const auto before = files_in(dir.path());
  zrz_table_report report{};
  zrz_table_report_init(&report);
  EXPECT_EQ(zrz_table_convert_file(in.c_str(), out.c_str(), &o, &report),
            ZRZ_ERROR_TOO_MANY_COLUMNS);
  EXPECT_EQ(report.limit_row, 27u);
  EXPECT_EQ(report.limit_column, ZRZ_TABLE_MAX_COLUMNS + 1);
  EXPECT_EQ(files_in(dir.path()), before);

  write_file(in, table_of(25));
  ASSERT_EQ(zrz_table_convert_file(in.c_str(), out.c_str(), &o, &report), ZRZ_OK);
  EXPECT_EQ(report.worksheets, 3u);
  const auto after = files_in(dir.path());
  ASSERT_EQ(after.size(), 4u);
  std::size_t data_cells = 0;
  for (const char* name : {"out.wk1", "out-2.wk1", "out-3.wk1"}) {
    data_cells += cells_of(after.at(name)).size() - 2;  // the header each time
  }
  EXPECT_EQ(data_cells, 50u);
}

// A further part never takes the name of the input: NAME-2.csv converted to
// NAME.csv would write its second part over itself.
TEST(TableFiles, APartNamedAsTheInputIsRefused) {
  TempDir dir;
  const fs::path in = dir.file("t-2.csv");
  write_file(in, table_of(25));
  const zrz_table_options o = rows_per_sheet(10);
  const auto before = files_in(dir.path());
  EXPECT_EQ(zrz_table_convert_file(in.c_str(), dir.file("t.csv").c_str(), &o, nullptr),
            ZRZ_ERROR_PART_NAME_TAKEN);
  EXPECT_EQ(files_in(dir.path()), before);
}

// ---- Wide rows ---------------------------------------------------------------

// A table fed block by block into worksheets whose bytes go nowhere; the
// parts open alike.
struct NullTable {
  zrz_table* table = nullptr;
  zrz_error opened = ZRZ_OK;
  static zrz_error open(void*, const zrz_table_part*, zrz_worksheet** sheet) {
    return zrz_worksheet_open_writer(discard_bytes, nullptr, nullptr, &SMALL, sheet);
  }
  NullTable() {
    zrz_worksheet* ws = nullptr;
    EXPECT_EQ(zrz_worksheet_open_writer(discard_bytes, nullptr, nullptr, &SMALL, &ws), ZRZ_OK);
    const zrz_table_parts parts{open, nullptr, nullptr};
    zrz_table_options o;
    zrz_table_options_init(&o);
    o.kind = ZRZ_TABLE_CSV;
    opened = zrz_table_open(ws, &o, &parts, &table);
  }
  // Feeds block `count` times, or until the conversion ends.
  zrz_error feed(const std::string& block, uint64_t count) {
    zrz_error e = ZRZ_OK;
    for (uint64_t k = 0; k < count && e == ZRZ_OK; ++k) {
      e = zrz_table_feed(table, block.data(), block.size());
    }
    return e;
  }
};

// Memory stays within the limits whatever a row holds: a first row of
// 16,384 fields of 1,000 characters is written as it comes (not held
// whole), and a row of 5,000,000 empty fields stops at the widest table
// without holding them.
TEST(TableFiles, AWideRowIsNeverHeldWhole) {
  if (!allocations::counting())
    GTEST_SKIP() << "allocations cannot be counted under ThreadSanitizer";
  const std::size_t bound = 6u << 20;
  {
    allocations::reset_peak();
    const std::size_t base = allocations::live();
    NullTable t;
    ASSERT_EQ(t.opened, ZRZ_OK);
    std::string field(1000, 'x');
    field += ',';
    std::string block;
    for (int k = 0; k < 64; ++k) block += field;
    EXPECT_EQ(t.feed(block, ZRZ_TABLE_MAX_COLUMNS / 64 - 1), ZRZ_OK);
    block.back() = '\n';  // the row's last field
    EXPECT_EQ(t.feed(block + "1,2\n", 1), ZRZ_OK);
    zrz_table_report r{};
    zrz_table_report_init(&r);
    EXPECT_EQ(zrz_table_finish(t.table, &r), ZRZ_OK);
    EXPECT_EQ(r.worksheets, 64u);
    EXPECT_EQ(r.cells, ZRZ_TABLE_MAX_COLUMNS + 2u);
    EXPECT_LT(allocations::peak() - base, bound);
  }
  {
    allocations::reset_peak();
    const std::size_t base = allocations::live();
    NullTable t;
    ASSERT_EQ(t.opened, ZRZ_OK);
    const std::string commas(1 << 16, ',');
    EXPECT_EQ(t.feed(commas, 5'000'000 / commas.size()), ZRZ_ERROR_TOO_MANY_COLUMNS);
    zrz_table_report r{};
    zrz_table_report_init(&r);
    EXPECT_EQ(zrz_table_finish(t.table, &r), ZRZ_ERROR_TOO_MANY_COLUMNS);
    EXPECT_EQ(r.limit_row, 1u);
    EXPECT_EQ(r.limit_column, ZRZ_TABLE_MAX_COLUMNS + 1);
    EXPECT_LT(allocations::peak() - base, bound);
  }
}

// A row of 2^32 empty fields and then one with text, after rows that are
// written already: the column count cannot wrap to put that text in column
// A; the conversion stops at the widest table and reads no further.
TEST(TableFiles, ColumnsAreCountedWithoutWrapping) {
  NullTable t;
  ASSERT_EQ(t.opened, ZRZ_OK);
  ASSERT_EQ(t.feed(table_of(200), 1), ZRZ_OK);
  const std::string commas(1 << 20, ',');
  const uint64_t blocks = (uint64_t{1} << 32) / commas.size();
  uint64_t fed = 0;
  zrz_error e = ZRZ_OK;
  for (; fed < blocks && e == ZRZ_OK; ++fed) {
    e = zrz_table_feed(t.table, commas.data(), commas.size());
  }
  if (e == ZRZ_OK) e = t.feed("x\n", 1);
  EXPECT_EQ(e, ZRZ_ERROR_TOO_MANY_COLUMNS);
  EXPECT_EQ(fed, 1u) << "read on past the limit";
  zrz_table_report r{};
  zrz_table_report_init(&r);
  EXPECT_EQ(zrz_table_finish(t.table, &r), ZRZ_ERROR_TOO_MANY_COLUMNS);
  EXPECT_EQ(r.limit_row, 202u);
  EXPECT_EQ(r.limit_column, ZRZ_TABLE_MAX_COLUMNS + 1);
}

// ---- Allocations failing -------------------------------------------------------

class TableAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!allocations::counting())
      GTEST_SKIP() << "allocations cannot be counted under ThreadSanitizer";
  }
  void TearDown() override { allocations::fail_at(0); }

  // The earlier files a run must leave as they were when it fails.
  void earlier_files() {
    for (const auto& [name, bytes] : files_in(dir_.path())) fs::remove(dir_.file(name));
    write_file(dir_.file("in.csv"), table_of(25));
    for (const char* name : {"out.wk1", "out-2.wk1"}) {
      write_file(dir_.file(name), std::string("earlier ") + name);
    }
    before_ = files_in(dir_.path());
  }

  // Runs `run` with the k-th allocation failing, for k = 1, 2, ... until a
  // run needs fewer. Each run must end as out of memory with the earlier
  // files as they were, or (where the library has a way around a failed
  // allocation) whole, with the files a run without failures writes.
  template <typename Run>
  void sweep(const char* way, bool persistent, Run run) {
    earlier_files();
    ASSERT_EQ(run(), ok_) << way;
    const auto whole = files_in(dir_.path());
    for (uint64_t k = 1;; ++k) {
      earlier_files();
      allocations::fail_at(k, persistent);
      int result = -1;
      bool escaped = false;
      try {
        result = run();
      } catch (const std::bad_alloc&) {
        escaped = true;
      }
      const bool failed = allocations::failed();
      allocations::fail_at(0);
      const std::string at =
          std::string(way) + ": allocation " + std::to_string(k) + (persistent ? " and on" : "");
      EXPECT_FALSE(escaped) << at << ": std::bad_alloc escaped";
      if (!failed) {
        EXPECT_EQ(result, ok_) << at;
        EXPECT_GT(k, 10u) << way << ": the run makes allocations";
        return;
      }
      if (result == ok_) {
        EXPECT_EQ(files_in(dir_.path()), whole) << at;
      } else {
        EXPECT_EQ(result, no_memory_) << at;
        EXPECT_EQ(files_in(dir_.path()), before_) << at;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }

  TempDir dir_;
  std::map<std::string, std::string> before_;
  int ok_ = ZRZ_OK;
  int no_memory_ = ZRZ_ERROR_NO_MEMORY;
};

TEST_F(TableAllocations, EveryFailureOfTheFileFormEndsAsOutOfMemory) {
  const zrz_table_options o = rows_per_sheet(10);
  const std::string in = dir_.file("in.csv").string(), out = dir_.file("out.wk1").string();
  for (const bool persistent : {false, true}) {
    sweep("file form", persistent,
          [&] { return zrz_table_convert_file(in.c_str(), out.c_str(), &o, nullptr); });
  }
}

// Through the streaming calls the first error wins: out of memory in a
// feed is what finish reports, never "stopped".
TEST_F(TableAllocations, EveryFailureOfTheStreamingCallsEndsAsOutOfMemory) {
  const std::string text = table_of(25);
  const std::string out = dir_.file("out.wk1").string();
  for (const bool persistent : {false, true}) {
    sweep("streaming", persistent, [&] {
      zrz_worksheet* ws = nullptr;
      zrz_error e = zrz_worksheet_open(out.c_str(), &SMALL, &ws);
      if (e != ZRZ_OK) return e;
      zrz_table_options o;
      zrz_table_options_init(&o);
      zrz_table* table = nullptr;
      e = zrz_table_open(ws, &o, nullptr, &table);
      if (e != ZRZ_OK) return e;
      for (std::size_t at = 0; at < text.size() && e == ZRZ_OK; at += 7) {
        e = zrz_table_feed(table, text.data() + at, std::min<std::size_t>(7, text.size() - at));
      }
      const zrz_error finished = zrz_table_finish(table, nullptr);
      EXPECT_TRUE(e == ZRZ_OK || e == finished)
          << zrz_error_message(e) << " then " << zrz_error_message(finished);
      return finished;
    });
  }
}

// The tool's conversion of a split table: status 8, every temporary file
// gone and the earlier worksheets kept, never an uncaught std::bad_alloc.
TEST_F(TableAllocations, EveryFailureInTheToolEndsAsStatus8) {
  xnv2wk1::ConversionSettings settings;
  settings.table.sheet_rows = 10;
  ok_ = 0;
  no_memory_ = 8;
  const std::string in = dir_.file("in.csv").string(), out = dir_.file("out.wk1").string();
  for (const bool persistent : {false, true}) {
    sweep("tool", persistent,
          [&] { return xnv2wk1::convert_document(in, out, settings, nullptr).status; });
  }
}

// A batch job on a thread of its own: memory that runs out once anywhere in
// it, the report of the file included, fails that file with 8 and leaves
// the earlier files, and never ends the tool. (Memory that stays out is the
// reserve's to bridge, which the counter here cannot model: it fails every
// allocation after the k-th, the reserve's included.)
TEST_F(TableAllocations, EveryFailureInABatchJobEndsAsStatus8) {
  xnv2wk1::BatchRequest request;
  request.inputs = {dir_.file("in.csv").string()};
  request.output_dir = dir_.path().string();
  request.settings.table.sheet_rows = 10;
  request.quiet = true;
  ok_ = 0;
  no_memory_ = 8;
  xnv2wk1::StatusLine status(false);
  sweep("batch", false, [&] { return xnv2wk1::run_batch(request, status); });
}

}  // namespace
}  // namespace zrz::testing
