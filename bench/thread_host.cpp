// Concurrent file conversions: converts IN on its own, then N times at once
// in N threads, each into a worksheet of its own, ROUNDS times each (the
// two kinds taking turns), and prints the median wall times and how many
// single conversions' worth of work the N threads did in the time of one,
// then the processor time (user and system) one conversion took alone and
// amid the N. Processor time that grows with N points at contention inside
// the process (locks, shared cache lines, the allocator); wall time that
// grows while processor time does not, at a machine whose processors are
// busy elsewhere or cannot run N at full speed. The worksheets of a round
// are deleted once it is timed, so that every conversion writes a new file,
// as in run.sh: writing over a worksheet of the same name would time the
// file system's truncation of the old one with it.
//
//   bench_threads N IN OUTDIR [ROUNDS]
//     ->   "T1_SECONDS TN_SECONDS SCALING CPU1_SECONDS CPUN_SECONDS"
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zrz20t.h"

namespace {

int16_t convert(const std::string& in, const std::string& out) {
  const char* options[] = {"/DT", nullptr};
  return XNVTO(in.c_str(), out.c_str(), "1", options, nullptr);
}

bool succeeded(int16_t code) { return code == 0 || code == 12; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string worksheet_name(const std::string& dir, int i) {
  return dir + "/thread" + std::to_string(i) + ".wk1";
}

// Processor seconds, user and system, of the whole process so far.
double process_seconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Round {
  double wall;  // seconds; negative when a conversion failed
  double cpu;   // processor seconds per conversion
};

// n conversions at once.
Round convert_at_once(int n, const std::string& in, const std::string& dir) {
  using Clock = std::chrono::steady_clock;
  const double cpu_start = process_seconds();
  std::vector<int16_t> codes(static_cast<std::size_t>(n), 0);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&codes, &in, &dir, i] {
      codes[static_cast<std::size_t>(i)] = convert(in, worksheet_name(dir, i));
    });
  }
  for (std::thread& t : threads) t.join();
  const std::chrono::duration<double> took = Clock::now() - start;
  const double cpu = (process_seconds() - cpu_start) / n;
  for (int i = 0; i < n; ++i) {
    std::error_code ignored;
    std::filesystem::remove(worksheet_name(dir, i), ignored);
  }
  for (int16_t code : codes) {
    if (!succeeded(code)) {
      std::fprintf(stderr, "bench_threads: a conversion gave %d\n", code);
      return {-1, cpu};
    }
  }
  return {took.count(), cpu};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: bench_threads N IN OUTDIR [ROUNDS]\n");
    return 64;
  }
  const int n = std::atoi(argv[1]);
  const int rounds = argc == 5 ? std::atoi(argv[4]) : 3;
  const std::string in = argv[2];
  const std::string dir = argv[3];
  if (n < 1 || rounds < 1) return 64;
  std::vector<double> one;
  std::vector<double> all;
  std::vector<double> cpu_one;
  std::vector<double> cpu_all;
  for (int r = 0; r < rounds; ++r) {
    const Round a = convert_at_once(1, in, dir);
    const Round b = convert_at_once(n, in, dir);
    if (a.wall < 0 || b.wall < 0) return 1;
    one.push_back(a.wall);
    all.push_back(b.wall);
    cpu_one.push_back(a.cpu);
    cpu_all.push_back(b.cpu);
  }
  const double t1 = median(one);
  const double tn = median(all);
  std::printf("%.6f %.6f %.3f %.6f %.6f\n", t1, tn, n * t1 / tn, median(cpu_one), median(cpu_all));
  return 0;
}
