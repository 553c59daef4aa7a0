#include "worksheet/number_format.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

namespace zrz {
namespace {

// Characters a number may be written with (the label prefix included).
constexpr const char* NUMBER_CHARACTERS = "\\^\"'<>()+-0123456789.,Ee% ";
// Characters that decide the format, in the order they are tried; the
// conversion's currency character and thousands separator take the places
// CURRENCY_KEY and THOUSANDS_KEY.
constexpr const char* FORMAT_KEYS = "%e$,-+<(";
constexpr int FORMAT_KEY_COUNT = 8;
constexpr int CURRENCY_KEY = 2;
constexpr int THOUSANDS_KEY = 3;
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

// What a character is to the number rules, as bits, one table lookup per
// character. The low eight bits are its places among the fixed format keys;
// the two count fields add up its comma or period by adding its bits.
constexpr uint64_t KEY_PLACES = 0xFF;
constexpr uint64_t COMMA_COUNT = uint64_t{1} << 8;
constexpr uint64_t PERIOD_COUNT = uint64_t{1} << 24;
constexpr uint64_t COUNT_FIELDS = 0xFFFFFFFF00ULL;  // two fields of 16 bits
constexpr int COUNT_BITS = 16;
constexpr uint64_t MINUS = uint64_t{1} << 40;
constexpr uint64_t EXPONENT_LETTER = uint64_t{1} << 41;  // e or E
constexpr uint64_t DIGIT = uint64_t{1} << 42;
constexpr uint64_t NUMBER_CHARACTER = uint64_t{1} << 43;  // one of NUMBER_CHARACTERS
constexpr uint64_t CLEAN_CHARACTER = uint64_t{1} << 44;   // one of CLEAN_CHARACTERS

class CharacterClasses {
 public:
  constexpr CharacterClasses() {
    for (const char* p = NUMBER_CHARACTERS; *p != '\0'; ++p) add(*p, NUMBER_CHARACTER);
    for (const char* p = CLEAN_CHARACTERS; *p != '\0'; ++p) add(*p, CLEAN_CHARACTER);
    for (char c = '0'; c <= '9'; ++c) add(c, DIGIT);
    add(',', COMMA_COUNT);
    add('.', PERIOD_COUNT);
    add('-', MINUS);
    add('e', EXPONENT_LETTER);
    add('E', EXPONENT_LETTER);
    for (int i = 0; i < FORMAT_KEY_COUNT; ++i) {
      if (i == CURRENCY_KEY || i == THOUSANDS_KEY) continue;
      add(FORMAT_KEYS[i], uint64_t{1} << i);
    }
    // The format is chosen on the text in lower case.
    add('E', uint64_t{1} << 1);
  }
  constexpr uint64_t operator()(char c) const { return bits_[static_cast<uint8_t>(c)]; }

