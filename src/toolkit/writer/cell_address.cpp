#include "toolkit/writer/cell_address.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "include/zrz20t/worksheet.h"

namespace zrz::writer {

std::size_t cell_name(uint32_t row, uint32_t column, char* out) {
  char letters[8];
  std::size_t n = 0;
  // Bijective base 26: A..Z, AA..ZZ, AAA...
  for (uint64_t c = uint64_t{column} + 1; c > 0 && n < sizeof letters; c = (c - 1) / 26) {
    letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  }
  std::reverse(letters, letters + n);
  std::memcpy(out, letters, n);
  const int digits = std::snprintf(out + n, CELL_NAME_SIZE - n, "%lu",
                                   static_cast<unsigned long>(uint64_t{row} + 1));
  return n + static_cast<std::size_t>(digits > 0 ? digits : 0);
}

bool parse_cell_name(std::string_view text, uint32_t& row, uint16_t& column) {
  std::size_t k = 0;
  if (k < text.size() && text[k] == '$') ++k;
  uint32_t c = 0;
  std::size_t letters = 0;
  for (; k < text.size() && letters < 3; ++k, ++letters) {
    const char ch = text[k];
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (upper < 'A' || upper > 'Z') break;
    c = c * 26 + static_cast<uint32_t>(upper - 'A' + 1);
  }
  if (letters == 0 || c > ZRZ_MAX_COLUMNS) return false;
  if (k < text.size() && text[k] == '$') ++k;
  uint64_t r = 0;
  std::size_t digits = 0;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9' && digits < 6; ++k, ++digits) {
    r = r * 10 + static_cast<uint64_t>(text[k] - '0');
  }
  if (digits == 0 || k != text.size() || r < 1 || r > ZRZ_MAX_ROWS) return false;
  if (text[text.size() - digits] == '0') return false;  // no leading zeros
  row = static_cast<uint32_t>(r - 1);
  column = static_cast<uint16_t>(c - 1);
  return true;
}

}  // namespace zrz::writer

extern "C" size_t zrz_cell_name(uint32_t row, uint16_t column, char* out, size_t size) {
  char name[zrz::writer::CELL_NAME_SIZE];
  const std::size_t n = zrz::writer::cell_name(row, column, name);
  if (out != nullptr && size > 0) {
    const std::size_t k = std::min(n, size - 1);
    std::memcpy(out, name, k);
    out[k] = '\0';
  }
  return n;
}

extern "C" zrz_error zrz_cell_from_name(const char* name, uint32_t* row, uint16_t* column) {
  if (name == nullptr || row == nullptr || column == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  uint32_t r = 0;
  uint16_t c = 0;
  if (!zrz::writer::parse_cell_name(name, r, c)) return ZRZ_ERROR_CELL_OUT_OF_RANGE;
  *row = r;
  *column = c;
  return ZRZ_OK;
}
