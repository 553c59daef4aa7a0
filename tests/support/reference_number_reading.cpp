// The way cell texts were read as numbers before numbers were read in one
// pass: whether the text is a number (is_number_text), its format
// (choose_number_format, on the text turned to lower case) and its value
// (number_value), each a pass of its own over a copy of the text. Kept
// here, as it was, to compare the converter's number reading with.
#include "tests/support/reference_number_reading.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

namespace zrz::testing::reference {
namespace {

// The number settings with the separator decided for the cell examined.
struct State {
  char currency_text[5];
  int16_t default_decimal_comma;
  int16_t decimal_comma;
};

struct Format {
  uint8_t format_byte;
  int16_t percent;
};

// Characters a number may be written with (the label prefix included).
constexpr const char* NUMBER_CHARACTERS = "\\^\"'<>()+-0123456789.,Ee% ";
// Characters that decide the format, in the order they are tried.
constexpr const char* FORMAT_KEYS = "%e$,-+<(";
constexpr int FORMAT_KEY_COUNT = 8;
// The places in FORMAT_KEYS taken by the conversion's currency character
// and thousands separator; the others are fixed.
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when c is a character of s; the terminating NUL never counts.
bool contains(const char* s, char c) {
  if (c == '\0') return false;
  for (; *s != '\0'; ++s) {
    if (*s == c) return true;
  }
  return false;
}

// What a character is to the number rules, as bits, one table lookup per
// character. The two low fields count: adding a character's bits counts its
// comma or period.
constexpr uint64_t COMMA_COUNT = uint64_t{1};
constexpr uint64_t PERIOD_COUNT = uint64_t{1} << 16;
constexpr uint64_t COUNT_FIELDS = 0xFFFFFFFFu;
constexpr uint64_t MINUS = uint64_t{1} << 32;
constexpr uint64_t EXPONENT_LETTER = uint64_t{1} << 33;  // e or E
constexpr uint64_t DIGIT = uint64_t{1} << 34;
constexpr uint64_t NUMBER_CHARACTER = uint64_t{1} << 35;  // one of NUMBER_CHARACTERS
constexpr uint64_t CLEAN_CHARACTER = uint64_t{1} << 36;   // one of CLEAN_CHARACTERS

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
  }
  constexpr uint64_t operator()(char c) const { return bits_[static_cast<uint8_t>(c)]; }

 private:
  constexpr void add(char c, uint64_t bit) { bits_[static_cast<uint8_t>(c)] |= bit; }
  uint64_t bits_[256] = {};
};

constexpr CharacterClasses class_of;

// The bits (1 << place in FORMAT_KEYS) of the fixed keys a character is.
class LiteralKeyBits {
 public:
  constexpr LiteralKeyBits() {
    for (int i = 0; i < FORMAT_KEY_COUNT; ++i) {
      if (i == CURRENCY_KEY || i == THOUSANDS_KEY) continue;
      const auto c = static_cast<uint8_t>(FORMAT_KEYS[i]);
      bits_[c] = static_cast<uint8_t>(bits_[c] | (1u << i));
    }
  }
  constexpr unsigned operator()(char c) const { return bits_[static_cast<uint8_t>(c)]; }

 private:
  uint8_t bits_[256] = {};
};

constexpr LiteralKeyBits literal_key_bits;

// The first c in text, or nullptr.
char* find(char* text, char c) {
  for (; *text != '\0'; ++text) {
    if (*text == c) return text;
  }
  return nullptr;
}

char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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
  // A value beyond the largest double, or one whose nonzero digits round to
  // 0, is out of range: the cell then stays a label rather than carry a
  // value other than the one written. A subnormal is the nearest double to
  // its text like any other and is read as it is.
  if (result.ec != std::errc{} || result.ptr != p) return std::nullopt;
  return negative ? -value : value;
}

int16_t is_number_text(State& state, const char* text) {
  // One pass gathers what the decision needs: every character allowed, the
  // commas and periods counted, whether there is a digit, and whether a
  // minus or an exponent letter follows the first one.
  uint64_t counts = 0;       // commas in the low 16 bits, periods in the next 16
  uint64_t watched = 0;      // MINUS and EXPONENT_LETTER once a digit has been seen
  uint64_t after_digit = 0;  // which of the two followed the first digit
  for (const char* p = text; *p != '\0'; ++p) {
    const char ch = *p;
    const uint64_t k = class_of(ch);
    if ((k & NUMBER_CHARACTER) == 0 && !contains(state.currency_text, to_lower(ch))) return 0;
    counts += k & COUNT_FIELDS;
    after_digit |= k & watched;
    watched |= (k & DIGIT) != 0 ? MINUS | EXPONENT_LETTER : 0;
  }
  const auto commas = static_cast<int>(counts & 0xFFFF);
  const auto periods = static_cast<int>((counts >> 16) & 0xFFFF);

  // The decimal separator: with one comma and several periods (or the
  // reverse) the single one is decimal; with one of each, the later one.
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

  if (watched == 0) return 0;  // no digit

  // A minus after a digit makes a hyphenated code (a date, a telephone
  // number), unless an exponent follows the first digit too.
  if ((after_digit & MINUS) != 0 && (after_digit & EXPONENT_LETTER) == 0) return 0;
  return 1;
}

