// The portable number texts (those of the WebAssembly build) against the
// standard library's std::from_chars and std::to_chars, which they stand in
// for: the same doubles, errors and texts, byte for byte. They need
// fast_float and fmt (libfast-float-dev, libfmt-dev), else this is skipped.
#if __has_include(<fast_float/fast_float.h>) && __has_include(<fmt/format.h>)
#define ZRZ_NUMBER_TEXT_PORTABLE
#endif
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

#if !defined(ZRZ_NUMBER_TEXT_HAS_PORTABLE)
TEST(NumberText, PortableFormsNeedFastFloatAndFmt) {
  GTEST_SKIP() << "fast_float and fmt are not installed";
}
#else
namespace nt = zrz::number_text;

std::string standard_shortest(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string portable_shortest(double v) {
  char text[64];
  char* end = nt::portable::write_shortest(text, text + sizeof text, v);
  return end ? std::string(text, end) : "(did not fit)";
}

std::vector<double> sample_doubles() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                0.5,
                                1e15,
                                1e16,
                                1e21,
                                1e22,
                                1e23,
                                123456789012345677877.0,
                                1.2345678901234568e20,
                                9007199254740993.0,
                                1e-4,
                                1e-5,
                                1.5e-5,
                                0.001234,
                                123.456,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                1e100,
                                1e-100,
                                12345678.0,
                                100.0,
                                32767.0,
                                inf,
                                -inf,
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 bits(20261231);  // fixed seed: the same doubles every run
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(bits());
    if (!std::isnan(d)) values.push_back(d);
  }
  std::mt19937_64 small(7);
  std::uniform_int_distribution<int64_t> cents(-100000000, 100000000);
  std::uniform_int_distribution<int> scale(-25, 25);
  for (int i = 0; i < 20000; ++i) values.push_back(cents(small) * std::pow(10.0, scale(small)));
  return values;
}

TEST(NumberText, ShortestTextIsTheStandardLibrarys) {
  for (double v : sample_doubles()) ASSERT_EQ(portable_shortest(v), standard_shortest(v)) << v;
}

TEST(NumberText, FixedTextIsTheStandardLibrarys) {
  for (double v : sample_doubles()) {
    if (!std::isfinite(v) || std::fabs(v) > 1e30) continue;
    for (int places : {0, 1, 2, 3, 7, 15}) {
      char a[400], b[400];
      const auto s = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, places);
      char* end = nt::portable::write_fixed(b, b + sizeof b, v, places);
      ASSERT_NE(end, nullptr);
      ASSERT_EQ(std::string(b, end), std::string(a, s.ptr)) << v << " " << places;
    }
  }
}

TEST(NumberText, ReadingIsTheStandardLibrarys) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "1",
                                    "-1.5",
                                    ".5",
                                    "5.",
                                    "1e5",
                                    "1E-5",
                                    "1e",
                                    "1e+",
                                    "+1",
                                    "-",
                                    "",
                                    ".",
                                    "abc",
                                    "inf",
                                    "-inf",
                                    "nan",
                                    "1e400",
                                    "-1e400",
                                    "1e-400",
                                    "0e-400",
                                    "0.000e999",
                                    "4.9e-324",
                                    "2.4e-324",
                                    "2.5e-324",
                                    "1.7976931348623157e308",
                                    "1.7976931348623159e308",
                                    "12,5",
                                    "1 2",
                                    "0x10",
                                    "123456789012345678901234567890",
                                    "9007199254740993",
                                    "0.1000000000000000055511151231257827"};
  for (double v : sample_doubles()) texts.push_back(standard_shortest(v));
  for (const std::string& t : texts) {
    double a = 42, b = 42;
    const auto s = std::from_chars(t.data(), t.data() + t.size(), a);
    const auto p = nt::portable::read_double(t.data(), t.data() + t.size(), b);
    ASSERT_EQ(p.ec, s.ec) << t;
    ASSERT_EQ(p.ptr, s.ptr) << t;
    if (s.ec == std::errc{} && !std::isnan(a)) {
      ASSERT_EQ(std::bit_cast<uint64_t>(b), std::bit_cast<uint64_t>(a)) << t;
    }
  }
}

#endif

}  // namespace
