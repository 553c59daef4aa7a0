#include "tests/support/conversion_harness.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "include/zrz20t.h"

namespace zrz::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("zrz20t-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

Conversion convert(std::string_view document, const char* format,
                   const std::vector<std::string>& options, bool keep_input) {
  TempDir dir;
  const auto in = dir.file("in.xnv");
  const auto out = dir.file("out.wk1");
  write_file(in, document);
  std::vector<const char*> list;
  if (keep_input) list.push_back("/DT");
  for (const std::string& o : options) list.push_back(o.c_str());
  list.push_back(nullptr);
  Conversion r;
  r.code = XNVTO(in.c_str(), out.c_str(), format, list.data(), nullptr);
  r.worksheet_exists = std::filesystem::exists(out);
  r.input_exists = std::filesystem::exists(in);
  if (r.worksheet_exists) r.worksheet = read_file(out);
  return r;
}

std::vector<Record> records_of(const std::string& w) {
  std::vector<Record> out;
  std::size_t p = 0;
  while (p + 4 <= w.size()) {
    const auto type =
        static_cast<uint16_t>(static_cast<uint8_t>(w[p]) | (static_cast<uint8_t>(w[p + 1]) << 8));
    const auto length = static_cast<std::size_t>(static_cast<uint8_t>(w[p + 2]) |
                                                 (static_cast<uint8_t>(w[p + 3]) << 8));
    if (p + 4 + length > w.size()) throw std::runtime_error("record cut short");
    out.push_back(Record{type, w.substr(p + 4, length)});
    p += 4 + length;
    if (type == 0x0001) {
      if (p + 1 != w.size() || static_cast<uint8_t>(w[p]) != 0x1A) {
        throw std::runtime_error("EOF not followed by the closing 0x1A");
      }
      return out;
    }
  }
  throw std::runtime_error("no EOF record");
}

std::vector<Cell> cells_of(const std::string& w) {
  std::vector<Cell> cells;
  auto u16 = [](const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
  };
  for (const Record& r : records_of(w)) {
    if (r.type == 0x000E) {
      Cell c{u16(r.body, 1), u16(r.body, 3), true, static_cast<uint8_t>(r.body[0]), 0.0, {}};
      std::memcpy(&c.value, r.body.data() + 5, 8);
      cells.push_back(c);
    } else if (r.type == 0x000F) {
      Cell c{u16(r.body, 1), u16(r.body, 3), false, static_cast<uint8_t>(r.body[0]), 0.0, {}};
      c.text = r.body.substr(5, r.body.size() - 6);
      cells.push_back(c);
    }
  }
  return cells;
}

std::string bytes(std::string_view hex) {
  std::string out;
  int nibble = -1;
  for (char ch : hex) {
    int v;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      v = ch - 'A' + 10;
    else
      continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

std::string token(std::string_view name, const std::vector<std::string>& params) {
  std::string t = "\x1b\x1d";
  t += name;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i != 0) t += '\x1f';
    t += params[i];
  }
  t += '\x1e';
  return t;
}

}  // namespace zrz::testing
