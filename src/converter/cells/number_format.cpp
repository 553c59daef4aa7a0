#include "converter/cells/number_format.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

#include "core/number_text.h"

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
// character. The low eight bits are its places among the fixed format keys,
// so '-', '+' and the exponent letter are told by theirs.
constexpr uint32_t EXPONENT_KEY_BIT = 1u << 1;  // e, or E in lower case
constexpr uint32_t MINUS_KEY_BIT = 1u << 4;
constexpr uint32_t PLUS_KEY_BIT = 1u << 5;
constexpr uint32_t KEY_PLACES = 0xFF;
constexpr uint32_t COMMA = 1u << 8;
constexpr uint32_t PERIOD = 1u << 9;
constexpr uint32_t NUMBER_CHARACTER = 1u << 10;  // one of NUMBER_CHARACTERS
constexpr uint32_t CLEAN_CHARACTER = 1u << 11;   // one of CLEAN_CHARACTERS
constexpr uint32_t DIGIT = 1u << 12;

class CharacterClasses {
 public:
  constexpr CharacterClasses() {
    for (const char* p = NUMBER_CHARACTERS; *p != '\0'; ++p) add(*p, NUMBER_CHARACTER);
    for (const char* p = CLEAN_CHARACTERS; *p != '\0'; ++p) add(*p, CLEAN_CHARACTER);
    for (char c = '0'; c <= '9'; ++c) add(c, DIGIT);
    add(',', COMMA);
    add('.', PERIOD);
    for (int i = 0; i < FORMAT_KEY_COUNT; ++i) {
      if (i == CURRENCY_KEY || i == THOUSANDS_KEY) continue;
      add(FORMAT_KEYS[i], 1u << i);
    }
    // The format is chosen on the text in lower case.
    add('E', EXPONENT_KEY_BIT);
  }
  constexpr uint32_t operator()(char c) const { return bits_[static_cast<uint8_t>(c)]; }

 private:
  constexpr void add(char c, uint32_t bit) { bits_[static_cast<uint8_t>(c)] |= bit; }
  uint32_t bits_[256] = {};
};

constexpr CharacterClasses class_of;

static_assert(class_of('e') == (EXPONENT_KEY_BIT | NUMBER_CHARACTER | CLEAN_CHARACTER));
static_assert(class_of('-') == (MINUS_KEY_BIT | NUMBER_CHARACTER | CLEAN_CHARACTER));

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

// The label prefix that stands before every cell text: the format keys and
// the currency text are looked for in the text with it.
constexpr char LABEL_PREFIX_CHARACTER = '\'';

