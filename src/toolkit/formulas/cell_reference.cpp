#include "toolkit/formulas/cell_reference.h"

namespace zrz::formulas {
namespace {

constexpr uint16_t RELATIVE = 0x8000;

}  // namespace

std::optional<uint16_t> encode_column(int32_t target, bool absolute, int32_t own) {
  if (absolute) {
    if (target < 0 || target > MAX_ABSOLUTE_COLUMN) return std::nullopt;
    return static_cast<uint16_t>(target);
  }
  const int32_t offset = target - own;
  if (offset < MIN_COLUMN_OFFSET || offset > MAX_COLUMN_OFFSET) return std::nullopt;
  // The signed byte of the offset, bits 8 to 14 clear.
  const auto low = static_cast<uint8_t>(static_cast<int8_t>(offset));
  return static_cast<uint16_t>(RELATIVE | low);
}

std::optional<uint16_t> encode_row(int32_t target, bool absolute, int32_t own) {
  if (absolute) {
    if (target < 0 || target > MAX_ABSOLUTE_ROW) return std::nullopt;
    return static_cast<uint16_t>(target);
  }
  const int32_t offset = target - own;
  if (offset < MIN_ROW_OFFSET || offset > MAX_ROW_OFFSET) return std::nullopt;
  // The offset's two's complement in 14 bits.
  return static_cast<uint16_t>(RELATIVE | (static_cast<uint32_t>(offset) & 0x3FFF));
}

int32_t decode_column(uint16_t word, int32_t own, bool& absolute) {
  absolute = (word & RELATIVE) == 0;
  if (absolute) return word & 0x3FFF;
  // The low byte as a signed offset; the column wraps at 256.
  const int32_t offset = static_cast<int8_t>(static_cast<uint8_t>(word & 0xFF));
  return static_cast<uint8_t>(static_cast<uint32_t>(own + offset) & 0xFF);
}

int32_t decode_row(uint16_t word, int32_t own, bool& absolute) {
  absolute = (word & RELATIVE) == 0;
  if (absolute) return word & 0x3FFF;
  // The low 13 bits as a signed offset: bit 12 the sign.
  int32_t offset = word & 0x1FFF;
  if (offset & 0x1000) offset -= 0x2000;
  return own + offset;
}

std::optional<std::string> reference_text(const CellReference& r) {
  if (r.column < 0 || r.column > 255 || r.row < 0 || r.row > 65535) return std::nullopt;
  std::string text;
  if (r.column_absolute) text += '$';
  if (r.column >= 26) text += static_cast<char>('A' + r.column / 26 - 1);
  text += static_cast<char>('A' + r.column % 26);
  if (r.row_absolute) text += '$';
  text += std::to_string(r.row + 1);
  return text;
}

}  // namespace zrz::formulas
