// The earlier reading of cell texts as numbers, kept as the reference the
// converter's one-pass reading is compared with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/number_state.h"

namespace zrz::testing::reference {

struct NumberCell {
  bool number = false;  // false: the text is a label
  uint8_t format_byte = 0;
  std::optional<double> value;  // nullopt: out of range, the cell stays a label
};

// text: the cell text without the label prefix.
NumberCell number_cell(const NumberState& settings, const std::string& text);

}  // namespace zrz::testing::reference
