// What xnv2wk1 promises about its endings, for plain text as for documents:
// the exit status of each documented ending, the worksheet's data synced
// before it takes its name and the folder synced after (and the same of the
// library's own path calls), a full disk, and signals in the middle of a
// plain-text and a split conversion. Statuses and the files left on disk
// are checked, not the wording of messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/reader_tools.h"
#include "tests/support/tool_process.h"

namespace zrz::testing {
namespace {

namespace fs = std::filesystem;

const std::string CLI = ZRZ_CLI_PATH;
// C hosts of the library's path calls: zrz_worksheet_open and close, and
// zrz_table_convert_file.
const std::string WRITE_WORKSHEET = ZRZ_EXAMPLE_WRITE_WORKSHEET_PATH;
const std::string CONVERT_TABLE = ZRZ_EXAMPLE_CONVERT_TABLE_PATH;

// n numbered rows of three fields under a header.
std::string table(int rows) {
  std::string t = "n,name,price\n";
  for (int i = 1; i <= rows; ++i) {
    t += std::to_string(i) + ",item " + std::to_string(i) + "," + std::to_string(i) + ".25\n";
  }
  return t;
}

class ToolPromises : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    write_file(path(name), bytes);
    return path(name);
  }
  // The names in the folder other than the inputs given.
  std::vector<std::string> outputs(const std::vector<std::string>& inputs) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string n = e.path().filename().string();
      if (std::find(inputs.begin(), inputs.end(), n) == inputs.end()) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

TEST_F(ToolPromises, EveryDocumentedEndingGivesItsStatus) {
  const std::string csv = write("in.csv", table(3));
  const std::string replaced = write("replaced.csv", "name,n\n\xC3\xB8re,1\n");
  const std::string undecided = write("undecided.txt", "a;b,c\nd;e,f\n");
  const std::string binary = write("binary.csv", std::string("ab\0\1\2cd\0\0\n", 10));
  const std::string tall = write("tall.csv", table(33000));
  const std::string doc = write("in.xnv", "a" + token("TAB") + "b");
  const std::string sheet = convert("x").worksheet;
  const std::string cut = write("cut.wk1", sheet.substr(0, sheet.size() - 3));
  const std::string out = path("out.wk1");
  struct Ending {
    const char* name;
    std::vector<std::string> command;
    int status;
  };
  for (const Ending& e : std::vector<Ending>{
           {"a table written", {CLI, csv, out}, 0},
           {"a document written", {CLI, doc, out}, 0},
           {"replaced characters, --strict", {CLI, "--strict", replaced, out}, 12},
           {"a separator the first lines cannot tell", {CLI, undecided, out}, 2},
           {"binary data", {CLI, binary, out}, 2},
           // Reading a process's memory from address 0 fails (EIO).
           {"a table that cannot be read", {CLI, "--from", "csv", "/proc/self/mem", out}, 2},
           {"a worksheet as input", {CLI, write("again.csv", sheet), out}, 2},
           {"dump of a table", {CLI, "dump", csv}, 2},
           {"dump of a worksheet cut short", {CLI, "dump", cut}, 2},
           {"no such input", {CLI, path("none.csv"), out}, 3},
           {"no such folder", {CLI, csv, path("no/out.wk1")}, 3},
           {"a file-size limit",
            {"sh", "-c", "ulimit -f 4 && exec \"$@\"", "sh", CLI, tall, out},
            4},
           {"past the rows, --on-limit error", {CLI, "--on-limit", "error", tall, out}, 13},
           {"an unknown option", {CLI, "--no-such-option", csv, out}, 64},
           {"no output named", {CLI, csv}, 64},
       }) {
    SCOPED_TRACE(e.name);
    fs::remove(out);
    const Finished r = Child(e.command, "").finish();
    EXPECT_EQ(r.status, e.status) << r.err;
    if (e.status != 0 && e.status != 12) {
      EXPECT_FALSE(fs::exists(out)) << "a failed conversion leaves no worksheet";
    }
    EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{});
  }
  EXPECT_FALSE(fs::exists(path("out-2.wk1")));
}

// The calls a run of a program makes on files, as strace lists them.
struct Trace {
  std::vector<std::string> events;  // "sync PATH", "rename FROM TO", in order
};

