// Runs whole conversions through the public entry points on documents held
// in memory, and decodes the worksheets they write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zrz::testing {

// A private temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, std::string_view bytes);

struct Conversion {
  int16_t code = 0;
  std::string worksheet;  // the bytes written; empty when no file is left
  bool worksheet_exists = false;
  bool input_exists = false;
};

// Converts document through XNVTO with the given format name and options;
// the intermediate document is kept (/DT) unless keep_input is false.
Conversion convert(std::string_view document, const char* format = "1",
                   const std::vector<std::string>& options = {}, bool keep_input = true);

// One record of a worksheet.
struct Record {
  uint16_t type;
  std::string body;
};
// Splits a worksheet into records up to EOF; the closing 0x1A is checked.
std::vector<Record> records_of(const std::string& worksheet);

// One decoded cell.
struct Cell {
  uint16_t column;
  uint16_t row;
  bool number;
  uint8_t format;
  double value;      // NUMBER cells
  std::string text;  // LABEL cells, with the label prefix
  bool operator==(const Cell&) const = default;
};
std::vector<Cell> cells_of(const std::string& worksheet);

// Bytes from a hex string such as "0E 00 0D".
std::string bytes(std::string_view hex);

// Builds a token: ESC, mark, name, parameters separated by 0x1F, terminator.
std::string token(std::string_view name, const std::vector<std::string>& params = {});

}  // namespace zrz::testing
