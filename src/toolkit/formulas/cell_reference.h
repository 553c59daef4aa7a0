// A cell as a formula refers to it: a column and a row (from 0), each
// relative (it moves when the formula is copied: written without $) or
// absolute ($). In the code each is a 16-bit word: an absolute coordinate,
// or bit 15 set and the offset from the formula's own cell below it.
//
// Relative columns come in two forms in real worksheets: the offset in the
// low 8 bits as a signed byte, bits 8 to 14 clear (0x80F8: 8 columns
// left), and the offset in the low 14 bits (0xBFF8). Both have the same
// low byte, and a column counts modulo the worksheet's 256 columns, so the
// low byte read as signed, added to the formula's column and wrapped at 256
// reads both. The code written is the 8-bit form, which every reader here
// takes (Gnumeric misreads the 14-bit form to the left).
//
// Relative rows: the readers take bit 12 for the offset's sign and pass
// over bit 13. LibreOffice reads the low 13 bits as a two's complement;
// Gnumeric reads a sign and 12 bits of magnitude, which puts every row
// above its cell elsewhere (no form serves both). The low 13 bits read as
// signed are the row offset, from 4,096 rows up to 4,095 down. The code
// written is the 14-bit two's complement of real worksheets, whose bits 13
// and 12 agree in that range (0xBFFF: one row up).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zrz::formulas {

struct CellReference {
  int32_t column = 0;
  int32_t row = 0;
  bool column_absolute = false;
  bool row_absolute = false;
};

// What a relative word reaches, and the highest row an absolute word holds.
// A column offset of the signed byte (further columns would wrap, which
// LibreOffice does not follow), a row offset of 13 bits.
constexpr int32_t MIN_COLUMN_OFFSET = -128;
constexpr int32_t MAX_COLUMN_OFFSET = 127;
constexpr int32_t MIN_ROW_OFFSET = -4096;
constexpr int32_t MAX_ROW_OFFSET = 4095;
constexpr int32_t MAX_ABSOLUTE_ROW = 0x3FFF;
constexpr int32_t MAX_ABSOLUTE_COLUMN = 0xFF;

// The word of one coordinate for a formula at own, or nothing when it does
// not fit.
std::optional<uint16_t> encode_column(int32_t target, bool absolute, int32_t own);
std::optional<uint16_t> encode_row(int32_t target, bool absolute, int32_t own);

// The coordinate a word names, for a formula at own; absolute tells how it
// was written. A column lies on the worksheet; a row may lie off it.
int32_t decode_column(uint16_t word, int32_t own, bool& absolute);
int32_t decode_row(uint16_t word, int32_t own, bool& absolute);

// A1, $A$1, IV65536; nothing when the cell lies outside the worksheet.
std::optional<std::string> reference_text(const CellReference& reference);

}  // namespace zrz::formulas
