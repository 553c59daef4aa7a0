// Formula text to formula code. The text is Lotus notation (@SUM(A1..A3),
// +A1*2, A1=2#AND#A2=3, $A$1), or, when it starts with =, the common
// notation of today's spreadsheets (=SUM(A1:A3), =IF(A1<>2,5,6)), which
// gives the same code where Lotus 1-2-3 has the function and fails where
// it does not. The code reads back (formula_text.h) as the Lotus text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/zrz20t/common.h"
#include "toolkit/records/records.h"

namespace zrz::formulas {

// The most code a FORMULA record holds.
constexpr std::size_t MAX_CODE_SIZE = wk1::MAX_FORMULA_CODE;
// What LibreOffice reads of a formula's code (measured; Gnumeric reads
// more), and so the most the compiler writes:
// - parentheses, function calls and signs nested at most this deep, as the
//   code nests them (the parentheses the code holds for the order of
//   operations counted, whether the text spelled them or not);
constexpr int MAX_NESTING = 98;
// - at most this many parts: each operand and operator one, each pair of
//   parentheses two, each function call three and a comma between each two
//   of its arguments;
constexpr std::size_t MAX_PARTS = 8000;
// - at most this many arguments to a list function (@SUM and its kin).
constexpr int MAX_LIST_ARGUMENTS = 127;

struct Compiled {
  // The code, END included; empty when the text does not compile.
  std::vector<uint8_t> code;
  zrz_error error = ZRZ_OK;
  // Where the fault lies: the offset of its first byte in the text.
  std::size_t position = 0;
  // What the fault is, in English, with its position.
  std::string message;
};

// The code of text for a formula in the cell at row, column (from 0), which
// relative references count from.
Compiled compile(std::string_view text, uint16_t row, uint16_t column);

}  // namespace zrz::formulas
