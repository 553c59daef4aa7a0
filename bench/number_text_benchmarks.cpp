// The number texts of the WebAssembly build (fast_float, fmt's Dragonbox)
// beside the standard library's, natively, on the same seeded numbers: the
// ratio of each pair says whether the replacements could serve the native
// builds too.
#define ZRZ_NUMBER_TEXT_PORTABLE
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"

namespace {

namespace nt = zrz::number_text;

// Amounts with two decimals, as tables hold them.
const std::vector<double>& values() {
  static const std::vector<double> v = [] {
    std::mt19937_64 random(1);
    std::uniform_int_distribution<long> cents(-100000000, 100000000);
    std::vector<double> out(4096);
    for (double& x : out) x = static_cast<double>(cents(random)) / 100.0;
    return out;
  }();
  return v;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> out;
    for (double x : values()) {
      char b[64];
      out.emplace_back(b, std::to_chars(b, b + sizeof b, x).ptr);
    }
    return out;
  }();
  return t;
}

template <bool portable>
void BM_ReadDouble(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& s : texts()) {
      double x = 0;
      if constexpr (portable) {
        nt::portable::read_double(s.data(), s.data() + s.size(), x);
      } else {
        std::from_chars(s.data(), s.data() + s.size(), x);
      }
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts().size()));
}
BENCHMARK(BM_ReadDouble<false>)->Name("NumberText/Read/standard");
BENCHMARK(BM_ReadDouble<true>)->Name("NumberText/Read/portable");

template <bool portable>
void BM_WriteShortest(benchmark::State& state) {
  char b[64];
  for (auto _ : state) {
    for (double x : values()) {
      char* end = portable ? nt::portable::write_shortest(b, b + sizeof b, x)
                           : std::to_chars(b, b + sizeof b, x).ptr;
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values().size()));
}
BENCHMARK(BM_WriteShortest<false>)->Name("NumberText/Shortest/standard");
BENCHMARK(BM_WriteShortest<true>)->Name("NumberText/Shortest/portable");

template <bool portable>
void BM_WriteFixed(benchmark::State& state) {
  char b[400];
  for (auto _ : state) {
    for (double x : values()) {
      char* end = portable ? nt::portable::write_fixed(b, b + sizeof b, x, 2)
                           : std::to_chars(b, b + sizeof b, x, std::chars_format::fixed, 2).ptr;
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values().size()));
}
BENCHMARK(BM_WriteFixed<false>)->Name("NumberText/Fixed2/standard");
BENCHMARK(BM_WriteFixed<true>)->Name("NumberText/Fixed2/portable");

}  // namespace

BENCHMARK_MAIN();
