#include "toolkit/formulas/formula_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/number_text.h"
#include "toolkit/formulas/cell_reference.h"
#include "toolkit/formulas/formula_shape.h"
#include "toolkit/formulas/formula_table.h"

namespace zrz::formulas {
namespace {

struct Piece {
  std::string text;
  Shape shape;
};

// Reads the code from the front; any read past the end marks the text cut.
class Reader {
 public:
  Reader(const uint8_t* code, std::size_t size) : code_(code), size_(size) {}
  bool at_end() const { return at_ >= size_; }
  bool has(std::size_t n) const { return size_ - at_ >= n; }
  uint8_t byte() { return code_[at_++]; }
  uint16_t word() {
    const uint16_t w = static_cast<uint16_t>(code_[at_] | (code_[at_ + 1] << 8));
    at_ += 2;
    return w;
  }
  double number() {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | code_[at_ + static_cast<std::size_t>(i)];
    at_ += 8;
    return std::bit_cast<double>(bits);
  }
  // The bytes up to a 0 byte, which is passed over; nothing when none comes.
  std::optional<std::string> text() {
    const void* end = std::memchr(code_ + at_, 0, size_ - at_);
    if (end == nullptr) return std::nullopt;
    const auto* stop = static_cast<const uint8_t*>(end);
    std::string s(reinterpret_cast<const char*>(code_ + at_), stop - (code_ + at_));
    at_ = static_cast<std::size_t>(stop - code_) + 1;
    return s;
  }

 private:
  const uint8_t* code_;
  std::size_t size_;
  std::size_t at_ = 0;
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

// A negative constant reads as the sign before a number.
const Shape NEGATIVE = prefix_shape({6}, Shape{});

// The bytes of text the decompiler may build for one formula.
constexpr std::size_t MAX_WORK = std::size_t{1} << 26;

std::string wrapped(const Piece& piece, bool parentheses) {
  return parentheses ? "(" + piece.text + ")" : piece.text;
}

class Decompiler {
 public:
  Decompiler(const uint8_t* code, std::size_t size, uint16_t row, uint16_t column,
             const TextDecoder& decode)
      : in_(code, size), row_(row), column_(column), decode_(decode) {}

  Decompiled run() {
    bool ended = false;
    while (ok_ && !in_.at_end()) {
      const uint8_t code = in_.byte();
      if (code == opcode::END) {
        ended = true;
        break;
      }
      step(code);
    }
    if (!ended || stack_.size() != 1) ok_ = false;
    return {entry_text(stack_, unknown_), ok_};
  }

 private:
  void push(std::string text, Shape shape = {}) { stack_.push_back({std::move(text), shape}); }

  bool pop(std::size_t n) {
    if (stack_.size() < n) ok_ = false;
    return ok_;
  }

  void fail() { ok_ = false; }

  std::optional<std::string> cell() {
    CellReference r;
    const uint16_t column_word = in_.word();
    const uint16_t row_word = in_.word();
    r.column = decode_column(column_word, column_, r.column_absolute);
    r.row = decode_row(row_word, row_, r.row_absolute);
    return reference_text(r);
  }

  void operand_reference(bool range) {
    if (!in_.has(range ? 8 : 4)) return fail();
    std::optional<std::string> first = cell();
    std::optional<std::string> last = range ? cell() : first;
    if (!first || !last) {
      // A relative reference that points off the worksheet.
      ok_ = false;
      push("@?REF");
      return;
    }
    Shape shape;
    shape.range = range;
    push(range ? *first + ".." + *last : *first, shape);
  }

