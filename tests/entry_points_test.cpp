// The five file-conversion entry points, the instances they run in, and
// several hosts converting at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "frame/instance_registry.h"
#include "include/zrz20t.h"
#include "platform/data_segment.h"
#include "platform/global_memory.h"
#include "platform/win_flags.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/memory_host.h"

namespace zrz::testing {
namespace {

const std::string kDocument = "Name" + token("TAB") + "Amount" + token("HNL") + "Tea" +
                              token("TAB") + "3.50" + token("HNL") + "Milk" + token("TAB") + "1,25";

class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(in_, kDocument);
    ASSERT_EQ(XNVTO(in_.c_str(), out_.c_str(), "1", keep_, nullptr), 0);
    reference_ = read_file(out_);
    std::filesystem::remove(out_);
  }
  std::string output() const { return read_file(out_); }

  TempDir dir_;
  std::filesystem::path in_ = dir_.file("in.xnv");
  std::filesystem::path out_ = dir_.file("out.wk1");
  const char* keep_[2] = {"/DT", nullptr};
  std::string reference_;
};

std::vector<uint16_t> segments_seen;
int16_t note_segment(int16_t) {
  segments_seen.push_back(platform::current_data_segment());
  return 1;
}

int allocations = 0;
uint16_t counting_allocator(uint16_t flags, uint32_t size) {
  ++allocations;
  return ZRZ_GlobalAlloc(flags, size);
}
uint16_t failing_allocator(uint16_t, uint32_t) { return 0; }

TEST_F(EntryPoints, AllFiveGiveTheSameWorksheet) {
  // ZRZT and XNVTOEMALLOC take no options: their fourth argument is ignored,
  // so the input is deleted unless named as kept some other way.
  const char* keep_and_version[] = {"/DT", "/V2", nullptr};
  EXPECT_EQ(XNVTOIFS(in_.c_str(), out_.c_str(), "1", keep_, nullptr, nullptr), 0);
  EXPECT_EQ(output(), reference_);
  EXPECT_EQ(FILTERTO(in_.c_str(), out_.c_str(), "1", keep_, nullptr, nullptr, 0), 0);
  EXPECT_EQ(output(), reference_);
  EXPECT_EQ(
      XNVTOEMALLOC(in_.c_str(), out_.c_str(), "1", keep_and_version, nullptr, counting_allocator),
      0);
  EXPECT_EQ(output(), reference_);
  EXPECT_EQ(allocations, 1);
  EXPECT_FALSE(std::filesystem::exists(in_)) << "the ignored options did not keep the input";
  write_file(in_, kDocument);
  EXPECT_EQ(ZRZT(in_.c_str(), out_.c_str(), "1", keep_and_version, nullptr), 0);
  EXPECT_EQ(output(), reference_);
  EXPECT_FALSE(std::filesystem::exists(in_));
}

TEST_F(EntryPoints, HostAllocatorWithoutMemoryGivesEight) {
  EXPECT_EQ(XNVTOEMALLOC(in_.c_str(), out_.c_str(), "1", nullptr, nullptr, failing_allocator), 8);
  EXPECT_FALSE(std::filesystem::exists(out_));
  EXPECT_TRUE(std::filesystem::exists(in_));
}

TEST_F(EntryPoints, CallbackRunsInTheDataSegmentTheHostNames) {
  segments_seen.clear();
  ASSERT_EQ(FILTERTO(in_.c_str(), out_.c_str(), "1", keep_, note_segment, nullptr, 0x1234), 0);
  ASSERT_FALSE(segments_seen.empty());
  for (uint16_t s : segments_seen) EXPECT_EQ(s, 0x1234);
  segments_seen.clear();
  ASSERT_EQ(FILTERTO(in_.c_str(), out_.c_str(), "1", keep_, note_segment, nullptr, 0), 0);
  ASSERT_FALSE(segments_seen.empty());
  EXPECT_NE(segments_seen.front(), 0x1234);
  EXPECT_NE(segments_seen.front(), 0);
  EXPECT_EQ(output(), reference_);
}

TEST_F(EntryPoints, FormatDescriptionSelectsItsVersionCode) {
  // The description maps to version code 1; other letter case is taken as a
  // version code itself, whose first character selects version 2.x as well.
  EXPECT_EQ(XNVTO(in_.c_str(), out_.c_str(), "Lotus 123 1A, 2.0, 2.1, 3.0, 4.0", keep_, nullptr),
            0);
  EXPECT_EQ(output(), reference_);
  // Version 1A caps widths and never translates; this document shows no
  // difference, a version-2 "No Extra Parsing" code neither.
  EXPECT_EQ(XNVTO(in_.c_str(), out_.c_str(), nullptr, keep_, nullptr), 0);
  EXPECT_EQ(output(), reference_);
}

TEST_F(EntryPoints, HostFileTableServesEveryFileOperation) {
  MemoryHost& h = MemoryHost::get();
  h.reset();
  h.files["doc"] = kDocument;
  ASSERT_EQ(XNVTOIFS("doc", "sheet", "1", nullptr, nullptr, MemoryHost::table()), 0);
  EXPECT_EQ(h.files["sheet"], reference_);
  EXPECT_EQ(h.files.count("doc"), 0u) << "deleted through the host";
  EXPECT_EQ(h.open_count, 0);
}

