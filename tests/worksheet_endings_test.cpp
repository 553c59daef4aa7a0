// How a worksheet written to a path ends: whole, it replaces what was
// there; killed, failed or abandoned, it leaves the earlier file as it was;
// a device or named pipe given as the path is written as it is and never
// removed. After a failed write every call repeats that write's error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "include/zrz20t.h"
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

// Names in dir other than the given ones.
std::vector<std::string> others_in(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  return names;
}

// A worksheet of `rows` rows of one label and one number, through the
// public calls.
zrz_error write_rows(zrz_worksheet* ws, uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) {
    const zrz_error e = zrz_worksheet_write_label(ws, r, 0, "Tea");
    if (e != ZRZ_OK) return e;
    const zrz_error f = zrz_worksheet_write_number(ws, r, 1, r + 0.5, nullptr);
    if (f != ZRZ_OK) return f;
  }
  return ZRZ_OK;
}

std::string whole_worksheet(const fs::path& path, uint32_t rows) {
  zrz_worksheet* ws = nullptr;
  EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
  EXPECT_EQ(write_rows(ws, rows), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  return read_file(path);
}

// A host killed by SIGKILL in the middle of a worksheet: its bytes have
// reached the disk (a full buffer at a time), yet the path holds what it
// held before, or nothing when there was nothing.
TEST(WorksheetEndings, AHostKilledMidWriteLeavesThePathAsItWas) {
  TempDir dir;
  const fs::path earlier = dir.file("earlier.wk1");
  const std::string before = whole_worksheet(earlier, 3);
  ASSERT_EQ(cells_of(before).size(), 6u);
  const fs::path fresh = dir.file("fresh.wk1");
  for (const fs::path& path : {earlier, fresh}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      zrz_worksheet* ws = nullptr;
      if (zrz_worksheet_open(path.c_str(), &SMALL, &ws) != ZRZ_OK) ::_exit(1);
      if (write_rows(ws, 2000) != ZRZ_OK) ::_exit(2);
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
      for (;;) ::pause();  // killed here, the worksheet still open
    }
    ::close(ready[1]);
    char byte = 0;
    const bool wrote = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    // What the host wrote is on its way: a temporary file beside the path.
    const std::vector<std::string> partial = others_in(dir.path(), {"earlier.wk1"});
    std::error_code error;
    const auto size = partial.size() == 1 ? fs::file_size(dir.path() / partial[0], error) : 0;
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(wrote) << "the host did not get to its writes";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(partial.size(), 1u) << path;
    EXPECT_GT(size, 20000u);
    EXPECT_EQ(read_file(earlier), before);
    EXPECT_FALSE(fs::exists(fresh));
    fs::remove(dir.path() / partial[0]);
  }
}

// A worksheet that fails (a write error) or that its host gives up (a
// table abandoned, or one stopped at the rows a worksheet holds) leaves
// the earlier file as it was, with nothing beside it; a whole one
// replaces it, its permissions kept.
TEST(WorksheetEndings, OnlyAWholeWorksheetReplacesTheEarlierFile) {
  TempDir dir;
  const fs::path path = dir.file("sheet.wk1");
  const std::string before = whole_worksheet(path, 3);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct Case {
    const char* name;
    zrz_error expected;
    std::function<zrz_error()> run;
  };
  auto table_of = [&](const std::string& text, int32_t on_limit, bool finish) {
    return [=]() {
      zrz_worksheet* ws = nullptr;
      EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
      zrz_table_options o;
      zrz_table_options_init(&o);
      o.on_limit = on_limit;
      o.max_rows = 10;
      zrz_table* table = nullptr;
      EXPECT_EQ(zrz_table_open(ws, &o, nullptr, &table), ZRZ_OK);
      zrz_table_feed(table, text.data(), text.size());
      if (!finish) {
        zrz_table_abandon(table);
        return ZRZ_ERROR_STOPPED;
      }
      return zrz_table_finish(table, nullptr);
    };
  };
  std::string rows;
  for (int i = 0; i < 200; ++i) rows += "n," + std::to_string(i) + "\n";
  const std::vector<Case> cases{
      {"a table abandoned", ZRZ_ERROR_STOPPED, table_of(rows, ZRZ_ON_LIMIT_SPLIT, false)},
      {"a table past its rows", ZRZ_ERROR_TOO_MANY_ROWS, table_of(rows, ZRZ_ON_LIMIT_ERROR, true)},
      {"a table that needs a further worksheet", ZRZ_ERROR_TOO_MANY_ROWS,
       table_of(rows, ZRZ_ON_LIMIT_SPLIT, true)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), c.expected) << c.name;
    EXPECT_EQ(read_file(path), before) << c.name;
    EXPECT_TRUE(others_in(dir.path(), {"sheet.wk1"}).empty()) << c.name;
  }
  // Whole: the new worksheet under the name, with the earlier permissions.
  const std::string after = whole_worksheet(path, 5);
  EXPECT_EQ(cells_of(after).size(), 10u);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(others_in(dir.path(), {"sheet.wk1"}).empty());
}

