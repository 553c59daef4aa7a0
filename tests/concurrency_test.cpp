// Many hosts at once: conversions on 32 threads, each through a different
// way in, give exactly the worksheets they give alone; conversions in the
// library's own data refuse a second entry from another thread while one
// runs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/zrz20t.h"
#include "platform/global_memory.h"
#include "platform/win_flags.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/memory_host.h"

namespace zrz::testing {
namespace {

constexpr int THREADS = 32;
constexpr int ROUNDS = 8;
constexpr const char* FORMATS[] = {"0", "1", "2"};

std::vector<std::string> documents() {
  std::vector<std::string> docs;
  for (int variant = 0; variant < 3; ++variant) {
    std::string d = token("NTB", {"00", variant == 1 ? "88" : "80"}) + token("HF1") + "Page " +
                    std::to_string(variant) + token("PPN") + token("HFX");
    for (int i = 0; i < 120 + 70 * variant; ++i) {
      d += "Item" + token("HEX", {"E9"}) + std::to_string(i) + token("TAB") +
           std::to_string(i * (variant + 3)) + ",5" + token("TAB") + "(" + std::to_string(i) + ")" +
           token("HNL");
    }
    docs.push_back(d);
  }
  return docs;
}

// What one thread saw go wrong.
struct Failures {
  std::vector<std::string> list;
  void expect(bool ok, const std::string& what) {
    if (!ok) list.push_back(what);
  }
};

thread_local int progress_reports = 0;
std::atomic<int> refused_starts{0};
int16_t count_progress(int16_t) {
  ++progress_reports;
  return 0;
}

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& d : docs_) {
      std::vector<std::string> row;
      for (const char* f : FORMATS) {
        const Conversion alone = convert(d, f);
        ASSERT_EQ(alone.code, 0);
        row.push_back(alone.worksheet);
      }
      expected_.push_back(row);
    }
    for (int16_t query : {1, 2, 6, 7}) {
      char buffer[256] = {};
      infos_.push_back(XNVGETINFO(query, 0, buffer));
      info_texts_.emplace_back(buffer);
    }
  }

  // A file conversion through the system's files.
  void file_conversion(Failures& f, const TempDir& dir, std::size_t d, std::size_t format) {
    const auto in = dir.file("in.xnv");
    const auto out = dir.file("out.wk1");
    write_file(in, docs_[d]);
    progress_reports = 0;
    const int16_t code = XNVTO(in.c_str(), out.c_str(), FORMATS[format], nullptr, count_progress);
    f.expect(code == 0, "XNVTO gave " + std::to_string(code));
    f.expect(read_file(out) == expected_[d][format], "XNVTO wrote another worksheet");
    f.expect(progress_reports == 51, "XNVTO reported " + std::to_string(progress_reports));
  }

  // A conversion through a host file table in memory.
  void table_conversion(Failures& f, std::size_t d, std::size_t format) {
    MemoryHost& h = MemoryHost::get();
    h.reset();
    h.files["in.xnv"] = docs_[d];
    const int16_t code =
        XNVTOIFS("in.xnv", "out.wk1", FORMATS[format], nullptr, nullptr, MemoryHost::table());
    f.expect(code == 0, "XNVTOIFS gave " + std::to_string(code));
    f.expect(h.files["out.wk1"] == expected_[d][format], "XNVTOIFS wrote another worksheet");
    f.expect(h.open_count == 0, "XNVTOIFS left a file open");
  }

  // Three streaming conversions open at once in this thread, their blocks
  // pushed in turn, each in blocks of its own size.
  void interleaved_streams(Failures& f, std::size_t first) {
    MemoryHost& h = MemoryHost::get();
    h.reset();
    struct Stream {
      std::size_t doc = 0, format = 0, block = 1, at = 0;
      uint16_t handle = 0;
      int16_t result = 0;
      bool done = false;
      std::string out;
    };
    std::vector<Stream> streams;
    // With the instance registry full of other hosts' conversions a start is
    // refused; this host then gives back what it holds and tries again.
    for (int attempt = 0; streams.size() < 3; ++attempt) {
      Stream s;
      s.doc = (first + streams.size()) % docs_.size();
      s.format = (first + 2 * streams.size()) % 3;
      s.block = 1 + 997 * streams.size();
      s.out = "stream" + std::to_string(streams.size()) + ".wk1";
      s.handle = STARTXNVCONVERTER(nullptr, s.out.c_str(), FORMATS[s.format], nullptr,
                                   MemoryHost::table());
      if (s.handle != 0) {
        streams.push_back(s);
        continue;
      }
      ++refused_starts;
      for (const Stream& open : streams) STOPXNVCONVERTER(open.handle);
      streams.clear();
      f.expect(attempt < 100000, "STARTXNVCONVERTER refused for good");
      if (attempt >= 100000) return;
      std::this_thread::yield();
    }
    for (bool busy = true; busy;) {
      busy = false;
      for (Stream& s : streams) {
        if (s.done) continue;
        const std::string& d = docs_[s.doc];
        // Blocks of 1 byte would take long: that stream goes 50 bytes at a time
        // after its first hundred.
        const std::size_t block = s.block == 1 && s.at >= 100 ? 50 : s.block;
        const std::size_t n = std::min(block, d.size() - s.at);
        s.result = PUTXNVTEMPBLOCK(d.data() + s.at, static_cast<uint16_t>(n), s.handle);
        s.at += n;
        s.done = n == 0 || s.result != 0;
        busy = busy || !s.done;
      }
    }
    for (Stream& s : streams) {
      f.expect(s.result == 0, "PUTXNVTEMPBLOCK gave " + std::to_string(s.result));
      f.expect(STOPXNVCONVERTER(s.handle) == 0, "STOPXNVCONVERTER");
      f.expect(h.files[s.out] == expected_[s.doc][s.format], "a stream wrote another worksheet");
    }
    f.expect(h.open_count == 0, "a stream left a file open");
  }

  void queries(Failures& f) {
    for (int repeat = 0; repeat < 20; ++repeat) {
      const int16_t queries[] = {1, 2, 6, 7};
      for (std::size_t i = 0; i < 4; ++i) {
        char buffer[256] = {};
        f.expect(XNVGETINFO(queries[i], 0, buffer) == infos_[i], "XNVGETINFO answered otherwise");
        f.expect(info_texts_[i] == buffer, "XNVGETINFO wrote another text");
      }
      char description[256] = {};
      f.expect(XNVGETINFO(3, 0, description) > 0, "no format description");
      // Choosing the language the library already speaks changes nothing.
      f.expect(XNVGETINFO(8, 0, nullptr) == 0, "XNVGETINFO 8");
    }
  }

  const std::vector<std::string> docs_ = documents();
  std::vector<std::vector<std::string>> expected_;  // by document and format
  std::vector<int16_t> infos_;
  std::vector<std::string> info_texts_;
};