TEST_F(EntryPoints, HostTableStopsAtItsFirstNullEntry) {
  // Only open and read come from the host (the copy stops at the null
  // entry): writing then falls to the platform, which has no such file and
  // refuses rather than write to whatever system file has that number.
  MemoryHost& h = MemoryHost::get();
  h.reset();
  h.files["doc"] = kDocument;
  const zrz_host_function* full = MemoryHost::table();
  const zrz_host_function partial[] = {full[0], full[1], nullptr, full[3]};
  EXPECT_EQ(XNVTOIFS("doc", out_.c_str(), "1", keep_, nullptr, partial), 4);
  EXPECT_NE(std::find(h.calls.begin(), h.calls.end(), "open doc"), h.calls.end());
  EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "close"), 0);
  EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "write 2048"), 0);
}

TEST_F(EntryPoints, DocumentNameHoldingSubdispStillNamesTheDocument) {
  // Only the host's own option strings are searched for "subdisp"; the
  // name of the document is never taken for one.
  const std::filesystem::path folder = dir_.file("SubDisp=12");
  std::filesystem::create_directory(folder);
  const std::filesystem::path in = folder / "in.xnv";
  write_file(in, kDocument);
  const char* options[] = {"/DT", "/subdisp=0a0b", nullptr};
  EXPECT_EQ(XNVTO(in.c_str(), out_.c_str(), "1", options, nullptr), 0);
  EXPECT_EQ(output(), reference_);
  EXPECT_TRUE(std::filesystem::exists(in));
}

TEST_F(EntryPoints, SharedModeTakesNoFileTableOfAnEarlierHost) {
  // In the library's own data a conversion without a file table uses the
  // platform's files, whatever an earlier conversion's host supplied.
  MemoryHost& h = MemoryHost::get();
  h.reset();
  h.files["doc"] = kDocument;
  platform::set_win_flags(platform::WF_SHARED_MODE);
  const int16_t with_table = XNVTOIFS("doc", "sheet", "1", nullptr, nullptr, MemoryHost::table());
  const int16_t without = XNVTO(in_.c_str(), out_.c_str(), "1", nullptr, nullptr);
  platform::set_win_flags(0);
  EXPECT_EQ(with_table, 0);
  EXPECT_EQ(h.files["sheet"], reference_);
  EXPECT_EQ(without, 0);
  EXPECT_EQ(output(), reference_);
  EXPECT_EQ(h.files.count(out_.string()), 0u);
}

TEST_F(EntryPoints, FiftyConversionsInARowEachFindASlot) {
  const int16_t before = registered_instance_count();
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(XNVTO(in_.c_str(), out_.c_str(), "1", keep_, nullptr), 0) << "conversion " << i;
  }
  EXPECT_EQ(registered_instance_count(), before);
  EXPECT_EQ(output(), reference_);
}

TEST_F(EntryPoints, InstancesLeaveNoGlobalMemoryBehind) {
  const uint32_t before = platform::global_live_blocks();
  ASSERT_EQ(XNVTO(in_.c_str(), out_.c_str(), "1", keep_, nullptr), 0);
  EXPECT_EQ(platform::global_live_blocks(), before);
}

TEST_F(EntryPoints, SixteenThreadsGiveWhatOneGives) {
  constexpr int kThreads = 16;
  std::vector<std::string> results(kThreads);
  std::vector<int16_t> codes(kThreads, -99);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto out = dir_.file("out" + std::to_string(t) + ".wk1");
      for (int round = 0; round < 5; ++round) {
        codes[t] = XNVTO(in_.c_str(), out.c_str(), "1", keep_, nullptr);
        if (codes[t] != 0) return;
      }
      results[t] = read_file(out);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(codes[t], 0);
    EXPECT_EQ(results[t], reference_) << "thread " << t;
  }
}

int16_t nested_code = -99;
const char* nested_in = nullptr;
const char* nested_out = nullptr;
int16_t start_nested(int16_t percent) {
  if (percent == 50) {
    const char* keep[] = {"/DT", nullptr};
    nested_code = XNVTO(nested_in, nested_out, "1", keep, nullptr);
  }
  return 1;
}

TEST_F(EntryPoints, SharedModeRunsInTheLibraryDataOneAtATime) {
  // Options given in shared mode stay in the library's data for every later
  // conversion, so this one gives none.
  platform::set_win_flags(platform::WF_SHARED_MODE);
  const std::string other = dir_.file("other.wk1").string();
  nested_in = in_.c_str();
  nested_out = other.c_str();
  nested_code = -99;
  const int16_t code = XNVTO(in_.c_str(), out_.c_str(), "1", nullptr, start_nested);
  platform::set_win_flags(0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output(), reference_);
  EXPECT_EQ(nested_code, -1) << "a second conversion in the library's data is refused";
  EXPECT_FALSE(std::filesystem::exists(in_));
  // The next conversion starts a worksheet of its own.
  write_file(in_, kDocument);
  EXPECT_EQ(XNVTO(in_.c_str(), out_.c_str(), "1", keep_, nullptr), 0);
  EXPECT_EQ(output(), reference_);
}

TEST(EntryPointsExit, WepReturnsOne) { EXPECT_EQ(WEP(0), 1); }

}  // namespace
}  // namespace zrz::testing
