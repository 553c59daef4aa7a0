// Formula text to formula code. Expected bytes are written out by hand
// from the record layout: reverse Polish, little-endian words, a relative
// coordinate as bit 15 and its offset from the formula's cell: a column's
// in the low byte, signed, a row's in 14 bits.
#include "toolkit/formulas/formula_compiler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/worksheet_readback.h"
#include "toolkit/formulas/formula_table.h"
#include "toolkit/formulas/formula_text.h"

namespace zrz::testing {
namespace {

using formulas::compile;

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string code_of(const formulas::Compiled& c) {
  return std::string(c.code.begin(), c.code.end());
}

TEST(Compile, GivesTheCodeOfBothNotations) {
  struct Case {
    const char* text;
    uint16_t row, column;
    const char* code;
  };
  const std::vector<Case> cases = {
      // In A4: A1 is 0 columns and -3 rows away, A3 -1 row.
      {"@SUM(A1..A3)", 3, 0, "02 00 80 fd bf 00 80 ff bf 50 01 03"},
      {"=SUM(A1:A3)", 3, 0, "02 00 80 fd bf 00 80 ff bf 50 01 03"},
      {"@sum( a1 .. a3 )", 3, 0, "02 00 80 fd bf 00 80 ff bf 50 01 03"},
      {"@SUM(A1.A3)", 3, 0, "02 00 80 fd bf 00 80 ff bf 50 01 03"},
      // In B1: A1..A3 is -1 column, rows 0 and +2.
      // A column to the left in the low byte alone (ff 80: -1), a row up in
      // 14 bits (fe bf: -2).
      {"=AVERAGE(A1:A3)", 0, 1, "02 ff 80 00 80 ff 80 02 80 51 01 03"},
      {"@AVG(A1..A3)", 0, 1, "02 ff 80 00 80 ff 80 02 80 51 01 03"},
      {"+A1*2", 2, 2, "01 fe 80 fe bf 05 02 00 0b 03"},
      {"A1*2", 2, 2, "01 fe 80 fe bf 05 02 00 0b 03"},
      {"(B2-C2)/2", 1, 3, "01 fe 80 00 80 01 ff 80 00 80 0a 04 05 02 00 0c 03"},
      {"A1=2#AND#A2=3", 0, 1, "01 ff 80 00 80 05 02 00 0e 01 ff 80 01 80 05 03 00 0e 14 03"},
      {"=IF(A1<>2,5,6)", 0, 1, "01 ff 80 00 80 05 02 00 0f 05 05 00 05 06 00 3b 03"},
      {"@IF(A1<>2,5,6)", 0, 1, "01 ff 80 00 80 05 02 00 0f 05 05 00 05 06 00 3b 03"},
      // Absolute and mixed references.
      {"$A$1", 9, 9, "01 00 00 00 00 03"},
      {"=$A$1", 9, 9, "01 00 00 00 00 03"},
      {"@SUM($A1..B$2)", 0, 0, "02 00 00 00 80 01 80 01 00 50 01 03"},
      {"$IV$16384", 0, 0, "01 ff 00 ff 3f 03"},
      // The farthest relative references: 128 columns left, 127 right,
      // 4096 rows up, 4095 down (00 b0 and ff 8f).
      {"A1", 4096, 128, "01 80 80 00 b0 03"},
      {"DX4096", 0, 0, "01 7f 80 ff 8f 03"},
      {"IV65536", 65535, 128, "01 7f 80 00 80 03"},
      {"A65536", 65534, 0, "01 00 80 01 80 03"},
      // Numbers: whole ones that fit 16 bits as integers, others as doubles.
      {"42", 0, 0, "05 2a 00 03"},
      {"2.0", 0, 0, "05 02 00 03"},
      {"32767", 0, 0, "05 ff 7f 03"},
      {"32768", 0, 0, "00 00 00 00 00 00 00 e0 40 03"},
      {"0.5", 0, 0, "00 00 00 00 00 00 00 e0 3f 03"},
      {".5", 0, 0, "00 00 00 00 00 00 00 e0 3f 03"},
      {"1E16", 0, 0, "00 00 80 e0 37 79 c3 41 43 03"},
      {"-2", 0, 0, "05 02 00 08 03"},
      // Text, functions without arguments, the logic of common notation.
      {"+\"ab\"&$A$1", 0, 0, "06 61 62 00 01 00 00 00 00 18 03"},
      {"=\"ab\"&$A$1", 0, 0, "06 61 62 00 01 00 00 00 00 18 03"},
      {"@PI", 0, 0, "26 03"},
      {"@PI()", 0, 0, "26 03"},
      {"=PI()", 0, 0, "26 03"},
      {"=TRUE", 0, 0, "34 03"},
      {"=FALSE()", 0, 0, "33 03"},
      {"@COUNT(A1..B2,5)", 0, 0, "02 00 80 00 80 01 80 01 80 05 05 00 52 02 03"},
      {"=NOT($A$1)", 0, 0, "01 00 00 00 00 16 03"},
      {"#NOT#$A$1", 0, 0, "01 00 00 00 00 16 03"},
      {"=AND(1,2,3)", 0, 0, "05 01 00 05 02 00 14 05 03 00 14 03"},
      {"=OR(1,2)", 0, 0, "05 01 00 05 02 00 15 03"},
      {"@@($A$1)", 0, 0, "01 00 00 00 00 73 03"},
      {"@CHOOSE(0,1,2)", 0, 0, "05 00 00 05 01 00 05 02 00 30 03 03"},
      {"=LEN(\"abc\")", 0, 0, "06 61 62 63 00 46 03"},
      {"=TRUNC(1.5)", 0, 0, "00 00 00 00 00 00 00 f8 3f 22 03"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const formulas::Compiled c = compile(k.text, k.row, k.column);
    EXPECT_EQ(c.error, ZRZ_OK) << c.message;
    EXPECT_EQ(code_of(c), bytes(k.code));
  }
}

TEST(Compile, FollowsEachNotationsOrderOfOperations) {
  // Lotus binds ^ over the signs over * / over + - over the comparisons
  // over #NOT# over #AND# #OR# &; common notation binds the signs over ^
  // and & between + - and the comparisons. Code made from common notation
  // carries parentheses (04) where Lotus would read it otherwise.
  struct Case {
    const char* text;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"1+2*3", "05 01 00 05 02 00 05 03 00 0b 09 03"},
      {"=1+2*3", "05 01 00 05 02 00 05 03 00 0b 09 03"},
      {"1*2+3", "05 01 00 05 02 00 0b 05 03 00 09 03"},
      {"(1+2)*3", "05 01 00 05 02 00 09 04 05 03 00 0b 03"},
      {"1-2-3", "05 01 00 05 02 00 0a 05 03 00 0a 03"},
      {"1-(2-3)", "05 01 00 05 02 00 05 03 00 0a 04 0a 03"},
      {"1/2*3", "05 01 00 05 02 00 0c 05 03 00 0b 03"},
      {"2^3^2", "05 02 00 05 03 00 0d 05 02 00 0d 03"},
      {"=2^3^2", "05 02 00 05 03 00 0d 05 02 00 0d 03"},
      {"2*3^2", "05 02 00 05 03 00 05 02 00 0d 0b 03"},
      // Parentheses where today's readers, whose signs bind over ^ and whose
      // & binds over the comparisons, would read the code otherwise.
      {"-2^2", "05 02 00 05 02 00 0d 04 08 03"},
      {"=-2^2", "05 02 00 08 04 05 02 00 0d 03"},
      {"2^-2", "05 02 00 05 02 00 08 0d 03"},
      {"=2^-2", "05 02 00 05 02 00 08 0d 03"},
      {"-2*3", "05 02 00 08 05 03 00 0b 03"},
      {"--1", "05 01 00 08 08 03"},
      // A unary plus where the Lotus text begins is the + that marks a
      // value and writes nothing (its operand keeps the grouping it was
      // read with); elsewhere it is written (17).
      {"++1", "05 01 00 03"},
      {"=+1", "05 01 00 03"},
      {"=AND(+1,2)", "05 01 00 05 02 00 14 03"},
      {"++2^3*4", "05 02 00 05 03 00 0d 05 04 00 0b 03"},
      {"-+1", "05 01 00 17 08 03"},
      {"1*+2", "05 01 00 05 02 00 17 0b 03"},
      {"2^+3^2", "05 02 00 05 03 00 05 02 00 0d 04 17 0d 03"},
      {"(+1)", "05 01 00 17 04 03"},
      {"1+2=3", "05 01 00 05 02 00 09 05 03 00 0e 03"},
      {"=1+2=3", "05 01 00 05 02 00 09 05 03 00 0e 03"},
      {"1<2<>0", "05 01 00 05 02 00 12 05 00 00 0f 03"},
      {"1=2#AND#3=4", "05 01 00 05 02 00 0e 05 03 00 05 04 00 0e 14 03"},
      {"1#OR#2#AND#3", "05 01 00 05 02 00 15 05 03 00 14 03"},
      {"#NOT#1=2", "05 01 00 05 02 00 0e 16 03"},
      {"#NOT#1#AND#2", "05 01 00 16 05 02 00 14 03"},
      {"1&2=3", "05 01 00 05 02 00 05 03 00 0e 04 18 03"},
      {"=1&2=3", "05 01 00 05 02 00 18 04 05 03 00 0e 03"},
      {"=1+2&3", "05 01 00 05 02 00 09 05 03 00 18 03"},
      {"=2*NOT(0)+1", "05 02 00 05 00 00 16 0b 04 05 01 00 09 03"},
      {"=NOT(1=2)", "05 01 00 05 02 00 0e 16 03"},
      {"=NOT(1)=2", "05 01 00 16 04 05 02 00 0e 03"},
      {"=AND(1,OR(2,3))", "05 01 00 05 02 00 05 03 00 15 04 14 03"},
      {"=AND(OR(1,2),3)", "05 01 00 05 02 00 15 05 03 00 14 03"},
      {"=AND(1=2,3)", "05 01 00 05 02 00 0e 05 03 00 14 03"},
      {"=-(1+2)", "05 01 00 05 02 00 09 04 08 03"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const formulas::Compiled c = compile(k.text, 0, 0);
    EXPECT_EQ(c.error, ZRZ_OK) << c.message;
    EXPECT_EQ(code_of(c), bytes(k.code));
  }
}

TEST(Compile, NamesEachFaultAndWhereItLies) {
  struct Case {
    std::string text;
    zrz_error error;
    std::size_t position;
  };
  const std::vector<Case> cases = {
      {"", ZRZ_ERROR_FORMULA_SYNTAX, 0},
      {"=", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"1+", ZRZ_ERROR_FORMULA_SYNTAX, 2},
      {"(1", ZRZ_ERROR_FORMULA_SYNTAX, 2},
      {"1)", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"1 2", ZRZ_ERROR_FORMULA_SYNTAX, 2},
      {"\"ab", ZRZ_ERROR_FORMULA_SYNTAX, 0},
      {std::string("\"a\0b\"", 5), ZRZ_ERROR_FORMULA_SYNTAX, 2},
      {"@SUM(1;", ZRZ_ERROR_FORMULA_SYNTAX, 7},
      {"@SUM(1 2)", ZRZ_ERROR_FORMULA_SYNTAX, 7},
      {"@", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"FOO", ZRZ_ERROR_FORMULA_SYNTAX, 0},
      {"+A1X", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"=A1:B", ZRZ_ERROR_FORMULA_SYNTAX, 4},
      {"1E999", ZRZ_ERROR_FORMULA_SYNTAX, 0},
      {"=@SUM(1)", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"#AND#1", ZRZ_ERROR_FORMULA_SYNTAX, 0},
      {"=1#AND#2", ZRZ_ERROR_FORMULA_SYNTAX, 2},
      {"1=*2", ZRZ_ERROR_FORMULA_SYNTAX, 2},
      // A range stands only as a function's argument.
      {"A1..A3", ZRZ_ERROR_FORMULA_SYNTAX, 0},
      {"@SUM(A1..A3)+A1..A2", ZRZ_ERROR_FORMULA_SYNTAX, 13},
      {"-A1..A2", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"(A1..A2)", ZRZ_ERROR_FORMULA_SYNTAX, 1},
      {"=AND(A1:A2,1)", ZRZ_ERROR_FORMULA_SYNTAX, 5},
      {"@FOO(1)", ZRZ_ERROR_UNKNOWN_FUNCTION, 0},
      {"2*@CALL(1)", ZRZ_ERROR_UNKNOWN_FUNCTION, 2},
      {"=FOO(1)", ZRZ_ERROR_UNKNOWN_FUNCTION, 1},
      {"=SUMIF(A1:A2,1)", ZRZ_ERROR_UNKNOWN_FUNCTION, 1},
      {"=CHOOSE(1,2,3)", ZRZ_ERROR_UNKNOWN_FUNCTION, 1},
      {"=1+VLOOKUP(1,A1:B2,2)", ZRZ_ERROR_UNKNOWN_FUNCTION, 3},
      {"=INT(1)", ZRZ_ERROR_UNKNOWN_FUNCTION, 1},
      {"@SUM()", ZRZ_ERROR_ARGUMENT_COUNT, 0},
      {"@SUM", ZRZ_ERROR_ARGUMENT_COUNT, 0},
      {"@ABS(1,2)", ZRZ_ERROR_ARGUMENT_COUNT, 0},
      {"1+@IF(1,2)", ZRZ_ERROR_ARGUMENT_COUNT, 2},
      {"=IF(1,2)", ZRZ_ERROR_ARGUMENT_COUNT, 1},
      {"@CHOOSE(1)", ZRZ_ERROR_ARGUMENT_COUNT, 0},
      {"@PI(1)", ZRZ_ERROR_ARGUMENT_COUNT, 0},
      {"=AND(1)", ZRZ_ERROR_ARGUMENT_COUNT, 1},
      {"=NOT(1,2)", ZRZ_ERROR_ARGUMENT_COUNT, 1},
      {"IW1", ZRZ_ERROR_BAD_REFERENCE, 0},
      {"+A0", ZRZ_ERROR_BAD_REFERENCE, 1},
      {"A65537", ZRZ_ERROR_BAD_REFERENCE, 0},
      {"AAA1", ZRZ_ERROR_BAD_REFERENCE, 0},
      {"$A$16385", ZRZ_ERROR_BAD_REFERENCE, 0},
      {"A4097", ZRZ_ERROR_BAD_REFERENCE, 0},  // 4096 rows below A1
      {"EA1", ZRZ_ERROR_BAD_REFERENCE, 0},    // 130 columns right of A1
      {"@SUM(A1..EA1)", ZRZ_ERROR_BAD_REFERENCE, 5},
      {"@SUM(A1..IW2)", ZRZ_ERROR_BAD_REFERENCE, 9},
      {"=SUM(A1:A99999)", ZRZ_ERROR_BAD_REFERENCE, 8},
      // Nesting 99 deep: parentheses, signs, calls, and the parentheses the
      // code holds for a sign over a power (-(A1^2)), at the end of the text.
      {std::string(99, '(') + "1" + std::string(99, ')'), ZRZ_ERROR_FORMULA_TOO_LONG, 98},
      {std::string(99, '-') + "1", ZRZ_ERROR_FORMULA_TOO_LONG, 98},
      {repeated("@ABS(", 99) + "1" + std::string(99, ')'), ZRZ_ERROR_FORMULA_TOO_LONG, 494},
      {"=" + repeated("NOT(", 99) + "1" + std::string(99, ')'), ZRZ_ERROR_FORMULA_TOO_LONG, 396},
      {std::string(98, '-') + "$A$1^2", ZRZ_ERROR_FORMULA_TOO_LONG, 104},
      // Unary pluses write nothing but nest the text: the first is the mark.
      {std::string(100, '+') + "1", ZRZ_ERROR_FORMULA_TOO_LONG, 99},
      // A list function takes at most 127 arguments.
      {"@SUM(1" + repeated(",1", 127) + ")", ZRZ_ERROR_ARGUMENT_COUNT, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const formulas::Compiled c = compile(k.text, 0, 0);
    EXPECT_EQ(c.error, k.error) << c.message;
    EXPECT_EQ(c.position, k.position) << c.message;
    EXPECT_TRUE(c.code.empty());
    EXPECT_NE(c.message.find("at offset " + std::to_string(k.position)), std::string::npos)
        << c.message;
  }
}

TEST(Compile, RefusesCodeLongerThanTheRecordOrLibreOfficeHolds) {
  struct Case {
    std::string text;
    uint16_t row, column;
    zrz_error error;
  };
  const std::string one = "1";
  const std::vector<Case> cases = {
      // A text of 65517 bytes: 06, the bytes, 00 and END fill the 65520
      // bytes of a record exactly.
      {"\"" + std::string(65517, 'a') + "\"", 0, 0, ZRZ_OK},
      {"\"" + std::string(65518, 'a') + "\"", 0, 0, ZRZ_ERROR_FORMULA_TOO_LONG},
      // 4000 terms are 7999 parts (operands and operators), 4001 too many.
      {one + repeated("+1", 3999), 0, 0, ZRZ_OK},
      {one + repeated("+1", 4000), 0, 0, ZRZ_ERROR_FORMULA_TOO_LONG},
      // (1) is three parts, @ABS(1) four, @SUM(1,1) six.
      {"(1)" + repeated("+(1)", 1999), 0, 0, ZRZ_OK},
      {"(1)" + repeated("+(1)", 2000), 0, 0, ZRZ_ERROR_FORMULA_TOO_LONG},
      {"@ABS(1)" + repeated("+@ABS(1)", 1599), 0, 0, ZRZ_OK},
      {"@ABS(1)" + repeated("+@ABS(1)", 1600), 0, 0, ZRZ_ERROR_FORMULA_TOO_LONG},
      {"@SUM(1,1)" + repeated("+@SUM(1,1)", 1142), 0, 0, ZRZ_OK},
      {"@SUM(1,1)" + repeated("+@SUM(1,1)", 1143), 0, 0, ZRZ_ERROR_FORMULA_TOO_LONG},
      // 98 deep, 127 arguments.
      {std::string(98, '(') + "1" + std::string(98, ')'), 0, 0, ZRZ_OK},
      {std::string(97, '-') + "$A$1^2", 0, 0, ZRZ_OK},
      {"@SUM(1" + repeated(",1", 126) + ")", 0, 0, ZRZ_OK},
      // A relative reference reaches 4096 rows up and 4095 down, 128
      // columns left and 127 right.
      {"A1", 4096, 0, ZRZ_OK},
      {"A1", 4097, 0, ZRZ_ERROR_BAD_REFERENCE},
      {"A4096", 0, 0, ZRZ_OK},
      {"A4097", 0, 0, ZRZ_ERROR_BAD_REFERENCE},
      {"A1", 0, 128, ZRZ_OK},
      {"A1", 0, 129, ZRZ_ERROR_BAD_REFERENCE},
      {"DX1", 0, 0, ZRZ_OK},
      {"DY1", 0, 0, ZRZ_ERROR_BAD_REFERENCE},
      {"$A1", 0, 255, ZRZ_OK},
      {"$A$1", 60000, 255, ZRZ_OK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text.substr(0, 40));
    const formulas::Compiled c = compile(k.text, k.row, k.column);
    EXPECT_EQ(c.error, k.error) << c.message;
  }
  EXPECT_EQ(compile(cases[0].text, 0, 0).code.size(), 65520u);
}

// Formulas drawn from the grammar of both notations.
class FormulaMaker {
 public:
  FormulaMaker(bool common, uint32_t seed) : common_(common), random_(seed) {}

  std::string formula() { return (common_ ? "=" : "") + expression(0); }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string cell() {
    // Near the formula's cell (J20), so that relative references reach.
    std::string s;
    if (pick(3) == 0) s += '$';
    s += static_cast<char>('A' + pick(26));
    if (pick(3) == 0) s += '$';
    s += std::to_string(1 + pick(200));
    return s;
  }

  std::string range() { return cell() + (common_ ? ":" : "..") + cell(); }

  std::string number() {
    switch (pick(4)) {
      case 0:
        return std::to_string(pick(40000));
      case 1:
        return std::to_string(pick(1000)) + "." + std::to_string(pick(1000));
      case 2:
        return "1E" + std::to_string(pick(30));
      default:
        return std::to_string(pick(10));
    }
  }

  std::string call(int depth) {
    std::vector<const formulas::Entry*> functions;
    for (const formulas::Entry& e : formulas::all_entries()) {
      if (e.kind == formulas::Kind::Function && (!common_ || !e.common.empty())) {
        functions.push_back(&e);
      }
    }
    const formulas::Entry& f =
        *functions[static_cast<std::size_t>(pick(static_cast<int>(functions.size())))];
    const int count = f.list ? f.min_arguments + pick(3) : f.min_arguments;
    std::string s = common_ ? std::string(f.common) : "@" + std::string(f.lotus);
    if (count == 0 && !common_) return s;
    s += '(';
    for (int i = 0; i < count; ++i) {
      if (i > 0) s += ',';
      s += pick(3) == 0 ? range() : expression(depth + 1);
    }
    return s + ')';
  }

  std::string logic(int depth) {
    if (pick(3) == 0) return "NOT(" + expression(depth + 1) + ")";
    std::string s = pick(2) == 0 ? "AND(" : "OR(";
    const int count = 2 + pick(2);
    for (int i = 0; i < count; ++i) s += (i > 0 ? "," : "") + expression(depth + 1);
    return s + ")";
  }

  std::string operand(int depth) {
    const int choice = depth > 4 ? pick(3) : pick(7);
    switch (choice) {
      case 0:
        return number();
      case 1:
        return cell();
      case 2:
        return "\"t" + std::to_string(pick(9)) + "\"";
      case 3:
        return "(" + expression(depth + 1) + ")";
      case 4:
        return call(depth);
      case 5:
        return common_ ? logic(depth) : "#NOT#" + operand(depth + 1);
      default:
        return std::string(pick(2) == 0 ? "-" : "+") + operand(depth + 1);
    }
  }

  std::string expression(int depth) {
    static const char* const LOTUS[] = {"+",  "-",  "*", "/", "^",     "=",    "<>",
                                        "<=", ">=", "<", ">", "#AND#", "#OR#", "&"};
    static const char* const COMMON[] = {"+",  "-",  "*",  "/", "^", "=",
                                         "<>", "<=", ">=", "<", ">", "&"};
    std::string s = operand(depth);
    const int more = depth > 4 ? 0 : pick(3);
    for (int i = 0; i < more; ++i) {
      s += common_ ? COMMON[pick(12)] : LOTUS[pick(14)];
      s += operand(depth + 1);
    }
    return s;
  }

  bool common_;
  std::mt19937 random_;
};

TEST(Compile, TextDecompiledFromCodeCompilesToTheSameCode) {
  for (const bool common : {false, true}) {
    FormulaMaker maker(common, common ? 2024u : 1989u);
    for (int i = 0; i < 3000; ++i) {
      const std::string text = maker.formula();
      SCOPED_TRACE(text);
      const formulas::Compiled first = compile(text, 19, 9);
      ASSERT_EQ(first.error, ZRZ_OK) << first.message;
      const formulas::Decompiled lotus =
          formulas::decompile(first.code.data(), first.code.size(), 19, 9);
      ASSERT_TRUE(lotus.complete) << lotus.text;
      const formulas::Compiled again = compile(lotus.text, 19, 9);
      ASSERT_EQ(again.error, ZRZ_OK) << lotus.text << ": " << again.message;
      EXPECT_EQ(code_of(again), code_of(first)) << lotus.text;
    }
  }
}

// Formulas at the edge of each limit: runs of signs, chains of powers under
// signs, nested calls and parentheses about 98 deep, sums of about 4000
// terms, lists of about 127 arguments, references about 128 columns and
// 4096 rows away, in both notations. The decompiler adds parentheses (for
// a sign over a power, an operand of common notation's logic), so that the
// text read back may be longer and nest deeper in its spelling than the
// text written; as the code nests the same, it must compile again.
class EdgeMaker {
 public:
  explicit EdgeMaker(uint32_t seed) : random_(seed) {}

  // The formula's cell: DY5001, 128 columns from A and 127 from IV.
  static constexpr uint16_t ROW = 5000, COLUMN = 128;

  std::string formula() {
    common_ = pick(3) == 0;
    std::string body;
    switch (pick(7)) {
      case 0:
        body = signs(near(98)) + operand();
        break;
      case 1:
        body = power_chain(near(49));
        break;
      case 2:
        body = nested(near(98), pick(2) == 0 ? operand() : power_chain(1 + pick(8)));
        break;
      case 3:
        body = long_sum(near(4000));
        break;
      case 4:
        body = list(near(127));
        break;
      case 5:
        // A fuzzer's find: logic around a run of unary pluses.
        body = common_ ? "AND(1,OR(21," + std::string(near(95), '+') + "OR(2,3)))"
                       : "1#AND#(21#OR#" + std::string(near(95), '+') + "(2#OR#3))";
        break;
      default:
        body = signs(pick(4)) + far_cell() + binary() + signs(pick(3)) + far_cell();
        break;
    }
    return (common_ ? "=" : "") + body;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  int near(int limit) { return limit - 5 + pick(11); }

  std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  static std::string cell(int column, int row) {
    std::string name;
    if (column >= 26) name += static_cast<char>('A' + column / 26 - 1);
    name += static_cast<char>('A' + column % 26);
    return name + std::to_string(row + 1);
  }

  // A cell at the edge of what a relative reference reaches.
  std::string far_cell() {
    static const int COLUMNS[] = {-128, -127, 0, 126, 127};
    static const int ROWS[] = {-4096, -4095, -1, 0, 4094, 4095};
    return cell(COLUMN + COLUMNS[pick(5)], ROW + ROWS[pick(6)]);
  }

  std::string operand() {
    switch (pick(4)) {
      case 0:
        return std::to_string(pick(100));
      case 1:
        return "\"t\"";
      case 2:
        return common_ ? "PI()" : "@PI";
      default:
        return cell(COLUMN - 3 + pick(7), ROW - 3 + pick(7));
    }
  }

  std::string sign() {
    const int k = pick(common_ ? 3 : 4);
    if (k == 0) return "-";
    if (k == 1) return "+";
    return common_ || k == 2 ? "" : "#NOT#";
  }

  std::string signs(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      const std::string s = sign();
      out += s.empty() ? (common_ ? "-" : "+") : s;
    }
    return out;
  }

  std::string binary() {
    static const char* const OPERATORS[] = {"+", "-", "*", "/", "^", "=", "<", "&"};
    return OPERATORS[pick(8)];
  }

  // B1^-B1^-B1...: each power's right operand under a sign.
  std::string power_chain(int n) {
    std::string out = operand();
    for (int i = 0; i < n; ++i) out += "^" + sign() + operand();
    return out;
  }

  std::string nested(int depth, const std::string& inside) {
    static const char* const LOTUS[][2] = {
        {"@ABS(", ")"}, {"@IF(1,", ",2)"}, {"@SUM(1,", ")"}, {"(", ")"}, {"-(", ")"}};
    static const char* const COMMON[][2] = {{"ABS(", ")"}, {"IF(1,", ",2)"}, {"SUM(1,", ")"},
                                            {"(", ")"},    {"NOT(", ")"},    {"AND(1,", ")"},
                                            {"OR(", ",0)"}};
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      const char* const* level = common_ ? COMMON[pick(7)] : LOTUS[pick(5)];
      open += level[0];
      close.insert(0, level[1]);
    }
    return open + inside + close;
  }

  std::string long_sum(int terms) {
    std::string out = operand();
    for (int i = 1; i < terms; ++i) out += binary() + operand();
    return out;
  }

  std::string list(int count) {
    std::string out = common_ ? "SUM(" : "@SUM(";
    for (int i = 0; i < count; ++i) out += (i > 0 ? "," : "") + operand();
    return out + ")";
  }

  std::mt19937 random_;
  bool common_ = false;
};

TEST(Compile, FormulasAtEachLimitReadBackToTextThatCompilesToTheSameCode) {
  EdgeMaker maker(1234);
  int compiled = 0, refused = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string text = maker.formula();
    const formulas::Compiled first = compile(text, EdgeMaker::ROW, EdgeMaker::COLUMN);
    if (first.error != ZRZ_OK) {
      // Refused for a limit, never for its grammar.
      ASSERT_NE(first.error, ZRZ_ERROR_FORMULA_SYNTAX) << text << ": " << first.message;
      ++refused;
      continue;
    }
    ++compiled;
    const formulas::Decompiled lotus = formulas::decompile(first.code.data(), first.code.size(),
                                                           EdgeMaker::ROW, EdgeMaker::COLUMN);
    ASSERT_TRUE(lotus.complete) << text << " -> " << lotus.text;
    const formulas::Compiled again = compile(lotus.text, EdgeMaker::ROW, EdgeMaker::COLUMN);
    ASSERT_EQ(again.error, ZRZ_OK) << text << " -> " << lotus.text << ": " << again.message;
    ASSERT_EQ(code_of(again), code_of(first)) << text << " -> " << lotus.text;
  }
  // The shapes straddle the limits.
  EXPECT_GT(compiled, 3000);
  EXPECT_GT(refused, 3000);
}

TEST(Compile, FormulasWrittenReadBackAndWrittenAgainGiveTheSameWorksheet) {
  // Through the public calls: the writer, the reader's Lotus text, the
  // writer again.
  TempDir dir;
  auto write = [&](const std::string& name, const std::vector<std::string>& texts) {
    const std::string path = dir.file(name).string();
    zrz_worksheet* ws = nullptr;
    EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &ws), ZRZ_OK);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(zrz_worksheet_write_formula(ws, static_cast<uint32_t>(19 + i), 9, texts[i].c_str(),
                                            0.0, nullptr),
                ZRZ_OK)
          << texts[i] << ": " << zrz_worksheet_formula_error_message(ws);
    }
    EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
    return path;
  };
  for (const bool common : {false, true}) {
    FormulaMaker maker(common, common ? 7u : 11u);
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i) texts.push_back(maker.formula());
    const std::string first = write("first.wk1", texts);
    const ReadBack back = read_back(first);
    ASSERT_EQ(back.error, ZRZ_OK) << back.message;
    ASSERT_EQ(back.cells.size(), texts.size());
    std::vector<std::string> lotus;
    for (const ReadCell& cell : back.cells) {
      EXPECT_TRUE(cell.formula_complete) << cell.formula;
      lotus.push_back(cell.formula);
    }
    const std::string again = write("again.wk1", lotus);
    EXPECT_EQ(read_file(again), read_file(first)) << (common ? "common" : "Lotus");
  }
}

}  // namespace
}  // namespace zrz::testing