TEST_F(Concurrency, ThirtyTwoHostsGetTheWorksheetsOfConversionsRunAlone) {
  const uint32_t blocks = platform::global_live_blocks();
  std::vector<Failures> failures(THREADS);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([this, t, &failures, &ready] {
      Failures& f = failures[static_cast<std::size_t>(t)];
      TempDir dir;
      // Start together, so that the conversions really overlap.
      ready.fetch_add(1);
      while (ready.load() < THREADS) std::this_thread::yield();
      for (int round = 0; round < ROUNDS; ++round) {
        const auto d = static_cast<std::size_t>(t + round) % docs_.size();
        const auto format = static_cast<std::size_t>(t / 3 + round) % 3;
        switch ((t + round) % 4) {
          case 0:
            file_conversion(f, dir, d, format);
            break;
          case 1:
            table_conversion(f, d, format);
            break;
          case 2:
            interleaved_streams(f, d);
            break;
          default:
            queries(f);
            break;
        }
      }
      MemoryHost::get().reset();
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < THREADS; ++t) {
    for (const std::string& what : failures[static_cast<std::size_t>(t)].list) {
      ADD_FAILURE() << "thread " << t << ": " << what;
    }
  }
  EXPECT_EQ(platform::global_live_blocks(), blocks) << "every instance is released";
  std::printf("streaming starts refused for a full registry: %d\n", refused_starts.load());
}

TEST_F(Concurrency, StreamsBeyondTheRegistryAreRefusedNotLost) {
  const uint32_t blocks = platform::global_live_blocks();
  std::vector<uint16_t> handles;
  for (;;) {
    const uint16_t h = STARTXNVCONVERTER(nullptr, "unused.wk1", "1", nullptr, MemoryHost::table());
    if (h == 0) break;
    handles.push_back(h);
    ASSERT_LE(handles.size(), 49u) << "more live instances than registry slots";
  }
  EXPECT_EQ(handles.size(), 49u);
  EXPECT_EQ(platform::global_live_blocks(), blocks + handles.size()) << "the refused one is gone";
  // A slot given back serves the next host.
  EXPECT_EQ(STOPXNVCONVERTER(handles.back()), 0);
  handles.back() = STARTXNVCONVERTER(nullptr, "unused.wk1", "1", nullptr, MemoryHost::table());
  EXPECT_NE(handles.back(), 0);
  for (uint16_t h : handles) EXPECT_EQ(STOPXNVCONVERTER(h), 0);
  EXPECT_EQ(platform::global_live_blocks(), blocks);
  MemoryHost::get().reset();
}

// A conversion in the library's own data that waits in its progress
// callback until the test lets it go on.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool open = false;
};
Gate gate;

int16_t wait_at_gate(int16_t percent) {
  if (percent != 50) return 0;
  std::unique_lock lock(gate.mutex);
  gate.inside = true;
  gate.changed.notify_all();
  gate.changed.wait(lock, [] { return gate.open; });
  return 0;
}

