// Writes a seeded plain-text table of about the given size: a header and
// rows of 126 fields, about 60% of them numbers (integers, decimals,
// thousands groups, negatives, percentages), the rest labels of words,
// codes with leading zeros, ISO dates and empty fields.
//
//   bench_generate_table BYTES SEED OUT tsv|csv   ->   prints the rows written
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int COLUMNS = 126;
const char* const WORDS[] = {"alpha",       "Müller",  "north", "Café crème", "delta", "invoice",
                             "Springfield", "pending", "grün",  "shipped",    "order", "Zoë"};

void field(std::string& out, std::mt19937_64& random, char delimiter) {
  const unsigned kind = random() % 100;
  char text[64];
  if (kind < 25) {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(random() % 100000));
  } else if (kind < 45) {
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(random() % 10000000) / 100);
  } else if (kind < 52) {
    const unsigned long long v = random() % 10000000;
    std::snprintf(text, sizeof text, "%s%llu,%03llu.%02llu", delimiter == ',' ? "\"" : "",
                  v / 100000, (v / 100) % 1000, v % 100);
    if (delimiter == ',') std::strcat(text, "\"");
  } else if (kind < 56) {
    std::snprintf(text, sizeof text, "-%llu.5", static_cast<unsigned long long>(random() % 1000));
  } else if (kind < 60) {
    std::snprintf(text, sizeof text, "%llu.%llu%%", static_cast<unsigned long long>(random() % 100),
                  static_cast<unsigned long long>(random() % 10));
  } else if (kind < 85) {
    std::snprintf(text, sizeof text, "%s", WORDS[random() % (sizeof WORDS / sizeof *WORDS)]);
  } else if (kind < 90) {
    std::snprintf(text, sizeof text, "0%04llu", static_cast<unsigned long long>(random() % 10000));
  } else if (kind < 95) {
    std::snprintf(text, sizeof text, "20%02llu-%02llu-%02llu",
                  static_cast<unsigned long long>(random() % 30),
                  static_cast<unsigned long long>(random() % 12 + 1),
                  static_cast<unsigned long long>(random() % 28 + 1));
  } else {
    text[0] = '\0';
  }
  out += text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_generate_table BYTES SEED OUT tsv|csv\n");
    return 64;
  }
  const uint64_t bytes = std::strtoull(argv[1], nullptr, 10);
  std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
  const char delimiter = std::strcmp(argv[4], "csv") == 0 ? ',' : '\t';
  FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) return 3;
  std::string row;
  for (int c = 0; c < COLUMNS; ++c) {
    if (c > 0) row += delimiter;
    row += "column " + std::to_string(c + 1);
  }
  row += '\n';
  uint64_t written = 0, rows = 0;
  while (written < bytes) {
    if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) return 4;
    written += row.size();
    ++rows;
    row.clear();
    for (int c = 0; c < COLUMNS; ++c) {
      if (c > 0) row += delimiter;
      field(row, random, delimiter);
    }
    row += '\n';
  }
  if (std::fclose(out) != 0) return 4;
  std::printf("%llu\n", static_cast<unsigned long long>(rows));
  return 0;
}