// A named pipe is written as it is: a reader at its other end gets the whole
// worksheet, the extent record (RANGE, A1 to B2) just before EOF, as the
// pipe cannot go back; the pipe stays.
TEST(WorksheetEndings, APipeIsWrittenAsItIs) {
  TempDir dir;
  const fs::path fifo = dir.file("pipe.wk1");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = read_file(fifo); });
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open(fifo.c_str(), &SMALL, &ws), ZRZ_OK);
  EXPECT_EQ(write_rows(ws, 2), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  reader.join();
  const std::string range_then_eof(
      "\x06\x00\x08\x00\x00\x00\x00\x00\x01\x00\x01\x00"
      "\x01\x00\x00\x00\x1a",
      17);
  ASSERT_GT(got.size(), range_then_eof.size());
  EXPECT_EQ(got.substr(0, 6), std::string("\x00\x00\x02\x00\x06\x04", 6));
  EXPECT_EQ(got.substr(got.size() - range_then_eof.size()), range_then_eof);
  EXPECT_EQ(cells_of(got).size(), 4u);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A character device that takes no byte (the kind of /dev/full, made in a
// private folder): the worksheet fails with a full disk, and the device
// stays.
TEST(WorksheetEndings, AFailedWorksheetLeavesADeviceGivenAsItsPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node (mknod) needs root";
  TempDir dir;
  const fs::path device = dir.file("full.wk1");
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "mknod refused here: " << std::strerror(errno);
  }
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open(device.c_str(), &SMALL, &ws), ZRZ_OK);
  EXPECT_EQ(write_rows(ws, 50), ZRZ_ERROR_DISK_FULL);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_DISK_FULL);
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_TRUE(others_in(dir.path(), {"full.wk1"}).empty());
}

// After a write failed, every call returns that error, also one whose
// arguments are wrong as well (an unknown format or alignment).
TEST(WorksheetEndings, AFailedWriteIsRepeatedByEveryLaterCall) {
  auto failing = [](void*, const void*, size_t) -> int32_t { return -1; };
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open_writer(failing, nullptr, nullptr, &SMALL, &ws), ZRZ_OK);
  EXPECT_EQ(write_rows(ws, 20), ZRZ_ERROR_WRITE_FAILED);
  const zrz_cell_format unknown{99, 0};
  EXPECT_EQ(zrz_worksheet_write_number(ws, 30, 0, 1.0, &unknown), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_EQ(zrz_worksheet_write_label_aligned(ws, 30, 0, "x", 7), ZRZ_ERROR_WRITE_FAILED);
  const zrz_datetime day{2024, 3, 15, 0, 0, 0.0};
  EXPECT_EQ(zrz_worksheet_write_date(ws, 30, 0, &day, &unknown), ZRZ_ERROR_WRITE_FAILED);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_ERROR_WRITE_FAILED);
}

}  // namespace
}  // namespace zrz::testing