TEST_F(Concurrency, SharedDataRefusesASecondHostWhileOneConverts) {
  TempDir dir;
  write_file(dir.file("first.xnv"), docs_[0]);
  write_file(dir.file("second.xnv"), docs_[1]);
  const std::string first_out = dir.file("first.wk1").string();
  const std::string second_out = dir.file("second.wk1").string();
  const char* keep[] = {"/DT", nullptr};
  gate.inside = gate.open = false;
  // Options given in shared mode stay in the library's data for later
  // conversions, so the conversion in it gives none.
  platform::set_win_flags(platform::WF_SHARED_MODE);
  int16_t first_code = -99;
  std::thread first([&] {
    first_code =
        XNVTO(dir.file("first.xnv").c_str(), first_out.c_str(), "1", nullptr, wait_at_gate);
  });
  {
    std::unique_lock lock(gate.mutex);
    gate.changed.wait(lock, [] { return gate.inside; });
  }
  const int16_t refused =
      XNVTO(dir.file("second.xnv").c_str(), second_out.c_str(), "1", keep, nullptr);
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();
  first.join();
  platform::set_win_flags(0);
  EXPECT_EQ(refused, -1) << "the library's data is in use";
  EXPECT_FALSE(std::filesystem::exists(second_out)) << "the refused conversion touched nothing";
  EXPECT_TRUE(std::filesystem::exists(dir.file("second.xnv")));
  EXPECT_EQ(first_code, 0);
  EXPECT_EQ(read_file(first_out), expected_[0][1]);
  // Once the first has ended, the second goes through.
  EXPECT_EQ(XNVTO(dir.file("second.xnv").c_str(), second_out.c_str(), "1", keep, nullptr), 0);
  EXPECT_EQ(read_file(second_out), expected_[1][1]);
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZRZ_TEST_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZRZ_TEST_THREAD_SANITIZER 1
#endif

#if defined(ZRZ_TEST_THREAD_SANITIZER)
int racy_counter = 0;
__attribute__((noinline)) void touch_racy_counter() { racy_counter = racy_counter + 1; }

// Run by the test below in a process of its own: some conversions, each
// switching between the host's stack and a private one many times, then a
// race whose report shows the host thread's stack as the sanitizer sees it.
TEST(ThreadSanitizerReports, DISABLED_RaceAfterConversions) {
  const char* count = std::getenv("ZRZ_CONVERSIONS_BEFORE_RACE");
  const int conversions = count != nullptr ? std::atoi(count) : 0;
  const std::string document = documents()[0];
  for (int i = 0; i < conversions; ++i) {
    MemoryHost& h = MemoryHost::get();
    h.reset();
    h.files["in.xnv"] = document;
    XNVTOIFS("in.xnv", "out.wk1", "1", nullptr, count_progress, MemoryHost::table());
    // A stream abandoned in the middle is unwound.
    const uint16_t handle = STARTXNVCONVERTER(nullptr, "s.wk1", "1", nullptr, MemoryHost::table());
    PUTXNVTEMPBLOCK(document.data(), 2500, handle);
    PUTXNVTEMPBLOCK(document.data(), 2500, handle);
    STOPXNVCONVERTER(handle);
  }
  // The other thread's access comes first, so that the report is made at
  // the host thread's access and its first stack is the host thread's. A
  // relaxed flag orders the two without making them synchronise.
  std::atomic<bool> touched{false};
  std::thread other([&touched] {
    touch_racy_counter();
    touched.store(true, std::memory_order_relaxed);
  });
  while (!touched.load(std::memory_order_relaxed)) std::this_thread::yield();
  touch_racy_counter();
  other.join();
}

// The frames of the first stack in the first report of a run of the test
// above after the given number of conversions.
int reported_frames(int conversions) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "ZRZ_CONVERSIONS_BEFORE_RACE=" + std::to_string(conversions) + " '" +
                              self +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=ThreadSanitizerReports.DISABLED_RaceAfterConversions "
                              "2>&1";
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) output += buffer;
  ::pclose(child);
  const std::size_t report = output.find("WARNING: ThreadSanitizer: data race");
  if (report == std::string::npos) return -1;
  int frames = 0;
  std::size_t at = output.find('\n', report);
  at = output.find('\n', at + 1);  // the line naming the access
  while (at != std::string::npos && output.compare(at + 1, 5, "    #") == 0) {
    ++frames;
    at = output.find('\n', at + 1);
  }
  return frames;
}

TEST(ThreadSanitizerReports, HostStacksAreTheSameAfterAnyNumberOfConversions) {
  // Every switch to a private stack and back is announced so that the host
  // thread's shadow stack ends as it began: no frame of a conversion is
  // left on it, and none of the host's is lost.
  const int before = reported_frames(0);
  ASSERT_GT(before, 0) << "no report of the deliberate race";
  EXPECT_EQ(reported_frames(7), before);
}
#endif

}  // namespace
}  // namespace zrz::testing