// Whether the currency text of several characters (or none) occurs in the
// cell text, its label prefix included, turned to lower case. The empty one
// occurs in every text; one that begins with an apostrophe may match the
// prefix.
bool has_currency_text(const char* text, std::size_t length, const char* currency) {
  const std::size_t n = std::strlen(currency);
  // The character at place at of the prefix and the text together.
  const auto at_place = [&](std::size_t at) {
    return at == 0 ? LABEL_PREFIX_CHARACTER : to_lower(text[at - 1]);
  };
  for (std::size_t at = 0; at + n <= length + 1; ++at) {
    std::size_t i = 0;
    while (i < n && at_place(at + i) == currency[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// Powers of ten a double holds exactly, and the largest integer below
// which every integer is a double.
constexpr double EXACT_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int MAX_EXACT_POWER = 22;
constexpr uint64_t EXACT_INTEGER_LIMIT = uint64_t{1} << 53;
// Digits that always fit the 64 bits of the mantissa gathered.
constexpr int MAX_GATHERED_DIGITS = 19;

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
  double value = 0.0;
  const int scale = exponent - fraction_digits;
  if (digit_count <= MAX_GATHERED_DIGITS && exponent_digits < 6 &&
      mantissa <= EXACT_INTEGER_LIMIT &&
      (mantissa == 0 || (scale >= -MAX_EXACT_POWER && scale <= MAX_EXACT_POWER))) {
    value = static_cast<double>(mantissa);
    if (mantissa != 0)
      value = scale < 0 ? value / EXACT_POWERS[-scale] : value * EXACT_POWERS[scale];
  } else {
    const auto result = number_text::read_double(start, p, value);
    // A value beyond the largest double, or one whose nonzero digits round
    // to 0, is out of range: the cell then stays a label rather than carry
    // a value other than the one written. A subnormal is the nearest double
    // to its text like any other and is read as it is.
    if (result.ec != std::errc{} || result.ptr != p) return std::nullopt;
  }
  return negative ? -value : value;
}

// What the one pass over a cell text gathers.
struct Survey {
  uint32_t once;         // the class bits of every character of numbers
  uint32_t twice;        // the bits of one that came after another with them
  uint32_t after_digit;  // the bits of those after the first digit
  bool currency_char_seen;
  // The reading under either decimal separator: all digits, up to a sign
  // that ends the number, gathered once; where the first period and the
  // first comma came and how many digits stood before them; and, for the
  // decimal point, where a second period ends the number.
  uint64_t mantissa;
  int digit_count;
  int first_period;  // the text positions, -1 when there is none
  int first_comma;
  int digits_before_period;
  int digits_before_comma;
  int second_period_digits;  // the digits read before the second period; -1: none
  uint64_t second_period_mantissa;
  uint32_t flags;  // SURVEY_*
  int exponent;    // of an exponent the survey read; 0 when none
};

constexpr uint32_t SURVEY_NEGATIVE = 1;  // the first character kept is a minus
// A sign that is not the first character kept, or an exponent letter: the
// value is left to the general way.
constexpr uint32_t SURVEY_UNREADABLE = 2;
constexpr uint32_t SURVEY_KEPT_BEFORE_PAREN = 4;  // before the first '('
constexpr uint32_t SURVEY_KEPT_BEFORE_ANGLE = 8;  // before the first '<'
constexpr uint32_t PAREN_KEY_BIT = 1u << 7;
constexpr uint32_t ANGLE_KEY_BIT = 1u << 6;
// The characters a number keeps other than digits: its separators and signs.
constexpr uint32_t KEPT_MARKS = COMMA | PERIOD | MINUS_KEY_BIT | PLUS_KEY_BIT;

// Where an exponent [sign] digits that starts at from ends, with its value;
// digits enough to stay exact in an int, else from itself.
std::size_t exponent_end(const char* text, std::size_t from, std::size_t length, int& value) {
  std::size_t i = from;
  const bool negative = i < length && text[i] == '-';
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits_from = i;
  int v = 0;
  while (i < length && is_digit(text[i]) && i - digits_from < 4) v = v * 10 + (text[i++] - '0');
  if (i == digits_from) return from;
  value = negative ? -v : v;
  return i;
}

// The digits right after the separator at position at, at most MAX_DECIMALS.
int16_t decimal_count(const char* text, std::size_t length, int at) {
  if (at < 0) return 0;
  int16_t decimals = 0;
  for (std::size_t i = static_cast<std::size_t>(at) + 1;
       i < length && is_digit(text[i]) && decimals < MAX_DECIMALS; ++i) {
    ++decimals;
  }
  return decimals;
}

NumberText label() { return NumberText{false, false, 0, false, 0, false, false, 0.0}; }

// The format of a number text: its decimal count, and the first format key
// that occurs in it.
NumberText choose_format(const NumberState& state, const char* text, std::size_t length,
                         const Survey& v, bool decimal_comma, int commas, int periods) {
  const int16_t decimals =
      decimal_count(text, length, decimal_comma ? v.first_comma : v.first_period);
  const auto with_decimals = [decimals](uint8_t type) {
    return static_cast<uint8_t>(type | static_cast<uint8_t>(decimals));
  };
  NumberText number{true, decimal_comma, with_decimals(FORMAT_FIXED), false, 0, false, false, 0.0};

  const char* const currency = state.currency_text;
  const bool single_currency_char = currency[0] != '\0' && currency[1] == '\0';
  if (!single_currency_char && has_currency_text(text, length, currency)) {
    number.format_byte = with_decimals(FORMAT_CURRENCY);
    return number;
  }

  uint32_t present = v.once & KEY_PLACES;
  // A currency character that is the apostrophe finds the label prefix in
  // every text.
  const char currency_char = single_currency_char ? currency[0] : FORMAT_KEYS[CURRENCY_KEY];
  if (v.currency_char_seen || currency_char == LABEL_PREFIX_CHARACTER) {
    present |= 1u << CURRENCY_KEY;
  }
  if (decimal_comma ? periods > 0 : commas > 0) present |= 1u << THOUSANDS_KEY;
  if (present == 0) return number;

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

// The value the survey read, where its digits and the power of ten of its
// decimals are exact doubles: one division then gives the nearest double,
// the one std::from_chars gives. False where the number has to be built
// and read the general way: an exponent, a sign that is not the first
// character kept, a '<' or '(' that is a minus anywhere but first, too many
// digits.
bool value_of_survey(const Survey& v, const NumberText& number, double& value) {
  if ((v.flags & SURVEY_UNREADABLE) != 0) return false;
  bool negative = (v.flags & SURVEY_NEGATIVE) != 0;
  if (number.minus_key != 0) {
    // The first of it is a minus: the sign, when nothing kept came before.
    if ((v.once & (MINUS_KEY_BIT | PLUS_KEY_BIT)) != 0) return false;
    const uint32_t kept_before =
        number.minus_key == '(' ? SURVEY_KEPT_BEFORE_PAREN : SURVEY_KEPT_BEFORE_ANGLE;
    if ((v.flags & kept_before) != 0) return false;
    negative = true;
  }
  uint64_t mantissa = v.mantissa;
  int digits = v.digit_count;
  int fraction = 0;
  if (number.decimal_comma) {
    // Every period goes; the first comma is the point, the later ones go.
    if (v.first_comma >= 0) fraction = digits - v.digits_before_comma;
  } else {
    // Every comma goes; a second period ends the number.
    if (v.second_period_digits >= 0) {
      mantissa = v.second_period_mantissa;
      digits = v.second_period_digits;
    }
    if (v.first_period >= 0) fraction = digits - v.digits_before_period;
  }
  if (digits == 0) {
    value = 0.0;  // no digits read as 0, without the sign
    return true;
  }
  if (v.digit_count > MAX_GATHERED_DIGITS || mantissa > EXACT_INTEGER_LIMIT) return false;
  const int scale = v.exponent - fraction;
  if (mantissa != 0 && (scale > MAX_EXACT_POWER || scale < -MAX_EXACT_POWER)) return false;
  value = static_cast<double>(mantissa);
  if (mantissa != 0) value = scale < 0 ? value / EXACT_POWERS[-scale] : value * EXACT_POWERS[scale];
  if (negative) value = -value;
  return true;
}

// What read_common_number decided.
enum class Common { UNDECIDED, NUMBER, LABEL };

// The shapes most cells have, read in one tight pass:
//   [any of ( < currency, and one sign] digits[,digits...][.digits]
//   then [any of % ) > currency] or an exponent e[sign]digits that ends it
// with what the general pass gives such a text, as long as nothing of the
// conversion's settings can change it (the caller sees to that: a single
// currency character that no number is written with, a period as the
// separator unless the text says otherwise). In these shapes the period is
// the decimal point (commas stand only before it), the sign is the first
// character a number keeps, and the first format key present is, in its
// order, the exponent letter, %, the currency, the comma, the sign, then
// < or ( as a minus. Digits grouped by periods before one comma, as in
// 1.234.567,89, take the comma as the point and the periods as the
// thousands separator instead. A minus after a digit with no exponent letter after it
// makes the text a label. UNDECIDED, with nothing decided, for any other text and for one
// whose value the general pass leaves to the general reading. text[length]
// is 0.
Common read_common_number(const char* text, std::size_t length, char currency, NumberText& number) {
  constexpr uint32_t SEEN_PAREN = 1;
  constexpr uint32_t SEEN_ANGLE = 2;
  constexpr uint32_t SEEN_CURRENCY = 4;
  constexpr uint32_t SEEN_PERCENT = 8;
  uint32_t seen = 0;
  char sign = 0;
  std::size_t i = 0;
  for (; i < length; ++i) {
    const char ch = text[i];
    if (ch == '(') {
      seen |= SEEN_PAREN;
    } else if (ch == '<') {
      seen |= SEEN_ANGLE;
    } else if (ch == currency) {
      seen |= SEEN_CURRENCY;
    } else if ((ch == '-' || ch == '+') && sign == 0) {
      sign = ch;
    } else {
      break;
    }
  }
  // The 0 byte after the text ends the digits; the digits are counted by
  // where they end, less the commas among them (a comma only after a
  // digit).
  uint64_t mantissa = 0;
  const std::size_t digits_from = i;
  std::size_t commas = 0;
  for (;; ++i) {
    const auto d = static_cast<unsigned>(static_cast<uint8_t>(text[i]) - '0');
    if (d <= 9) {
      mantissa = mantissa * 10 + d;
    } else if (text[i] == ',' && i > digits_from) {
      ++commas;
    } else {
      break;
    }
  }
  std::size_t digits = i - digits_from - commas;
  const bool comma = commas != 0;
  if (i < length && text[i] == '-' && digits > 0) {
    // A hyphenated code, unless an exponent letter follows (the rest of a
    // date or a telephone number is short: looked through here).
    for (std::size_t j = i + 1; j < length; ++j) {
      if ((text[j] | 0x20) == 'e') return Common::UNDECIDED;
    }
    return Common::LABEL;
  }
  std::size_t fraction = 0;
  const std::size_t integer_digits = digits;
  const bool period = i < length && text[i] == '.';
  if (period) {
    const std::size_t fraction_from = ++i;
    for (;; ++i) {
      const auto d = static_cast<unsigned>(static_cast<uint8_t>(text[i]) - '0');
      if (d > 9) break;
      mantissa = mantissa * 10 + d;
    }
    fraction = i - fraction_from;
    digits += fraction;
  }
  // Periods that group the digits, after a digit and before one comma, and
  // no comma before them: the comma is then the decimal point, whether one
  // period or more came before it, and every period goes.
  bool decimal_comma = false;
  if (period && !comma && integer_digits > 0 && i < length && (text[i] == '.' || text[i] == ',')) {
    for (; i < length && text[i] != ','; ++i) {
      const auto d = static_cast<unsigned>(static_cast<uint8_t>(text[i]) - '0');
      if (d <= 9) {
        mantissa = mantissa * 10 + d;
        ++digits;
      } else if (text[i] != '.') {
        return Common::UNDECIDED;
      }
    }
    // Periods alone: the second one ends the number, the general way.
    if (i == length) return Common::UNDECIDED;
    fraction = 0;
    for (++i; i < length; ++i) {
      const auto d = static_cast<unsigned>(static_cast<uint8_t>(text[i]) - '0');
      if (d > 9) break;
      mantissa = mantissa * 10 + d;
      ++fraction;
    }
    digits += fraction;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) return Common::UNDECIDED;
    decimal_comma = true;
  }
  // An exponent right after a digit, of one to four digits, that ends the
  // text: the first format key is then the exponent letter.
  int exponent = 0;
  bool exponent_letter = false;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    if (i == 0 || !is_digit(text[i - 1])) return Common::UNDECIDED;
    std::size_t j = i + 1;
    const bool exponent_negative = j < length && text[j] == '-';
    if (j < length && (text[j] == '-' || text[j] == '+')) ++j;
    const std::size_t from = j;
    int v = 0;
    while (j < length && is_digit(text[j]) && j - from < 4) v = v * 10 + (text[j++] - '0');
    if (j == from || j != length) return Common::UNDECIDED;
    exponent = exponent_negative ? -v : v;
    exponent_letter = true;
    i = j;
  }
  for (; i < length; ++i) {
    const char ch = text[i];
    if (ch == '%') {
      seen |= SEEN_PERCENT;
    } else if (ch == currency) {
      seen |= SEEN_CURRENCY;
    } else if (ch != ')' && ch != '>') {
      return Common::UNDECIDED;
    }
  }
  const int scale = exponent - static_cast<int>(fraction);
  if (digits == 0 || digits > MAX_GATHERED_DIGITS || mantissa > EXACT_INTEGER_LIMIT ||
      scale > MAX_EXACT_POWER || scale < -MAX_EXACT_POWER) {
    return Common::UNDECIDED;
  }
  uint8_t type = FORMAT_FIXED;
  char minus_key = 0;
  bool negative = sign == '-';
  const bool percent = (seen & SEEN_PERCENT) != 0;
  if (exponent_letter) {
    // Nothing follows the exponent, so no percent sign comes before the
    // letter among the keys.
    type = FORMAT_SCIENTIFIC;
  } else if (percent) {
    type = FORMAT_PERCENT;
  } else if ((seen & SEEN_CURRENCY) != 0) {
    type = FORMAT_CURRENCY;
  } else if (comma || decimal_comma) {
    // The thousands separator: the comma, or the period with a decimal
    // comma.
    type = FORMAT_COMMA;
  } else if (sign != 0) {
    // The sign is the key: the fixed format.
  } else if ((seen & SEEN_ANGLE) != 0) {
    minus_key = '<';
    negative = true;
  } else if ((seen & SEEN_PAREN) != 0) {
    minus_key = '(';
    negative = true;
  }
  const auto decimals = static_cast<uint8_t>(fraction < MAX_DECIMALS ? fraction : MAX_DECIMALS);
  double value = static_cast<double>(mantissa);
  if (mantissa != 0) value = scale < 0 ? value / EXACT_POWERS[-scale] : value * EXACT_POWERS[scale];
  if (negative) value = -value;
  if (percent) value *= PERCENT_SCALE;
  number = NumberText{true,    decimal_comma, static_cast<uint8_t>(type | decimals),
                      percent, minus_key,     exponent_letter,
                      true,    value};
  return Common::NUMBER;
}

// The general pass, for every text the common shapes leave undecided; out
// of line, so that the common path does not pay for its registers.
[[gnu::noinline]] NumberText examine_general(const NumberState& state, const char* text,
                                             std::size_t length) {
  // One pass gathers what the decision, the format and, for the common
  // notations, the value need: every character allowed, whether there are
  // commas and periods and more than one of each, whether a minus or an
  // exponent letter follows the first digit, which format keys occur, the
  // digits and where the separators stand among them.
  const char* const currency = state.currency_text;
  const bool single_currency_char = currency[0] != '\0' && currency[1] == '\0';
  const char currency_char = single_currency_char ? currency[0] : FORMAT_KEYS[CURRENCY_KEY];
  uint32_t once = 0;
  uint32_t twice = 0;
  uint32_t after_digit = 0;
  bool currency_char_seen = false;
  uint64_t mantissa = 0;
  int digit_count = 0;
  int first_period = -1;
  int first_comma = -1;
  int digits_before_period = 0;
  int digits_before_comma = 0;
  int second_period_digits = -1;
  uint64_t second_period_mantissa = 0;
  uint32_t flags = 0;
  int exponent = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char ch = text[i];
    const uint32_t k = class_of(ch);
    if ((k & DIGIT) != 0) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(ch - '0');
      ++digit_count;
      continue;
    }
    if ((k & NUMBER_CHARACTER) == 0) {
      // Characters of the currency text are allowed as well, in either
      // case; a number keeps none of them.
      const char lower = to_lower(ch);
      if (!contains(currency, lower)) return label();
      currency_char_seen |= lower == currency_char;
      continue;
    }
    const bool kept_seen = digit_count > 0 || (once & KEPT_MARKS) != 0;
    if (digit_count > 0) after_digit |= k;
    if ((k & PERIOD) != 0) {
      if (first_period < 0) {
        first_period = static_cast<int>(i);
        digits_before_period = digit_count;
      } else if (second_period_digits < 0) {
        second_period_digits = digit_count;
        second_period_mantissa = mantissa;
      }
    } else if ((k & COMMA) != 0) {
      if (first_comma < 0) {
        first_comma = static_cast<int>(i);
        digits_before_comma = digit_count;
      }
    } else if ((k & (MINUS_KEY_BIT | PLUS_KEY_BIT)) != 0) {
      // Only the first character a number keeps is its sign.
      if (kept_seen) flags |= SURVEY_UNREADABLE;
      if (ch == '-') flags |= SURVEY_NEGATIVE;
    } else if ((k & EXPONENT_KEY_BIT) != 0) {
      // The first e, right after a digit, before a period could have ended
      // the number, and followed by nothing but an exponent: the survey
      // reads that exponent and ends there. Any other e is left to the
      // general way.
      const bool first_e = (once & EXPONENT_KEY_BIT) == 0;
      int value = 0;
      const std::size_t end = first_e && i > 0 && is_digit(text[i - 1]) && second_period_digits < 0
                                  ? exponent_end(text, i + 1, length, value)
                                  : 0;
      if (end != length) {
        flags |= SURVEY_UNREADABLE;
      } else {
        exponent = value;
        // What the rest gives the decision: a sign after the digit.
        const uint32_t sign = class_of(text[i + 1]) & (MINUS_KEY_BIT | PLUS_KEY_BIT);
        twice |= once & k;
        once |= k | sign;
        after_digit |= k | sign;
        break;
      }
    } else if ((k & ~once & PAREN_KEY_BIT) != 0) {
      if (kept_seen) flags |= SURVEY_KEPT_BEFORE_PAREN;
    } else if ((k & ~once & ANGLE_KEY_BIT) != 0) {
      if (kept_seen) flags |= SURVEY_KEPT_BEFORE_ANGLE;
    }
    twice |= once & k;
    once |= k;
  }
  // A currency character that is also a character of numbers.
  if ((class_of(currency_char) & NUMBER_CHARACTER) != 0) {
    for (std::size_t i = 0; i < length && !currency_char_seen; ++i) {
      currency_char_seen = to_lower(text[i]) == currency_char;
    }
  }
  const Survey v{once,
                 twice,
                 after_digit,
                 currency_char_seen,
                 mantissa,
                 digit_count,
                 first_period,
                 first_comma,
                 digits_before_period,
                 digits_before_comma,
                 second_period_digits,
                 second_period_mantissa,
                 flags,
                 exponent};
  const int commas = (v.once & COMMA) == 0 ? 0 : (v.twice & COMMA) == 0 ? 1 : 2;  // 2: two or more
  const int periods = (v.once & PERIOD) == 0 ? 0 : (v.twice & PERIOD) == 0 ? 1 : 2;

  // The decimal separator: with one comma and several periods (or the
  // reverse) the single one is decimal; with one of each, the later one.
  bool decimal_comma = false;
  if (commas == 1 && periods == 2) {
    decimal_comma = true;
  } else if (commas == 2 && periods == 1) {
    decimal_comma = false;
  } else if (commas == 2 && periods == 2) {
    return label();
  } else if (commas == 1 && periods == 1) {
    decimal_comma = v.first_comma > v.first_period;
  } else {
    decimal_comma = state.default_decimal_comma == 1;
  }

  if (v.digit_count == 0) return label();

  // A minus after a digit makes a hyphenated code (a date, a telephone
  // number), unless an exponent follows the first digit too.
  if ((v.after_digit & MINUS_KEY_BIT) != 0 && (v.after_digit & EXPONENT_KEY_BIT) == 0) {
    return label();
  }

  NumberText number = choose_format(state, text, length, v, decimal_comma, commas, periods);
  number.exponent_letter = (v.once & EXPONENT_KEY_BIT) != 0;
  number.value_read = value_of_survey(v, number, number.value);
  if (number.value_read && number.percent) number.value *= PERCENT_SCALE;
  return number;
}

}  // namespace

