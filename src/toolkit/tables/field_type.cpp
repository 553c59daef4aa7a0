#include "toolkit/tables/field_type.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/number_text.h"

namespace zrz::plaintext {
namespace {

constexpr std::size_t MAX_SIGNIFICANT = 15;
constexpr std::size_t MAX_DECIMAL_SIGNIFICANT = 17;
// Room for the cleaned digits of a number; a longer one (hundreds of zeros
// after the point) stays a label.
constexpr std::size_t CLEANED_CAPACITY = 96;

constexpr std::array<std::string_view, 4> CURRENCIES{"$", "\u20AC", "\u00A3", "\u00A5"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Moves past a currency symbol at the start of s, and the spaces between it
// and the number; false when s starts with none.
bool take_currency_prefix(std::string_view& s, const TypeOptions& options) {
  // Every symbol starts with '$' or a byte of a longer character, or is the
  // user's own.
  if (s.empty() || (s.front() != '$' && static_cast<uint8_t>(s.front()) < 0x80 &&
                    (options.currency.empty() || s.front() != options.currency.front()))) {
    return false;
  }
  auto take = [&](std::string_view symbol) {
    if (symbol.empty() || !s.starts_with(symbol)) return false;
    s.remove_prefix(symbol.size());
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return true;
  };
  for (const std::string_view c : CURRENCIES) {
    if (take(c)) return true;
  }
  return take(options.currency);
}

bool take_currency_suffix(std::string_view& s, const TypeOptions& options) {
  if (s.empty() || (s.back() != '$' && static_cast<uint8_t>(s.back()) < 0x80 &&
                    (options.currency.empty() || s.back() != options.currency.back()))) {
    return false;
  }
  auto take = [&](std::string_view symbol) {
    if (symbol.empty() || !s.ends_with(symbol)) return false;
    s.remove_suffix(symbol.size());
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return true;
  };
  for (const std::string_view c : CURRENCIES) {
    if (take(c)) return true;
  }
  return take(options.currency);
}

// The digits of a number as from_chars reads them.
class Cleaned {
 public:
  bool push(char c) {
    if (size_ == text_.size()) return false;
    text_[size_++] = c;
    return true;
  }
  std::optional<double> value() const {
    if (const auto quick = exact_quotient()) return *quick;
    double v = 0;
    const auto [end, ec] = number_text::read_double(text_.data(), text_.data() + size_, v);
    if (ec != std::errc{} || end != text_.data() + size_ || !std::isfinite(v)) return std::nullopt;
    return v;  // -0 stays the negative zero written, as Python and pandas read it
  }

 private:
  // Digits without an exponent, at most 15 of them: the integer of the
  // digits and the power of ten are both exact doubles, so their quotient
  // is the double nearest to the number, as from_chars gives it.
  std::optional<double> exact_quotient() const {
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = 0;
    const bool negative = size_ > 0 && text_[0] == '-';
    if (negative) ++i;
    uint64_t digits = 0;
    int count = 0;
    int decimals = -1;  // digits after the point, once one is seen
    for (; i < size_; ++i) {
      const char c = text_[i];
      if (c == '.' && decimals < 0) {
        decimals = 0;
        continue;
      }
      if (!is_digit(c) || ++count > 15) return std::nullopt;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    }
    if (count == 0) return std::nullopt;
    const double v = static_cast<double>(digits) / POWERS[decimals < 0 ? 0 : decimals];
    return negative ? -v : v;
  }

  // Only the first size_ bytes are ever read: not cleared, as a number
  // costs no more than its digits.
  std::array<char, CLEANED_CAPACITY> text_;
  std::size_t size_ = 0;
};

struct Mantissa {
  std::size_t decimals = 0;
  std::size_t significant = 0;  // from the first digit that is not 0
  bool grouped = false;
  bool padded = false;  // zeros before the first digit of the integer part
};

// Reads digits, thousands groups and decimals from the start of s into out;
// nothing when they are not one number. How many significant digits a
// number may have is for the caller, who sees the whole notation.
std::optional<Mantissa> read_mantissa(std::string_view& s, char group, char point, Cleaned& out) {
  Mantissa m;
  std::size_t i = 0;
  auto digit = [&](char c) {
    if (m.significant > 0 || c != '0') ++m.significant;
    return out.push(c);
  };
  while (i < s.size() && is_digit(s[i])) {
    if (!digit(s[i])) return std::nullopt;
    ++i;
  }
  const std::size_t leading = i;
  m.padded = leading > 1 && s[0] == '0';
  if (leading > 0 && i < s.size() && s[i] == group) {
    if (leading > 3 || s[0] == '0') return std::nullopt;
    m.grouped = true;
    while (i < s.size() && s[i] == group) {
      if (s.size() - i < 4) return std::nullopt;
      for (std::size_t k = 1; k <= 3; ++k) {
        if (!is_digit(s[i + k]) || !digit(s[i + k])) return std::nullopt;
      }
      i += 4;
      if (i < s.size() && is_digit(s[i])) return std::nullopt;
    }
  }
  std::size_t integer_digits = i;
  if (i < s.size() && s[i] == point) {
    ++i;
    if (!out.push('.')) return std::nullopt;
    while (i < s.size() && is_digit(s[i])) {
      if (!digit(s[i])) return std::nullopt;
      ++i;
      ++m.decimals;
    }
    // "5." is 5, as every spreadsheet reads it; a lone "." is no number.
    if (m.decimals == 0 && integer_digits == 0) return std::nullopt;
  }
  if (integer_digits == 0 && m.decimals == 0) return std::nullopt;
  s.remove_prefix(i);
  return m;
}

struct Exponent {
  bool present = false;
  bool sign = false;          // "+" or "-" written
  bool leading_zero = false;  // "E01", "E00"
};

// Reads "e", a sign and digits from the start of s; false when s holds an
// exponent marker without digits.
bool read_exponent(std::string_view& s, Exponent& e, Cleaned& out) {
  e = {};
  if (s.empty() || (s[0] != 'e' && s[0] != 'E')) return true;
  std::size_t i = 1;
  if (!out.push('e')) return false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (!out.push(s[i])) return false;
    e.sign = true;
    ++i;
  }
  const std::size_t first = i;
  while (i < s.size() && is_digit(s[i])) {
    if (!out.push(s[i])) return false;
    ++i;
  }
  if (i == first) return false;
  e.present = true;
  e.leading_zero = i - first > 1 && s[first] == '0';
  s.remove_prefix(i);
  return true;
}

// Whether a number of this many digits, in this notation, is one: a
// decimal of up to 17 significant digits is (every double is written so,
// and reads back as itself); a whole number of more than 15, or one padded
// with zeros, is an identifier (a card number, the digits of an account)
// whose digits a double would not keep. Codes of digits and "E" (code
// points as 0E01 or 1E00) are no numbers either: a zero before an exponent,
// or an exponent padded with a zero, unless a sign shows it written as a
// number (0.000000e+00, 1.5E+03).
bool digits_allowed(const Mantissa& m, const Exponent& e) {
  const bool decimal = m.decimals > 0;
  if (m.padded && (!decimal || e.present)) return false;
  if (m.significant > (decimal && !m.padded ? MAX_DECIMAL_SIGNIFICANT : MAX_SIGNIFICANT)) {
    return false;
  }
  if (e.present && !e.sign && (m.significant == 0 || e.leading_zero)) return false;
  return true;
}

uint8_t with_decimals(uint8_t type, std::size_t decimals) {
  // More decimals than a format holds would show zeros: the general format
  // shows the value.
  if (decimals > cell_format::MAX_DECIMALS) return cell_format::GENERAL;
  return static_cast<uint8_t>(type | decimals);
}

// Days from 1970-01-01 to a date of the civil calendar.
constexpr long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr long LOTUS_DAY_ZERO = days_from_civil(1899, 12, 31);
static_assert(days_from_civil(1900, 3, 1) - LOTUS_DAY_ZERO + 1 == 61);

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr std::array<int, 12> DAYS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

std::optional<double> lotus_serial(int y, int m, int d) {
  if (y < 1900 || y > 2099 || m < 1 || m > 12 || d < 1) return std::nullopt;
  // 1-2-3 counts a 29 February 1900, so every later date is one day on.
  if (y == 1900 && m == 2 && d == 29) return 60.0;
  if (d > days_in_month(y, m)) return std::nullopt;
  const long serial = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
                      LOTUS_DAY_ZERO + (y == 1900 && m <= 2 ? 0 : 1);
  return static_cast<double>(serial);
}

// Reads exactly `count` digits (or, when `up_to`, one to `count`) from s.
bool read_int(std::string_view& s, std::size_t count, bool up_to, int& value) {
  std::size_t i = 0;
  value = 0;
  while (i < count && i < s.size() && is_digit(s[i])) value = value * 10 + (s[i++] - '0');
  if (i == 0 || (!up_to && i != count)) return false;
  if (i < s.size() && is_digit(s[i])) return false;
  s.remove_prefix(i);
  return true;
}

bool take(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff" (any number of digits after the
// point, as databases write them) as the fraction of a day.
std::optional<double> time_of(std::string_view s) {
  int h = 0, m = 0, sec = 0;
  if (!read_int(s, 2, false, h) || !take(s, ':') || !read_int(s, 2, false, m)) return std::nullopt;
  double fraction = 0;
  if (take(s, ':')) {
    if (!read_int(s, 2, false, sec)) return std::nullopt;
    if (!s.empty() && s[0] == '.') {
      std::size_t i = 1;
      while (i < s.size() && is_digit(s[i])) ++i;
      if (i == 1) return std::nullopt;
      // ".250" read as the standard library reads it.
      number_text::read_double(s.data(), s.data() + i, fraction);
      s.remove_prefix(i);
    }
  }
  if (!s.empty() || h > 23 || m > 59 || sec > 59) return std::nullopt;
  return (h * 3600 + m * 60 + sec + fraction) / 86400.0;
}

// Whether the digits at the start of t are followed by '-', '/' or ':'.
bool digits_then_separator(std::string_view t) {
  std::size_t i = 1;
  while (i < t.size() && is_digit(t[i])) ++i;
  return i < t.size() && (t[i] == '-' || t[i] == '/' || t[i] == ':');
}

}  // namespace

std::optional<DateOrder> date_order_named(std::string_view name) {
  if (name == "dmy") return DateOrder::dmy;
  if (name == "mdy") return DateOrder::mdy;
  if (name == "ymd") return DateOrder::ymd;
  return std::nullopt;
}

std::optional<NumberCell> number_of(std::string_view field, const TypeOptions& options) {
  std::string_view s = trimmed(field);
  const char group = options.decimal_comma ? '.' : ',';
  const char point = options.decimal_comma ? ',' : '.';
  bool parens = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    parens = true;
    s = s.substr(1, s.size() - 2);
  }
  Cleaned cleaned;
  bool negative = parens;
  bool signed_ = false;
  auto take_sign = [&] {
    if (s.empty() || (s[0] != '-' && s[0] != '+')) return true;
    if (parens || signed_) return false;
    signed_ = true;
    negative = s[0] == '-';
    s.remove_prefix(1);
    return true;
  };
  if (!take_sign()) return std::nullopt;
  const bool currency_before = take_currency_prefix(s, options);
  if (currency_before && !take_sign()) return std::nullopt;
  if (negative) cleaned.push('-');
  const auto mantissa = read_mantissa(s, group, point, cleaned);
  if (!mantissa) return std::nullopt;
  Exponent exponent;
  if (!read_exponent(s, exponent, cleaned)) return std::nullopt;
  bool percent = false;
  bool currency_after = false;
  if (!s.empty() && s.back() == '%') {
    percent = true;
    s.remove_suffix(1);
  } else if (!currency_before) {
    currency_after = take_currency_suffix(s, options);
  }
  if (!s.empty()) return std::nullopt;
  const bool currency = currency_before || currency_after;
  // One notation: an exponent goes with none of the others, a percentage
  // with no currency.
  if (exponent.present && (mantissa->grouped || currency || percent || parens)) {
    return std::nullopt;
  }
  if (percent && currency) return std::nullopt;
  if (!digits_allowed(*mantissa, exponent)) return std::nullopt;
  if (percent && (!cleaned.push('e') || !cleaned.push('-') || !cleaned.push('2')))
    return std::nullopt;
  const auto value = cleaned.value();
  if (!value) return std::nullopt;
  uint8_t type = cell_format::FIXED;
  std::size_t decimals = mantissa->decimals;
  if (exponent.present) {
    type = cell_format::SCIENTIFIC;
    // Shows the digits written: 12345e2 as 1.2345E+06.
    if (mantissa->significant > 0) decimals = mantissa->significant - 1;
  } else if (percent) {
    type = cell_format::PERCENT;
  } else if (currency) {
    type = cell_format::CURRENCY;
  } else if (mantissa->grouped || parens) {
    type = cell_format::COMMA;  // shows thousands separators and negatives in parentheses
  }
  return NumberCell{*value, with_decimals(type, decimals)};
}

std::optional<double> date_of(std::string_view field, DateOrder order) {
  std::string_view s = trimmed(field);
  int y = 0, m = 0, d = 0;
  std::string_view rest = s;
  const bool iso = read_int(rest, 4, false, y) && take(rest, '-') && read_int(rest, 2, false, m) &&
                   take(rest, '-') && read_int(rest, 2, false, d);
  if (!iso) {
    if (order == DateOrder::iso_only) return std::nullopt;
    rest = s;
    if (rest.empty()) return std::nullopt;
    int* parts[3] = {&d, &m, &y};
    if (order == DateOrder::mdy) parts[0] = &m, parts[1] = &d;
    if (order == DateOrder::ymd) parts[0] = &y, parts[2] = &d;
    char separator = 0;
    for (int k = 0; k < 3; ++k) {
      const bool year = parts[k] == &y;
      if (!read_int(rest, year ? 4 : 2, !year, *parts[k])) return std::nullopt;
      if (k == 2) break;
      if (rest.empty()) return std::nullopt;
      if (k == 0) separator = rest[0];
      if ((separator != '.' && separator != '/' && separator != '-') || !take(rest, separator)) {
        return std::nullopt;
      }
    }
  }
  auto serial = lotus_serial(y, m, d);
  if (!serial) return std::nullopt;
  if (rest.empty()) return serial;
  if (rest[0] != ' ' && !(iso && rest[0] == 'T')) return std::nullopt;
  const auto time = time_of(rest.substr(1));
  if (!time) return std::nullopt;
  return *serial + *time;
}

namespace {

// simple_number_of, built into the field typer's own pass (where its
// registers and result stay in place) as well as on its own.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline std::optional<NumberCell>
one_pass_number(std::string_view field, char group, char point) {
  // One pass, reading the value as number_of does: the digits' integer over
  // a power of ten, both exact doubles, is the double nearest to the number.
  static constexpr double POWERS[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                      1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
  const char* p = field.data();
  const char* const end = p + field.size();
  auto digit_at = [&](const char* q) { return q < end && is_digit(*q); };
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // A dollar sign before the digits, as most exports write money.
  const bool currency = p < end && *p == '$';
  if (currency) ++p;
  const char* const first = p;
  uint64_t digits = 0;
  while (digit_at(p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
  std::size_t count = static_cast<std::size_t>(p - first);
  if (count == 0 || count > MAX_SIGNIFICANT) return std::nullopt;
  // Leading zeros mark an identifier; number_of says so.
  if (count > 1 && *first == '0') return std::nullopt;
  bool grouped = false;
  if (p < end && *p == group) {
    if (count > 3 || *first == '0') return std::nullopt;
    grouped = true;
    while (p < end && *p == group) {
      if (end - p < 4 || !is_digit(p[1]) || !is_digit(p[2]) || !is_digit(p[3])) {
        return std::nullopt;
      }
      for (int k = 1; k <= 3; ++k) digits = digits * 10 + static_cast<uint64_t>(p[k] - '0');
      count += 3;
      p += 4;
    }
    if (digit_at(p) || count > MAX_SIGNIFICANT) return std::nullopt;
  }
  std::size_t decimals = 0;
  if (p < end && *p == point) {
    const char* const after = ++p;
    while (digit_at(p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    decimals = static_cast<std::size_t>(p - after);
    count += decimals;
    if (decimals == 0 || count > MAX_SIGNIFICANT) return std::nullopt;
  }
  const bool percent = p < end && *p == '%';
  if (percent) ++p;
  // A percentage with a currency is no number; number_of says so.
  if (p != end || (percent && currency)) return std::nullopt;
  const double v = static_cast<double>(digits) / POWERS[decimals + (percent ? 2 : 0)];
  const uint8_t type = percent    ? cell_format::PERCENT
                       : currency ? cell_format::CURRENCY
                       : grouped  ? cell_format::COMMA
                                  : cell_format::FIXED;
  return NumberCell{negative ? -v : v, static_cast<uint8_t>(type | static_cast<uint8_t>(decimals))};
}

}  // namespace

std::optional<NumberCell> simple_number_of(std::string_view field, char group, char point) {
  return one_pass_number(field, group, point);
}

FieldTyper::FieldTyper(TypeOptions options, Charset charset)
    : options_(std::move(options)),
      labels_(charset),
      group_(options_.decimal_comma ? '.' : ','),
      point_(options_.decimal_comma ? ',' : '.'),
      // A currency of the user's own that starts or ends with a digit could
      // take digits of a number for itself: the one pass does not know it.
      quick_numbers_(options_.currency.empty() ||
                     (!is_digit(options_.currency.front()) && !is_digit(options_.currency.back()))),
      // A currency of the user's own that starts with a digit or holds a
      // separator could follow digits itself.
      shortcut_separators_(options_.currency.empty() ||
                           (!is_digit(options_.currency.front()) &&
                            options_.currency.find_first_of("-/:") == std::string::npos)),
      some_text_(options_.no_inference ||
                 std::find(options_.text_columns.begin(), options_.text_columns.end(), true) !=
                     options_.text_columns.end()) {}

TypedField FieldTyper::type(uint32_t column, std::string_view field) {
  TypedField cell;
  if (field.empty()) return cell;
  const bool text =
      some_text_ && (options_.no_inference ||
                     (column < options_.text_columns.size() && options_.text_columns[column]));
  if (!text && quick_numbers_) {
    // Most numbers of a table are plain decimals, maybe grouped, money or a
    // percentage, which are never dates: one pass decides and reads them.
    if (const auto number = one_pass_number(field, group_, point_)) {
      cell.kind = FieldKind::number;
      cell.value = number->value;
      cell.format = number->format;
      return cell;
    }
  }
  // Quick looks at the first character spare most labels both readings:
  // a date starts with a digit and has at least 8 characters, a number
  // starts with a digit, a sign, a parenthesis, a point or a currency
  // symbol.
  // Only the spaces before the field matter here: the size is a quick bound
  // that date_of checks again.
  std::string_view t = field;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  const char first = t.empty() ? ' ' : t.front();
  const auto lead = static_cast<uint8_t>(first);
  if (!text && is_digit(first) && t.size() >= 8) {
    if (const auto serial = date_of(field, options_.dates)) {
      cell.kind = FieldKind::date;
      cell.value = *serial;
      cell.format = cell_format::DATE_DMY;
      return cell;
    }
  }
  const bool may_be_number = is_digit(first) || first == '-' || first == '+' || first == '(' ||
                             first == '.' || first == ',' || first == '$' || lead >= 0x80 ||
                             (!options_.currency.empty() && first == options_.currency.front());
  // Leading digits followed by '-', '/' or ':' (dates of other orders,
  // times, codes): after them a number can only go on with a group, a
  // point, an exponent, a percent sign, a space or a currency symbol.
  const bool date_like = shortcut_separators_ && is_digit(first) && digits_then_separator(t);
  if (!text && may_be_number && !date_like) {
    if (const auto number = number_of(field, options_)) {
      cell.kind = FieldKind::number;
      cell.value = number->value;
      cell.format = number->format;
      return cell;
    }
  }
  cell.kind = FieldKind::label;
  cell.label = labels_.encode(field);
  return cell;
}

}  // namespace zrz::plaintext
