#include "toolkit/formulas/formula_compiler.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/number_text.h"
#include "toolkit/formulas/cell_reference.h"
#include "toolkit/formulas/formula_shape.h"
#include "toolkit/formulas/formula_table.h"

namespace zrz::formulas {
namespace {

// A fault ends the compilation; compile() turns it into its result.
struct Fault {
  zrz_error error;
  std::size_t position;
  std::string message;
};

constexpr uint8_t UNARY_PLUS = 0x17;

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string printable(char c) {
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
    return "a byte that is no character";
  }
  return std::string("'") + c + "'";
}

class Compiler {
 public:
  Compiler(std::string_view text, uint16_t row, uint16_t column)
      : text_(text), row_(row), column_(column) {}

  std::vector<uint8_t> run() {
    if (!text_.empty() && text_[0] == '=') {
      common_ = true;
      at_ = 1;
    } else {
      skip_spaces();
      // Lotus 1-2-3 marks a formula that starts with a cell with a +.
      if (at_ < text_.size() && text_[at_] == '+') ++at_;
    }
    skip_spaces();
    const std::size_t start = at_;
    const Shape whole = expression(0);
    skip_spaces();
    if (at_ < text_.size()) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, at_,
            printable(text_[at_]) + " where an operator or the end was expected");
    }
    not_a_range(whole, start);
    emit(opcode::END);
    return std::move(code_);
  }

 private:
  [[noreturn]] void fault(zrz_error error, std::size_t position, const std::string& what) {
    throw Fault{error, position, what + ", at offset " + std::to_string(position)};
  }

  void emit(uint8_t byte) {
    if (code_.size() >= MAX_CODE_SIZE) {
      fault(ZRZ_ERROR_FORMULA_TOO_LONG, at_,
            "the formula's code passes the " + std::to_string(MAX_CODE_SIZE) +
                " bytes a formula record holds");
    }
    code_.push_back(byte);
  }

  // What an opcode does to the code's nesting and parts (MAX_NESTING,
  // MAX_PARTS): the depth of each operand on the evaluation stack, as the
  // code nests them. An operand is 0 deep; parentheses, a sign and a
  // function call are one deeper than what they hold; an infix operator is
  // as deep as its deeper operand.
  void track_operand() { grow(0, 1); }
  void track_parentheses() { deepen(2); }
  void track_prefix() { deepen(1); }
  void track_infix() {
    const int right = depths_.back();
    depths_.pop_back();
    depths_.back() = std::max(depths_.back(), right);
    count_parts(1);
  }
  void track_call(int count) {
    int deepest = 0;
    for (int i = 0; i < count; ++i) {
      deepest = std::max(deepest, depths_.back());
      depths_.pop_back();
    }
    grow(deepest + 1, 3 + static_cast<std::size_t>(count > 1 ? count - 1 : 0));
  }

  void grow(int depth, std::size_t parts) {
    depths_.push_back(depth);
    check_depth(depth);
    count_parts(parts);
  }
  void deepen(std::size_t parts) {
    check_depth(++depths_.back());
    count_parts(parts);
  }
  void check_depth(int depth) {
    if (depth > MAX_NESTING) too_deep();
  }
  [[noreturn]] void too_deep() {
    fault(ZRZ_ERROR_FORMULA_TOO_LONG, at_,
          "the formula nests more than " + std::to_string(MAX_NESTING) +
              " deep (parentheses, function calls and signs), more than LibreOffice reads");
  }
  void count_parts(std::size_t n) {
    parts_ += n;
    if (parts_ > MAX_PARTS) {
      fault(ZRZ_ERROR_FORMULA_TOO_LONG, at_,
            "the formula has more than " + std::to_string(MAX_PARTS) +
                " parts (operands, operators, parentheses, function calls and their commas), "
                "more than LibreOffice reads");
    }
  }

  // The text's own nesting (parentheses, calls, signs), which bounds the
  // compiler's recursion: never deeper than the code's but for unary
  // pluses, which write no code. Entered at the construct's first byte.
  class Nested {
   public:
    explicit Nested(Compiler& c) : c_(c) {
      if (++c_.nesting_ > MAX_NESTING) c_.too_deep();
    }
    ~Nested() { --c_.nesting_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Compiler& c_;
  };

  void emit_word(uint16_t w) {
    emit(static_cast<uint8_t>(w & 0xFF));
    emit(static_cast<uint8_t>(w >> 8));
  }

  void skip_spaces() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  bool at_char(char c) {
    skip_spaces();
    return at_ < text_.size() && text_[at_] == c;
  }

  bool starts_with(std::string_view s) const {
    return text_.size() - at_ >= s.size() && upper(text_.substr(at_, s.size())) == s;
  }

  void not_a_range(const Shape& shape, std::size_t position) {
    if (shape.range) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, position, "a range stands only as a function's argument");
    }
  }

  // The infix operator at the current position, and its length.
  const Entry* infix_here(std::size_t& length) {
    if (at_ >= text_.size()) return nullptr;
    if (!common_) {
      for (std::string_view word : {"#AND#", "#OR#"}) {
        if (starts_with(word)) {
          length = word.size();
          return lotus_infix(word);
        }
      }
    }
    for (std::string_view symbol : {"<>", "<=", ">="}) {
      if (text_.substr(at_, 2) == symbol) {
        length = 2;
        return common_ ? common_infix(symbol) : lotus_infix(symbol);
      }
    }
    const std::string_view one = text_.substr(at_, 1);
    length = 1;
    return common_ ? common_infix(one) : lotus_infix(one);
  }

  uint8_t parse_precedence(const Entry& e) const {
    return common_ ? e.common_precedence : e.lotus_precedence;
  }

  // Operands joined by infix operators that bind at least as tightly as
  // lowest, by precedence climbing; the code comes out in the order of
  // evaluation, which is reverse Polish.
  Shape expression(uint8_t lowest) {
    skip_spaces();
    std::size_t left_at = at_;
    Shape left = prefixed();
    for (;;) {
      skip_spaces();
      std::size_t length = 0;
      const Entry* op = infix_here(length);
      if (op == nullptr || parse_precedence(*op) < lowest) break;
      at_ += length;
      left = infix(*op, left, left_at);
    }
    return left;
  }

  Shape infix(const Entry& op, Shape left, std::size_t left_at) {
    not_a_range(left, left_at);
    const Binding b{op.lotus_precedence, op.common_precedence};
    if (left_needs_parentheses(left, b)) parentheses();
    skip_spaces();
    const std::size_t right_at = at_;
    Shape right = expression(static_cast<uint8_t>(parse_precedence(op) + 1));
    not_a_range(right, right_at);
    if (right_needs_parentheses(right, b)) {
      parentheses();
      right = Shape{};
    }
    emit(op.code);
    track_infix();
    return infix_shape(b, right);
  }

  void parentheses() {
    emit(opcode::PARENTHESES);
    track_parentheses();
  }

  // An operand, with the signs (and in Lotus notation #NOT#) before it.
  //
  // A unary plus where the formula's Lotus text begins (++A1, =+A1,
  // =AND(+A1,1)) writes no code: Lotus 1-2-3 shows such a plus as the +
  // that marks a value, so that its code would not read back. Its operand
  // stands as if written alone, grouped by the code's parentheses as it
  // was read. Elsewhere it is written, as Lotus 1-2-3 writes it.
  Shape prefixed() {
    skip_spaces();
    const Entry* op = nullptr;
    std::size_t length = 1;
    if (at_char('-')) {
      op = entry_of(opcode::NEGATE);
    } else if (at_char('+')) {
      op = entry_of(UNARY_PLUS);
    } else if (!common_ && starts_with("#NOT#")) {
      op = entry_of(opcode::NOT);
      length = 5;
    }
    if (op == nullptr) return primary();
    const bool mark = op->code == UNARY_PLUS && leftmost_;
    if (!mark) leftmost_ = false;
    const Nested nested(*this);
    at_ += length;
    skip_spaces();
    const std::size_t operand_at = at_;
    const Shape operand = expression(parse_precedence(*op));
    if (mark) {
      not_a_range(operand, operand_at);
      return operand;
    }
    return prefix(*op, operand, operand_at);
  }

  Shape prefix(const Entry& op, Shape operand, std::size_t operand_at) {
    not_a_range(operand, operand_at);
    const Binding b{op.lotus_precedence, op.common_precedence};
    if (operand_needs_parentheses(operand, b)) {
      parentheses();
      operand = Shape{};
    }
    emit(op.code);
    track_prefix();
    return prefix_shape(b, operand);
  }

  Shape primary() {
    skip_spaces();
    const std::size_t start = at_;
    if (at_ >= text_.size()) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, at_, "the formula ends where an operand was expected");
    }
    const char c = text_[at_];
    // Whatever stands here shows before what follows, but AND( and OR( of
    // common notation, which become infix operators.
    if (!(common_ && is_logic_call())) leftmost_ = false;
    if (is_digit(c) || (c == '.' && at_ + 1 < text_.size() && is_digit(text_[at_ + 1]))) {
      return number();
    }
    if (c == '"') return string();
    if (c == '(') {
      const Nested nested(*this);
      ++at_;
      skip_spaces();
      const std::size_t inner_at = at_;
      const Shape inner = expression(0);
      not_a_range(inner, inner_at);
      if (!at_char(')')) expected(")");
      ++at_;
      parentheses();
      return Shape{};
    }
    if (c == '@' && !common_) return lotus_call();
    if (c == '$' || is_letter(c)) return word();
    fault(ZRZ_ERROR_FORMULA_SYNTAX, start, printable(c) + " where an operand was expected");
  }

  // AND( or OR( at the current position.
  bool is_logic_call() const {
    std::size_t end = at_;
    while (end < text_.size() && is_word(text_[end])) ++end;
    const std::string name = upper(text_.substr(at_, end - at_));
    if (name != "AND" && name != "OR") return false;
    while (end < text_.size() && (text_[end] == ' ' || text_[end] == '\t')) ++end;
    return end < text_.size() && text_[end] == '(';
  }

  [[noreturn]] void expected(const char* what) {
    if (at_ >= text_.size()) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, at_,
            std::string("the formula ends where ") + what + " was expected");
    }
    fault(ZRZ_ERROR_FORMULA_SYNTAX, at_,
          printable(text_[at_]) + " where " + what + " was expected");
  }

  Shape number() {
    const std::size_t start = at_;
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    if (at_ < text_.size() && text_[at_] == '.' &&
        !(at_ + 1 < text_.size() && text_[at_ + 1] == '.')) {
      ++at_;
      while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      std::size_t e = at_ + 1;
      if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
      if (e < text_.size() && is_digit(text_[e])) {
        at_ = e;
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
      }
    }
    double value = 0;
    const auto result = number_text::read_double(text_.data() + start, text_.data() + at_, value);
    if (result.ec != std::errc() || !std::isfinite(value)) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, start, "the number is too large");
    }
    track_operand();
    if (value == std::floor(value) && value <= 32767) {
      emit(opcode::INTEGER);
      emit_word(static_cast<uint16_t>(static_cast<int16_t>(value)));
    } else {
      emit(opcode::NUMBER);
      const auto bits = std::bit_cast<uint64_t>(value);
      for (int i = 0; i < 8; ++i) emit(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return Shape{};
  }

  Shape string() {
    const std::size_t start = at_;
    const std::size_t end = text_.find('"', at_ + 1);
    if (end == std::string_view::npos) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, start, "the text has no closing quote");
    }
    // The code's text ends at a 0 byte.
    const std::size_t zero = text_.substr(0, end).find('\0', start);
    if (zero != std::string_view::npos) {
      fault(ZRZ_ERROR_FORMULA_SYNTAX, zero, "a text cannot hold a 0 byte");
    }
    track_operand();
    emit(opcode::STRING);
    for (std::size_t i = start + 1; i < end; ++i) emit(static_cast<uint8_t>(text_[i]));
    emit(0);
    at_ = end + 1;
    return Shape{};
  }

  // A name: a cell or range, or in common notation a function.
  Shape word() {
    const std::size_t start = at_;
    std::size_t end = at_;
    while (end < text_.size() && is_word(text_[end])) ++end;
    if (common_ && end > start) {
      const std::string name = upper(text_.substr(start, end - start));
      std::size_t after = end;
      while (after < text_.size() && (text_[after] == ' ' || text_[after] == '\t')) ++after;
      const bool call = after < text_.size() && text_[after] == '(';
      if (call || name == "TRUE" || name == "FALSE") {
        at_ = end;
        return common_call(name, start, call);
      }
    }
    const CellReference first = cell();
    std::optional<CellReference> last;
    if (common_ ? at_char(':') : at_char('.')) {
      ++at_;
      if (!common_ && at_ < text_.size() && text_[at_] == '.') ++at_;
      skip_spaces();
      last = cell();
    }
    track_operand();
    emit(last ? opcode::RANGE : opcode::CELL);
    reference_words(first, start);
    if (last) reference_words(*last, start);
    Shape shape;
    shape.range = last.has_value();
    return shape;
  }

  // [$]column letters [$]row digits, as far as they go.
  CellReference cell() {
    const std::size_t start = at_;
    CellReference r;
    if (at_ < text_.size() && text_[at_] == '$') {
      r.column_absolute = true;
      ++at_;
    }
    const std::size_t letters_at = at_;
    while (at_ < text_.size() && is_letter(text_[at_])) ++at_;
    const std::size_t letters = at_ - letters_at;
    if (at_ < text_.size() && text_[at_] == '$') {
      r.row_absolute = true;
      ++at_;
    }
    const std::size_t digits_at = at_;
    while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
    const std::size_t digits = at_ - digits_at;
    if (letters == 0 || digits == 0 || (at_ < text_.size() && is_word(text_[at_]))) {
      std::size_t end = start;
      while (end < text_.size() && (is_word(text_[end]) || text_[end] == '$')) ++end;
      std::string what(1, '\'');
      what += text_.substr(start, end - start);
      what += "' is no cell (names of ranges are not kept)";
      fault(ZRZ_ERROR_FORMULA_SYNTAX, start, what);
    }
    const std::string name(text_.substr(start, at_ - start));
    int32_t column = -1;
    if (letters <= 2) {
      column = 0;
      for (std::size_t i = 0; i < letters; ++i) {
        column = column * 26 +
                 (std::toupper(static_cast<unsigned char>(text_[letters_at + i])) - 'A' + 1);
      }
      --column;
    }
    if (column < 0 || column >= 256) {
      fault(ZRZ_ERROR_BAD_REFERENCE, start, name + " lies past column IV");
    }
    int64_t row = 0;
    for (std::size_t i = 0; i < digits && row <= 65536; ++i) {
      row = row * 10 + (text_[digits_at + i] - '0');
    }
    if (row < 1 || row > 65536) {
      fault(ZRZ_ERROR_BAD_REFERENCE, start, name + " lies outside rows 1 to 65536");
    }
    r.column = column;
    r.row = static_cast<int32_t>(row - 1);
    return r;
  }

  void reference_words(const CellReference& r, std::size_t start) {
    const std::optional<uint16_t> column = encode_column(r.column, r.column_absolute, column_);
    const std::optional<uint16_t> row = encode_row(r.row, r.row_absolute, row_);
    const std::string name = reference_text(r).value_or("the cell");
    if (!column) {
      fault(ZRZ_ERROR_BAD_REFERENCE, start,
            name + " lies " + std::to_string(std::abs(r.column - column_)) + " columns " +
                (r.column < column_ ? "left" : "right") +
                " of the formula; a relative column reaches " + std::to_string(-MIN_COLUMN_OFFSET) +
                " left and " + std::to_string(MAX_COLUMN_OFFSET) +
                " right, as far as LibreOffice reads (write the column with $)");
    }
    if (!row) {
      fault(ZRZ_ERROR_BAD_REFERENCE, start,
            r.row_absolute
                ? name + " lies past row " + std::to_string(MAX_ABSOLUTE_ROW + 1) +
                      ", the last an absolute reference holds"
                : name + " lies " + std::to_string(std::abs(r.row - row_)) + " rows " +
                      (r.row < row_ ? "above" : "below") + " the formula; a relative row reaches " +
                      std::to_string(-MIN_ROW_OFFSET) + " up and " +
                      std::to_string(MAX_ROW_OFFSET) +
                      " down, as far as LibreOffice reads (write the row with $)");
    }
    emit_word(*column);
    emit_word(*row);
  }

  // The arguments within parentheses, the ( at the current position.
  int arguments() {
    const Nested nested(*this);
    ++at_;
    if (at_char(')')) {
      ++at_;
      return 0;
    }
    int count = 0;
    for (;;) {
      expression(0);
      ++count;
      if (at_char(',') || (!common_ && at_char(';'))) {
        ++at_;
        continue;
      }
      if (at_char(')')) {
        ++at_;
        return count;
      }
      expected("',' or ')'");
    }
  }

  void check_count(const Entry& e, int count, std::size_t start, const std::string& name) {
    if (e.list && count > MAX_LIST_ARGUMENTS) {
      fault(ZRZ_ERROR_ARGUMENT_COUNT, start,
            name + " takes at most " + std::to_string(MAX_LIST_ARGUMENTS) +
                " arguments here (LibreOffice reads no more), not " + std::to_string(count));
    }
    if (count >= e.min_arguments && count <= e.max_arguments) return;
    std::string takes = e.min_arguments == e.max_arguments
                            ? std::to_string(e.min_arguments)
                            : std::to_string(e.min_arguments) + " or more";
    fault(ZRZ_ERROR_ARGUMENT_COUNT, start,
          name + " takes " + takes + " argument" + (e.max_arguments == 1 ? "" : "s") + ", not " +
              std::to_string(count));
  }

  Shape lotus_call() {
    const std::size_t start = at_;
    ++at_;
    std::size_t end = at_;
    if (end < text_.size() && text_[end] == '@') {
      ++end;
    } else {
      while (end < text_.size() && is_word(text_[end])) ++end;
    }
    const std::string_view name = text_.substr(at_, end - at_);
    if (name.empty()) expected("a function's name");
    const Entry* e = lotus_function(name);
    if (e == nullptr) {
      std::string what(1, '@');
      what += upper(name);
      what += " is no function of Lotus 1-2-3 release 2";
      fault(ZRZ_ERROR_UNKNOWN_FUNCTION, start, what);
    }
    at_ = end;
    const int count = at_char('(') ? arguments() : 0;
    std::string shown(1, '@');
    shown += e->lotus;
    check_count(*e, count, start, shown);
    emit_call(*e, count);
    return Shape{};
  }

  void emit_call(const Entry& e, int count) {
    emit(e.code);
    if (e.list) emit(static_cast<uint8_t>(count));
    track_call(count);
  }

  Shape common_call(const std::string& name, std::size_t start, bool call) {
    if (name == "AND" || name == "OR") return common_logic(name, start);
    if (name == "NOT") {
      if (!at_char('(')) expected("'('");
      const Nested nested(*this);
      ++at_;
      skip_spaces();
      const std::size_t operand_at = at_;
      const Shape operand = expression(0);
      if (!at_char(')')) {
        if (at_char(',')) fault(ZRZ_ERROR_ARGUMENT_COUNT, start, "NOT takes 1 argument");
        expected("')'");
      }
      ++at_;
      return prefix(*entry_of(opcode::NOT), operand, operand_at);
    }
    const Entry* e = common_function(name);
    if (e == nullptr) {
      const Entry* lotus = lotus_function(name);
      fault(ZRZ_ERROR_UNKNOWN_FUNCTION, start,
            lotus != nullptr
                ? name + " of today's spreadsheets differs from @" + std::string(lotus->lotus) +
                      ", which Lotus notation writes as it is"
                : name + " is no function of Lotus 1-2-3 release 2");
    }
    const int count = call ? arguments() : 0;
    check_count(*e, count, start, name);
    emit_call(*e, count);
    return Shape{};
  }

  // AND(a, b, c) is a#AND#b#AND#c, with parentheses where Lotus needs them.
  Shape common_logic(const std::string& name, std::size_t start) {
    const Entry& op = *entry_of(name == "AND" ? opcode::AND : opcode::OR);
    const Nested nested(*this);
    ++at_;  // the (
    skip_spaces();
    std::size_t left_at = at_;
    Shape left = expression(0);
    int count = 1;
    while (at_char(',')) {
      ++at_;
      left = infix(op, left, left_at);
      ++count;
    }
    if (!at_char(')')) expected("',' or ')'");
    ++at_;
    if (count < 2) {
      fault(ZRZ_ERROR_ARGUMENT_COUNT, start,
            name + " takes 2 or more arguments (Lotus has no " + name + " of one)");
    }
    not_a_range(left, left_at);
    return left;
  }

  std::string_view text_;
  int32_t row_;
  int32_t column_;
  std::size_t at_ = 0;
  bool common_ = false;
  bool leftmost_ = true;  // nothing of the Lotus text is written yet
  int nesting_ = 0;
  std::vector<int> depths_;
  std::size_t parts_ = 0;
  std::vector<uint8_t> code_;
};

}  // namespace

Compiled compile(std::string_view text, uint16_t row, uint16_t column) {
  Compiled result;
  try {
    result.code = Compiler(text, row, column).run();
  } catch (const Fault& f) {
    result.error = f.error;
    result.position = f.position;
    result.message = f.message;
  }
  return result;
}

}  // namespace zrz::formulas
