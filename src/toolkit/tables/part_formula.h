// A formula of a table, written where the table is split into worksheets:
// its cell references name cells of the whole table, as if it were one
// worksheet, and are rewritten to the cells they mean in the part that
// holds the formula.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrz::plaintext {

// Where a part's cells stand in the table: the table's row and column
// (from 0) of the part's row 0 and column A, and the rows and columns the
// part holds; a part's repeated header row stands for the table's row 0.
struct PartPlace {
  int64_t first_row = 0;
  int64_t first_column = 0;
  bool header = false;  // the part's row 0 repeats the table's header row
  uint32_t rows = 0;
  uint32_t columns = 0;
};

// The formula's text with every cell reference (A2, $B$7, ends of ranges
// C1:C9) moved to the cell it means in the part; nothing when one of them
// means a cell the part does not hold. Text inside double quotes is left
// as it is.
std::optional<std::string> formula_in_part(std::string_view text, const PartPlace& part);

}  // namespace zrz::plaintext
