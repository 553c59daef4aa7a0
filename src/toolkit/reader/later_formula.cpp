#include "toolkit/reader/later_formula.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/number_text.h"
#include "include/zrz20t/reader.h"
#include "toolkit/codepages/lmbcs.h"
#include "toolkit/formulas/formula_shape.h"
#include "toolkit/formulas/formula_table.h"
#include "toolkit/formulas/formula_text.h"
#include "toolkit/reader/later_numbers.h"
#include "toolkit/reader/sheet_reader.h"

namespace zrz::reader {
namespace {

using formulas::Binding;
using formulas::Entry;
using formulas::Kind;
using formulas::Shape;

namespace op {
constexpr uint8_t NUMBER = 0x00;
constexpr uint8_t CELL = 0x01;
constexpr uint8_t RANGE = 0x02;
constexpr uint8_t END = 0x03;
constexpr uint8_t PARENTHESES = 0x04;
constexpr uint8_t COMPACT = 0x05;
constexpr uint8_t STRING = 0x06;
constexpr uint8_t NAME = 0x07;
constexpr uint8_t ABSOLUTE_NAME = 0x08;
constexpr uint8_t ERR_ROW = 0x09;
constexpr uint8_t ERR_COLUMN = 0x0A;
constexpr uint8_t ERR_CONSTANT = 0x0B;
constexpr uint8_t FIRST_OPERATOR = 0x0E;
constexpr uint8_t LAST_OPERATOR = 0x1E;
// The operators' codes lie this far above release 2's.
constexpr uint8_t OPERATOR_SHIFT = 6;
constexpr uint8_t ADD_IN = 0x7A;
}  // namespace op

// The @functions release 3 and later added, with their argument counts
// (-1: a count byte follows the code).
struct LaterFunction {
  uint8_t code;
  std::string_view name;
  int8_t arguments;
};

constexpr LaterFunction LATER_FUNCTIONS[] = {
    {0x7B, "SHEETS", 1},
    {0x7C, "INFO", 1},
    {0x7D, "SUMPRODUCT", -1},
    {0x7E, "ISRANGE", 1},
    {0x7F, "DGET", -1},
    {0x80, "DQUERY", -1},
    {0x81, "COORD", 4},
    {0x83, "TODAY", 0},
    {0x84, "VDB", -1},
    {0x85, "DVARS", -1},
    {0x86, "DSTDS", -1},
    {0x87, "VARS", -1},
    {0x88, "STDS", -1},
    {0x89, "D360", 2},
    {0x8B, "ISAPP", 1},
    {0x8C, "ISAAF", 1},
    {0x8D, "WEEKDAY", 1},
    {0x8E, "DATEDIF", 3},
    {0x8F, "RANK", -1},
    {0x90, "NUMBERSTRING", 2},
    {0x91, "DATESTRING", 1},
    {0x92, "DECIMAL", 1},
    {0x93, "HEX", 1},
    {0x94, "DB", 4},
    {0x95, "PMTI", 4},
    {0x96, "SPI", 4},
    {0x97, "FULLP", 1},
    {0x98, "HALFP", 1},
    {0x99, "PUREAVG", -1},
    {0x9A, "PURECOUNT", -1},
    {0x9B, "PUREMAX", -1},
    {0x9C, "PUREMIN", -1},
    {0x9D, "PURESTD", -1},
    {0x9E, "PUREVAR", -1},
    {0x9F, "PURESTDS", -1},
    {0xA0, "PUREVARS", -1},
    {0xA1, "PMT2", 3},
    {0xA2, "PV2", 3},
    {0xA3, "FV2", 3},
    {0xA4, "TERM2", 3},
    {0xA7, "FACT", 1},
    {0xAA, "SINH", 1},
    {0xAB, "ASINH", 1},
    {0xAF, "GAMMALN", 1},
    {0xB0, "GAMMA", 1},
    {0xB1, "COMBIN", 2},
    {0xB2, "FACTLN", 1},
    {0xB3, "BETA", 2},
    {0xB4, "COSH", 1},
    {0xB5, "TANH", 1},
    {0xB6, "SECH", 1},
    {0xB7, "COTH", 1},
    {0xB8, "ACOSH", 1},
    {0xB9, "ATANH", 1},
    {0xBA, "ASECH", 1},
    {0xBB, "ACSCH", 1},
    {0xBC, "ACOTH", 1},
    {0xBE, "AVEDEV", -1},
    {0xBF, "BESSELI", 2},
    {0xC0, "BESSELJ", 2},
    {0xC1, "BESSELK", 2},
    {0xC2, "BESSELY", 2},
    {0xC3, "BETAI", 3},
    {0xCA, "DEVSQ", -1},
    {0xCC, "ERFC", 1},
    {0xD2, "GEOMEAN", -1},
    {0xD3, "HARMEAN", -1},
    {0xDB, "SKEWNESS", -1},
    {0xDC, "SQRTPI", 1},
    {0xF2, "DEGTORAD", 1},
    {0xF3, "DPURECOUNT", -1},
    {0xF8, "RADTODEG", 1},
    {0xFA, "SIGN", 1},
    {0xFB, "SUMSQ", -1},
    // Release 2's functions whose argument count release 3 made variable.
    {0x5B, "DSUM", -1},
    {0x5C, "DAVG", -1},
    {0x5D, "DCNT", -1},
    {0x5E, "DMIN", -1},
    {0x5F, "DMAX", -1},
    {0x60, "DVAR", -1},
    {0x61, "DSTD", -1},
    {0x62, "INDEX", -1},
};

const LaterFunction* later_function(uint8_t code) {
  for (const LaterFunction& f : LATER_FUNCTIONS) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

struct Piece {
  std::string text;
  Shape shape;
};

std::string number_text(double value) {
  char buffer[32];
  std::string s(buffer, number_text::write_shortest(buffer, buffer + sizeof buffer, value));
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string hex_opcode(uint8_t code) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  return std::string("@?0x") + DIGITS[code >> 4] + DIGITS[code & 15];
}

// A column's letters (and a sheet's, which 1-2-3 names the same way).
std::string column_text(unsigned column) { return column_letters(static_cast<uint16_t>(column)); }

const Shape NEGATIVE = formulas::prefix_shape({6}, Shape{});

class Decompiler {
 public:
  Decompiler(const uint8_t* code, std::size_t size, const LaterFormulaContext& context)
      : code_(code), size_(size), context_(context) {}

  LaterFormula run() {
    bool ended = false;
    while (ok_ && at_ < size_) {
      const uint8_t c = code_[at_++];
      if (c == op::END) {
        ended = true;
        break;
      }
      step(c);
    }
    if (!ended || stack_.size() != 1) ok_ = false;
    return {formulas::entry_text(stack_, unknown_), ok_};
  }

 private:
  bool has(std::size_t n) const { return size_ - at_ >= n; }
  void fail() { ok_ = false; }
  void push(std::string text, Shape shape = {}) { stack_.push_back({std::move(text), shape}); }

  // One end of a reference: the row word, the sheet and column bytes. A
  // reference to another sheet names it; so does the last end of a range
  // whose first end does.
  std::string reference(unsigned flags, bool& names_sheet) {
    const unsigned row = static_cast<unsigned>(code_[at_] | (code_[at_ + 1] << 8));
    const unsigned sheet = code_[at_ + 2];
    const unsigned column = code_[at_ + 3];
    at_ += 4;
    names_sheet = names_sheet || sheet != context_.sheet;
    // Built by appends: a literal joined to a temporary string makes g++
    // warn (-Wrestrict) about a copy that cannot happen.
    std::string s;
    if (names_sheet) {
      if ((flags & 4) == 0) s += '$';
      s += sheet_letters(sheet);
      s += ':';
    }
    if ((flags & 2) == 0) s += '$';
    s += column_text(column);
    if ((flags & 1) == 0) s += '$';
    s += std::to_string(row + 1);
    return s;
  }

  void cell() {
    if (!has(5)) return fail();
    const unsigned flags = code_[at_++];
    bool names_sheet = false;
    push(reference(flags & 7, names_sheet));
  }

  void range() {
    if (!has(9)) return fail();
    const unsigned flags = code_[at_++];
    bool names_sheet = false;
    std::string first = reference(flags & 7, names_sheet);
    std::string last = reference((flags >> 3) & 7, names_sheet);
    Shape shape;
    shape.range = true;
    push(first + ".." + last, shape);
  }

  void text() {
    const void* end = std::memchr(code_ + at_, 0, size_ - at_);
    if (end == nullptr) return fail();
    const auto* stop = static_cast<const uint8_t*>(end);
    const std::string_view bytes(reinterpret_cast<const char*>(code_ + at_),
                                 static_cast<std::size_t>(stop - (code_ + at_)));
    at_ = static_cast<std::size_t>(stop - code_) + 1;
    std::string s;
    if (context_.raw_text) {
      s = bytes;
    } else {
      codepages::decode_lmbcs(bytes, context_.lmbcs_group, s);
    }
    if (s.find('"') != std::string::npos) ok_ = false;
    push("\"" + s + "\"");
  }

  void step(uint8_t c) {
    switch (c) {
      case op::NUMBER: {
        if (!has(10)) return fail();
        const LaterNumber n = ten_byte_number(code_ + at_);
        at_ += 10;
        if (n.value_type != ZRZ_VALUE_NUMBER) {
          unknown_ = hex_opcode(c);
          return fail();
        }
        push(number_text(n.number), std::signbit(n.number) ? NEGATIVE : Shape{});
        return;
      }
      case op::COMPACT: {
        double value = 0;
        if (context_.small_constants) {
          if (!has(2)) return fail();
          value = small_number(static_cast<uint16_t>(code_[at_] | (code_[at_ + 1] << 8)));
          at_ += 2;
        } else {
          if (!has(4)) return fail();
          value = packed_number(static_cast<uint32_t>(code_[at_]) |
                                (static_cast<uint32_t>(code_[at_ + 1]) << 8) |
                                (static_cast<uint32_t>(code_[at_ + 2]) << 16) |
                                (static_cast<uint32_t>(code_[at_ + 3]) << 24));
          at_ += 4;
        }
        push(number_text(value), value < 0 ? NEGATIVE : Shape{});
        return;
      }
      case op::STRING:
        return text();
      case op::CELL:
        return cell();
      case op::RANGE:
        return range();
      case op::PARENTHESES: {
        if (stack_.empty()) return fail();
        Piece& top = stack_.back();
        top.text = "(" + top.text + ")";
        top.shape = Shape{};
        return;
      }
      case op::ERR_ROW:
      case op::ERR_COLUMN:
      case op::ERR_CONSTANT: {
        // A reference whose cells were deleted: 1-2-3 shows ERR.
        const std::size_t size = c == op::ERR_ROW ? 4 : c == op::ERR_COLUMN ? 5 : 11;
        if (!has(size)) return fail();
        at_ += size;
        push("@ERR");
        return;
      }
      case op::NAME:
      case op::ABSOLUTE_NAME:
        unknown_ = hex_opcode(c);
        return fail();
      case op::ADD_IN:
        return add_in();
      default:
        break;
    }
    if (c >= op::FIRST_OPERATOR && c <= op::LAST_OPERATOR) {
      const Entry* e = formulas::entry_of(static_cast<uint8_t>(c - op::OPERATOR_SHIFT));
      if (e == nullptr || e->kind == Kind::Function) {
        unknown_ = hex_opcode(c);
        return fail();
      }
      return e->kind == Kind::Prefix ? prefix(*e) : infix(*e);
    }
    if (const LaterFunction* f = later_function(c)) {
      std::size_t count = static_cast<std::size_t>(f->arguments < 0 ? 0 : f->arguments);
      if (f->arguments < 0) {
        if (!has(1)) return fail();
        count = code_[at_++];
      }
      return function(f->name, count);
    }
    const Entry* e = c > op::LAST_OPERATOR ? formulas::entry_of(c) : nullptr;
    if (e == nullptr || e->kind != Kind::Function) {
      unknown_ = hex_opcode(c);
      return fail();
    }
    std::size_t count = e->min_arguments;
    if (e->list) {
      if (!has(1)) return fail();
      count = code_[at_++];
    }
    function(e->lotus, count);
  }

  void add_in() {
    if (!has(3)) return fail();
    const std::size_t count = code_[at_];
    const std::size_t length = static_cast<std::size_t>(code_[at_ + 1] | (code_[at_ + 2] << 8));
    at_ += 3;
    if (!has(length)) return fail();
    std::string_view bytes(reinterpret_cast<const char*>(code_ + at_), length);
    at_ += length;
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
      bytes = bytes.substr(0, nul);
    }
    std::string name;
    codepages::decode_lmbcs(bytes, context_.lmbcs_group, name);
    if (!name.empty() && name.back() == '(') name.pop_back();
    if (!name.empty() && name.front() == '@') name.erase(0, 1);
    function(name, count);
  }

  void prefix(const Entry& e) {
    if (stack_.empty()) return fail();
    Piece& operand = stack_.back();
    const Binding b{e.lotus_precedence};
    const bool wrap = formulas::operand_needs_parentheses(operand.shape, b);
    operand.text = std::string(e.lotus) + (wrap ? "(" + operand.text + ")" : operand.text);
    operand.shape = formulas::prefix_shape(b, wrap ? Shape{} : operand.shape);
  }

  void infix(const Entry& e) {
    if (stack_.size() < 2) return fail();
    Piece right = std::move(stack_.back());
    stack_.pop_back();
    Piece& left = stack_.back();
    const Binding b{e.lotus_precedence};
    if (formulas::left_needs_parentheses(left.shape, b)) left.text = "(" + left.text + ")";
    const bool wrap_right = formulas::right_needs_parentheses(right.shape, b);
    left.text += e.lotus;
    left.text += wrap_right ? "(" + right.text + ")" : right.text;
    left.shape = formulas::infix_shape(b, wrap_right ? Shape{} : right.shape);
  }

  void function(std::string_view name, std::size_t count) {
    if (stack_.size() < count) return fail();
    std::string text = "@";
    text += name;
    if (count > 0) {
      text += '(';
      for (std::size_t i = stack_.size() - count; i < stack_.size(); ++i) {
        if (i != stack_.size() - count) text += ',';
        text += stack_[i].text;
      }
      text += ')';
    }
    stack_.resize(stack_.size() - count);
    push(std::move(text));
  }

  const uint8_t* code_;
  std::size_t size_;
  std::size_t at_ = 0;
  LaterFormulaContext context_;
  std::vector<Piece> stack_;
  std::string unknown_;
  bool ok_ = true;
};

}  // namespace

std::string sheet_letters(uint32_t sheet) { return column_text(sheet); }

LaterFormula decompile_later(const uint8_t* code, std::size_t size,
                             const LaterFormulaContext& context) {
  if (code == nullptr) size = 0;
  return Decompiler(code, size, context).run();
}

}  // namespace zrz::reader
