// A1-style cell names: "B3" for row 2, column 1 (both from 0), and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zrz::writer {

// The longest name, IV65536 (or a column name of a row out of range), with
// its NUL.
constexpr std::size_t CELL_NAME_SIZE = 16;

// Writes the name of the cell into out (at least CELL_NAME_SIZE bytes);
// the name's length. Columns past IV go on as spreadsheets count them
// (IW, ..., ZZ, AAA), rows as numbers from 1.
std::size_t cell_name(uint32_t row, uint32_t column, char* out);

// The cell a name gives: letters (either case) then digits, optionally each
// after a '$', A1 to IV65536. False for anything else.
bool parse_cell_name(std::string_view text, uint32_t& row, uint16_t& column);

}  // namespace zrz::writer
