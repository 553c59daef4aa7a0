// The formula code of 1-2-3 release 3 and later back to Lotus notation.
//
// The code is reverse Polish as in release 2, with other opcodes: operands
// 0x00 (a 10-byte number), 0x01 (a cell), 0x02 (a range), 0x05 (a compact
// number: 16 bits through release 4, 32 bits from 1-2-3 97 on), 0x06 (a
// LMBCS text up to a 0 byte); 0x03 ends the code, 0x04 marks parentheses;
// the operators run from 0x0E (negation) to 0x1E (&) in release 2's order,
// six above release 2's codes; @functions keep release 2's codes and add
// their own from 0x7B, and 0x7A calls an add-in function by name. A cell
// names its row (16 bits), sheet and column (a byte each) as they are,
// with a byte before it whose bits say which of them are relative (bit 0
// the row, bit 1 the column, bit 2 the sheet); a range has one such byte
// for both ends, 3 bits each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zrz::reader {

struct LaterFormula {
  std::string text;
  bool complete = false;  // false for an unknown opcode or bytes cut short
};

struct LaterFormulaContext {
  uint32_t sheet = 0;  // the formula's own sheet: references to it name no sheet
  // true through release 4 (BOF version 0x1002), whose compact constants
  // are 16 bits.
  bool small_constants = true;
  uint8_t lmbcs_group = 1;  // for the texts (labels' default group)
  bool raw_text = false;    // texts as the bytes are
};

LaterFormula decompile_later(const uint8_t* code, std::size_t size,
                             const LaterFormulaContext& context);

// "A", "B", ... "IV": a sheet's letters as a reference names it.
std::string sheet_letters(uint32_t sheet);

}  // namespace zrz::reader
