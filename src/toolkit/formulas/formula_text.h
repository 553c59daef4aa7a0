// Formula code back to the text of Lotus notation, as Lotus 1-2-3 shows it:
// @SUM(B2..B4), +A1*2, (B2-C2)/2, $A$1, #NOT#A1=1. A formula whose text
// would start with a cell or a text gets the + that Lotus 1-2-3 puts there
// to mark a value (a unary plus there is that +).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zrz::formulas {

struct Decompiled {
  std::string text;
  // false when an opcode was unknown or the bytes ran out; text then holds
  // what was read, the unknown opcode shown as @?0x5A, never guessed.
  bool complete;
};

// The text of a text constant's bytes (the worksheet's code page to
// UTF-8, as its labels are read).
using TextDecoder = std::function<std::string(std::string_view bytes)>;

// code: the formula bytes after the FORMULA record's formula-length field;
// row, column (from 0) of the formula's own cell, for relative references;
// decode: the text constants' decoder, none to give their bytes as they are.
Decompiled decompile(const std::uint8_t* code, std::size_t size, std::uint16_t row,
                     std::uint16_t column, const TextDecoder& decode = nullptr);

// The text with the + that marks a value in front where it would otherwise
// start as a label does (with a cell or a text): as Lotus 1-2-3 shows it.
std::string value_marked(std::string text);

// What a decompiler of any generation ends with: the texts of the pieces
// left on its stack (one when the code was whole) joined by spaces, the
// unknown code after them, marked as a value.
template <typename Stack>
std::string entry_text(const Stack& stack, const std::string& unknown) {
  std::string text;
  for (const auto& piece : stack) {
    if (!text.empty()) text += ' ';
    text += piece.text;
  }
  if (!unknown.empty()) {
    if (!text.empty()) text += ' ';
    text += unknown;
  }
  return value_marked(std::move(text));
}

}  // namespace zrz::formulas
