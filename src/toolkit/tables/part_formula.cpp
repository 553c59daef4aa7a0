/*
 * Rewrites a formula's text in one pass: formula_in_part() copies characters through and cuts out
 * runs of name characters, reference_of() reads a run as a column and row from 0 or refuses it,
 * and the shifted place is written back with column_letters(). Runs that are no reference, such as
 * numbers and function names, are copied unchanged. The first reference outside the part ends the
 * pass without a result.
 */
#include "toolkit/tables/part_formula.h"

namespace zrz::plaintext {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '$' || c == '.';
}

struct Reference {
  bool absolute_column = false;
  bool absolute_row = false;
  int64_t column = 0;  // from 0
  int64_t row = 0;     // from 0
};

// A cell reference, the whole of a name: $?letters(1-2)$?digits.
std::optional<Reference> reference_of(std::string_view name) {
  Reference r;
  std::size_t i = 0;
  if (i < name.size() && name[i] == '$') r.absolute_column = (++i, true);
  const std::size_t letters = i;
  while (i < name.size() && is_letter(name[i])) {
    const char c = static_cast<char>(name[i] & ~0x20);
    // Letters count as digits from 1 to 26, so AB gives 1 * 26 + 2 = 28, and the decrement below
    // makes it column 27.
    r.column = r.column * 26 + (c - 'A' + 1);
    ++i;
  }
  if (i == letters || i - letters > 2) return std::nullopt;
  --r.column;
  if (i < name.size() && name[i] == '$') r.absolute_row = (++i, true);
  const std::size_t digits = i;
  // A tenth digit stays unread, so the length test below refuses the name.
  while (i < name.size() && is_digit(name[i]) && i - digits < 9) {
    r.row = r.row * 10 + (name[i] - '0');
    ++i;
  }
  if (i == digits || i != name.size() || r.row == 0) return std::nullopt;
  --r.row;
  return r;
}

std::string column_letters(int64_t column) {
  std::string s;
  for (int64_t c = column + 1; c > 0; c = (c - 1) / 26) {
    s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return s;
}

}  // namespace

std::optional<std::string> formula_in_part(std::string_view text, const PartPlace& part) {
  std::string out;
  out.reserve(text.size() + 8);
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // A doubled quote inside a string flips the flag twice and leaves it set.
    if (c == '"') in_string = !in_string;
    if (in_string || c == '"' || !is_name_char(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_name_char(text[end])) ++end;
    const std::string_view name = text.substr(i, end - i);
    // A function's name (LOG10 before its parenthesis) is none.
    const bool call = end < text.size() && text[end] == '(';
    const std::optional<Reference> r = call ? std::nullopt : reference_of(name);
    if (!r) {
      out += name;
      i = end;
      continue;
    }
    int64_t row = r->row - part.first_row;
    if (part.header && part.first_row > 0 && r->row == 0) row = 0;
    // With a repeated header and first_row 99, A101 (row 100) becomes A2 and A1 stays A1, but A100
    // would land on the header's row and is refused.
    if (part.header && part.first_row > 0 && r->row > 0 && row <= 0) return std::nullopt;
    const int64_t column = r->column - part.first_column;
    if (row < 0 || row >= part.rows || column < 0 || column >= part.columns) return std::nullopt;
    out += r->absolute_column ? "$" : "";
    out += column_letters(column);
    out += r->absolute_row ? "$" : "";
    out += std::to_string(row + 1);
    i = end;
  }
  return out;
}

}  // namespace zrz::plaintext
