// Reading a Lotus 1-2-3 worksheet (WKS or WK1): its records, and the cells,
// column widths, page texts and margins among them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xnv2wk1 {

struct RawRecord {
  std::size_t offset = 0;  // of the type field, from the start of the file
  uint16_t type = 0;
  std::string_view body;
};

struct RecordWalk {
  std::vector<RawRecord> records;  // up to EOF or to where the file stops making sense
  std::string problem;             // why the walk ended early; empty after EOF
  std::size_t trailing = 0;        // bytes after EOF other than the closing 0x1A
};

RecordWalk walk_records(std::string_view file);

// The Lotus name of a record type, or nullptr for a type this reader does
// not know by name.
const char* record_name(uint16_t type);

struct Cell {
  enum class Kind { label, number, integer, formula, blank };
  Kind kind = Kind::blank;
  uint16_t column = 0;
  uint16_t row = 0;
  uint8_t format = 0;
  double value = 0;  // number, integer, formula (the value last calculated)
  char prefix = 0;   // label: ' " ^ \ or | (0 when the text has none)
  std::string text;  // label: the bytes after the prefix
};

struct Worksheet {
  bool is_worksheet = false;  // it begins with a BOF record
  uint16_t version = 0;       // of the BOF record
  std::vector<Cell> cells;
  std::map<uint16_t, uint8_t> widths;             // columns with a COLW1 record
  std::optional<std::array<int16_t, 5>> margins;  // left, right, page length, top, bottom
  std::string header;                             // raw bytes; empty when none
  std::string footer;
  std::map<uint16_t, unsigned> skipped;  // record types not used, with their counts
  std::vector<std::string> malformed;    // records too short for their type
  std::string problem;                   // the walk's problem, or "not a worksheet"
};

// Reads what the worksheet holds; problem says what made it stop early.
Worksheet read_worksheet(std::string_view file);

// "A", "B", ... "Z", "AA", ... "IV".
std::string column_letters(uint16_t column);

// The cell a BLANK, INTEGER, NUMBER, LABEL or FORMULA record holds; nothing
// for other records and for records too short for their type.
std::optional<Cell> cell_of(const RawRecord& record);

// The body length a record of this type needs at least; 0 when any will do.
std::size_t minimum_body(uint16_t type);

// True for the record types read_worksheet uses.
bool is_used_type(uint16_t type);

// Little-endian fields of a record body.
uint16_t u16_at(std::string_view body, std::size_t at);
double f64_at(std::string_view body, std::size_t at);

}  // namespace xnv2wk1