char common_shapes_currency(const NumberState& state) {
  // Where the currency is one character that no number is written with
  // and the separator is a period unless the text says otherwise, the
  // common shapes have their own pass. A capital letter (a translated
  // currency byte can be one) is not the character of either case of it in
  // the text, which the text is compared in lower case for: the general
  // pass sees to it.
  const char* const currency = state.currency_text;
  if (state.default_decimal_comma != 1 && (class_of(currency[0]) & NUMBER_CHARACTER) == 0 &&
      currency[0] != '\0' && currency[1] == '\0' && to_lower(currency[0]) == currency[0]) {
    return currency[0];
  }
  return '\0';
}

void examine_number_text(const NumberState& state, char common_currency, const char* text,
                         std::size_t length, NumberText& number) {
  // The result goes into the caller's object: returned by value, the
  // struct of flags would be packed into a register byte by byte on every
  // path.
  if (length == 0) {
    number = label();
    return;
  }
  // A text whose first character no number is written with is a label at
  // once (the general pass would stop there).
  const uint32_t first = class_of(text[0]);
  if ((first & NUMBER_CHARACTER) == 0 && !contains(state.currency_text, to_lower(text[0]))) {
    number = label();
    return;
  }
  if (common_currency != '\0') {
    const Common common = read_common_number(text, length, common_currency, number);
    if (common == Common::NUMBER) return;
    if (common == Common::LABEL) {
      number = label();
      return;
    }
  }
  number = examine_general(state, text, length);
}

NumberText examine_number_text(const NumberState& state, const char* text, std::size_t length) {
  NumberText number;
  examine_number_text(state, common_shapes_currency(state), text, length, number);
  return number;
}

std::optional<double> read_number_value(const NumberText& number, const char* text,
                                        std::size_t length, char* digits) {
  if (number.value_read) return number.value;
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