Trace traced(const std::vector<std::string>& program, const std::string& log) {
  // LeakSanitizer cannot run under a tracer; a sanitizer build checks leaks
  // in every other test.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> command = {
      "env",
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0",
      "strace",
      "-f",
      "-qq",
      "-e",
      "trace=openat,fsync,fdatasync,rename,renameat,renameat2",
      "-o",
      log};
  command.insert(command.end(), program.begin(), program.end());
  EXPECT_EQ(Child(command, "").finish().status, 0);
  Trace t;
  std::map<std::string, std::string> open;  // pid:fd -> path
  const std::regex opened(R"re(^(\d+) +openat\(AT_FDCWD, "([^"]*)".* = (\d+)$)re");
  const std::regex synced(R"re(^(\d+) +f(?:data)?sync\((\d+)\) += 0$)re");
  const std::regex renamed(
      R"re(^(\d+) +rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".* = 0$)re");
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, opened)) {
      open[m[1].str() + ":" + m[3].str()] = m[2];
    } else if (std::regex_match(line, m, synced)) {
      t.events.push_back("sync " + open[m[1].str() + ":" + m[2].str()]);
    } else if (std::regex_match(line, m, renamed)) {
      t.events.push_back("rename " + m[2].str() + " " + m[3].str());
    }
  }
  return t;
}

TEST_F(ToolPromises, TheWorksheetIsSyncedBeforeItsRenameAndTheFolderAfter) {
  ZRZ_REQUIRE(missing_tools({"strace"}));
  const std::string out = path("out.wk1");
  const std::string csv = write("in.csv", table(3));
  const std::string doc = write("in.xnv", "a" + token("TAB") + "b");
  struct Writer {
    const char* name;
    std::vector<std::string> command;
  };
  for (const Writer& w : std::vector<Writer>{
           {"the tool, a table", {CLI, "--quiet", csv, out}},
           {"the tool, a document", {CLI, "--quiet", doc, out}},
           {"zrz_worksheet_open with a path, then close", {WRITE_WORKSHEET, out}},
           {"zrz_table_convert_file", {CONVERT_TABLE, csv, out}},
       }) {
    SCOPED_TRACE(w.name);
    fs::remove(out);
    const Trace t = traced(w.command, path("trace.txt"));
    std::size_t rename_at = t.events.size();
    std::string temporary;
    for (std::size_t i = 0; i < t.events.size(); ++i) {
      const std::string& e = t.events[i];
      if (e.rfind("rename ", 0) == 0 && e.size() > out.size() &&
          e.compare(e.size() - out.size(), out.size(), out) == 0) {
        rename_at = i;
        temporary = e.substr(7, e.size() - 8 - out.size());
      }
    }
    ASSERT_LT(rename_at, t.events.size()) << "the worksheet takes its name by a rename";
    bool data_synced = false;
    for (std::size_t i = 0; i < rename_at; ++i) data_synced |= t.events[i] == "sync " + temporary;
    EXPECT_TRUE(data_synced) << "the data of " << temporary << " is synced before the rename";
    bool folder_synced = false;
    for (std::size_t i = rename_at + 1; i < t.events.size(); ++i) {
      folder_synced |= t.events[i] == "sync " + dir_.path().string();
    }
    EXPECT_TRUE(folder_synced) << "the folder is synced after the rename";
    EXPECT_TRUE(fs::exists(out));
  }
}

TEST_F(ToolPromises, PlainTextOnAFullDiskGivesTen) {
  const fs::path mount = path("small");
  ZRZ_REQUIRE(small_file_system(mount));
  const std::string earlier = convert("earlier").worksheet;
  const std::string out = (mount / "out.wk1").string();
  // 8,000 rows make a worksheet of some 300 kB; 70,000 split into three.
  for (const int rows : {8000, 70000}) {
    SCOPED_TRACE(rows);
    const std::string in = write("in.csv", table(rows));
    write_file(out, earlier);
    const Finished r = run_tool({"--quiet", in, out});
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_EQ(read_file(out), earlier) << "the earlier worksheet is kept";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(mount))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"out.wk1"}) << "no part and no temporary file";
    // The library's one call says the same.
    EXPECT_EQ(zrz_table_convert_file(in.c_str(), out.c_str(), nullptr, nullptr),
              ZRZ_ERROR_DISK_FULL);
    EXPECT_EQ(read_file(out), earlier);
  }
  EXPECT_TRUE(unmount(mount));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

TEST_F(ToolPromises, TooLittleMemoryGivesEightAndLeavesNothing) {
  // The tool under address-space limits from too small to load it up to
  // enough: each run writes the worksheet or ends with 8 and no file.
  if (SANITIZED)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit";
  const std::string in = write("in.csv", table(3));
  const std::string doc = write("in.xnv", "a" + token("TAB") + "b");
  const std::string out = path("out.wk1");
  int short_of_memory = 0;
  for (const std::string& input : {in, doc}) {
    for (int kib = 4000; kib <= 12000; kib += 100) {
      const std::string where = input + " in " + std::to_string(kib) + " KiB";
      fs::remove(out);
      const Finished r = Child({"sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$@\"",
                                "sh", CLI, "--quiet", input, out},
                               "")
                             .finish();
      EXPECT_EQ(temporaries_in(dir_.path()), std::vector<std::string>{}) << where;
      // 127: the dynamic loader could not map the libraries; an abort: the
      // C++ run time could not even allocate the exception.
      const bool written = r.status == 0 || r.status == 12;
      EXPECT_TRUE(written || r.status == 8 || r.status == 127 || r.signal == SIGABRT)
          << where << ": " << r.status << " " << r.err;
      if (r.status == 8) {
        ++short_of_memory;
        EXPECT_FALSE(fs::exists(out)) << where;
      }
      if (written) {
        EXPECT_FALSE(cells_of(read_file(out)).empty()) << where;
      }
    }
  }
  EXPECT_GT(short_of_memory, 0) << "no limit met the conversion itself";
}

