// The five file-conversion entry points, the instances they run in, and
// several hosts converting at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "frame/instance_registry.h"
#include "frame/library_data.h"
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
  allocations = 0;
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

TEST(FormatName, SelectsTheVersionCode) {
  // "$5" is a number only with the dollar as currency; the character 0x84
  // is translated only for version 2.x. The description stands for code
  // "1"; the same words in other letter case are a version code themselves,
  // whose fifth to eighth characters ("s 12") become the currency symbol.
  const std::string doc = "$5" + token("TAB") + token("UCS", {"84"});
  struct Case {
    const char* format;
    bool number;
    char character;
  };
  const Case cases[] = {
      {"Lotus 123 1A, 2.0, 2.1, 3.0, 4.0", true, '\xE4'},
      {"lotus 123 1a, 2.0, 2.1, 3.0, 4.0", false, '\xE4'},
      {"LOTUS 123 1A, 2.0, 2.1, 3.0, 4.0", false, '\xE4'},
      {"1", true, '\xE4'},
      {"", true, '\x84'},
      {nullptr, true, '\x84'},
  };
  // Conversions in the library's own data leave their version code there
  // for every later copy; these start as from a freshly loaded library.
  char* library_version = library_data().frame.v_option_buffer;
  const std::string saved = library_version;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format != nullptr ? c.format : "(null)");
    std::snprintf(library_version, VERSION_BUFFER_SIZE, "/V0");
    const Conversion r = convert(doc, c.format);
    ASSERT_EQ(r.code, 0);
    const std::vector<Cell> cells = cells_of(r.worksheet);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].number, c.number);
    EXPECT_EQ(cells[1].text, std::string("'") + c.character);
  }
  std::snprintf(library_version, VERSION_BUFFER_SIZE, "%s", saved.c_str());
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
  EXPECT_EQ(std::count_if(h.calls.begin(), h.calls.end(),
                          [](const std::string& call) { return call.starts_with("close"); }),
            0);
  EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "write 2048"), 0);
}

TEST_F(EntryPoints, HostTableWithoutSeekKeepsDeleteAndSizeFromTheHost) {
  // The copy stops at the empty seek slot, so the host's delete and size
  // are never taken: the size comes from the platform (no such file: 0) and
  // the delete goes there too.
  MemoryHost& h = MemoryHost::get();
  h.reset();
  const std::string doc = dir_.file("doc").string();
  h.files[doc] = kDocument;
  const zrz_host_function* full = MemoryHost::table();
  const zrz_host_function no_seek[] = {full[0], full[1], full[2], full[3],
                                       nullptr, full[5], full[6], full[7]};
  EXPECT_EQ(XNVTOIFS(doc.c_str(), "sheet", "1", nullptr, nullptr, no_seek), 0);
  EXPECT_EQ(h.files["sheet"], reference_);
  EXPECT_EQ(h.calls.front(), "open " + doc);
  EXPECT_EQ(h.calls.back(), "close " + doc);
  EXPECT_EQ(h.files.count(doc), 1u);
}

TEST_F(EntryPoints, HostArgumentsAreTakenOverWithinTheirLimits) {
  MemoryHost& h = MemoryHost::get();
  // No name for the document, null or empty: the name in the library's data
  // is read, the default one in a freshly loaded library (conversions in the
  // library's own data leave theirs there).
  char* library_name = library_data().files.intermediate_file_name;
  const std::string saved = library_name;
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    std::snprintf(library_name, PATH_BUFFER_SIZE, "zrz99int.tmp");
    h.reset();
    h.files["zrz99int.tmp"] = kDocument;
    EXPECT_EQ(XNVTOIFS(name, "sheet", "1", nullptr, nullptr, MemoryHost::table()), 0);
    EXPECT_EQ(h.files["sheet"], reference_);
    EXPECT_EQ(h.files.count("zrz99int.tmp"), 0u);
  }
  std::snprintf(library_name, PATH_BUFFER_SIZE, "%s", saved.c_str());
  // The 25th host option is taken, a 26th is not.
  for (const std::size_t position : {std::size_t{25}, std::size_t{26}}) {
    SCOPED_TRACE(position);
    h.reset();
    h.files["doc"] = kDocument;
    std::vector<const char*> options(position - 1, "/A");
    options.push_back("/DT");
    options.push_back(nullptr);
    EXPECT_EQ(XNVTOIFS("doc", "sheet", "1", options.data(), nullptr, MemoryHost::table()), 0);
    EXPECT_EQ(h.files.count("doc"), position == 25 ? 1u : 0u);
  }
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
