// Concurrent file conversions: converts IN on its own, then N times at once
// in N threads, each into a worksheet of its own, ROUNDS times each (the
// two kinds taking turns), and prints the median wall times and how many
// single conversions' worth of work the N threads did in the time of one:
//
//   bench_threads N IN OUTDIR [ROUNDS]   ->   "T1_SECONDS TN_SECONDS SCALING"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Seconds for n conversions at once, or a negative value when one failed.
double convert_at_once(int n, const std::string& in, const std::string& dir) {
  using Clock = std::chrono::steady_clock;
  std::vector<int16_t> codes(static_cast<std::size_t>(n), 0);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&codes, &in, &dir, i] {
      codes[static_cast<std::size_t>(i)] =
          convert(in, dir + "/thread" + std::to_string(i) + ".wk1");
    });
  }
  for (std::thread& t : threads) t.join();
  const std::chrono::duration<double> took = Clock::now() - start;
  for (int16_t code : codes) {
    if (!succeeded(code)) {
      std::fprintf(stderr, "bench_threads: a conversion gave %d\n", code);
      return -1;
    }
  }
  return took.count();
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
  for (int r = 0; r < rounds; ++r) {
    one.push_back(convert_at_once(1, in, dir));
    all.push_back(convert_at_once(n, in, dir));
    if (one.back() < 0 || all.back() < 0) return 1;
  }
  const double t1 = median(one);
  const double tn = median(all);
  std::printf("%.6f %.6f %.3f\n", t1, tn, n * t1 / tn);
  return 0;
}