TEST_F(ToolPromises, DumpShowsAWorksheetLargerThanItsMemoryInEveryView) {
  // 23 MB of labels, saved column by column as Lotus 1-2-3 saves them and
  // row by row as the writer does: the grid and CSV of either, from a file
  // and from standard input, under an address
  // space of 150 MB (all the cells held would take more than 250 MB), shows
  // the same; under 40 MB the tool says it ran out of memory, with 8.
  if (SANITIZED)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit";
  const auto le16 = [](unsigned v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  const auto label = [&](unsigned column, unsigned row) {
    const std::string body = "\xFF" + le16(column) + le16(row) + "'some repeated label text" + '\0';
    return le16(0x0F) + le16(static_cast<unsigned>(body.size())) + body;
  };
  const unsigned rows = 16000, columns = 40;
  std::string by_rows, by_columns;
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) by_rows += label(c, r);
  }
  for (unsigned c = 0; c < columns; ++c) {
    for (unsigned r = 0; r < rows; ++r) by_columns += label(c, r);
  }
  const std::string bof = le16(0x00) + le16(2) + le16(0x0406), eof = le16(0x01) + le16(0);
  const std::string a = write("rows.wk1", bof + by_rows + eof);
  const std::string b = write("columns.wk1", bof + by_columns + eof);
  const auto limited = [&](int kib, const std::vector<std::string>& args, const std::string& in) {
    std::vector<std::string> argv = {
        "sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$@\"", "sh", CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return Child(argv, in).finish();
  };
  for (const char* view : {"--grid", "--csv"}) {
    SCOPED_TRACE(view);
    std::vector<std::string> args = {"dump"};
    if (std::string(view) != "--grid") args.push_back(view);
    args.push_back(a);
    const Finished ordered = limited(150000, args, "");
    ASSERT_EQ(ordered.status, 0) << ordered.err;
    args.back() = b;
    const Finished reordered = limited(150000, args, "");
    EXPECT_EQ(reordered.status, 0) << reordered.err;
    args.back() = "-";
    const Finished piped = limited(150000, args, bof + by_columns + eof);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(reordered.out == ordered.out) << "the rows drawn in order";
    EXPECT_TRUE(piped.out == ordered.out);
  }
  const Finished starved = limited(40000, {"dump", b}, "");
  EXPECT_EQ(starved.status, 8) << starved.err;
  EXPECT_NE(starved.err.find("not enough memory"), std::string::npos) << starved.err;
}

TEST_F(ToolPromises, SignalsStopAPlainTextAndASplitConversion) {
  // The table comes through a named pipe held open: the signal lands in the
  // middle of the conversion, after a part has been begun when it splits.
  struct Case {
    const char* name;
    int rows;
    int signal;
    const char* making;  // the worksheet in the making when the signal comes
  };
  const std::string earlier = convert("earlier").worksheet;
  int n = 0;
  for (const Case& c : {Case{"plain text, SIGINT", 20000, SIGINT, ".out.wk1."},
                        Case{"plain text, SIGTERM", 20000, SIGTERM, ".out.wk1."},
                        Case{"split, SIGHUP", 40000, SIGHUP, ".out-2.wk1."}}) {
    SCOPED_TRACE(c.name);
    const fs::path dir = path("case" + std::to_string(n++));
    fs::create_directories(dir);
    const std::string fifo = (dir / "in.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path out = dir / "out.wk1";
    write_file(out, earlier);
    Child child({CLI, "--quiet", "--delete-input", fifo, out.string()}, "");
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string text = table(c.rows);
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // All but a pipe's worth has been read: the rows past the first
    // worksheet's have begun the second part.
    auto making = [&] {
      for (const std::string& t : temporaries_in(dir)) {
        if (t.rfind(c.making, 0) == 0) return true;
      }
      return false;
    };
    for (int i = 0; i < 6000 && !making(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(making());
    wait_for_handler(child.pid(), c.signal);
    ASSERT_EQ(::kill(child.pid(), c.signal), 0);
    const Finished r = child.finish();
    ::close(writer);
    EXPECT_EQ(r.signal, c.signal) << r.status << ": " << r.err;
    EXPECT_EQ(read_file(out), earlier) << "the earlier worksheet is kept";
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the input is kept";
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "out-2.wk1"));
  }
}

}  // namespace
}  // namespace zrz::testing