  void step(uint8_t code) {
    switch (code) {
      case opcode::NUMBER: {
        if (!in_.has(8)) return fail();
        const double value = in_.number();
        if (!std::isfinite(value)) {
          unknown_ = hex_opcode(code);
          return fail();
        }
        push(number_text(value), value < 0 || std::signbit(value) ? NEGATIVE : Shape{});
        return;
      }
      case opcode::INTEGER: {
        if (!in_.has(2)) return fail();
        const auto value = static_cast<int16_t>(in_.word());
        push(std::to_string(value), value < 0 ? NEGATIVE : Shape{});
        return;
      }
      case opcode::STRING: {
        std::optional<std::string> s = in_.text();
        if (!s) return fail();
        // Lotus text has no way to write a quote inside a text.
        if (s->find('"') != std::string::npos) ok_ = false;
        std::string text(1, '"');
        text += decode_ ? decode_(*s) : *s;
        text += '"';
        push(std::move(text));
        return;
      }
      case opcode::CELL:
        return operand_reference(false);
      case opcode::RANGE:
        return operand_reference(true);
      case opcode::PARENTHESES: {
        if (!pop(1)) return;
        Piece& top = stack_.back();
        top.text = "(" + top.text + ")";
        top.shape = Shape{};
        spend(top.text.size());
        return;
      }
      default:
        break;
    }
    const Entry* entry = entry_of(code);
    if (entry == nullptr) {
      unknown_ = hex_opcode(code);
      return fail();
    }
    switch (entry->kind) {
      case Kind::Prefix:
        return prefix(*entry);
      case Kind::Infix:
        return infix(*entry);
      case Kind::Function:
        return function(*entry);
    }
  }

  void prefix(const Entry& e) {
    if (!pop(1)) return;
    Piece& operand = stack_.back();
    const Binding p{e.lotus_precedence};
    const bool wrap = operand_needs_parentheses(operand.shape, p);
    operand.text = std::string(e.lotus) + wrapped(operand, wrap);
    operand.shape = prefix_shape(p, wrap ? Shape{} : operand.shape);
    spend(operand.text.size());
  }

  // The left operand's text grows in place, so that a long chain a+b+c...
  // costs its length, not its length squared.
  void infix(const Entry& e) {
    if (!pop(2)) return;
    Piece right = std::move(stack_.back());
    stack_.pop_back();
    Piece& left = stack_.back();
    const Binding p{e.lotus_precedence};
    std::size_t copied = right.text.size() + e.lotus.size() + 2;
    if (left_needs_parentheses(left.shape, p)) {
      left.text.insert(0, 1, '(');
      left.text += ')';
      copied += left.text.size();
    }
    const bool wrap_right = right_needs_parentheses(right.shape, p);
    left.text += e.lotus;
    if (wrap_right) left.text += '(';
    left.text += right.text;
    if (wrap_right) left.text += ')';
    left.shape = infix_shape(p, wrap_right ? Shape{} : right.shape);
    spend(copied);
  }

  // Code that nests deeply without parentheses (no compiler writes it)
  // makes text whose building costs the square of its length; past a
  // budget the text is given up.
  void spend(std::size_t size) {
    work_ += size;
    if (work_ > MAX_WORK) fail();
  }

  void function(const Entry& e) {
    std::size_t count = e.min_arguments;
    if (e.list) {
      if (!in_.has(1)) return fail();
      count = in_.byte();
    }
    if (!pop(count)) return;
    std::string text(1, '@');
    text += e.lotus;
    if (count > 0) {
      text += '(';
      for (std::size_t i = stack_.size() - count; i < stack_.size(); ++i) {
        if (i != stack_.size() - count) text += ',';
        text += stack_[i].text;
      }
      text += ')';
    }
    stack_.resize(stack_.size() - count);
    spend(text.size());
    push(std::move(text));
  }

  Reader in_;
  int32_t row_;
  int32_t column_;
  const TextDecoder& decode_;
  std::vector<Piece> stack_;
  std::string unknown_;
  bool ok_ = true;
  std::size_t work_ = 0;
};

}  // namespace

Decompiled decompile(const std::uint8_t* code, std::size_t size, std::uint16_t row,
                     std::uint16_t column, const TextDecoder& decode) {
  if (code == nullptr) size = 0;
  return Decompiler(code, size, row, column, decode).run();
}

// Lotus 1-2-3 takes an entry as a value when it starts with a digit, a
// point, a sign, a parenthesis, an @ or a # (of #NOT#); a formula that
// does not gets a + in front (which the compiler passes over again). A
// unary plus in front is that +.
std::string value_marked(std::string text) {
  if (text.empty()) return text;
  const char c = text[0];
  const bool starts_value = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' ||
                            c == '(' || c == '@' || c == '#';
  if (starts_value) return text;
  text.insert(text.begin(), '+');
  return text;
}

}  // namespace zrz::formulas
