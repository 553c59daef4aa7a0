#include "worksheet/number_format.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace zrz {
namespace {

// Characters a number may be written with (the label prefix included).
constexpr const char* NUMBER_CHARACTERS = "\\^\"'<>()+-0123456789.,Ee% ";
// Characters that decide the format, in the order they are tried.
constexpr const char* FORMAT_KEYS = "%e$,-+<(";
constexpr int FORMAT_KEY_COUNT = 8;
// Characters a cleaned number keeps.
constexpr const char* CLEAN_CHARACTERS = "+-0123456789.e";

constexpr double PERCENT_SCALE = 0.01;
static_assert(std::bit_cast<uint64_t>(PERCENT_SCALE) == 0x3F847AE147AE147BULL);

constexpr uint8_t FORMAT_FIXED = 0x80;
constexpr uint8_t FORMAT_SCIENTIFIC = 0x90;
constexpr uint8_t FORMAT_CURRENCY = 0xA0;
constexpr uint8_t FORMAT_PERCENT = 0xB0;
constexpr uint8_t FORMAT_COMMA = 0xC0;
// The decimal count has the four low bits of the format byte.
constexpr int16_t MAX_DECIMALS = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when c is a character of s; the terminating NUL never counts.
bool contains(const char* s, char c) { return c != '\0' && std::strchr(s, c) != nullptr; }

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int16_t count_of(const char* text, char c) {
  int16_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == c) ++n;
  }
  return n;
}

void remove_at(char* p) { std::memmove(p, p + 1, std::strlen(p + 1) + 1); }

// Removes every character of text for which keep(c) is false.
template <typename Keep>
void filter(char* text, Keep keep) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (keep(*in)) *out++ = *in;
  }
  *out = '\0';
}

// Reads the longest beginning of text of the form [sign] digits [. digits]
// [e [sign] digits], at least one digit before the exponent. A text without
// such a beginning reads as 0.
std::optional<double> read_decimal(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* const start = p;
  bool has_digits = false;
  while (is_digit(*p)) {
    ++p;
    has_digits = true;
  }
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) {
      ++p;
      has_digits = true;
    }
  }
  if (!has_digits) return 0.0;
  if (*p == 'e') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(start, p, value, std::chars_format::general);
  // A value beyond the largest double, or one so small that it would lose
  // precision as a subnormal or vanish to zero, is out of range: the cell
  // then stays a label rather than carry a value other than the one written.
  if (result.ec != std::errc{} || result.ptr != p) return std::nullopt;
  if (value != 0.0 && std::fabs(value) < DBL_MIN) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

int16_t is_number_text(NumberState& state, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (!contains(NUMBER_CHARACTERS, *p) && !contains(state.currency_text, to_lower(*p))) {
      return 0;
    }
  }

  // The decimal separator: with one comma and several periods (or the
  // reverse) the single one is decimal; with one of each, the later one.
  const int16_t commas = count_of(text, ',');
  const int16_t periods = count_of(text, '.');
  if (commas == 1 && periods >= 2) {
    state.decimal_comma = 1;
  } else if (commas >= 2 && periods == 1) {
    state.decimal_comma = 0;
  } else if (commas >= 2 && periods >= 2) {
    return 0;
  } else if (commas == 1 && periods == 1) {
    state.decimal_comma = std::strchr(text, ',') > std::strchr(text, '.') ? 1 : 0;
  } else {
    state.decimal_comma = state.default_decimal_comma;
  }

  const char* first_digit = text;
  while (*first_digit != '\0' && !is_digit(*first_digit)) ++first_digit;
  if (*first_digit == '\0') return 0;

  // A minus after a digit makes a hyphenated code (a date, a telephone
  // number), unless an exponent follows the first digit too.
  const char* rest = first_digit + 1;
  if (std::strchr(rest, '-') != nullptr && std::strchr(rest, 'e') == nullptr &&
      std::strchr(rest, 'E') == nullptr) {
    return 0;
  }
  return 1;
}

NumberFormat choose_number_format(const NumberState& state, char* text) {
  const char decimal_char = state.decimal_comma == 1 ? ',' : '.';
  const char thousands_char = state.decimal_comma == 1 ? '.' : ',';

  int16_t decimals = 0;
  if (const char* p = std::strchr(text, decimal_char); p != nullptr) {
    for (++p; is_digit(*p) && decimals < MAX_DECIMALS; ++p) ++decimals;
  }
  const auto with_decimals = [decimals](uint8_t type) {
    return static_cast<uint8_t>(type | static_cast<uint8_t>(decimals));
  };

  NumberFormat format{with_decimals(FORMAT_FIXED), 0};

  const bool single_currency_char =
      state.currency_text[0] != '\0' && state.currency_text[1] == '\0';
  if (!single_currency_char && std::strstr(text, state.currency_text) != nullptr) {
    format.format_byte = with_decimals(FORMAT_CURRENCY);
    return format;
  }

  char keys[FORMAT_KEY_COUNT + 1];
  std::memcpy(keys, FORMAT_KEYS, sizeof keys);
  keys[3] = thousands_char;
  if (single_currency_char) keys[2] = state.currency_text[0];
  const char currency_char = keys[2];

  for (int i = 0; i < FORMAT_KEY_COUNT; ++i) {
    const char key = keys[i];
    char* found = std::strchr(text, key);
    if (found == nullptr) continue;
    // The literal keys win over a currency character equal to one of them.
    switch (key) {
      case '%':
        format.format_byte = with_decimals(FORMAT_PERCENT);
        format.percent = 1;
        break;
      case 'e':
        format.format_byte = with_decimals(FORMAT_SCIENTIFIC);
        break;
      case '-':
      case '+':
        break;
      case '<':
      case '(':
        *found = '-';
        break;
      default:
        format.format_byte = with_decimals(key == currency_char ? FORMAT_CURRENCY : FORMAT_COMMA);
        break;
    }
    return format;
  }
  return format;
}

std::optional<double> number_value(const NumberState& state, char* text, int16_t percent) {
  if (state.decimal_comma == 1) {
    filter(text, [](char c) { return c != '.'; });
    if (char* comma = std::strchr(text, ','); comma != nullptr) *comma = '.';
  }

  // The first e is an exponent only next to a digit or before a sign;
  // otherwise it is part of a word (a currency name) and goes.
  if (char* e = std::strchr(text, 'e'); e != nullptr) {
    const bool digit_before = e != text && is_digit(e[-1]);
    const bool exponent_after = is_digit(e[1]) || e[1] == '+' || e[1] == '-';
    if (!digit_before && !exponent_after) remove_at(e);
  }

  filter(text, [](char c) { return contains(CLEAN_CHARACTERS, c); });

  std::optional<double> value = read_decimal(text);
  if (value && percent == 1) *value *= PERCENT_SCALE;
  return value;
}

}  // namespace zrz