Format choose_number_format(const State& state, char* text) {
  const char decimal_char = state.decimal_comma == 1 ? ',' : '.';
  const char thousands_char = state.decimal_comma == 1 ? '.' : ',';

  int16_t decimals = 0;
  if (const char* p = find(text, decimal_char); p != nullptr) {
    for (++p; is_digit(*p) && decimals < MAX_DECIMALS; ++p) ++decimals;
  }
  const auto with_decimals = [decimals](uint8_t type) {
    return static_cast<uint8_t>(type | static_cast<uint8_t>(decimals));
  };

  Format format{with_decimals(FORMAT_FIXED), 0};

  const bool single_currency_char =
      state.currency_text[0] != '\0' && state.currency_text[1] == '\0';
  if (!single_currency_char && std::strstr(text, state.currency_text) != nullptr) {
    format.format_byte = with_decimals(FORMAT_CURRENCY);
    return format;
  }

  char keys[FORMAT_KEY_COUNT + 1];
  std::memcpy(keys, FORMAT_KEYS, sizeof keys);
  keys[THOUSANDS_KEY] = thousands_char;
  if (single_currency_char) keys[CURRENCY_KEY] = state.currency_text[0];
  const char currency_char = keys[CURRENCY_KEY];

  // Which keys occur, as bits by their place in the list, in one pass.
  unsigned present = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char ch = *p;
    present |= literal_key_bits(ch);
    present |= ch == keys[CURRENCY_KEY] ? 1u << CURRENCY_KEY : 0u;
    present |= ch == keys[THOUSANDS_KEY] ? 1u << THOUSANDS_KEY : 0u;
  }

  if (present != 0) {
    const char key = keys[std::countr_zero(present)];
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
        *find(text, key) = '-';
        break;
      default:
        format.format_byte = with_decimals(key == currency_char ? FORMAT_CURRENCY : FORMAT_COMMA);
        break;
    }
  }
  return format;
}

std::optional<double> number_value(const State& state, char* text, int16_t percent) {
  if (state.decimal_comma == 1) {
    // Every period goes, and the first comma becomes the decimal point.
    char* out = text;
    bool comma_seen = false;
    for (const char* in = text; *in != '\0'; ++in) {
      char ch = *in;
      if (ch == '.') continue;
      if (ch == ',' && !comma_seen) {
        ch = '.';
        comma_seen = true;
      }
      *out++ = ch;
    }
    *out = '\0';
  }

  // The first e is an exponent only next to a digit or before a sign;
  // otherwise it is part of a word (a currency name) and goes. Every
  // character a plain number is not written with goes as well. The bytes
  // written lag behind the ones read, so the neighbours of the first e are
  // still those of the text as it came.
  char* out = text;
  bool e_seen = false;
  for (const char* in = text; *in != '\0'; ++in) {
    const char ch = *in;
    if (ch == 'e' && !e_seen) {
      e_seen = true;
      const bool digit_before = in != text && is_digit(in[-1]);
      const bool exponent_after = is_digit(in[1]) || in[1] == '+' || in[1] == '-';
      if (!digit_before && !exponent_after) continue;
    }
    if ((class_of(ch) & CLEAN_CHARACTER) != 0) *out++ = ch;
  }
  *out = '\0';

  std::optional<double> value = read_decimal(text);
  if (value && percent == 1) *value *= PERCENT_SCALE;
  return value;
}

}  // namespace

NumberCell number_cell(const NumberState& settings, const std::string& text) {
  State state{};
  std::memcpy(state.currency_text, settings.currency_text, sizeof state.currency_text);
  state.default_decimal_comma = settings.default_decimal_comma;
  std::string t = "'" + text;
  if (is_number_text(state, t.c_str()) != 1) return {};
  for (char& ch : t) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  const Format format = choose_number_format(state, t.data());
  const std::optional<double> value = number_value(state, t.data(), format.percent);
  return {true, format.format_byte, value};
}

}  // namespace zrz::testing::reference
