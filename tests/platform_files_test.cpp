// The platform's own files: what a failed conversion's clean-up may delete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "include/zrz20t.h"
#include "platform/dos_files.h"
#include "tests/support/conversion_harness.h"

namespace zrz::testing {
namespace {

namespace fs = std::filesystem;

int16_t stop_past_start(int16_t percent) { return percent >= 2 ? int16_t{-1} : int16_t{0}; }

TEST(PlatformFiles, DeletesFilesAndLinksButNoDeviceOrPipe) {
  TempDir dir;
  const fs::path file = dir.file("file.wk1");
  const fs::path target = dir.file("target.wk1");
  const fs::path link = dir.file("link.wk1");
  const fs::path pipe = dir.file("pipe.wk1");
  write_file(file, "x");
  write_file(target, "x");
  fs::create_symlink(target, link);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  EXPECT_EQ(platform::dos_delete(file.c_str()), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(platform::dos_delete(link.c_str()), 0);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(platform::dos_delete(pipe.c_str()), -1);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(platform::dos_delete(dir.path().c_str()), -1);
  EXPECT_EQ(platform::dos_delete(dir.file("missing").c_str()), -1);
}

TEST(PlatformFiles, AStoppedConversionKeepsAPipeNamedAsItsWorksheet) {
  // The abort path deletes the worksheet it began; a pipe given as the
  // worksheet is the host's and stays.
  TempDir dir;
  const fs::path input = dir.file("in.xnv");
  const fs::path pipe = dir.file("out.wk1");
  write_file(input, std::string(5000, 'a'));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const char* options[] = {"/DT", nullptr};
  EXPECT_EQ(XNVTO(input.c_str(), pipe.c_str(), "1", options, stop_past_start), 13);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::exists(input));
}

TEST(PlatformFiles, AFullDiskWritesNothingAndEndsTheConversionWithTen) {
  // /dev/full answers every write with ENOSPC: the count of 0 that the
  // output stream takes for a full disk. Any other failure stays -1.
  const int16_t full = platform::dos_create("/dev/full");
  ASSERT_GE(full, 0);
  EXPECT_EQ(platform::dos_write(full, "x", 1), 0);
  EXPECT_EQ(platform::dos_close(full), 0);
  TempDir dir;
  const fs::path file = dir.file("read-only");
  write_file(file, "x");
  const int16_t reading = platform::dos_open_read(file.c_str());
  ASSERT_GE(reading, 0);
  EXPECT_EQ(platform::dos_write(reading, "x", 1), -1);
  EXPECT_EQ(platform::dos_close(reading), 0);

  const fs::path input = dir.file("in.xnv");
  write_file(input, "a\tb");
  const char* options[] = {"/DT", nullptr};
  EXPECT_EQ(XNVTO(input.c_str(), "/dev/full", "1", options, nullptr), 10);
  EXPECT_TRUE(fs::exists(input));
}

}  // namespace
}  // namespace zrz::testing