 private:
  constexpr void add(char c, uint64_t bit) { bits_[static_cast<uint8_t>(c)] |= bit; }
  uint64_t bits_[256] = {};
};

constexpr CharacterClasses class_of;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when c is a character of s; the terminating NUL never counts.
bool contains(const char* s, char c) {
  if (c == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s == c) return true;
  }
  return false;
}

// Whether the currency text of several characters (or none) occurs in the
// text turned to lower case. The empty one occurs in every text.
bool has_currency_text(const char* text, std::size_t length, const char* currency) {
  const std::size_t n = std::strlen(currency);
  for (std::size_t at = 0; at + n <= length; ++at) {
    std::size_t i = 0;
    while (i < n && to_lower(text[at + i]) == currency[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// The digits after the first decimal separator, at most MAX_DECIMALS.
int16_t decimal_count(const char* text, std::size_t length, char decimal_char) {
  const auto* p = static_cast<const char*>(std::memchr(text, decimal_char, length));
  if (p == nullptr) return 0;
  const char* const end = text + length;
  int16_t decimals = 0;
  for (++p; p < end && is_digit(*p) && decimals < MAX_DECIMALS; ++p) ++decimals;
  return decimals;
}

NumberText label() { return NumberText{false, false, 0, false, 0}; }

// The format of a number text: its decimal count, and the first format key
// that occurs in it.
NumberText choose_format(const NumberState& state, const char* text, std::size_t length,
                         bool decimal_comma, uint64_t key_places, bool currency_char_seen,
                         bool thousands_seen) {
  const char decimal_char = decimal_comma ? ',' : '.';
  const int16_t decimals = decimal_count(text, length, decimal_char);
  const auto with_decimals = [decimals](uint8_t type) {
    return static_cast<uint8_t>(type | static_cast<uint8_t>(decimals));
  };
  NumberText number{true, decimal_comma, with_decimals(FORMAT_FIXED), false, 0};

  const char* const currency = state.currency_text;
  const bool single_currency_char = currency[0] != '\0' && currency[1] == '\0';
  if (!single_currency_char && has_currency_text(text, length, currency)) {
    number.format_byte = with_decimals(FORMAT_CURRENCY);
    return number;
  }

  uint64_t present = key_places;
  if (currency_char_seen) present |= uint64_t{1} << CURRENCY_KEY;
  if (thousands_seen) present |= uint64_t{1} << THOUSANDS_KEY;
  if (present == 0) return number;

  const char currency_char = single_currency_char ? currency[0] : FORMAT_KEYS[CURRENCY_KEY];
  const int place = std::countr_zero(present);
  const char key = place == CURRENCY_KEY    ? currency_char
                   : place == THOUSANDS_KEY ? (decimal_comma ? '.' : ',')
                                            : FORMAT_KEYS[place];
  // The literal keys win over a currency character equal to one of them.
  switch (key) {
    case '%':
      number.format_byte = with_decimals(FORMAT_PERCENT);
      number.percent = true;
      break;
    case 'e':
      number.format_byte = with_decimals(FORMAT_SCIENTIFIC);
      break;
    case '-':
    case '+':
      break;
    case '<':
    case '(':
      number.minus_key = key;
      break;
    default:
      number.format_byte = with_decimals(key == currency_char ? FORMAT_CURRENCY : FORMAT_COMMA);
      break;
  }
  return number;
}

// The decimal value of the longest beginning of [begin, end) of the form
// [sign] digits [. digits] [e [sign] digits], at least one digit before the
// exponent; a text without such a beginning reads as 0. The value is the
// nearest double to the decimal, as std::from_chars reads it; where the
// digits and the power of ten are both exact doubles, one multiplication or
// division gives that same nearest double, and from_chars is spared.
std::optional<double> read_decimal(const char* begin, const char* end) {
  const char* p = begin;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  const char* const start = p;
  uint64_t mantissa = 0;
  int digit_count = 0;
  int fraction_digits = 0;
  while (p < end && is_digit(*p)) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    ++digit_count;
    ++p;
  }
  if (p < end && *p == '.') {
    ++p;
    while (p < end && is_digit(*p)) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      ++digit_count;
      ++fraction_digits;
      ++p;
    }
  }
  if (digit_count == 0) return 0.0;
  int exponent = 0;
  int exponent_digits = 0;
  if (p < end && *p == 'e') {
    const char* q = p + 1;
    const bool exponent_negative = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q < end && is_digit(*q)) {
      while (q < end && is_digit(*q)) {
        if (exponent_digits < 6) exponent = exponent * 10 + (*q - '0');
        ++exponent_digits;
        ++q;
      }
      if (exponent_negative) exponent = -exponent;
      p = q;
    }
  }
  // Powers of ten a double holds exactly, and the largest exact integer.
  static constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t EXACT_INTEGER_LIMIT = uint64_t{1} << 53;
  double value = 0.0;
  const int scale = exponent - fraction_digits;
  if (digit_count <= 19 && exponent_digits < 6 && mantissa <= EXACT_INTEGER_LIMIT &&
      (mantissa == 0 || (scale >= -22 && scale <= 22))) {
    value = static_cast<double>(mantissa);
    if (mantissa != 0)
      value = scale < 0 ? value / EXACT_POWERS[-scale] : value * EXACT_POWERS[scale];
  } else {
    const auto result = std::from_chars(start, p, value, std::chars_format::general);
    // A value beyond the largest double, or one whose nonzero digits round
    // to 0, is out of range: the cell then stays a label rather than carry
    // a value other than the one written. A subnormal is the nearest double
    // to its text like any other and is read as it is.
    if (result.ec != std::errc{} || result.ptr != p) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

NumberText examine_number_text(const NumberState& state, const char* text, std::size_t length) {
  // One pass gathers what the decision and the format need: every character
  // allowed, the commas and periods counted, whether there is a digit and
  // whether a minus or an exponent letter follows the first one, which
  // format keys occur.
  const char* const currency = state.currency_text;
  const char currency_char =
      currency[0] != '\0' && currency[1] == '\0' ? currency[0] : FORMAT_KEYS[CURRENCY_KEY];
  uint64_t counts = 0;       // commas and periods
  uint64_t key_places = 0;   // the fixed format keys that occur
  uint64_t watched = 0;      // MINUS and EXPONENT_LETTER once a digit has been seen
  uint64_t after_digit = 0;  // which of the two followed the first digit
  bool currency_char_seen = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char ch = text[i];
    const uint64_t k = class_of(ch);
    const char lower = to_lower(ch);
    if ((k & NUMBER_CHARACTER) == 0 && !contains(currency, lower)) return label();
    currency_char_seen |= lower == currency_char;
    counts += k & COUNT_FIELDS;
    key_places |= k & KEY_PLACES;
    after_digit |= k & watched;
    watched |= (k & DIGIT) != 0 ? MINUS | EXPONENT_LETTER : 0;
  }
  constexpr uint64_t COUNT_MASK = (uint64_t{1} << COUNT_BITS) - 1;
  const auto commas = static_cast<int>((counts >> 8) & COUNT_MASK);
  const auto periods = static_cast<int>((counts >> 24) & COUNT_MASK);

  // The decimal separator: with one comma and several periods (or the
  // reverse) the single one is decimal; with one of each, the later one.
  bool decimal_comma = false;
  if (commas == 1 && periods >= 2) {
    decimal_comma = true;
  } else if (commas >= 2 && periods == 1) {
    decimal_comma = false;
  } else if (commas >= 2 && periods >= 2) {
    return label();
  } else if (commas == 1 && periods == 1) {
    decimal_comma = std::memchr(text, ',', length) > std::memchr(text, '.', length);
  } else {
    decimal_comma = state.default_decimal_comma == 1;
  }

  if (watched == 0) return label();  // no digit

  // A minus after a digit makes a hyphenated code (a date, a telephone
  // number), unless an exponent follows the first digit too.
  if ((after_digit & MINUS) != 0 && (after_digit & EXPONENT_LETTER) == 0) return label();

  const bool thousands_seen = decimal_comma ? periods > 0 : commas > 0;
  return choose_format(state, text, length, decimal_comma, key_places, currency_char_seen,
                       thousands_seen);
}

std::optional<double> read_number_value(const NumberText& number, const char* text,
                                        std::size_t length, char* digits) {
  // The text as the plain number reads it, one character at a time: the
  // first '<' or '(' that stands for a minus is one, letters are in lower
  // case, and with a decimal comma every period goes and the first comma is
  // the decimal point.
  const char* const minus_at =
      number.minus_key != 0 ? static_cast<const char*>(std::memchr(text, number.minus_key, length))
                            : nullptr;
  bool comma_seen = false;
  auto as_read = [&](std::size_t i, bool& skip) {
    char ch = text + i == minus_at ? '-' : to_lower(text[i]);
    skip = false;
    if (number.decimal_comma) {
      if (ch == '.') {
        skip = true;
      } else if (ch == ',' && !comma_seen) {
        ch = '.';
        comma_seen = true;
      }
    }
    return ch;
  };
  // The neighbour after position i as the plain number sees it: the periods
  // that go under a decimal comma are passed over. A comma there would be
  // the decimal point or go, and is neither a digit nor a sign either way.
  auto next_after = [&](std::size_t i) -> char {
    std::size_t j = i + 1;
    while (number.decimal_comma && j < length && text[j] == '.') ++j;
    if (j >= length) return '\0';
    return text + j == minus_at ? '-' : text[j];
  };

  // The first e is an exponent only next to a digit or before a sign;
  // otherwise it is part of a word (a currency name) and goes. Every
  // character a plain number is not written with goes as well.
  char* out = digits;
  char before = '\'';  // the label prefix stands before the text
  bool e_seen = false;
  for (std::size_t i = 0; i < length; ++i) {
    bool skip = false;
    const char ch = as_read(i, skip);
    if (skip) continue;
    bool keep = (class_of(ch) & CLEAN_CHARACTER) != 0;
    if (ch == 'e' && !e_seen) {
      e_seen = true;
      const char after = next_after(i);
      const bool digit_before = is_digit(before);
      const bool exponent_after = is_digit(after) || after == '+' || after == '-';
      if (!digit_before && !exponent_after) keep = false;
    }
    before = ch;
    if (keep) *out++ = ch;
  }
  *out = '\0';

  std::optional<double> value = read_decimal(digits, out);
  if (value && number.percent) *value *= PERCENT_SCALE;
  return value;
}

}  // namespace zrz
