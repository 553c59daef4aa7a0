// Formula code to Lotus text: the bytes are written out by hand from the
// record layout (reverse Polish, little-endian words, bit 15 of a
// coordinate for a relative offset) or copied from real worksheets, the
// texts as Lotus 1-2-3 shows them (and as LibreOffice reads the real ones).
#include "toolkit/formulas/formula_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/conversion_harness.h"

namespace zrz::testing {
namespace {

using formulas::decompile;

formulas::Decompiled decompiled(const std::string& hex, uint16_t row = 0, uint16_t column = 0) {
  const std::string code = bytes(hex);
  return decompile(reinterpret_cast<const uint8_t*>(code.data()), code.size(), row, column);
}

TEST(Decompile, GivesLotusTextForOperandsReferencesAndParentheses) {
  struct Case {
    const char* code;
    uint16_t row, column;
    const char* text;
  };
  const std::vector<Case> cases = {
      // @SUM(B2..B4) in B5: offsets 0 and -3, -1.
      {"02 00 80 fd bf 00 80 ff bf 50 01 03", 4, 1, "@SUM(B2..B4)"},
      // +A1*2 in C3, A1 relative: offsets -2 columns, -2 rows.
      {"01 fe bf fe bf 05 02 00 0b 03", 2, 2, "+A1*2"},
      // (B2-C2)/2 in D2.
      {"01 fe bf 00 80 01 ff bf 00 80 0a 04 05 02 00 0c 03", 1, 3, "(B2-C2)/2"},
      // A1=2#AND#A2=3 in B1.
      {"01 ff bf 00 80 05 02 00 0e 01 ff bf 01 80 05 03 00 0e 14 03", 0, 1, "+A1=2#AND#A2=3"},
      // Absolute and mixed: $A$1, $B3 (row relative), C$4 (column relative).
      {"01 00 00 00 00 03", 9, 9, "+$A$1"},
      {"01 01 00 01 80 03", 1, 0, "+$B3"},
      {"01 02 80 03 00 03", 0, 0, "+C$4"},
      // The far corner, absolute: $IV$16384, the highest absolute row.
      {"01 ff 00 ff 3f 03", 0, 0, "+$IV$16384"},
      // A relative column in both forms of real worksheets: the offset in
      // the low byte (80 fe: 2 left), or in 14 bits (bf fe); the column
      // wraps at 256 (IV from A is 1 left, A from IV 1 right).
      {"01 fe 80 00 80 01 ff 80 00 80 0b 03", 1, 2, "+A2*B2"},
      {"01 f8 80 00 80 05 00 00 13 01 f8 80 00 80 17 01 fc 80 00 80 0a 05 0f 27 08 3b 03", 1, 30,
       "@IF(W2>0,+W2-AA2,-9999)"},
      {"01 f5 bf 00 80 01 f5 bf 01 80 0e 01 f6 bf 00 80 01 f6 bf 01 80 0e 14 03", 2, 13,
       "+C3=C4#AND#D3=D4"},
      {"01 ff 80 00 80 03", 0, 0, "+IV1"},
      {"01 01 80 00 80 03", 0, 255, "+A1"},
      {"01 01 bf 00 80 03", 0, 255, "+A1"},
      {"01 7f 80 00 80 03", 0, 0, "+DX1"},
      {"01 80 80 00 80 03", 0, 128, "+A1"},
      // A relative row: 13 bits, bit 12 the sign (bit 13 as LibreOffice
      // and Gnumeric read it: passed over). One row up in 14 bits (ff bf)
      // and in 13 (ff 9f); 4096 up, 4095 down; A65536 from A65535.
      {"01 00 80 ff bf 03", 10, 0, "+A10"},
      {"01 00 80 ff 9f 03", 10, 0, "+A10"},
      {"01 00 80 00 b0 03", 4096, 0, "+A1"},
      {"01 00 80 ff 8f 03", 0, 0, "+A4096"},
      {"01 00 80 01 80 03", 65534, 0, "+A65536"},
      // Numbers: integers, doubles (0.5, 1e20), a negative integer.
      {"05 2a 00 03", 0, 0, "42"},
      {"00 00 00 00 00 00 00 e0 3f 03", 0, 0, "0.5"},
      {"00 00 00 00 00 00 00 e0 3f 08 03", 0, 0, "-0.5"},
      {"00 00 80 e0 37 79 c3 41 43 03", 0, 0, "1E+16"},
      {"05 fe ff 03", 0, 0, "-2"},
      // Text, and text joined with &.
      {"06 61 62 00 03", 0, 0, "+\"ab\""},
      {"01 00 00 00 00 06 21 00 18 03", 0, 0, "+$A$1&\"!\""},
      // @functions without arguments stand without parentheses.
      {"26 03", 0, 0, "@PI"},
      {"05 01 00 05 02 00 05 03 00 50 03 03", 0, 0, "@SUM(1,2,3)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const formulas::Decompiled d = decompiled(k.code, k.row, k.column);
    EXPECT_EQ(d.text, k.text);
    EXPECT_TRUE(d.complete);
  }
}

TEST(Decompile, AddsTheParenthesesThatTheOrderOfOperationsNeeds) {
  // Code that says nothing of parentheses (written by another program)
  // still reads as it computes; the precedences are those of Lotus 1-2-3:
  // ^ over the signs over * / over + - over comparisons over #NOT# over
  // #AND# #OR# &.
  struct Case {
    const char* code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"05 01 00 05 02 00 09 05 03 00 0b 03", "(1+2)*3"},
      {"05 01 00 05 02 00 05 03 00 0b 09 03", "1+2*3"},
      {"05 01 00 05 02 00 05 03 00 0a 0a 03", "1-(2-3)"},
      {"05 01 00 05 02 00 0a 05 03 00 0a 03", "1-2-3"},
      {"05 02 00 05 03 00 0d 05 02 00 0d 03", "2^3^2"},
      {"05 02 00 05 03 00 05 02 00 0d 0d 03", "2^(3^2)"},
      // -2^2 is -(2^2) in Lotus; (-2)^2 keeps its parentheses.
      {"05 02 00 05 02 00 0d 08 03", "-2^2"},
      {"05 02 00 08 05 02 00 0d 03", "(-2)^2"},
      {"05 02 00 05 02 00 08 0d 03", "2^-2"},
      {"05 01 00 05 02 00 09 08 03", "-(1+2)"},
      {"05 01 00 08 05 02 00 0b 03", "-1*2"},
      // A sign at the end of a left operand would take in what follows.
      {"05 01 00 05 02 00 08 0d 05 03 00 0d 03", "(1^-2)^3"},
      {"05 01 00 05 02 00 16 0b 05 03 00 09 03", "(1*#NOT#2)+3"},
      {"05 01 00 05 02 00 0e 16 03", "#NOT#1=2"},
      {"05 01 00 16 05 02 00 0e 03", "(#NOT#1)=2"},
      {"05 01 00 05 02 00 15 05 03 00 14 03", "1#OR#2#AND#3"},
      {"05 01 00 05 02 00 05 03 00 14 15 03", "1#OR#(2#AND#3)"},
      {"05 01 00 05 02 00 0e 05 03 00 05 04 00 0e 14 03", "1=2#AND#3=4"},
      {"05 01 00 05 02 00 14 05 03 00 0e 03", "(1#AND#2)=3"},
      {"05 01 00 05 02 00 09 05 03 00 12 03", "1+2<3"},
      {"05 01 00 05 02 00 12 05 03 00 09 03", "(1<2)+3"},
      {"05 01 00 05 02 00 18 05 03 00 0e 03", "(1&2)=3"},
      // A unary plus in front is the + that marks a value.
      {"05 01 00 17 03", "+1"},
      {"05 01 00 17 08 03", "-+1"},
      {"05 01 00 08 08 03", "--1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const formulas::Decompiled d = decompiled(k.code);
    EXPECT_EQ(d.text, k.text);
    EXPECT_TRUE(d.complete);
  }
}

TEST(Decompile, NamesEveryOperatorAndFunctionOfRelease2) {
  // Each opcode with as many integer arguments 1, 2, ... as it takes (two
  // for the list functions, three for @CHOOSE, which have a count byte).
  struct Case {
    uint8_t code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0x08, "-1"},
      {0x09, "1+2"},
      {0x0A, "1-2"},
      {0x0B, "1*2"},
      {0x0C, "1/2"},
      {0x0D, "1^2"},
      {0x0E, "1=2"},
      {0x0F, "1<>2"},
      {0x10, "1<=2"},
      {0x11, "1>=2"},
      {0x12, "1<2"},
      {0x13, "1>2"},
      {0x14, "1#AND#2"},
      {0x15, "1#OR#2"},
      {0x16, "#NOT#1"},
      {0x17, "+1"},
      {0x18, "1&2"},
      {0x1F, "@NA"},
      {0x20, "@ERR"},
      {0x21, "@ABS(1)"},
      {0x22, "@INT(1)"},
      {0x23, "@SQRT(1)"},
      {0x24, "@LOG(1)"},
      {0x25, "@LN(1)"},
      {0x26, "@PI"},
      {0x27, "@SIN(1)"},
      {0x28, "@COS(1)"},
      {0x29, "@TAN(1)"},
      {0x2A, "@ATAN2(1,2)"},
      {0x2B, "@ATAN(1)"},
      {0x2C, "@ASIN(1)"},
      {0x2D, "@ACOS(1)"},
      {0x2E, "@EXP(1)"},
      {0x2F, "@MOD(1,2)"},
      {0x30, "@CHOOSE(1,2,3)"},
      {0x31, "@ISNA(1)"},
      {0x32, "@ISERR(1)"},
      {0x33, "@FALSE"},
      {0x34, "@TRUE"},
      {0x35, "@RAND"},
      {0x36, "@DATE(1,2,3)"},
      {0x37, "@NOW"},
      {0x38, "@PMT(1,2,3)"},
      {0x39, "@PV(1,2,3)"},
      {0x3A, "@FV(1,2,3)"},
      {0x3B, "@IF(1,2,3)"},
      {0x3C, "@DAY(1)"},
      {0x3D, "@MONTH(1)"},
      {0x3E, "@YEAR(1)"},
      {0x3F, "@ROUND(1,2)"},
      {0x40, "@TIME(1,2,3)"},
      {0x41, "@HOUR(1)"},
      {0x42, "@MINUTE(1)"},
      {0x43, "@SECOND(1)"},
      {0x44, "@ISNUMBER(1)"},
      {0x45, "@ISSTRING(1)"},
      {0x46, "@LENGTH(1)"},
      {0x47, "@VALUE(1)"},
      {0x48, "@STRING(1,2)"},
      {0x49, "@MID(1,2,3)"},
      {0x4A, "@CHAR(1)"},
      {0x4B, "@CODE(1)"},
      {0x4C, "@FIND(1,2,3)"},
      {0x4D, "@DATEVALUE(1)"},
      {0x4E, "@TIMEVALUE(1)"},
      {0x4F, "@CELLPOINTER(1)"},
      {0x50, "@SUM(1,2)"},
      {0x51, "@AVG(1,2)"},
      {0x52, "@COUNT(1,2)"},
      {0x53, "@MIN(1,2)"},
      {0x54, "@MAX(1,2)"},
      {0x55, "@VLOOKUP(1,2,3)"},
      {0x56, "@NPV(1,2)"},
      {0x57, "@VAR(1,2)"},
      {0x58, "@STD(1,2)"},
      {0x59, "@IRR(1,2)"},
      {0x5A, "@HLOOKUP(1,2,3)"},
      {0x5B, "@DSUM(1,2,3)"},
      {0x5C, "@DAVG(1,2,3)"},
      {0x5D, "@DCOUNT(1,2,3)"},
      {0x5E, "@DMIN(1,2,3)"},
      {0x5F, "@DMAX(1,2,3)"},
      {0x60, "@DVAR(1,2,3)"},
      {0x61, "@DSTD(1,2,3)"},
      {0x62, "@INDEX(1,2,3)"},
      {0x63, "@COLS(1)"},
      {0x64, "@ROWS(1)"},
      {0x65, "@REPEAT(1,2)"},
      {0x66, "@UPPER(1)"},
      {0x67, "@LOWER(1)"},
      {0x68, "@LEFT(1,2)"},
      {0x69, "@RIGHT(1,2)"},
      {0x6A, "@REPLACE(1,2,3,4)"},
      {0x6B, "@PROPER(1)"},
      {0x6C, "@CELL(1,2)"},
      {0x6D, "@TRIM(1)"},
      {0x6E, "@CLEAN(1)"},
      {0x6F, "@S(1)"},
      {0x70, "@N(1)"},
      {0x71, "@EXACT(1,2)"},
      {0x73, "@@(1)"},
      {0x74, "@RATE(1,2,3)"},
      {0x75, "@TERM(1,2,3)"},
      {0x76, "@CTERM(1,2,3)"},
      {0x77, "@SLN(1,2,3)"},
      {0x78, "@SYD(1,2,3,4)"},
      {0x79, "@DDB(1,2,3,4)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // The arguments are the digits of the expected text (within its
    // parentheses), in order.
    std::string code;
    int arguments = 0;
    const char* open = std::strchr(k.text, '(');
    for (const char* p = open != nullptr ? open : k.text; *p != 0; ++p) {
      if (*p >= '1' && *p <= '9') {
        code += '\x05';
        code += *p - '0';
        code += '\0';
        ++arguments;
      }
    }
    code += static_cast<char>(k.code);
    const bool list =
        k.code == 0x30 || (k.code >= 0x50 && k.code <= 0x54) || k.code == 0x57 || k.code == 0x58;
    if (list) code += static_cast<char>(arguments);
    code += '\x03';
    const formulas::Decompiled d =
        decompile(reinterpret_cast<const uint8_t*>(code.data()), code.size(), 0, 0);
    EXPECT_EQ(d.text, k.text);
    EXPECT_TRUE(d.complete);
  }
}

TEST(Decompile, ShowsUnknownOpcodesAndCutCodeAsIncomplete) {
  struct Case {
    const char* code;
    const char* text;
  };
  const std::vector<Case> cases = {
      // Opcodes that release 2 does not have, never guessed at.
      {"05 01 00 72 03", "1 @?0x72"},
      {"05 01 00 7a 03", "1 @?0x7A"},
      {"07 03", "@?0x07"},
      {"ff 03", "@?0xFF"},
      // The bytes run out: inside an operand, before END, or operands lack.
      {"00 00 00", ""},
      {"01 00 00 00", ""},
      {"06 61 62", ""},
      {"05 01 00", "1"},
      {"05 01 00 09 03", "1"},
      {"50 03", ""},
      {"50", ""},
      {"", ""},
      // Operands left over.
      {"05 01 00 05 02 00 03", "1 2"},
      // A relative reference pointing above the worksheet.
      {"01 00 80 ff bf 03", "@?REF"},
      {"01 00 80 ff 9f 03", "@?REF"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const formulas::Decompiled d = decompiled(k.code);
    EXPECT_EQ(d.text, k.text);
    EXPECT_FALSE(d.complete);
  }
}

TEST(Decompile, LongCodeReadsWholeAndDeepCodeWithoutParenthesesIsGivenUp) {
  // 1+1+...: 16379 additions fill a record's 65520 bytes of code.
  std::string chain = bytes("05 01 00");
  for (int i = 0; i < 16379; ++i) chain += bytes("05 01 00 09");
  chain += bytes("03");
  const formulas::Decompiled whole =
      decompile(reinterpret_cast<const uint8_t*>(chain.data()), chain.size(), 0, 0);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.text.size(), 1 + 2 * 16379u);
  // 30000 signs in a row, which no compiler writes, would build text of a
  // size squared; the decompiler gives it up.
  std::string deep = bytes("05 01 00") + std::string(30000, '\x08') + bytes("03");
  EXPECT_FALSE(
      decompile(reinterpret_cast<const uint8_t*>(deep.data()), deep.size(), 0, 0).complete);
}

}  // namespace
}  // namespace zrz::testing
